#pragma once
// FuncoesForm: what the form framework and the windows do with controls: the field behind a
// control and the control behind a field, enabling controls by rights and dataset state with
// the system's colours, opening and closing the datasets a form's controls show, validating
// typed values with the focus brought to the culprit, the modal-form opener and the
// gradient behind dialogs. Plain routines without state of their own.
//
// Tag conventions (a widget's Tag is its dynamic property "Tag"): a data source with the bit
// 1 is opened and closed by its form itself; a control with Tag -1 or the bit 4 is never
// enabled by the default rule; a form that sets Tag -1 while it is built is not shown by
// CreateModalForm.

#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/fm.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>
#include <functional>
#include <initializer_list>

class QComboBox;
class QLabel;
class TDataSet;
class TDataSource;
class TField;

namespace FuncoesForm {

// A widget's Tag (dynamic property "Tag", 0 when unset).
int Tag(const QObject *object);
void SetTag(QObject *object, int tag);

// Colours of amounts and grid rows.
// A caption whose letter ("&") moves the focus to control.
QLabel *Rotulo(const QString &Texto, QWidget *Controle, QWidget *Pai = nullptr);

QColor MyMoneyRed();     // RGB 220, 20, 60
QColor MyMoneyGreen();   // RGB 34, 139, 34
extern QColor GridFocusColor;    // focused or selected cell: RGB 255, 231, 162
extern QColor GridAltRowColor;   // rows with an odd index: RGB 244, 244, 244
QColor GridRowColor();           // the other rows: the window colour
// The colour mixed with white: each channel c becomes 255 - P/100 * (255 - c) (whole part);
// 100 keeps the colour, 0 gives white.
QColor Light(const QColor &color, int percent);

// The field a data control edits or shows; none for any other control (or a data control
// without a dataset or field).
TField *FieldForControl(const QWidget *control);
// The data source of a data control; none for any other control.
TDataSource *DataSourceForControl(const QWidget *control);
// Depth-first over Parent's controls in order: the first data control whose field belongs to
// DataSet and is named FieldName. With LookupComboOnly only a lookup combo counts among
// Parent's direct children (deeper levels search without the flag).
QWidget *ControlForField(QWidget *Parent, TDataSet *DataSet, const QString &FieldName,
                         bool LookupComboOnly = false);

// Focuses the control that edits Field on its form (or lets the field focus its control) and
// raises Message.
[[noreturn]] void FieldValidateError(TField *Field, const QString &Message);
// Brings the tab pages on the way to the front, focuses the control when it can take the
// focus, and raises Message when it is not empty.
void MyFocusControl(QWidget *Control, const QString &Message = {});
// The data fields of DataSet that are required and null: the control of the first on Form is
// focused and DataBase::RequiredFieldsMessage, naming every one of them, is raised.
void FormCheckRequiredFields(QWidget *Form, TDataSet *DataSet);
// A plain edit's or combo box's text: not empty, of the type (QMetaType::Int / LongLong for
// whole numbers, Double for reals) and, when Max is above 0, within Min..Max.
void ValidateCtrl(QWidget *Control, const QString &Caption, int VarType, double Min = 0, double Max = 0);

// Flags of FormCtrlAccess.
enum : quint8 {
    caKeepValues = 1,         // a disabled control keeps its field's value
    caRequired = 2,           // the field's Required follows Enable
    caKeepColours = 8,        // colours left alone
    caVisible = 0x10,         // Visible follows Enabled
};
// Enables each control when Enable and its rule allow; a disabled data control clears its
// field (unless caKeepValues) and takes its parent's colour.
void FormCtrlAccess(const QList<QWidget *> &Controls, bool Enable, quint8 Flags = 0,
                    const TCtrlEnabledRule &Rule = {});
// Whether the rule (or the default rule) lets the control be enabled.
bool CtrlProp2(QWidget *Control, TField *Field, const TCtrlEnabledRule &Rule);
// The colour convention: an enabled editor gets the window colour, a disabled one its
// parent's; a memo's text also greys.
void CtrlProps(QWidget *Control, TField *Field, bool Enabled);
void WinControlsAccess(QWidget *Parent, const TCtrlEnabledRule &Rule = {});
void DBWinCtrlAccess(QWidget *Parent, const TCtrlEnabledRule &Rule = {});

// The datasets shown by the list, lookup and grid controls inside Container (counted opens
// and closes; a data source with the Tag bit 1 is skipped when opening).
void OpenDBCtrlDataSets(QWidget *Container);
void CloseDBCtrlDataSets(QWidget *Container);
// The datasets of the data sources the form owns, whose Tag lacks the bit 1.
void OpenComponentDataSets(QObject *Form);
void CloseComponentDataSets(QObject *Form);
// The items of an editable data combo: remembered per workstation in section
// "ComboBoxItems" under the field name.
void SubDBComboBox(QComboBox *Combo);

// Creates the form under the hourglass, shows it modally unless it set Tag -1 while being
// built, and always releases it.
template <typename F> void CreateModalForm(F *&Form);
// The first living base form of class F (or derived from it), in creation order.
template <typename F> F *FindForm();

bool ObjectInObjectSet(const QObject *Obj, std::initializer_list<const QObject *> Objects);
void ChangeFontColor(const QList<QWidget *> &Controls, const QColor &Color);
void Highlight(QLabel *Label);
int DataSourceRecordCount(const TDataSource *DataSource);

// A vertical gradient behind the form's controls, from Light(Color, 25) at the top to
// Light(form colour, 97) at the bottom; Color invalid or black (0) means the form's colour.
// Each call adds one; it covers the form as the form is resized.
class TGradient : public QWidget {
    Q_OBJECT
public:
    TGradient(QWidget *form, const QColor &startColor, const QColor &endColor);
    const QColor StartColor, EndColor;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
TGradient *CreateGradient2(QWidget *Form, const QColor &Color);

// Comma text: items joined by commas, quoted (quotes doubled) when they hold a blank, comma
// or quote: how memo lines and remembered combo items are kept in the local settings.
QString CommaText(const QStringList &items);
QStringList FromCommaText(const QString &text);

// ---------------------------------------------------------------------------------------------

template <typename F> void CreateModalForm(F *&Form)
{
    Funcoes::StartWait();
    try {
        Form = new F();
    } catch (...) {
        Funcoes::StopWait();
        Form = nullptr;
        throw;
    }
    Funcoes::StopWait();
    // Form names the window while it is shown (its code may reach it that way).
    struct Release {
        F *&form;
        ~Release() { delete form; form = nullptr; }
    } release{Form};
    if (Tag(Form) != -1) Form->exec();
}

template <typename F> F *FindForm()
{
    for (T_fm *form : fm::Forms())
        if (auto *f = qobject_cast<F *>(form)) return f;
    return nullptr;
}

} // namespace FuncoesForm
