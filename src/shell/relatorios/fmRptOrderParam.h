#pragma once
// Orders the parameters of report Relatorio, written row by row as they move.

#include <QtWidgets/QDialog>
#include <functional>

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptOrderParam : public QDialog {
    Q_OBJECT
public:
    T_fmRptOrderParam(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);
};
