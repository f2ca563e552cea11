/*
 * Asks the operator for one value in a modal box and returns it as text. Both MyInputBox forms go
 * through run(), which chooses between a line edit, masked or not, and an editable combo. The
 * choice is kept only in which of the two widgets is hidden, and FormShow and Retorno read it from
 * there. AutoSelect and mask_ must be set before exec(), because the focus handling uses them.
 */
#include "shell/fmDLMyInputBox.h"

#include "shell/DBControls.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <functional>

namespace {

// The edit that places its caret as the box wants after its own entry handling (which
// selects the text when entered with Tab).
class TRetornoEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> AfterEnter;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        // Must follow the base handler, which would otherwise change the selection afterwards.
        if (AfterEnter) AfterEnter();
    }
};

} // namespace

T_fmDLMyInputBox::T_fmDLMyInputBox(QWidget *parent) : T_fmDL(parent)
{
    SaveWindowState = false;
    resize(354, 125);

    lbPrompt = new QLabel(pnCampos);
    lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    auto *edit = new TRetornoEdit(pnCampos);
    edit->AfterEnter = [this] {
        if (AutoSelect) edRetorno->selectAll();
        else caretAtEnd();
    };
    edRetorno = edit;
    edRetorno->setObjectName(QStringLiteral("edRetorno"));
    cbRetorno = new QComboBox(pnCampos);
    cbRetorno->setObjectName(QStringLiteral("cbRetorno"));
    cbRetorno->setEditable(true);
    cbRetorno->setInsertPolicy(QComboBox::NoInsert);
    cbRetorno->hide();
    lbMoreInfo = new QLabel(pnCampos);
    lbMoreInfo->setObjectName(QStringLiteral("lbMoreInfo"));
    lbMoreInfo->setWordWrap(true);
    lbPrompt->setBuddy(edRetorno);

    auto *fields = new QVBoxLayout(pnCampos);
    fields->setContentsMargins(8, 8, 8, 8);
    fields->setSpacing(4);
    fields->addWidget(lbPrompt);
    // the edit and the combo stand at the same place: only one of them shows
    fields->addWidget(edRetorno);
    fields->addWidget(cbRetorno);
    fields->addWidget(lbMoreInfo, 1);
    fields->addStretch();
}

void T_fmDLMyInputBox::SetEditMask(const QString &mask)
{
    mask_ = mask;
    // The original mask is kept as well, since Retorno and caretAtEnd need its blanks and
    // literals.
    edRetorno->setInputMask(DBControls::ConvertEditMask(mask).inputMask);
}

QString T_fmDLMyInputBox::Retorno() const
{
    // isHidden() reports the explicit hide(), so it still tells the two apart after exec() has
    // closed the box, when neither is visible.
    if (!cbRetorno->isHidden()) return cbRetorno->currentText();
    if (mask_.isEmpty()) return edRetorno->text();
    const DBControls::TEditMask mask = DBControls::ConvertEditMask(mask_);
    return mask.inputMask.isEmpty() ? edRetorno->text() : mask.FieldText(edRetorno->displayText());
}

void T_fmDLMyInputBox::caretAtEnd()
{
    edRetorno->deselect();
    if (mask_.isEmpty()) {
        edRetorno->end(false);
        return;
    }
    // after the last typed position of the mask, not after its blanks
    const DBControls::TEditMask mask = DBControls::ConvertEditMask(mask_);
    const QString shown = edRetorno->displayText();
    // With "(11) 9____" shown, the last typed character is at index 5 and the caret goes to 6.
    // With nothing typed it goes to 0.
    int after = 0;
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i) != mask.blank && !mask.literal.value(i, false)) after = i + 1;
    edRetorno->setCursorPosition(after);
}

void T_fmDLMyInputBox::FormShow()
{
    T_fmDL::FormShow();
    QWidget *field = cbRetorno->isHidden() ? static_cast<QWidget *>(edRetorno) : cbRetorno;
    field->setFocus(Qt::OtherFocusReason);
    if (field == edRetorno && !AutoSelect) {
        caretAtEnd();
    } else if (field == edRetorno) {
        edRetorno->selectAll();
    }
}

namespace fmDLMyInputBox {

namespace {

bool run(const QString &Caption, const QString &Prompt, const QString &MoreInfo, const QString &Default,
         const QString &EditMask, const QString &Items, bool AutoSelect, QString &result)
{
    // Cleared at once, so a cancelled box leaves an empty result.
    result.clear();
    T_fmDLMyInputBox box;
    box.setWindowTitle(Caption);
    box.lbPrompt->setText(Prompt);
    box.lbMoreInfo->setText(MoreInfo);
    if (MoreInfo.isEmpty()) {
        box.lbMoreInfo->hide();
        box.resize(box.width(), 96);
    }
    box.AutoSelect = AutoSelect;
    const QStringList items = Items.split(u'\n', Qt::SkipEmptyParts);
    QStringList choices;
    for (const QString &item : items) choices << QString(item).remove(u'\r');
    // A mask wins over the items: the combo appears only with choices and no mask.
    if (!EditMask.isEmpty() || choices.isEmpty()) {
        box.SetEditMask(EditMask);
        box.edRetorno->setText(Default);
        box.cbRetorno->hide();
        box.edRetorno->show();
    } else {
        box.cbRetorno->addItems(choices);
        // Keeps the first choice from being preselected; the edit text then shows the default,
        // which need not be among the choices.
        box.cbRetorno->setCurrentIndex(-1);
        box.cbRetorno->setEditText(Default);
        box.edRetorno->hide();
        box.cbRetorno->show();
    }
    box.exec();
    if (!box.Confirmed) return false;
    result = box.Retorno();
    return true;
}

} // namespace

QString MyInputBox(const QString &Caption, const QString &Prompt, const QString &MoreInfo, const QString &Default,
                   const QString &EditMask, const QString &Items, bool AutoSelect)
{
    QString result;
    run(Caption, Prompt, MoreInfo, Default, EditMask, Items, AutoSelect, result);
    return result;
}

bool MyInputBox(const QString &Caption, const QString &Prompt, const QString &MoreInfo, QString &Result,
                bool AutoSelect, const QString &Items, const QString &EditMask, const QString &Default)
{
    // A copy is needed, because run() clears Result before it reads the default.
    const QString initial = Default.isEmpty() ? Result : Default;
    return run(Caption, Prompt, MoreInfo, initial, EditMask, Items, AutoSelect, Result);
}

} // namespace fmDLMyInputBox
