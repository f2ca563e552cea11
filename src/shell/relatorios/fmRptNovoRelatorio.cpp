#include "shell/relatorios/fmRptNovoRelatorio.h"

T_fmRptNovoRelatorio::T_fmRptNovoRelatorio(int, funcoes2::TConexaoLeitura *, std::function<void()>, QWidget *parent) : QDialog(parent) {}
