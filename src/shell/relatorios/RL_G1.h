#pragma once
// RL_G1: the list report with one group: a group header reprinted on every new page and its
// footer. Zebra rows start white again after every group header.

#include "shell/relatorios/RL.h"

class T_RL_G1 : public T_RL {
    Q_OBJECT
public:
    explicit T_RL_G1(QObject *parent = nullptr);

    TQRBand *qrgrGrupo;
    TQRBand *qrbnGrupoRodape;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;
    void qrgrGrupoAfterPrint(TQRBand *Sender, bool BandPrinted);
};
