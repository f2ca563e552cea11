#pragma once
// Grants report Relatorio to user groups and revokes it, written at once.

#include <QtWidgets/QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptPermissoes : public QDialog {
    Q_OBJECT
public:
    T_fmRptPermissoes(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);

    // Grants the group selected at the left (nothing when the left grid is empty).
    void BitBtn2Click();
    // Revokes the group selected at the right (nothing when the right grid is empty).
    void BitBtn1Click();

private:
    // Reads both grids anew (qrDisp at the left, qrHabil at the right).
    void requery();
    // The Código of the row selected in grid (its first row when none is), or -1 when empty.
    static int selecionado(QTableWidget *grid);

    int relatorio_ = 0;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QTableWidget *DBGrid1 = nullptr;   // groups not granted
    QTableWidget *DBGrid2 = nullptr;   // groups granted
    QPushButton *BitBtn2 = nullptr;    // grant
    QPushButton *BitBtn1 = nullptr;    // revoke
    QPushButton *BitBtn3 = nullptr;    // OK
};
