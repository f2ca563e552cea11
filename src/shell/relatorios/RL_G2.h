#pragma once
// RL_G2: the list report with two groups: the outer group of RL_G1 and an inner group qrgr2
// with its footer qrbnRodape2, both reprinted on every new page. Zebra rows start white again
// after either group header.

#include "shell/relatorios/RL_G1.h"

class T_RL_G2 : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_RL_G2(QObject *parent = nullptr);

    TQRBand *qrgr2;
    TQRBand *qrbnRodape2;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;
};
