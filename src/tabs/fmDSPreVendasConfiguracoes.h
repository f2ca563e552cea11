#pragma once
// The sales settings of the open-tabs screen: the promotional message printed at the end of
// final bills and on vouchers, the headline and message of the production tickets, and the
// minutes after which an open tab's last order, or a printed bill, counts as late. The
// dialog shows the shared settings as they are and writes back what the operator changed.

#include "shell/fmDT.h"

class TDBEdit;

class T_fmDSPreVendasConfiguracoes : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasConfiguracoes(QWidget *parent = nullptr);

    TDBEdit *edMensagem;
    TDBEdit *edProducao_Tema;
    TDBEdit *edProducao_Mensagem;
    TDBEdit *edPedido_TempoLimite;
    TDBEdit *edConta_TempoLimite;

protected:
    void tbParametrosAfterInsert(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
};
