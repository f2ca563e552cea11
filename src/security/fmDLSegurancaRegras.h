#pragma once
// fmDLSegurancaRegras: one group of users of the "Segurança" visit, new or edited: its
// description. The administrators' group keeps its own.

#include "shell/dl.h"

class QLineEdit;
namespace fmDLSeguranca { class TDadosDeSeguranca; }

class T_fmDLSegurancaRegras : public T_dl {
    Q_OBJECT
public:
    // Codigo 0: a new group.
    T_fmDLSegurancaRegras(fmDLSeguranca::TDadosDeSeguranca &Dados, int Codigo, QWidget *parent = nullptr);

    QLineEdit *edIdentificacao;
    QLineEdit *edDescricao;

    int Codigo() const { return codigo_; }

protected:
    void FormShow() override;
    void buOKClick() override;

private:
    fmDLSeguranca::TDadosDeSeguranca &dados_;
    int codigo_;
};
