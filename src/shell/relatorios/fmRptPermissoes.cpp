#include "shell/relatorios/fmRptPermissoes.h"

T_fmRptPermissoes::T_fmRptPermissoes(int, funcoes2::TConexaoLeitura *, std::function<void()>, QWidget *parent) : QDialog(parent) {}
