// Form helper routines: enabling controls by state and rights, the field behind a control,
// validation that brings the focus to the culprit, remembered combo items, the modal opener.

#include "FormTestSupport.h"
#include "TestHelpers.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

using namespace FuncoesForm;

namespace {

// Differs from the white of an ordinary editor, so a test can tell an edit greyed to its panel
// from an untouched one.
const QColor PanelColour(230, 230, 230);

// A form with a panel of data edits over one record being edited.
class FormHelpers : public FormTestBase {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        form = new T_fm;
        form->setObjectName(QStringLiteral("_fmAjudantes"));
        tb = new TMemTable(form);
        tb->setObjectName(QStringLiteral("tbProdutos"));
        tb->AddFieldDef(QStringLiteral("Descrição"), TFieldType::String, 40);
        tb->AddFieldDef(QStringLiteral("Preço"), TFieldType::Currency);
        tb->AddFieldDef(QStringLiteral("Estoque"), TFieldType::Float);
        tb->CreateDataSet();
        ds = new TDataSource(form);
        ds->SetDataSet(tb);

        panel = new QFrame(form);
        panel->setObjectName(QStringLiteral("pnDados"));
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, PanelColour);
        panel->setPalette(p);
        panel->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(panel);
        edDescricao = bound(QStringLiteral("edDescricao"), QStringLiteral("Descrição"));
        edPreco = bound(QStringLiteral("edPreco"), QStringLiteral("Preço"));
        edEstoque = bound(QStringLiteral("edEstoque"), QStringLiteral("Estoque"));
        // The edits are created without a parent; adding them to the panel's layout makes them its
        // children, in this order. ControlForField later relies on edDescricao coming first.
        for (QWidget *w : {edDescricao, edPreco, edEstoque}) layout->addWidget(w);
        auto *root = new QVBoxLayout(form);
        root->addWidget(panel);

        // No Post follows, so the record stays in editing when each test starts. Clearing a
        // disabled control's field depends on that state.
        tb->Append();
        field(QStringLiteral("Descrição"))->SetAsString(QStringLiteral("CAFÉ"));
        field(QStringLiteral("Preço"))->SetAsCurrency(Currency::fromUnits(5));
        field(QStringLiteral("Estoque"))->SetAsFloat(12);
    }
    void TearDown() override
    {
        // The panel, and the edits through it, are Qt children of the form and go with it, so none
        // of them may be deleted here as well.
        delete form;
        FormTestBase::TearDown();
    }
    TDBEdit *bound(const QString &name, const QString &fieldName)
    {
        auto *edit = new TDBEdit;
        edit->setObjectName(name);
        edit->SetDataSource(ds);
        edit->SetDataField(fieldName);
        return edit;
    }
    TField *field(const QString &name) const { return tb->FieldByName(name); }
    // Asks for the Active group by name, so the answer does not shift to the Disabled colours when
    // the edit itself is disabled.
    static QColor base(const QWidget *w) { return w->palette().color(QPalette::Active, QPalette::Base); }

    T_fm *form;
    TMemTable *tb;
    TDataSource *ds;
    QFrame *panel;
    TDBEdit *edDescricao, *edPreco, *edEstoque;
};

} // namespace

// On a page painted like an editor (a register's scrolling page) a disabled editor must still
// look disabled.
TEST_F(FormHelpers, ADisabledEditorOnAnEditorColouredPanelStillLooksDisabled)
{
    // The panel takes the very colour of an enabled editor. Copying the parent's colour, the usual
    // way to grey an edit, would then change nothing to the eye.
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
    panel->setPalette(p);
    form->show();
    FormCtrlAccess({edPreco}, false);
    EXPECT_NE(base(edPreco), QApplication::palette().color(QPalette::Base));
    // The colour used instead is the application's Window colour from its Disabled group.
    EXPECT_EQ(base(edPreco), QApplication::palette().color(QPalette::Disabled, QPalette::Window));
    FormCtrlAccess({edPreco}, true);
    EXPECT_EQ(base(edPreco), QApplication::palette().color(QPalette::Base));
}

TEST_F(FormHelpers, FormCtrlAccessGreysClearsAndSetsRequiredByItsFlags)
{
    // Despite its name this is the Base colour, the one an enabled editor shows.
    const QColor window = QApplication::palette().color(QPalette::Base);
    // Each row is one call and the state it must leave. Disabling with no flags empties the field
    // and greys the edit; caKeepValues spares the value and caKeepColours the colour. caRequired
    // makes the field required only when enabling, and caVisible makes visibility follow the
    // enabled state.
    const struct {
        quint8 flags;
        bool enable;
        bool cleared;
        bool required;     // the field's Required afterwards (it starts false)
        QColor colour;
        bool visible;
    } cases[] = {
        {0, false, true, false, PanelColour, true},
        {caKeepValues, false, false, false, PanelColour, true},
        {caRequired, false, true, false, PanelColour, true},
        {caRequired, true, false, true, window, true},
        {caKeepValues | caRequired, false, false, false, PanelColour, true},
        {caKeepColours, false, true, false, window, true},
        {caVisible, false, true, false, PanelColour, false},
        {caVisible, true, false, false, window, true},
    };
    form->show();
    for (const auto &c : cases) {
        field(QStringLiteral("Preço"))->SetAsCurrency(Currency::fromUnits(5));
        field(QStringLiteral("Preço"))->Required = false;
        edPreco->setPalette(QPalette());
        // Disabling here may empty the field and grey the edit, so the value, Required and palette
        // are put back afterwards. Without that, the enabling rows would find a null price left by
        // this call and not by the one under test.
        FormCtrlAccess({edPreco}, !c.enable, 0);   // start from the opposite state
        field(QStringLiteral("Preço"))->SetAsCurrency(Currency::fromUnits(5));
        field(QStringLiteral("Preço"))->Required = false;
        edPreco->setPalette(QPalette());
        // The row that disables with caVisible leaves the edit hidden, which would spoil the rows
        // after it.
        edPreco->show();

        FormCtrlAccess({edPreco}, c.enable, c.flags);
        // A quint8 streamed directly would print as a character; std::to_string gives its number.
        const std::string label = "flags " + std::to_string(c.flags) + (c.enable ? " enable" : " disable");
        EXPECT_EQ(edPreco->isEnabled(), c.enable) << label;
        EXPECT_EQ(field(QStringLiteral("Preço"))->IsNull(), c.cleared) << label;
        EXPECT_EQ(field(QStringLiteral("Preço"))->Required, c.required) << label;
        EXPECT_EQ(base(edPreco), c.colour) << label;
        EXPECT_EQ(edPreco->isVisible(), c.visible) << label;
    }

    // Browsing, a disabled control keeps the record's value.
    tb->Post();
    // The last row left 5 in the price and Post ended the editing, so there is a value to lose
    // here.
    FormCtrlAccess({edPreco}, false);
    EXPECT_FALSE(field(QStringLiteral("Preço"))->IsNull());
}

TEST_F(FormHelpers, TheDefaultRuleAndTheFormsRuleDecideWhatMayBeEnabled)
{
    // Tags -1 and 4 each keep an edit disabled although the call asks to enable it; the edit
    // without a tag shows that the call itself works.
    SetTag(edDescricao, -1);
    SetTag(edPreco, 4);
    FormCtrlAccess({edDescricao, edPreco, edEstoque}, true);
    EXPECT_FALSE(edDescricao->isEnabled());
    EXPECT_FALSE(edPreco->isEnabled());
    EXPECT_TRUE(edEstoque->isEnabled());

    // A read-only field blocks its control too, even without a tag.
    field(QStringLiteral("Estoque"))->ReadOnly = true;
    FormCtrlAccess({edEstoque}, true);
    EXPECT_FALSE(edEstoque->isEnabled());

    // The form's rule overrides the default where it handles the control.
    form->CtrlEnabledRule = [this](QWidget *control, TField *, bool &handled) {
        // Returning with handled untouched leaves the control to the default rule, which is why
        // edDescricao stays disabled by its tag below. The stock field is still read-only, so
        // enabling edEstoque proves that the rule replaces the default.
        if (control != edEstoque) return;
        control->setEnabled(true);
        handled = true;
    };
    form->CtrlAccess({edEstoque, edDescricao}, true);
    EXPECT_TRUE(edEstoque->isEnabled());
    EXPECT_FALSE(edDescricao->isEnabled());
    form->CtrlAccess({edEstoque}, false);   // the caller's No still wins
    EXPECT_FALSE(edEstoque->isEnabled());
}

TEST_F(FormHelpers, TheFieldBehindAControlAndTheControlBehindAField)
{
    EXPECT_EQ(FieldForControl(edPreco), field(QStringLiteral("Preço")));
    // The widgets on the stack die when the test body ends, before TearDown deletes the panel, so
    // the panel never tries to delete them.
    QLineEdit plain(panel);
    EXPECT_EQ(FieldForControl(&plain), nullptr);
    TDBEdit unbound(panel);
    unbound.SetDataField(QStringLiteral("Preço"));
    EXPECT_EQ(FieldForControl(&unbound), nullptr);   // no data source

    // Two controls on one field: the first in the parent's order.
    TDBEdit second(panel);
    second.SetDataSource(ds);
    second.SetDataField(QStringLiteral("Descrição"));
    // The name is given with a small d: fields are matched without regard to case.
    EXPECT_EQ(ControlForField(form, tb, QStringLiteral("descrição")), edDescricao);
    EXPECT_EQ(ControlForField(form, tb, QStringLiteral("Nada")), nullptr);
    // The last argument narrows the search to lookup combos, and the panel holds only edits.
    EXPECT_EQ(ControlForField(panel, tb, QStringLiteral("Descrição"), true), nullptr);   // no lookup combo
}

TEST_F(FormHelpers, ValidateCtrlRefusesWithTheFocusOnTheControl)
{
    // Both limits are inclusive: 2,25 passes with a maximum of 2.25 while 2,5 is refused. Texts
    // and messages use the decimal comma, and the integer types refuse a fraction instead of
    // rounding it.
    const struct {
        QString text;
        int varType;
        double min, max;
        QString message;
    } cases[] = {
        {QString(), Funcoes::varInteger, 0, 0, QStringLiteral("Por favor, preencha o campo 'Quantidade'.")},
        {QStringLiteral("abc"), Funcoes::varInteger, 0, 0, QStringLiteral("'abc' não é um valor inteiro válido.")},
        {QStringLiteral("2,5"), Funcoes::varSmallint, 0, 0, QStringLiteral("'2,5' não é um valor inteiro válido.")},
        {QStringLiteral("11"), Funcoes::varInteger, 1, 10,
         QStringLiteral("Perdão, o valor do campo 'Quantidade' deve estar entre 1 e 10.")},
        {QStringLiteral("2,5"), Funcoes::varDouble, 0.5, 2.25,
         QStringLiteral("Perdão, o valor do campo 'Quantidade' deve estar entre 0,5 e 2,25.")},
        {QStringLiteral("1500"), Funcoes::varInteger, 1, 0, NoError},   // Max 0: no range
        {QStringLiteral("2,25"), Funcoes::varCurrency, 0.5, 2.25, NoError},
        {QStringLiteral("texto"), Funcoes::varString, 0, 0, NoError},
    };
    // This edit has no field behind it, so the name in the messages can only come from the
    // argument.
    auto *edQuantidade = new QLineEdit(panel);
    panel->layout()->addWidget(edQuantidade);
    // Focus is only reported inside an active window, so the form must be shown and active before
    // the loop.
    showActive(form);
    for (const auto &c : cases) {
        // Moves the focus away first; finding it on edQuantidade afterwards is then the work of
        // ValidateCtrl.
        edDescricao->setFocus();
        edQuantidade->setText(c.text);
        EXPECT_EQ(MessageOf([&] { ValidateCtrl(edQuantidade, QStringLiteral("Quantidade"), c.varType, c.min, c.max); }),
                  c.message)
            << c.text.toStdString();
        if (c.message != NoError) {
            EXPECT_EQ(QApplication::focusWidget(), edQuantidade) << c.text.toStdString();
        }
    }
}

TEST_F(FormHelpers, RequiredFieldCheckBringsItsPageToTheFront)
{
    // Declared on the stack, the tabs are destroyed before the form and take both pages with them,
    // including the edit moved into one.
    QTabWidget pages(form);
    form->layout()->addWidget(&pages);
    auto *geral = new QWidget;
    auto *extra = new QWidget;
    pages.addTab(geral, QStringLiteral("Geral"));
    pages.addTab(extra, QStringLiteral("Estoque"));
    // The first tab added is the current one, so this edit now sits on a page that is not in front
    // and cannot take the focus until the check switches to it.
    edEstoque->setParent(extra);
    field(QStringLiteral("Estoque"))->Required = true;
    // The label differs from the field's name, which shows that the message quotes the label.
    field(QStringLiteral("Estoque"))->DisplayLabel = QStringLiteral("Estoque mínimo");
    field(QStringLiteral("Estoque"))->Clear();
    showActive(form);

    EXPECT_EQ(MessageOf([&] { FormCheckRequiredFields(form, tb); }),
              QStringLiteral("Por favor, preencha o campo 'Estoque mínimo'"));
    EXPECT_EQ(pages.currentWidget(), extra);
    EXPECT_EQ(QApplication::focusWidget(), edEstoque);

    field(QStringLiteral("Estoque"))->SetAsFloat(1);
    EXPECT_EQ(MessageOf([&] { FormCheckRequiredFields(form, tb); }), NoError);
}

TEST_F(FormHelpers, ADropDownComboOnAMemoryTableRemembersTypedValues)
{
    // Builds the same form twice, with equal object names and the same field, so that the second
    // stands for the form opened again. The new combo comes back through the reference.
    auto makeForm = [this](TDBComboBox *&combo) {
        auto *f = new T_fm;
        f->setObjectName(QStringLiteral("_fmBebidas"));
        auto *layout = new QVBoxLayout(f);
        combo = new TDBComboBox;
        combo->setObjectName(QStringLiteral("cbDescricao"));
        combo->SetDataSource(ds);
        combo->SetDataField(QStringLiteral("Descrição"));
        layout->addWidget(combo);
        auto *other = new QLineEdit;
        other->setObjectName(QStringLiteral("edOutro"));
        layout->addWidget(other);
        return f;
    };
    TDBComboBox *combo = nullptr;
    T_fm *first = makeForm(combo);
    showActive(first);
    // A value is taken when the focus leaves the combo, hence the move to the other edit. The list
    // grows from SUCO to ÁGUA, SUCO; the repeated SUCO is neither added nor moved to the top,
    // which leaves two items.
    for (const QString &typed : {QStringLiteral("SUCO"), QStringLiteral("ÁGUA"), QStringLiteral("SUCO")}) {
        combo->setFocus();
        combo->setEditText(typed);
        first->findChild<QLineEdit *>(QStringLiteral("edOutro"))->setFocus();
    }
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("ÁGUA"));   // typed values join the top
    delete first;
    // The list is kept under the field's name, not the control's, as comma text between bars.
    EXPECT_EQ(localConfig(QStringLiteral("ComboBoxItems"), QStringLiteral("Descrição")), QStringLiteral("|ÁGUA,SUCO|"));

    T_fm *second = makeForm(combo);
    second->show();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("ÁGUA"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("SUCO"));
    delete second;
}

TEST(FuncoesFormText, CommaTextRoundTrips)
{
    // An empty list must not come back as one empty string, nor may empty items at either end get
    // lost. Blanks, commas and quotes inside an item must not split it.
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("um")},
        {QStringLiteral("com espaço"), QStringLiteral("vírgula, sim"), QStringLiteral("aspas \"duplas\"")},
        {QString(), QStringLiteral("depois do vazio"), QString()},
    };
    for (const QStringList &items : cases) EXPECT_EQ(FromCommaText(CommaText(items)), items) << CommaText(items).toStdString();
    // Only the item that needs quotes gets them.
    EXPECT_EQ(CommaText({QStringLiteral("a b"), QStringLiteral("c")}), QStringLiteral("\"a b\",c"));
}

TEST(FuncoesFormColours, LightMixesWithWhite)
{
    // The percentage is the share of the colour kept, the rest being white, and fractions are cut
    // off: 160 at 70% is 112 + 76.5 = 188.5, giving 188.
    const struct {
        QColor colour;
        int percent;
        QColor expected;
    } cases[] = {
        {QColor(0, 0x80, 0), 25, QColor(191, 223, 191)},
        {QColor(0, 0x80, 0), 100, QColor(0, 0x80, 0)},
        {QColor(10, 20, 30), 0, QColor(255, 255, 255)},
        {QColor(160, 160, 160), 70, QColor(188, 188, 188)},
    };
    for (const auto &c : cases) EXPECT_EQ(Light(c.colour, c.percent), c.expected) << c.percent;
    EXPECT_EQ(GridFocusColor, QColor(255, 231, 162));
    EXPECT_EQ(GridAltRowColor, QColor(244, 244, 244));
}

namespace {
// A form that decides while being built not to be shown.
class T_fmRecusa : public T_fm {
public:
    T_fmRecusa()
    {
        // The tag is set in the constructor, so the refusal is already there when CreateModalForm
        // gets the finished form.
        SetTag(this, -1);
        ++built;
    }
    ~T_fmRecusa() override { ++released; }
    // The counters last for the whole run and are not reset, so building this class in another
    // test would upset the counts of one expected below.
    static inline int built = 0, released = 0;
};
} // namespace

TEST(FuncoesFormModal, AFormThatSetsTagMinusOneIsNeverShownAndIsReleased)
{
    T_fmRecusa *form = nullptr;
    CreateModalForm(form);
    // The caller's pointer must end null, as the form it would point to has been deleted. The two
    // counts show that the form really was built and then destroyed, not skipped.
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(T_fmRecusa::built, 1);
    EXPECT_EQ(T_fmRecusa::released, 1);
    EXPECT_EQ(Funcoes::WaitDepth(), 0);
}
