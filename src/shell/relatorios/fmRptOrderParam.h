#pragma once
// Orders the parameters of report Relatorio, written row by row as they move. Opening it
// numbers them 1, 2, 3 ... in their present order (a parameter without a position first).

#include <QtWidgets/QDialog>
#include <functional>

class QPushButton;
class QTableWidget;

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptOrderParam : public QDialog {
    Q_OBJECT
public:
    T_fmRptOrderParam(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);

    // Up: the selected parameter changes places with the one above (nothing on the first).
    void BitBtn2Click();
    // Down: the same with the one below (nothing on the last).
    void BitBtn1Click();

private:
    struct TLinha {
        int codigo = 0;
        QString nome;
        int ordem = 0;
    };
    // qrParams: the report's parameters in their order, shown in the grid; the row of
    // parameter Selecionar is selected (the first row when it is not there).
    void abre(int Selecionar);
    void troca(int Delta);

    int relatorio_ = 0;
    QList<TLinha> linhas_;
    QTableWidget *DBGrid1 = nullptr;
    QPushButton *BitBtn2 = nullptr;   // up
    QPushButton *BitBtn1 = nullptr;   // down
    QPushButton *BitBtn3 = nullptr;   // "Concluir"
};
