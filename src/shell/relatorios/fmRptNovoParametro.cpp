#include "shell/relatorios/fmRptNovoParametro.h"

T_fmRptNovoParametro::T_fmRptNovoParametro(int, funcoes2::TConexaoLeitura *, std::function<void()>, QWidget *parent) : QDialog(parent) {}
