#pragma once
// Purchases: the stock entry of what was bought from a supplier, which is also a payable. Closed
// (with the cash open on this workstation), its total is split over up to seven payment plans
// and written as accounts in the same transaction; a price rise beyond the tolerated percentage
// needs a supervisor, audited with the save; after every save the products' purchase prices
// and the supplier's last prices follow the lines.

#include "cash/UNPagamento.h"
#include "core/db/Autorizacao.h"
#include "stock/fmDSMovimento_AD_ES.h"

#include <array>

class QPushButton;

class T_fmDSMovimento_AD_ES_CM : public T_fmDSMovimento_AD_ES {
    Q_OBJECT
public:
    explicit T_fmDSMovimento_AD_ES_CM(QWidget *parent = nullptr);
    ~T_fmDSMovimento_AD_ES_CM() override;

    T_UNPagamento *Pagamento;
    TQuery *qePlanosDePagamento;
    QCheckBox *chAcrescimos, *chDescontos;
    TDBNumericEdit *edAcrescimos, *edDescontos, *edTotal, *edTotalPago;
    std::array<TDBEdit *, 7> edPlanoDePagamento{};
    std::array<TDBLookupComboBox *, 7> lcPlanoDePagamento{};
    std::array<TDBNumericEdit *, 7> edValorPago{};
    std::array<QPushButton *, 7> buValorPago{};

    // Authorised rises waiting for the save that audits them.
    QList<fmDLSenha::TAutorizacao> Autorizacoes;

    // The payment plans a purchase may use, for the logged-in user: plan 1 first.
    static QString SqlDosPlanos();

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void Carrega() override;
    void Grava() override;
    void Completa(MovimentoDeEstoque::TGravacao &G) override;
    void DepoisDeGravar() override;
    void Habilita() override;
    bool PodeEmitir() const override;
    void ProdutoSetText(int n, TField *Sender, const QString &Text) override;
    void ProdutosBeforePost(int n) override;
    QList<QPair<QCheckBox *, bool>> CaixasLembradas() const override;

private:
    void totais();
    void definePagamento(int N, bool DoBotao);
    QString fornecedor() const;   // the payee when it is a supplier other than "0"
    std::array<TInfoPagamento, 7> infos_{};
    bool calculando_ = false;
    FuncoesGrava::TAInfoPedido_Produto linhasGravadas_;
    QString fornecedorGravado_;
};
