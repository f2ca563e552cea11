#pragma once
// The parameter wizard: creates (ModoEdicao 1), edits (2) or deletes (3) a parameter of report
// Relatorio; a look-up statement is tried on Leitura before it is kept.

#include <QtWidgets/QDialog>
#include <functional>

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptNovoParametro : public QDialog {
    Q_OBJECT
public:
    T_fmRptNovoParametro(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);
};
