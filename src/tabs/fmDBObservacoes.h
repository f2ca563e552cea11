#pragma once
// fmDBObservacoes: the standard notes that waiters attach to order lines under short numeric
// codes (1 to 255); order entry turns the codes typed on a line into these descriptions.
// Notes are kept at the head office: in a branch database the register is read-only.

#include "shell/cadastros/fmDBSimples.h"

class TDBEdit;

class T_fmDBObservacoes : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBObservacoes(QWidget *parent = nullptr);

    TDBEdit *edCodigo, *edDescricao;
};
