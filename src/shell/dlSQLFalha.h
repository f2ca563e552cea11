#pragma once
// dlSQLFalha: the window that shows an authenticated administrator the statement that failed,
// with the driver's text after a blank line, to copy for whoever looks into it. Operators
// never see it: the access layer calls it only when its viewer policy allows.

#include "shell/dl.h"

class QPlainTextEdit;

class T_dlSQLFalha : public T_dl {
    Q_OBJECT
public:
    explicit T_dlSQLFalha(const QString &Text, QWidget *parent = nullptr);

    // Shows the text modally (out of the way of the splash window) until the window is closed.
    static void Mostra(const QString &Text);

    // The text, read-only, in a fixed-width font.
    QPlainTextEdit *mmSQL;
    // buOK copies the whole text to the clipboard and stays open; buCancelar closes.
    QPushButton *buCopiar() const { return buOK; }
    QPushButton *buFechar() const { return buCancelar; }

protected:
    void buOKClick() override;
};
