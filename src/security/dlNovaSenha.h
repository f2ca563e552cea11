#pragma once
// dlNovaSenha: the operator chooses a new password, typed twice. The login opens it when
// someone enters with the installation's initial password, which everybody knows: the login
// completes only once it is replaced.

#include "shell/dl.h"

class QLineEdit;

class T_dlNovaSenha : public T_dl {
    Q_OBJECT
public:
    // Inicial: the password being replaced, refused as the new one.
    explicit T_dlNovaSenha(const QString &Inicial, QWidget *parent = nullptr);

    QLineEdit *edNovaSenha;
    QLineEdit *edConfirmacao;

    // The new password after a confirmed exec.
    QString NovaSenha() const;

    // Why the pair cannot become the new password; empty when it can.
    static QString Recusa(const QString &Nova, const QString &Confirmacao, const QString &Inicial);
    // Opens the dialog modally: the new password, or empty when the operator gave up.
    static QString Pede(const QString &Inicial, QWidget *parent = nullptr);

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    QString inicial_;
};
