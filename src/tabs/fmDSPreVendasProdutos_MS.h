#pragma once
// fmDSPreVendasProdutos_MS: the order entry of the tabs served in the house (counter, table,
// room, card, service). Above the lines it asks for the service number, the waiter with his
// typist password, the customer and a memo, each as the kind's settings open it; its save
// opens the number's tab or adds to the open one, writes the order, its lines and the
// authorised changes' audit rows in one transaction, then prints the production tickets.

#include "tabs/fmDSPreVendasProdutos.h"

class TDBLookupComboBox;

class T_fmDSPreVendasProdutos_MS : public T_fmDSPreVendasProdutos {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasProdutos_MS(QWidget *parent = nullptr);
    ~T_fmDSPreVendasProdutos_MS() override;

    TDBEdit *edAtendimento;
    TDBEdit *edVendedor;
    TDBLookupComboBox *lcVendedor;
    TDBEdit *edSenha;
    TDBEdit *edCliente;
    TDBEdit *edClienteNome;
    TDBEdit *edMemorando;

    // Appends the service number's cover product as a line, once, before the tab exists.
    void SubEntrada();

protected:
    void FormCreate() override;
    void FormShow() override;
    void Gravar() override;
    void buOKClick() override;

    void tbPedidosNewRecord(TDataSet *DataSet) override;
    void tbPedidosBeforePost(TDataSet *DataSet) override;
    void cgProdutosEnter() override;
    void ControlEnter(QWidget *Sender) override;

    bool TemAtendimento() const override { return FormaDeAtendimento != 1; }
    qint32 AtendimentoDigitado() const override;
    QWidget *CaixaDoAtendimento() const override;

private:
    void abreCabecalho();
    void focaOInicio();
    void atendimentoValidate(TField *Sender);
    void clienteSetText(TField *Sender, const QString &Text);
    void memorandoSetText(TField *Sender, const QString &Text);

    QLabel *lbAtendimento_;
    QLabel *lbVendedor_;
};
