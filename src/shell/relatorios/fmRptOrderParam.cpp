#include "shell/relatorios/fmRptOrderParam.h"

T_fmRptOrderParam::T_fmRptOrderParam(int, funcoes2::TConexaoLeitura *, std::function<void()>, QWidget *parent) : QDialog(parent) {}
