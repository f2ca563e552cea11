#pragma once
// Grants report Relatorio to user groups and revokes it, written at once.

#include <QtWidgets/QDialog>
#include <functional>

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptPermissoes : public QDialog {
    Q_OBJECT
public:
    T_fmRptPermissoes(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);
};
