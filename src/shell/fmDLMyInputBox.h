#pragma once
// fmDLMyInputBox: the input box for one value. A masked edit takes the value when an edit
// mask is given or there are no choices; otherwise a combo box offers the choices (and still
// takes a typed text). The box follows the keyboard of every dialog: Enter moves on and
// presses OK after the last field, F12 is OK, Esc cancels.

#include "shell/fmDL.h"

class QComboBox;
class QLabel;
class QLineEdit;

class T_fmDLMyInputBox : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDLMyInputBox(QWidget *parent = nullptr);

    QLabel *lbPrompt;
    QLineEdit *edRetorno;
    QComboBox *cbRetorno;
    QLabel *lbMoreInfo;
    // Whether the edit's text is selected when it takes the focus; otherwise the caret stands
    // after the last character.
    bool AutoSelect = true;
    // The classic edit mask of edRetorno ("99/99/9999;1;_"); empty for none.
    void SetEditMask(const QString &mask);
    // The value: the combo's text while it is the visible one, else the edit's.
    QString Retorno() const;

protected:
    void FormShow() override;

private:
    void caretAtEnd();
    QString mask_;
};

namespace fmDLMyInputBox {

// The text the operator entered, or "" when the box was cancelled (also with a Default).
// Items holds the choices, one a line; an EditMask or no Items uses the masked edit.
QString MyInputBox(const QString &Caption, const QString &Prompt, const QString &MoreInfo, const QString &Default,
                   const QString &EditMask, const QString &Items, bool AutoSelect);
// The same with the answer in Result: true on OK, Result then the text; false on Cancel,
// Result then "". The initial text is Default, or Result's when Default is empty.
bool MyInputBox(const QString &Caption, const QString &Prompt, const QString &MoreInfo, QString &Result,
                bool AutoSelect = true, const QString &Items = QString(), const QString &EditMask = QString(),
                const QString &Default = QString());

} // namespace fmDLMyInputBox
