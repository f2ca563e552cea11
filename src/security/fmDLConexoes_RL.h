#pragma once
// fmDLConexoes_RL: the logins of a period, optionally grouped by day, user or workstation,
// with a count per group and a grand total.

#include "shell/relatorios/RL_G1.h"

class T_fmDLConexoes_RL : public T_RL_G1 {
    Q_OBJECT
public:
    // Agrupar: the dialog's grouping index; above 0 the group bands print.
    explicit T_fmDLConexoes_RL(int Agrupar, QObject *parent = nullptr);

    // "1 conexão", "2 conexões", "1.234 conexões".
    static QString Conexoes(int Quantidade);

    TQRDBText *qrdbGrupo;
    TQRExpr *qrexConexao;
    TQRDBText *qrdbComputador;
    TQRDBText *qrdbUsuario;
    TQRExpr *qrexEntrada;
    TQRExpr *qrexSaida;
    TQRExpr *exTotal;
    TQRExpr *exGTotal;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    int agrupar_;
    int noGrupo_ = 0;
    int total_ = 0;
    QVariant grupo_;
};
