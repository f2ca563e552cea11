#pragma once
// fmCNFavorecidosClientes_RN2: "Negociação", the renegotiation of a customer's open
// receivables. The accounts ticked in the customer register are closed as negotiated (nature 0,
// status bit 128) and replaced by one launch whose accounts the payment plans make: an entry
// paid now and instalments, by slip when no cash session is open. The negotiation keeps links
// to the old ('N') and new ('S') accounts so the register can undo it.
//
// Everything is written in one transaction. An old account is closed only while it is still an
// open receivable: one paid or negotiated meanwhile elsewhere undoes the whole negotiation and
// is named. The receipt's authentication and the slips come after the commit.
//
// The contract is made, when the working folder holds "Contrato de Negociação.html", from that
// template filled with this negotiation's values into an OpenDocument text of the user's own.

#include "shell/fmDT.h"

#include "cash/UNPagamento.h"

#include "core/values/Currency.h"
#include "records/FuncoesGravaContas.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <array>

class QPushButton;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace Renegociacao {

// The interest of the simulation: the Price instalment P of ValorParcelado in Parcelas at the
// rate, rounded to cents, and the interest n × P - ValorParcelado (never below 0); 0 without
// instalments or rate.
Currency ValorDosJuros(Currency ValorParcelado, int Parcelas, double Percentual);
// ValorRestante / Parcelas (0 counts as 1), rounded up to the next cent.
Currency ValorDaParcela(Currency ValorRestante, int Parcelas);

struct TNegociacao {
    QString Cliente, Nome;
    FuncoesGrava::TAInfoConta Antigas;   // with the values the register computed for today
    FuncoesGrava::TAInfoConta Novas;     // as the payment split made them
    QString Historico;
    Currency ValorPrincipal, Acrescimos, Descontos, TotalEmAberto, ValorDaEntrada, ValorDosJuros, ValorDaParcela,
        TotalDevido, TotalPago;
    bool CaixaAberto = false;            // without an open cash session every new account is a slip
};

// "Contas: 1.001, 1.002; principal: …; acréscimos: …; descontos: …; valor negociado: …".
QString Texto(const TNegociacao &N);
// The table of the new accounts for the contract, lines separated by CR LF.
QString Parcelamento(const FuncoesGrava::TAInfoConta &Novas);
// The contract's fields, by the names the template uses.
QList<QPair<QString, QString>> CamposDoContrato(const TNegociacao &N);

struct TResultado {
    qint32 Negociacao = 0, Lancamento = 0, Recibo = 0;
    Currency Recebido;
    QString Texto;
    QList<qint32> Boletos;   // new slip accounts still open, for the slip dialog
};
// Checks and writes the negotiation in one transaction; the new accounts get their codes.
TResultado Grava(TNegociacao &N);

} // namespace Renegociacao

namespace fmCNFavorecidosClientes_RN2 {
// The customer register's "Negociar": true when a negotiation was saved. Without a cash
// printer object there is nothing to do; without an analytic history of type 115 it refuses.
bool Negociar(int Natureza, const QString &Cliente, const QString &Nome, const FuncoesGrava::TAInfoConta &Contas,
              qint16 Agente);
} // namespace fmCNFavorecidosClientes_RN2

class T_fmCNFavorecidosClientes_RN2 : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmCNFavorecidosClientes_RN2(QWidget *parent = nullptr);
    ~T_fmCNFavorecidosClientes_RN2() override;

    // The inputs, set before showing.
    int Natureza = 1;
    QString Cliente, Nome;
    qint16 Agente = 0;
    FuncoesGrava::TAInfoConta Contas;
    bool Gravou = false;
    Renegociacao::TResultado Resultado;
    QString Contrato;   // the document written, when a template exists

    T_UNPagamento *Pagamento;
    TDBEdit *edFavorecido, *edValorPrincipal, *edAcrescimos, *edDescontos, *edTotalEmAberto, *edValorDaEntrada,
        *edValorParcelado, *edParcelas, *edPercentualDeJuros, *edValorDosJuros, *edValorRestante, *edValorDaParcela,
        *edTotalDevido, *edTotalPago;
    TDBLookupComboBox *lcHistorico, *lcAgenteCobrador;
    std::array<TDBLookupComboBox *, 3> lcPlanoDePagamento;
    std::array<TDBEdit *, 3> edValorPago;
    std::array<QPushButton *, 3> buValorPago;

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    TField *campo(const QString &Nome, TFieldType Tipo, int Tamanho = 0);
    Currency v(const char *Nome) const;
    void define(TField *f, Currency Valor);
    void habilita();
    void defineSlot(int n, bool Detalhar);
    Renegociacao::TNegociacao negociacao() const;

    TQuery *qeHistoricos, *qePlanos, *qeAgentes;
    std::array<TInfoPagamento, 3> infos_;
    bool aplicando_ = false;
};
