#pragma once
// fmDSPreVendasModificar: changing one line of a saved order of an open tab: another
// product, price, quantity or notes, or only the confirmation of a quantity the product asks
// to be confirmed (a weighed item). A real change needs a user holding the right to modify
// orders, his password and a reason; it is audited with the line and the tab in one
// transaction guarded by the tab being open, unmarked and as read, and only after the commit
// is it printed as an "EDIÇÃO DE PEDIDO" document and announced to production with
// replacement tickets. A confirmation is written alone, with nothing asked or printed.

#include "records/FuncoesGrava.h"
#include "shell/dt.h"

#include <functional>

class TDBEdit;

namespace fmDSPreVendasModificar {

// Shows the dialog on line Item of order Pedido of tab Lancamento; true when the line changed.
bool EditarProduto(qint32 Lancamento, qint32 Pedido, qint16 Item);

// Called with the tab's code after the tab was read again for the change and before the
// change's transaction begins (tests make another station act there); empty in the program.
extern std::function<void(qint32 Lancamento)> AntesDeGravar;

} // namespace fmDSPreVendasModificar

class T_fmDSPreVendasModificar : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasModificar(QWidget *parent = nullptr);

    TDBEdit *edUsuario;
    TDBEdit *edSenha;
    TDBEdit *edMotivo;
    TDBEdit *edPedido;
    TDBEdit *edItem;
    TDBEdit *edProduto;
    TDBEdit *edProdutos_Descricao;
    TDBEdit *edUN;
    TDBEdit *edPreco;
    TDBEdit *edQDE;
    TDBEdit *edPrecoTotal;
    TDBEdit *edObservacoes;

    qint32 Lancamento = 0;
    qint32 Pedido = 0;
    qint16 Item = 0;
    qint16 NivelDePreco = 0;
    bool Carregando = false;
    FuncoesGrava::TInfoLancamento InfoLancamento;
    FuncoesGrava::TInfoPedido_Produto InfoPedido_Produto;

    // Reads the tab and the line; false (after saying so) when the line cannot be edited.
    bool Carrega();

protected:
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void produtoSetText(TField *Sender, const QString &Text);
    void qdeSetText(TField *Sender, const QString &Text);
    void atualizaCaixas();
    void calculaTotal();
    // A pure confirmation: the stored product whose quantity waited for its confirmation.
    bool ehConfirmacao() const;
    QString textoDaMudanca(int Largura);
};
