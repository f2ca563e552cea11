#pragma once
// fmDBTiposDeCliente: the customer types. A type gives its customers a preferred discount
// (a percentage or, when there is none, a fixed value), two discount options kept in Status
// and the sale price table they pay. One type may be the favourite, suggested to new
// customers.

#include "shell/cadastros/fmDBSimples.h"

class QCheckBox;
class TDBLookupComboBox;
class TMemTable;

class T_fmDBTiposDeCliente : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_fmDBTiposDeCliente(QWidget *parent = nullptr);

    // Status bits of the two discount options.
    static constexpr int ValidoAposOVencimento = 8192;
    static constexpr int DescontoPorAntecipacao = 16384;

    QWidget *edValorDoDesconto;
    QCheckBox *ckValidoAposOVencimento, *ckDescontoPorAntecipacao;
    TDBLookupComboBox *cbPreco;

protected:
    void FormCreate() override;
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;
    void tbDadosNewRecord(TDataSet *DataSet) override;
    void tbDadosBeforePost(TDataSet *DataSet) override;

private:
    // Status with the two option bits taken from the boxes, its other bits kept.
    int statusDasOpcoes() const;
    void atualizaOpcoes();
    TMemTable *tbPrecos;
};
