#pragma once
// fmDLConfiguracoesRestaurante: the restaurant edition's settings dialog: the sales settings
// with one more page, "Geral", for the tab and service switches (section RESTAURANTE), and
// without the pages and controls the restaurant edition does not use. A hidden page is never
// loaded, so its keys stay as stored. The page's keys are written in the same transaction as
// the sales dialog's.

#include "security/fmDLConfiguracoesVendas.h"

class T_fmDLConfiguracoesRestaurante : public T_fmDLConfiguracoesVendas {
    Q_OBJECT
public:
    explicit T_fmDLConfiguracoesRestaurante(QWidget *parent = nullptr);

    QWidget *tsGeral;
    QCheckBox *chKVMTAtivo;
    QCheckBox *chContarOsClientes;
    QCheckBox *chNaoDiferenciar;
    QCheckBox *chInformarOCliente;
    QCheckBox *chHabilitarQDE;
    QCheckBox *chHabilitarObservacoes;
    QCheckBox *chDispensarTaxaDeServico;
    QCheckBox *chPermitirDescontos;
    QCheckBox *chConfirmarImpressao;
    QCheckBox *chComandaCompleta;
    QCheckBox *chTaxaDeEntregaEServico;
    QCheckBox *chBloquearAposAConta;

    // The stored guest counting: 0 not counted, 1 counted, 3 counted without gender and age.
    static int ValorDaContagem(bool Contar, bool NaoDiferenciar);

protected:
    void CarregaPagina(QWidget *Pagina) override;
    void Grava() override;
};
