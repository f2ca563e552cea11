// The properties dialog of the register forms: the filter typed into its boxes filters the
// rows on both engines and reads back into the boxes (a quote in a value too), the expression
// page keeps erased expressions, the visibility lists move fields and refuse to leave none
// visible, and only the kinds of fields the dialog knows get a place in it.

#include "FormTestSupport.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/db/DataBaseTemp.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/fmDLPropriedades.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

using fmDLPropriedades::FPos;
using Pares = QList<QPair<QString, QString>>;

namespace {

void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &up);
}

// Text typed key by key into the focused control, accents included.
void type(const QString &text)
{
    for (QChar c : text) press(0, Qt::NoModifier, QString(c));
}

template <typename W> W *child(QWidget *dialog, const QString &name)
{
    W *w = dialog->findChild<W *>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Focuses a box and types into it, as the operator does after clicking it.
void typeInto(QWidget *dialog, const QString &box, const QString &text)
{
    auto *edit = child<TDBEdit>(dialog, box);
    if (!edit) return;
    edit->setFocus();
    type(text);
}

void click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }

// Clicks a list's item (with Ctrl: adds it to the selection).
void clickItem(QListWidget *list, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(found.first()).center());
}

// Double-clicks a list's item (the click that selects it comes first, as with a mouse).
void doubleClickItem(QListWidget *list, QListWidgetItem *item)
{
    ASSERT_NE(item, nullptr);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

QStringList items(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Runs the dialog over dataSet; whileShown runs once it is on screen and must close it.
void abre(TDataSet *dataSet, const std::function<void(T_fmDLPropriedades *)> &whileShown)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the dialog did not close";
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal()) d->reject();
    });
    guard.start(15000);
    QTimer starter;
    starter.setInterval(5);
    bool shown = false;
    QObject::connect(&starter, &QTimer::timeout, [&] {
        auto *dialog = OpenWindow<T_fmDLPropriedades>();
        if (!dialog) return;
        starter.stop();
        shown = true;
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog)) ADD_FAILURE() << "the dialog never became active";
        whileShown(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
    starter.start();
    fmDLPropriedades::Propriedades(nullptr, dataSet);
    EXPECT_TRUE(shown);
}

QStringList column(TDataSet *d, const QString &field)
{
    QStringList values;
    for (d->First(); !d->Eof(); d->Next()) values << d->FieldByName(field)->AsString();
    return values;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The filter text the boxes write and read

TEST(Propriedades, FPos)
{
    const struct { const char *sub, *s; int pos; } cases[] = {
        {"AND ", "[A]='x'AND [B]='y'AND ", 8},
        {"AND ", "[A]='x AND y'AND ", 14},      // inside quotes it does not count
        {"AND ", "[A]='O''BRIEN'AND ", 15},    // doubled quotes close and reopen
        {" ", "'JOSÉ DA SILVA'", 0},           // none, and the text ends in a quote
        {" ", "'x' ", 4},
        {" ", "5", 1},                          // none, not ending in a quote: the length
        {" ", "'x", 2},
        {" ", "", 0},
        {"AND ", "AND ", 1},
    };
    for (const auto &c : cases) EXPECT_EQ(FPos(q(c.sub), q(c.s)), c.pos) << c.sub << " in " << c.s;
}

TEST(Propriedades, BoxFiltersAreQuotedForTheDataSetAndReadBack)
{
    const struct { Pares values; const char *filter; } cases[] = {
        {{{q("A"), q("x")}, {q("B"), q("y")}}, "[A]='x'AND [B]='y'"},
        {{{q("Nome"), q("O'BRIEN")}}, "[Nome]='O''BRIEN'"},
        {{{q("Nome"), q("JOSÉ DA SILVA")}, {q("Cidade"), q("'")}}, "[Nome]='JOSÉ DA SILVA'AND [Cidade]=''''"},
        {{{q("Nome"), q("A AND B")}}, "[Nome]='A AND B'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fmDLPropriedades::FiltroDeFormulario(c.values), q(c.filter));
        Pares read;
        EXPECT_TRUE(fmDLPropriedades::LerFiltroDeFormulario(q(c.filter), read)) << c.filter;
        EXPECT_EQ(read, c.values) << c.filter;
    }

    // Written by hand, these belong to the expression page.
    for (const char *filter : {"[Código]=5", "[Nome] = 'ANA'", "[Nome]<>'ANA'", "[Nome]>='ANA'",
                               "[Nome]='ANA' OR [Nome]='JOSÉ'", "([Nome]='ANA')", "[Nome]='ANA'AND [Cidade]>'R'",
                               "[Nome]='O'BRIEN'", "[Nome]='A'OR[B]='C'", "Nome='ANA'", "[Nome]='ANA"}) {
        Pares read{{q("lixo"), q("lixo")}};
        EXPECT_FALSE(fmDLPropriedades::LerFiltroDeFormulario(q(filter), read)) << filter;
        EXPECT_TRUE(read.isEmpty()) << filter;
    }
}

TEST(Propriedades, TheDataSetTakesTheQuotedValueItRefusedUnquoted)
{
    TMemTable t;
    t.AddFieldDef(q("Nome"), TFieldType::String, 40);
    t.CreateDataSet();
    for (const char *name : {"O'BRIEN", "OBRIEN", "ANA"}) {
        t.Append();
        t.FieldByName(q("Nome"))->SetAsString(q(name));
        t.Post();
    }
    // The value pasted between quotes as it is: refused.
    EXPECT_NE(MessageOf<EDatabaseError>([&] { t.SetFilter(q("[Nome]='O'BRIEN'")); }), NoError);
    t.SetFilter(fmDLPropriedades::FiltroDeFormulario({{q("Nome"), q("O'BRIEN")}}));
    t.SetFiltered(true);
    EXPECT_EQ(column(&t, q("Nome")), QStringList{q("O'BRIEN")});
}

// ---------------------------------------------------------------------------------------------
// The dialog over a memory table

class PropriedadesDialogo : public FormTestBase {
protected:
    void SetUp() override
    {
        FormTestBase::SetUp();
        tb.AddFieldDef(q("Nome"), TFieldType::String, 40);
        tb.AddFieldDef(q("Cidade"), TFieldType::String, 30);
        tb.AddFieldDef(q("UF"), TFieldType::String, 2);
        tb.AddFieldDef(q("Observação"), TFieldType::Memo);
        tb.CreateDataSet();
        tb.FieldByName(q("Cidade"))->DisplayLabel = q("Município");
        tb.FieldByName(q("Observação"))->Visible = false;
        const char *rows[][3] = {{"ANA", "RIO", "RJ"}, {"JOSÉ", "SANTOS", "SP"}, {"MARIA", "RIO", "RJ"}};
        for (const auto &r : rows) {
            tb.Append();
            tb.FieldByName(q("Nome"))->SetAsString(q(r[0]));
            tb.FieldByName(q("Cidade"))->SetAsString(q(r[1]));
            tb.FieldByName(q("UF"))->SetAsString(q(r[2]));
            tb.Post();
        }
    }
    void TearDown() override
    {
        DataBase::CloseTemporaryConnection();
        FormTestBase::TearDown();
    }
    QList<bool> visibility() const
    {
        QList<bool> v;
        for (const TField *f : tb.Fields()) v << f->Visible;
        return v;
    }
    TMemTable tb;
};

TEST_F(PropriedadesDialogo, TheVisibilityListsMoveFieldsAndEnableTheirButtons)
{
    abre(&tb, [&](T_fmDLPropriedades *d) {
        d->pcPropriedades->setCurrentWidget(d->tbshVisibilidade);
        auto *visiveis = d->lsbxCamposVisiveis, *disponiveis = d->lsbxCamposDisponiveis;
        EXPECT_EQ(items(visiveis), (QStringList{q("Nome"), q("Município"), q("UF")}));
        EXPECT_EQ(items(disponiveis), QStringList{q("Observação")});
        auto enabled = [&] {
            return QList<bool>{d->buIncluir->isEnabled(), d->buIncluirTodos->isEnabled(), d->buExcluir->isEnabled(),
                               d->buExcluirTodos->isEnabled(), d->buAplicar->isEnabled()};
        };
        EXPECT_EQ(enabled(), (QList<bool>{true, true, true, true, false}));

        // The two last ones go; the one left at their place (the last) is selected.
        clickItem(visiveis, q("Município"));
        clickItem(visiveis, q("UF"), Qt::ControlModifier);
        click(d->buIncluir);
        EXPECT_EQ(items(visiveis), QStringList{q("Nome")});
        EXPECT_EQ(items(disponiveis), (QStringList{q("Observação"), q("Município"), q("UF")}));
        EXPECT_EQ(visiveis->currentRow(), 0);
        EXPECT_TRUE(visiveis->currentItem()->isSelected());
        EXPECT_EQ(QApplication::focusWidget(), visiveis);
        EXPECT_EQ(enabled(), (QList<bool>{true, true, true, true, true}));

        // Every visible one goes: nothing left to move out.
        click(d->buIncluirTodos);
        EXPECT_TRUE(items(visiveis).isEmpty());
        EXPECT_EQ(enabled(), (QList<bool>{false, false, true, true, true}));

        // The first available one comes back by double click; the next one is selected.
        doubleClickItem(disponiveis, disponiveis->item(0));
        EXPECT_EQ(items(visiveis), QStringList{q("Observação")});
        EXPECT_EQ(items(disponiveis), (QStringList{q("Município"), q("UF"), q("Nome")}));
        EXPECT_EQ(disponiveis->currentItem()->text(), q("Município"));
        EXPECT_EQ(QApplication::focusWidget(), disponiveis);
        // The last one comes back: the selection stays on what is now the last.
        clickItem(disponiveis, q("Nome"));
        click(d->buExcluir);
        EXPECT_EQ(items(visiveis), (QStringList{q("Observação"), q("Nome")}));
        EXPECT_EQ(disponiveis->currentItem()->text(), q("UF"));

        press(Qt::Key_F12);
    });
    EXPECT_EQ(visibility(), (QList<bool>{true, false, false, true}));
    EXPECT_TRUE(boxes().shown().isEmpty());

    // Everything back with the other pair of buttons, and Cancel applies nothing.
    abre(&tb, [&](T_fmDLPropriedades *d) {
        d->pcPropriedades->setCurrentWidget(d->tbshVisibilidade);
        click(d->buExcluirTodos);
        EXPECT_EQ(items(d->lsbxCamposDisponiveis), QStringList{});
        EXPECT_FALSE(d->buExcluir->isEnabled());
        EXPECT_FALSE(d->buExcluirTodos->isEnabled());
        click(d->buCancelar);
    });
    EXPECT_EQ(visibility(), (QList<bool>{true, false, false, true}));
}

TEST_F(PropriedadesDialogo, NoVisibleFieldIsRefusedAndTheVisibilityStays)
{
    tb.SetFilter(q("[UF]='RJ'"));
    tb.SetFiltered(true);
    const QList<bool> before = visibility();
    abre(&tb, [&](T_fmDLPropriedades *d) {
        // The refusal shows the visibility page whatever page Aplicar was pressed on.
        d->pcPropriedades->setCurrentWidget(d->tbshVisibilidade);
        click(d->buIncluirTodos);
        d->pcPropriedades->setCurrentWidget(d->tbshPropriedades);
        typeInto(d, q("dbedNome"), q("ana"));
        click(d->buAplicar);
        ASSERT_EQ(boxes().texts(), QStringList{q("A lista de campos visíveis deve conter pelo menos um campo")});
        EXPECT_EQ(d->pcPropriedades->currentWidget(), d->tbshVisibilidade);
        EXPECT_EQ(QApplication::focusWidget(), d->lsbxCamposDisponiveis);
        EXPECT_TRUE(d->buAplicar->isEnabled());
        // OK applies first: refused again, and the dialog stays open.
        press(Qt::Key_F12);
        EXPECT_EQ(boxes().shown().size(), 2);
        EXPECT_TRUE(d->isVisible());
        click(d->buCancelar);
    });
    EXPECT_EQ(visibility(), before);
    EXPECT_EQ(tb.Filter(), q("[UF]='RJ'"));
    EXPECT_EQ(tb.RecordCount(), 2);
}

TEST_F(PropriedadesDialogo, ApagarOnTheExpressionPageKeepsTheErasedExpressionAmongTheSamples)
{
    abre(&tb, [&](T_fmDLPropriedades *d) {
        d->pcFiltrarPor->setCurrentWidget(d->tsFiltrarPorExpressao);
        d->meExpressao->setFocus();
        type(q("[UF] = 'SP'"));
        EXPECT_EQ(d->cbLista->currentText(), q("[UF] = 'SP'"));   // the memo's text goes to the list's
        EXPECT_TRUE(d->buAplicar->isEnabled());
        const int samples = d->cbLista->count();
        click(d->buApagar);
        EXPECT_EQ(d->meExpressao->toPlainText(), QString());
        EXPECT_EQ(d->cbLista->currentText(), QString());
        ASSERT_EQ(d->cbLista->count(), samples + 1);
        EXPECT_EQ(d->cbLista->itemText(samples), q("[UF] = 'SP'"));
        // Erasing the same one again adds nothing.
        d->meExpressao->setFocus();
        type(q("[UF] = 'SP'"));
        click(d->buApagar);
        EXPECT_EQ(d->cbLista->count(), samples + 1);

        // Chosen from the list, it becomes the expression and OK applies it.
        d->cbLista->setFocus();
        for (int i = 0; i <= samples && d->cbLista->currentIndex() != samples; ++i) press(Qt::Key_PageDown);
        EXPECT_EQ(d->meExpressao->toPlainText(), q("[UF] = 'SP'"));
        press(Qt::Key_F12);
    });
    EXPECT_EQ(tb.Filter(), q("[UF] = 'SP'"));
    EXPECT_EQ(column(&tb, q("Nome")), QStringList{q("JOSÉ")});

    // Not a filter of the boxes: the dialog opens on the expression page with it.
    abre(&tb, [&](T_fmDLPropriedades *d) {
        EXPECT_EQ(d->pcFiltrarPor->currentWidget(), d->tsFiltrarPorExpressao);
        EXPECT_EQ(d->meExpressao->toPlainText(), q("[UF] = 'SP'"));
        for (TDBEdit *box : d->Caixas()) EXPECT_EQ(box->text(), QString()) << box->objectName().toStdString();
        EXPECT_FALSE(d->buAplicar->isEnabled());
        // A field and an operator from their lists, then an expression the dataset refuses.
        click(d->buApagar);
        doubleClickItem(d->lsbxCampos, d->lsbxCampos->findItems(q("Município"), Qt::MatchExactly).value(0));
        doubleClickItem(d->lsbxOperadores, d->lsbxOperadores->item(2));
        EXPECT_EQ(d->meExpressao->toPlainText(), q("[Cidade] = "));
        EXPECT_EQ(QApplication::focusWidget(), d->meExpressao);
        press(Qt::Key_F12);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_TRUE(d->isVisible());
        type(q("'RIO'"));
        press(Qt::Key_F12);
    });
    EXPECT_EQ(tb.Filter(), q("[Cidade] = 'RIO'"));
    EXPECT_EQ(tb.RecordCount(), 2);
}

TEST_F(PropriedadesDialogo, OnlyTheKindsOfFieldsItKnowsGetAPlace)
{
    TMemTable t;
    const struct { const char *name; TFieldType type; bool shown; } kinds[] = {
        {"Texto", TFieldType::String, true},      {"Memo", TFieldType::Memo, true},
        {"Pequeno", TFieldType::Smallint, true},  {"Inteiro", TFieldType::Integer, true},
        {"Palavra", TFieldType::Word, true},      {"Logico", TFieldType::Boolean, true},
        {"Real", TFieldType::Float, true},        {"Dinheiro", TFieldType::Currency, true},
        {"Momento", TFieldType::DateTime, true},  {"Grande", TFieldType::LargeInt, false},
        {"Auto", TFieldType::AutoInc, false},     {"Decimal", TFieldType::BCD, false},
        {"Data", TFieldType::Date, false},        {"Hora", TFieldType::Time, false},
        {"Bytes", TFieldType::Bytes, false},      {"Blob", TFieldType::Blob, false},
        {"Guid", TFieldType::Guid, false},        {"Variante", TFieldType::Variant, false},
        {"Identidade", TFieldType::Integer, false},
    };
    for (const auto &k : kinds) t.AddFieldDef(q(k.name), k.type, k.type == TFieldType::String ? 10 : 0);
    t.FieldDefs.last().autoIncrement = true;   // an identity column reads as an integer
    t.AddField(q("Calculado"), TFieldType::String, fkCalculated, 10);
    t.CreateDataSet();
    abre(&t, [&](T_fmDLPropriedades *d) {
        QStringList expected;
        for (const auto &k : kinds) {
            EXPECT_EQ(d->findChild<TDBEdit *>(q("dbed") + q(k.name)) != nullptr, k.shown) << k.name;
            if (k.shown) expected << q(k.name);
        }
        QStringList listed = items(d->lsbxCamposVisiveis);
        EXPECT_TRUE(listed.removeOne(q("Calculado")));   // listed, without a box
        EXPECT_EQ(listed, expected);
        expected.sort();
        EXPECT_EQ(items(d->lsbxCampos), expected);   // sorted, data fields only
        EXPECT_EQ(d->Caixas().size(), expected.size());
        click(d->buCancelar);
    });
}

// ---------------------------------------------------------------------------------------------
// The dialog over rows of the database, both engines

class PropriedadesBanco : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.path());
        Funcoes::CloseConfigIniFile();
        saved_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = true;
        Funcoes::InfoSessao().SemAcentuacao = false;
        ScriptedMessageBoxes::current().clear();
        conn().Execute(q("CREATE TABLE Clientes (Código %1, Nome VARCHAR(40), Cidade VARCHAR(30), "
                         "Limite NUMERIC(19,4), Nascimento DATE)").arg(identityKey()));
        RegisterCanonicalNames({q("Clientes"), q("Código"), q("Nome"), q("Cidade"), q("Limite"), q("Nascimento")});
        conn().Execute(q("INSERT INTO Clientes (Nome, Cidade, Limite, Nascimento) VALUES "
                         "('O''BRIEN', 'RIO', 10, '1980-01-02'), ('O''BRIEN', 'SANTOS', 20, NULL), "
                         "('ANA', 'RIO', 30, NULL), ('JOSÉ DA SILVA', 'SÃO PAULO', 40, NULL), ('ANA', 'SANTOS', 50, NULL)"));
        qe = std::make_unique<TQuery>();
        qe->SetSQL(q("SELECT Código, Nome, Cidade, Limite, Nascimento FROM Clientes ORDER BY Código"));
        qe->Open();
    }
    void TearDown() override
    {
        if (IsSkipped()) return DatabaseTest::TearDown();
        qe.reset();
        DataBase::CloseTemporaryConnection();
        Funcoes::InfoSessao().CaixaAlta = saved_.first;
        Funcoes::InfoSessao().SemAcentuacao = saved_.second;
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        DatabaseTest::TearDown();
    }

    std::unique_ptr<TQuery> qe;
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    std::pair<bool, bool> saved_{true, true};
};

TEST_P(PropriedadesBanco, TheBoxesFilterTheRowsAndReadBackIntoTheBoxes)
{
    const struct { const char *nome, *cidade, *filter; QList<int> codes; } cases[] = {
        {"ana", "rio", "[Nome]='ANA'AND [Cidade]='RIO'", {3}},
        {"o'brien", "rio", "[Nome]='O''BRIEN'AND [Cidade]='RIO'", {1}},
        {"o'brien", "", "[Nome]='O''BRIEN'", {1, 2}},
        {"josé da silva", "são paulo", "[Nome]='JOSÉ DA SILVA'AND [Cidade]='SÃO PAULO'", {4}},
        {"", "santos", "[Cidade]='SANTOS'", {2, 5}},
    };
    QString previousNome, previousCidade;
    for (const auto &c : cases) {
        abre(qe.get(), [&](T_fmDLPropriedades *d) {
            // The previous filter is back in its boxes, on the boxes' page.
            EXPECT_EQ(d->pcFiltrarPor->currentWidget(), d->tsFiltrarPorCampos) << c.filter;
            EXPECT_EQ(child<TDBEdit>(d, q("dbedNome"))->text(), previousNome) << c.filter;
            EXPECT_EQ(child<TDBEdit>(d, q("dbedCidade"))->text(), previousCidade) << c.filter;
            EXPECT_EQ(QApplication::focusWidget(), child<TDBEdit>(d, q("dbedNome")));
            click(d->buApagar);
            EXPECT_EQ(child<TDBEdit>(d, q("dbedNome"))->text(), QString());
            typeInto(d, q("dbedNome"), q(c.nome));
            typeInto(d, q("dbedCidade"), q(c.cidade));
            press(Qt::Key_F12);
        });
        EXPECT_EQ(qe->Filter(), q(c.filter));
        EXPECT_TRUE(qe->Filtered());
        QList<int> codes;
        for (qe->First(); !qe->Eof(); qe->Next()) codes << qe->FieldByName(q("Código"))->AsInteger();
        EXPECT_EQ(codes, c.codes) << c.filter;
        previousNome = q(c.nome).toUpper();
        previousCidade = q(c.cidade).toUpper();
    }
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty());

    // The key numbered by the engine and the date without time have no place; money has.
    abre(qe.get(), [&](T_fmDLPropriedades *d) {
        EXPECT_EQ(items(d->lsbxCamposVisiveis), (QStringList{q("Nome"), q("Cidade"), q("Limite")}));
        EXPECT_EQ(d->findChild<TDBEdit *>(q("dbedCódigo")), nullptr);
        EXPECT_EQ(d->findChild<TDBEdit *>(q("dbedNascimento")), nullptr);
        // Apagar and OK take the filter off.
        click(d->buApagar);
        press(Qt::Key_F12);
    });
    EXPECT_EQ(qe->Filter(), QString());
    EXPECT_FALSE(qe->Filtered());
    EXPECT_EQ(qe->RecordCount(), 5);
}

INSTANTIATE_ENGINES(PropriedadesBanco);
