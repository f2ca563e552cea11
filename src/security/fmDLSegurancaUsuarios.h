#pragma once
// fmDLSegurancaUsuarios: one login user of the "Segurança" visit, new or edited: his name,
// whether he is active, and a new password typed twice. The stored password is never shown:
// both password fields start empty and, left empty, keep it.

#include "shell/dl.h"

class QCheckBox;
class QLineEdit;
namespace fmDLSeguranca { class TDadosDeSeguranca; }

class T_fmDLSegurancaUsuarios : public T_dl {
    Q_OBJECT
public:
    // Codigo 0: a new user.
    T_fmDLSegurancaUsuarios(fmDLSeguranca::TDadosDeSeguranca &Dados, int Codigo, QWidget *parent = nullptr);

    QLineEdit *edIdentificacao;
    QLineEdit *edNome;
    QLineEdit *edSenha;
    QLineEdit *edConfirma;
    QCheckBox *ckAtivo;

    // The user's code in the visit once confirmed (a new one's is below 0 until written).
    int Codigo() const { return codigo_; }

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    fmDLSeguranca::TDadosDeSeguranca &dados_;
    int codigo_;
};
