#pragma once
// Launches: the header row of every sale, tab, stock document and financial launch
// (`Lançamentos`), with its payment split (`Lançamentos_PlanosDePagamento`, positions 1 to 7)
// and its inventory header (`Lançamentos_Inventários`, launch kind 215).
//
// A launch is open while DataDeEmissao is empty. A station about to close a tab first marks it
// by setting ConexaoDaEmissao to its own connection; from then on the only-while-open updates of
// every other station touch no row and fail with "Lançamento modificado por outra conexão".

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <array>

namespace FuncoesGrava {

struct TInfoLancamento_Plano {
    qint16 Status = 0;
    qint16 PlanoDePagamento = 0;   // 0 ends the split
    Currency ValorPago;
};

// One launch. Texts hold at most the length noted (longer input is cut on writing and reading);
// an empty text means absent. Date-times: 0 = none.
struct TInfoLancamento {
    qint32 Codigo = 0;              // 0 before the first insert
    TDateTime DataDaInclusao;       // read only: the server's time at insert
    qint32 Status = 0;              // bit set; bit 0 = removed
    qint32 LancamentoOrigem = 0;
    quint8 Tipo = 0;                // 16 and 201 carry a split, 215 an inventory header
    qint32 Atendimento = 0;         // service number
    qint32 CheckIn = 0;
    qint16 Unidade = 0;
    bool EncargosCarregados = false;   // not stored: the terms below are already filled
    qint16 Natureza = 0;               // not stored: 1 customer's terms, -1 supplier's
    double PercentualDeDesconto = 0;
    qint16 DiasParaDesconto = 0;
    double PercentualDeDesconto2 = 0;
    qint16 DiasParaDesconto2 = 0;
    double PercentualDeMulta = 0;
    qint16 DiasParaMulta = 0;
    double PercentualDeJuros = 0;
    QString Historico;              // 10
    qint16 CentroDeResultado = 0;
    QString Cliente;                // 20
    QString Fornecedor;             // 20
    QString Memorando;              // 250
    qint32 NF = 0;
    QString NFSerie;                // 10
    TDateTime DataDeRequisicao;
    TDateTime DataDeConferencia;
    qint32 ConexaoDaConferencia = 0;
    TDateTime DataDeEmissao;        // 0 while open
    qint32 ConexaoDaEmissao = 0;    // 0 while nobody holds it for closing
    TDateTime DataDeEnvio;
    Currency ValorDoLancamento;
    Currency Abatimento;
    Currency Encargos;
    Currency ContraVale;
    Currency Consumacao;
    Currency ValorDoFrete;
    Currency ValorTotal;            // recomputed by SetLancamento
    double Abatimento_Percentual = 0;
    qint32 Frete = 0;
    QString Transportador;          // 20
    // Read only for kinds 16 to 64 (the record keeps its values for other kinds).
    qint32 Vendedor = 0;
    quint8 Homens = 0;
    quint8 Mulheres = 0;            // read only
    quint8 Criancas = 0;            // read only
    Currency Dinheiro;
    Currency Cheque;
    qint16 Cartao = 0;
    QString Cartao_Numero;          // 20; stored masked: only the last four digits
    qint32 Cartao_Validade = 0;
    qint16 Cartao_CS = 0;           // never stored nor read back
    QString Entrega_Nome;           // 60
    qint32 Entrega_CEP = 0;
    QString Entrega_Endereco;       // 30
    qint16 Entrega_Numero = 0;
    QString Entrega_Complemento;    // 20
    QString Entrega_Bairro;         // 20
    QString Entrega_Cidade;         // 20
    QString Entrega_UF;             // 2
    QString Entrega_Telefones;      // 30
    QString Entrega_Referencia;     // 80
    bool RegravarPlanos = false;    // on update, replace the stored split by Planos
    std::array<TInfoLancamento_Plano, 7> Planos{};   // index 0 = position 1
    quint8 Inventario_Tipo = 0;
    qint16 Inventario_Setor = 0;    // 0 = no inventory header
    TDateTime Inventario_DataDoEncerramento;
};

// Numero 1 to 9999 is a service number: the open launch of that service in the local branch
// (the oldest when there are several); from 10000 on, the launch code. Numero 0 or below:
// false, the record untouched; not found: false, the record blank. With details, also the
// split (kinds 16 and 201; fails on a row out of positions 1 to 7) and the inventory header
// (kind 215).
bool GetLancamento(qint32 Numero, TInfoLancamento &Info, bool ComDetalhes);

// Procedimento 1 inserts (Codigo comes back with the new key), 2 updates; 3 is refused.
// SomenteAberto adds the open-launch guard, CondicaoExtra one more condition; an update that
// touches no row fails with "Lançamento modificado por outra conexão". Sets ValorTotal and, on
// insert without EncargosCarregados, the payment terms of the customer or supplier. Runs in
// the caller's transaction.
void SetLancamento(quint8 Procedimento, TInfoLancamento &Info, bool SomenteAberto,
                   const QString &CondicaoExtra = {});

// Always 0: launch codes come from the table's identity.
qint32 NovoLancamento();
// `Lançamentos` numbers its rows itself (asked once per run).
bool SequencedLancamentos();

// The card number as stored: every character but the last four replaced by '*', blanks,
// dots and dashes dropped, at most 20 characters ("************1234").
QString MascaraCartao(const QString &Numero);

} // namespace FuncoesGrava
