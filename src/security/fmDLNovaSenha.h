#pragma once
// fmDLNovaSenha: "Nova Senha", where any user changes his own password (or another user's,
// knowing it). The current password is checked as every authorisation checks it (with the
// waits after failed passwords); the new one, typed twice and compared exactly, is stored as a
// salted hash in the user's own row, found by his code, in one transaction that must change
// exactly that row. The session keeps no password: the next check reads the new one.
// Every failure is shown and counts; the third closes the dialog.

#include "shell/dl.h"

#include <functional>

class QLineEdit;

class T_fmDLNovaSenha : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLNovaSenha(QWidget *parent = nullptr);

    QLineEdit *edUsuario;
    QLineEdit *edSenhaAtual;
    QLineEdit *edNovaSenha;
    QLineEdit *edConfirmaNovaSenha;

    int Falhas() const { return falhas_; }

    // Runs inside the transaction, just before the new password is written (tests put another
    // workstation's change there).
    static inline std::function<void()> AntesDeGravar;

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    void grava();
    int falhas_ = 0;
};
