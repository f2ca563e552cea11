/*
 * Shared work of the forms on their data-bound controls: linking fields and controls, checking
 * entries, enabling and colouring, and opening the datasets behind lists. Most functions start
 * from a control's TFieldDataLink or walk the widget tree below a container. A refused entry is
 * reported by an exception, thrown once the focus has moved to the control where one can be found.
 * Enabling has layers: CtrlProp2 decides for one control, FormCtrlAccess joins that with what the
 * form wants, and CtrlProps paints the outcome. The functions that open datasets and those that
 * close them apply the same Tag test and belong in pairs.
 */
#include "shell/FuncoesForm.h"

#include <QtWidgets/QLabel>

#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DBControls.h"

#include <QtCore/QCollator>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTextEdit>

namespace FuncoesForm {

namespace {

const QString ComboBoxItemsSection = QStringLiteral("ComboBoxItems");

// The data source of a list, lookup or grid control whose dataset the form opens.
TDataSource *listSourceOf(QWidget *w)
{
    // A lookup has two sources; the one wanted here feeds its list, not the one holding the record
    // it edits.
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(w)) return lookup->ListSource();
    if (auto *grid = qobject_cast<TDBGrid *>(w)) return grid->DataSource();
    if (auto *grid = qobject_cast<TDBCtrlGrid *>(w)) return grid->DataSource();
    return nullptr;
}

// Editors that follow the colour convention (check boxes, buttons and labels do not).
bool isEditor(const QWidget *w)
{
    // List and tree views count as editors, but a view derived from QTableView does not and keeps
    // its own colours.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) ||
           (qobject_cast<const QAbstractItemView *>(w) && !qobject_cast<const QTableView *>(w));
}

} // namespace

// A null object or a missing property gives 0, which CtrlProp2 reads as no restriction. SetTag, in
// contrast, needs an object.
int Tag(const QObject *object) { return object ? object->property("Tag").toInt() : 0; }
void SetTag(QObject *object, int tag) { object->setProperty("Tag", tag); }

// Pai owns the label. As buddy, Controle receives the focus when the user presses the shortcut
// marked by "&" in Texto.
QLabel *Rotulo(const QString &Texto, QWidget *Controle, QWidget *Pai)
{
    auto *rotulo = new QLabel(Texto, Pai);
    rotulo->setBuddy(Controle);
    return rotulo;
}

QColor MyMoneyRed() { return QColor(220, 20, 60); }
QColor MyMoneyGreen() { return QColor(34, 139, 34); }
QColor GridFocusColor(255, 231, 162);
QColor GridAltRowColor(244, 244, 244);
// Read from the palette at each call, so it follows a change of theme, unlike the fixed colours
// above.
QColor GridRowColor() { return QApplication::palette().color(QPalette::Base); }

// Mixes a colour with white: 100 keeps it, 0 gives white. A channel of 55 at 25 percent becomes
// 255 - 0.25 * 200 = 205.
QColor Light(const QColor &color, int percent)
{
    auto mix = [percent](int c) { return int(255 - percent / 100.0 * (255 - c)); };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()));
}

// ---------------------------------------------------------------------------------------------
// Fields and controls

TField *FieldForControl(const QWidget *control)
{
    const TFieldDataLink *link = TFieldDataLink::Of(control);
    return link ? link->Field() : nullptr;
}

TDataSource *DataSourceForControl(const QWidget *control)
{
    // A control with a data link answers with that link's source, even a null one; the list's
    // source is asked only when there is no link.
    if (const TFieldDataLink *link = TFieldDataLink::Of(control)) return link->DataSource();
    return listSourceOf(const_cast<QWidget *>(control));
}

// Searches depth first: a control is tested before its own children, and the first match wins. The
// dataset is compared as well as the name, since two datasets on one form may share a field name.
// A null Parent gives nullptr, so FieldValidateError can pass on a form it did not find.
QWidget *ControlForField(QWidget *Parent, TDataSet *DataSet, const QString &FieldName, bool LookupComboOnly)
{
    if (!Parent) return nullptr;
    for (QWidget *c : Parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!LookupComboOnly || qobject_cast<TDBLookupComboBox *>(c)) {
            const TField *field = FieldForControl(c);
            if (field && field->DataSet() == DataSet && field->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
                return c;
        }
        if (QWidget *found = ControlForField(c, DataSet, FieldName, false)) return found;
    }
    return nullptr;
}

void FieldValidateError(TField *Field, const QString &Message)
{
    // The form that owns the field's dataset.
    QWidget *form = nullptr;
    // Climbs the owners of the dataset until one is a widget. A dataset owned by no widget leaves
    // form null, and no control is found.
    for (QObject *o = Field->DataSet(); o && !form; o = o->parent())
        if (auto *w = qobject_cast<QWidget *>(o)) form = fm::FormOf(w) ? fm::FormOf(w) : w->window();
    // With a message MyFocusControl throws, so the lines below run when no control was found (or
    // the message is empty): the field is then asked to take the focus itself and the same message
    // is raised.
    if (QWidget *control = ControlForField(form, Field->DataSet(), Field->FieldName())) MyFocusControl(control, Message);
    Field->FocusControl();
    throw Exception(Message);
}

void MyFocusControl(QWidget *Control, const QString &Message)
{
    // Every page on the way to the form comes to the front.
    for (QWidget *w = Control; w && !w->isWindow(); w = w->parentWidget())
        if (auto *pages = qobject_cast<QStackedWidget *>(w->parentWidget())) pages->setCurrentWidget(w);
    // Visibility is tested up to the window only, so a control of a form that is not on screen yet
    // can still take the focus.
    if (Control->isEnabled() && Control->isVisibleTo(Control->window()) && Control->focusPolicy() != Qt::NoFocus)
        Control->setFocus(Qt::OtherFocusReason);
    // With no message the function returns, which lets FormCheckRequiredFields and ValidateCtrl
    // throw an exception of their own type after moving the focus.
    if (!Message.isEmpty()) throw Exception(Message);
}

void FormCheckRequiredFields(QWidget *Form, TDataSet *DataSet)
{
    if (!DataSet) return;
    // Fields of other kinds than fkData are not tested. Required may have been switched by
    // FormCtrlAccess, so a field it closed with caRequired is not demanded here.
    QList<TField *> missing;
    for (TField *field : DataSet->Fields())
        if (field->FieldKind() == fkData && field->Required && field->IsNull()) missing << field;
    if (missing.isEmpty()) return;
    // One box names them all; the operator starts at the first.
    if (QWidget *control = ControlForField(Form, DataSet, missing.first()->FieldName())) MyFocusControl(control);
    throw EDatabaseError(DataBase::RequiredFieldsMessage(missing));
}

// Checks a combo or line edit in steps: it must be filled in, then, for numeric types, be readable
// as a number, then lie in the range. Other widgets pass unchecked. Each failure puts the focus on
// the control and throws.
void ValidateCtrl(QWidget *Control, const QString &Caption, int VarType, double Min, double Max)
{
    auto *combo = qobject_cast<QComboBox *>(Control);
    auto *edit = qobject_cast<QLineEdit *>(Control);
    if (!combo && !edit) return;
    const QString text = (edit ? edit->text() : combo->currentText()).trimmed();
    if (text.isEmpty()) MyFocusControl(Control, QStringLiteral("Por favor, preencha o campo '%1'.").arg(Caption));
    if (combo && !combo->isEditable()) return;   // a choice from the list is no number to test

    // A type in neither group, such as text or a date, only has to be filled in.
    const bool whole = VarType == Funcoes::varSmallint || VarType == Funcoes::varInteger;
    const bool real = VarType >= Funcoes::varSingle && VarType <= Funcoes::varCurrency;
    if (!whole && !real) return;
    bool ok = false;
    // Numbers are read as the default locale writes them: under a Brazilian one "1.234,50" gives
    // 1234.5 as a real, while "1,5" fails as a whole number.
    const double value = whole ? double(QLocale().toLongLong(text, &ok)) : QLocale().toDouble(text, &ok);
    if (!ok) {
        MyFocusControl(Control);
        throw EConvertError(whole ? QStringLiteral("'%1' não é um valor inteiro válido.").arg(text)
                                  : QStringLiteral("'%1' não é um valor numérico válido.").arg(text));
    }
    // A Max of 0 or less switches the whole range test off, Min included. Both limits are allowed
    // values: with 1 and 31, 31 passes and 32 is refused.
    if (Max > 0 && (value < Min || value > Max)) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        MyFocusControl(Control, QStringLiteral("Perdão, o valor do campo '%1' deve estar entre %2 e %3.")
                                    .arg(Caption, locale.toString(Min, 'g', 15), locale.toString(Max, 'g', 15)));
    }
}

// ---------------------------------------------------------------------------------------------
// Enabling

bool CtrlProp2(QWidget *Control, TField *Field, const TCtrlEnabledRule &Rule)
{
    // Controls on these kinds of field are left as they stand, without asking the rule or the tag;
    // only their present state is reported.
    if (Field && (Field->FieldKind() == fkInternalCalc || Field->FieldKind() == fkAggregate))
        return !Control->testAttribute(Qt::WA_Disabled);
    bool handled = false;
    if (Rule) Rule(Control, Field, handled);
    if (!handled) {
        // The default when no rule set handled. Tag -1 or bit 4 closes the control: 5 (4 + 1)
        // closes it, 3 leaves the decision to the field.
        const int tag = Tag(Control);
        Control->setEnabled(tag != -1 && !(tag & 4) &&
                            !(Field && (Field->ReadOnly || Field->FieldKind() == fkCalculated)));
    }
    // Read back from the widget, not from the decision: Qt keeps a child of a disabled parent
    // disabled even when it is asked to enable it.
    return !Control->testAttribute(Qt::WA_Disabled);
}

void CtrlProps(QWidget *Control, TField *, bool Enabled)
{
    if (!isEditor(Control)) return;
    const QPalette app = QApplication::palette();
    QColor base = app.color(QPalette::Base);
    if (!Enabled) {
        // A disabled editor blends into its panel.
        const QWidget *parent = Control->parentWidget() ? Control->parentWidget() : Control;
        base = parent->palette().color(parent->backgroundRole());
        // A panel painted like an editor (the page of a scroll area) would make a disabled
        // editor look enabled: it takes the colour of a disabled window instead.
        if (base == app.color(QPalette::Base)) base = app.color(QPalette::Disabled, QPalette::Window);
    }
    // Starting from the control's own palette keeps its other colours. setColor without a group
    // sets active, inactive and disabled alike, so the base shows in each state.
    QPalette p = Control->palette();
    p.setColor(QPalette::Base, base);
    // The text colour is set on both branches, otherwise an editor enabled again would keep the
    // disabled one.
    if (qobject_cast<QPlainTextEdit *>(Control) && TFieldDataLink::Of(Control))
        p.setColor(QPalette::Text, Enabled ? app.color(QPalette::Active, QPalette::Text)
                                           : app.color(QPalette::Disabled, QPalette::Text));
    Control->setPalette(p);
}

void FormCtrlAccess(const QList<QWidget *> &Controls, bool Enable, quint8 Flags, const TCtrlEnabledRule &Rule)
{
    for (QWidget *control : Controls) {
        TField *field = FieldForControl(control);
        // CtrlProp2 already enables or disables the control by its own rules; the next line can
        // only narrow that, so Enable never opens a control its rule or tag closed.
        const bool allowed = CtrlProp2(control, field, Rule);
        control->setEnabled(Enable && allowed);
        if (Flags & caVisible) control->setVisible(Enable && allowed);
        // caKeepValues alone leaves the field untouched. Together with caRequired the block is
        // still entered to set Required, and the test inside prevents the clearing.
        const bool keepValues = (Flags & caKeepValues) && !(Flags & caRequired);
        if (field && field->FieldKind() != fkCalculated && field->FieldKind() != fkInternalCalc && !keepValues) {
            // A disabled control keeps no value.
            const TDataSetState state = field->DataSet() ? field->DataSet()->State() : dsInactive;
            // A value is cleared only while the dataset is being edited and the field accepts
            // changes. Enable decides, not allowed: a control closed just by its tag or rule keeps
            // its value.
            if (!(Flags & caKeepValues) && !Enable && state != dsInactive && state != dsBrowse && field->CanModify() &&
                !field->IsNull())
                field->Clear();
            if (Flags & caRequired) field->Required = Enable;
        }
        if (!(Flags & caKeepColours)) CtrlProps(control, field, Enable);
    }
}

void DBWinCtrlAccess(QWidget *Parent, const TCtrlEnabledRule &Rule)
{
    // The search covers all depths and meets a parent before its children, so a panel closed by
    // its tag has already closed what it holds, and the children's own turn cannot reopen them.
    for (QWidget *c : Parent->findChildren<QWidget *>()) CtrlProp2(c, FieldForControl(c), Rule);
}

void WinControlsAccess(QWidget *Parent, const TCtrlEnabledRule &Rule) { DBWinCtrlAccess(Parent, Rule); }

// ---------------------------------------------------------------------------------------------
// Datasets of the controls

void OpenDBCtrlDataSets(QWidget *Container)
{
    for (QWidget *w : Container->findChildren<QWidget *>()) {
        // Opens are counted, so a list shared by two controls is opened twice here and given back
        // twice by CloseDBCtrlDataSets. A control that changes its source in between would upset
        // the count.
        if (TDataSource *source = listSourceOf(w); source && !(source->Tag & 1))
            DataBase::AbreDataSet(source->DataSet());
        if (auto *combo = qobject_cast<TDBComboBox *>(w); combo && combo->isEditable()) {
            // the values of a table are read when the combo is first used, not at the opening
            auto *query = combo->DataSource() ? qobject_cast<TQuery *>(combo->DataSource()->DataSet()) : nullptr;
            if (query && !query->MainTable().isEmpty()) combo->SetFirstUse([combo] { SubDBComboBox(combo); });
            else SubDBComboBox(combo);
        }
    }
}

// A data source whose form opens its dataset itself is skipped here too: closing it would
// take an open that some other holder counts on.
void CloseDBCtrlDataSets(QWidget *Container)
{
    for (QWidget *w : Container->findChildren<QWidget *>()) {
        if (TDataSource *source = listSourceOf(w); source && !(source->Tag & 1))
            DataBase::FechaDataSet(source->DataSet());
        // The lists of editable combos are remembered between sessions, except for those on a
        // TQuery, which are not written.
        auto *combo = qobject_cast<TDBComboBox *>(w);
        if (!combo || !combo->isEditable() || combo->DataField().isEmpty() || !combo->DataSource() ||
            qobject_cast<TQuery *>(combo->DataSource()->DataSet()))
            continue;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        // The key is the field name alone, so combos on fields of the same name share one list.
        // Items Ana and Rio Preto are stored as |Ana,"Rio Preto"|; SubDBComboBox takes the bars
        // off before parsing.
        Funcoes::WriteLocalConfig(ComboBoxItemsSection, combo->DataField(),
                                  items.isEmpty() ? QString() : u'|' + CommaText(items) + u'|', true);
    }
}

void OpenComponentDataSets(QObject *Form)
{
    // Only sources that are direct children of the form count; those owned by a nested widget are
    // left to others. CloseComponentDataSets searches the same way.
    for (TDataSource *source : Form->findChildren<TDataSource *>(Qt::FindDirectChildrenOnly))
        if (!(source->Tag & 1) && source->DataSet()) DataBase::AbreDataSet(source->DataSet());
}

void CloseComponentDataSets(QObject *Form)
{
    for (TDataSource *source : Form->findChildren<TDataSource *>(Qt::FindDirectChildrenOnly))
        if (!(source->Tag & 1) && source->DataSet()) DataBase::FechaDataSet(source->DataSet());
}

// Fills the combo with the distinct values its field has in the query's main table or, without
// such a table, with the list remembered in the configuration.
void SubDBComboBox(QComboBox *Combo)
{
    auto *combo = qobject_cast<TDBComboBox *>(Combo);
    if (!combo || !combo->DataSource() || !combo->DataSource()->DataSet() || combo->DataField().isEmpty()) return;
    const QString field = combo->DataField();
    QStringList items;
    auto *query = qobject_cast<TQuery *>(combo->DataSource()->DataSet());
    if (const QString table = query ? query->MainTable() : QString(); !table.isEmpty()) {
        const QString sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %1").arg(field, table);
        // The values arrive as one text, a line break between them, and empty ones are dropped.
        items = DataBase::DataSetToStr(sql, QVariant(), QStringLiteral("\n"), QString(), false)
                    .split(u'\n', Qt::SkipEmptyParts);
    } else {
        QString remembered = Funcoes::ReadLocalConfig(ComboBoxItemsSection, field, QString());
        items = FromCommaText(remembered.remove(u'|'));
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sorted again by the rules of the locale, whatever order the engine used: under a Brazilian
    // one "Ácido" comes before "Banco", where plain character codes would put it after.
    std::sort(items.begin(), items.end(), collator);
    // clear() also empties the text of an editable combo, so what the field shows is saved and put
    // back, even when it is not among the items.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentText(text);
}

// ---------------------------------------------------------------------------------------------
// Small helpers

bool ObjectInObjectSet(const QObject *Obj, std::initializer_list<const QObject *> Objects)
{
    return std::find(Objects.begin(), Objects.end(), Obj) != Objects.end();
}

void ChangeFontColor(const QList<QWidget *> &Controls, const QColor &Color)
{
    for (QWidget *c : Controls) {
        // Null entries and widgets other than labels are passed over.
        if (!qobject_cast<QLabel *>(c)) continue;
        QPalette p = c->palette();
        p.setColor(QPalette::WindowText, Color);
        c->setPalette(p);
    }
}

void Highlight(QLabel *Label)
{
    ChangeFontColor({Label}, QApplication::palette().color(QPalette::Highlight));
    QFont f = Label->font();
    f.setBold(true);
    Label->setFont(f);
}

int DataSourceRecordCount(const TDataSource *DataSource)
{
    return DataSource && DataSource->DataSet() ? DataSource->DataSet()->RecordCount() : 0;
}

// Quotes an item that is empty or holds a blank, control character, comma or quote, doubling inner
// quotes: a, b c, d"e and an empty item give a,"b c","d""e","". The quoted empty item keeps a list
// of one empty text distinct from an empty list.
QString CommaText(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        const bool quote = item.isEmpty() || std::any_of(item.begin(), item.end(), [](QChar c) {
                               return c <= u' ' || c == u',' || c == u'"';
                           });
        out << (quote ? u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"' : item);
    }
    return out.join(u',');
}

// Reads back what CommaText writes. Outside quotes blanks separate items as commas do: a b,c gives
// three items. Two commas in a row give an empty item between them.
QStringList FromCommaText(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text.at(i) <= u' ') ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == u'"') {
            for (++i; i < n; ++i) {
                if (text.at(i) == u'"') {
                    // A doubled quote stands for one quote in the item; a single one ends it. If
                    // the closing quote is lacking, the item runs to the end of the text.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        item += u'"';
                        ++i;
                    } else {
                        ++i;
                        break;
                    }
                } else {
                    item += text.at(i);
                }
            }
        } else {
            while (i < n && text.at(i) > u' ' && text.at(i) != u',') item += text.at(i++);
        }
        items << item;
        skipBlanks();
        if (i < n && text.at(i) == u',') {
            ++i;
            skipBlanks();
            // A comma at the very end announces one more item, an empty one: "a," gives two. The
            // loop would stop without adding it.
            if (i == n) items << QString();
        }
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Gradient

TGradient::TGradient(QWidget *form, const QColor &startColor, const QColor &endColor)
    : QWidget(form), StartColor(startColor), EndColor(endColor)
{
    // The gradient covers the whole form, so mouse events must pass through it to what lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(form->rect());
    // A child widget outside a layout does not follow its parent's size; the filter lets
    // eventFilter see each resize of the form.
    form->installEventFilter(this);
    // Goes to the bottom of the stack, or it would hide controls the form already has.
    lower();
}

void TGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Built at each painting from the current height, so the blend always spans the form from top
    // to bottom.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, StartColor);
    gradient.setColorAt(1, EndColor);
    painter.fillRect(rect(), gradient);
}

bool TGradient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The event is only observed; the base class's answer lets the form handle its resize as
    // usual.
    return QWidget::eventFilter(watched, event);
}

TGradient *CreateGradient2(QWidget *Form, const QColor &Color)
{
    const QColor formColour = Form->palette().color(Form->backgroundRole());
    // An invalid colour and pure black both mean that none was chosen, and the form's own
    // background is used.
    const QColor base = !Color.isValid() || Color.rgb() == qRgb(0, 0, 0) ? formColour : Color;
    // Runs from a pale tint to nearly the form's colour: a channel of 100 starts at 216 (255 -
    // 0.25 * 155), one of 240 ends at 240. The form owns the widget, so callers do not delete it.
    auto *gradient = new TGradient(Form, Light(base, 25), Light(formColour, 97));
    // A child added to a form already on screen stays hidden until it is shown.
    gradient->show();
    return gradient;
}

} // namespace FuncoesForm
