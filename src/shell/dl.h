#pragma once
// dl: the dialog with its OK and Cancel buttons in a bar along the bottom and a colour
// gradient behind the fields (T_dl), and what it shares with its twin of module fmDL, whose
// buttons stand in a column at the right: F12 presses OK (Shift+F12 does not), Esc presses
// Cancel, Enter in the last field presses OK while OK is the default button, and OK runs the
// descendant's checks, confirms and closes.
//
// Descendants put their fields in pnCampos, their own checks first in buOKClick and call the
// inherited handler last: an exception in the checks keeps the dialog open and unconfirmed.

#include "shell/fm.h"

#include <QtGui/QColor>

class QFrame;
class QPushButton;

namespace dl {
// Before a dialog is confirmed: every list control of the form whose field holds a value that
// is not among its choices (a drop-down-list combo's items, a lookup's list rows) has its
// field cleared, silently.
void CheckLists(QWidget *Form);
} // namespace dl

// The switches and handlers of both dialog bases.
class TOkCancelDialog : public T_fm {
    Q_OBJECT
public:
    // OK closes the dialog with the result Accepted.
    bool CloseAfterOK = true;
    // Cancel while editing also closes (read by the record dialogs).
    bool CloseAfterCancel = true;
    // Enter in the last field presses OK: the button panel is tagged 255 on show.
    bool OkBtnDefault = true;

    QFrame *pnCampos;
    QFrame *pnConfirmacao;
    QFrame *pnBotoes;
    QPushButton *buOK;
    QPushButton *buCancelar;

protected:
    explicit TOkCancelDialog(QWidget *parent);
    // Buttons come after the fields in tab order.
    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    virtual void buOKClick();
    virtual void buCancelarClick();
};

class T_dl : public TOkCancelDialog {
    Q_OBJECT
public:
    explicit T_dl(QWidget *parent = nullptr);
    // Base colour of the gradient behind the fields; invalid (or black) means the form's.
    QColor GProcColor;

    QFrame *dlshSep;

protected:
    void FormShow() override;

private:
    bool gradientDone_ = false;
};
