#pragma once
// The analysis of a collection receipt ("Baixa de Contas"): the lines of the return files by
// outcome, settled ones first, and inside each outcome by file, with a count and the sums per
// outcome and in total.

#include "shell/relatorios/RL_G1.h"

class T_fmDLCobrancaRecebimento2_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDLCobrancaRecebimento2_RL(QObject *parent = nullptr);

    TQRExpr *exTotal, *exGTotal;
    // The per-file group inside each outcome, and the file it shows.
    TQRBand *qrgrArquivo;
    TQRExpr *exArquivo;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TSomas {
        int n = 0;
        Currency valor, acrescimos, descontos, pago, tarifa;
    };
    static QString Texto(const QString &Rotulo, const TSomas &S);
    TSomas grupo_, total_;
    QString ocorrencia_;
};
