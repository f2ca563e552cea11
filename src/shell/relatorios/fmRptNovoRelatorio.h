#pragma once
// The report editor: registers a new report (ModoEdicao 1) or edits report Relatorio
// (ModoEdicao 2), testing its definition file on Leitura before it can be confirmed. Atualiza
// refreshes the report manager (called before the dialog closes).

#include <QtWidgets/QDialog>
#include <functional>

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptNovoRelatorio : public QDialog {
    Q_OBJECT
public:
    T_fmRptNovoRelatorio(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);
};
