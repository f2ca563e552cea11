#pragma once
// Payables and receivables: one row of Contas per instalment of a launch, with the cheque
// (Contas_CH) or card (Contas_CC) detail of its payment.

#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantList>

class TQuery;

namespace FuncoesGrava {

struct TInfoConta {
    struct TCheque {
        qint16 Status = 0;
        qint32 TEF = 0;
        QString CMC7;         // 40: the cheque's magnetic line
        QString Titular;      // 40: account holder
        qint16 Banco = 0;
        qint16 Agencia = 0;
        qint32 Conta2 = 0;    // the holder's account number
        QString DVConta2;     // 1
        QString Serie;        // 8
        qint32 Numero = 0;    // cheque number
        QString DVNumero;     // 1
        TDateTime Data;       // date written on the cheque
        QString Favorecido;   // 40: payee
    };
    struct TCartao {
        qint32 TEF = 0;       // the TEF transaction
        qint16 Status = 0;
        QString Titular;      // 40
        QString Autorizacao;  // 16: authorisation code
        TDateTime Data;
    };

    qint32 Codigo = 0;                // 0 before the first insert
    qint32 Conexao = 0;               // 0 = this login's connection when written
    qint32 Lancamento = 0;
    qint16 Natureza = 0;              // +1 receivable, -1 payable, 0 neither
    qint16 Status = 0;                // bit 0 = removed or cancelled
    TDateTime DataDeVencimento;
    qint16 FormaDePagamento = 0;
    TDateTime DataDeRecebimento;
    qint32 ConexaoDoRecebimento = 0;
    TDateTime DataDePagamento;        // 0 = open
    qint32 ConexaoDoPagamento = 0;
    Currency ValorDaConta;
    Currency Acrescimos;
    Currency Descontos;
    Currency ValorPago;
    qint32 ContaCorrente = 0;
    QString Documento;                // 40
    qint16 Documento_Banco = 0;
    qint16 SP = 0;                    // position of the payment plan in the launch's split
    qint16 Parcelas = 0;
    qint16 Parcela = 0;
    qint32 Autorizacao_Conexao = 0;
    bool TemCheque = false;           // a Contas_CH row exists or is to be written
    TCheque CH;
    bool TemCartao = false;           // a Contas_CC row exists or is to be written
    TCartao CC;
};

using TAInfoConta = QList<TInfoConta>;

// Whether Contas numbers its rows itself (asked once).
bool SequencedContas();
// A new account code claimed in the local branch's range; 0 when the table numbers itself.
qint32 NovaConta();

// The kept detail queries, run for one account.
TQuery *SubQueryContas_CH(qint32 Conta);
TQuery *SubQueryContas_CC(qint32 Conta);

// false leaves the record (array) as it was. GetContas leaves out neutral accounts.
bool GetConta(qint32 Codigo, TInfoConta &Info);
bool GetContas(qint32 Lancamento, TAInfoConta &Infos);

// Raised by a guarded update of SetConta that found no row meeting its condition: the account
// was settled, removed or changed by another connection since it was read.
class EContaModificada : public Exception {
public:
    explicit EContaModificada(qint32 Codigo);
    qint32 Conta;
};

// Procedimento: 1 insert, 2 update, 3 delete (the detail rows first). Sets Codigo on insert and
// ValorPago when the account is paid on the spot or settled. The code claimed, the account and
// its detail rows go in a nested transaction of the writer's own: all of them or nothing.
// CondicaoExtra adds one condition to an update's WHERE (columns of Contas, unqualified; its
// ":Name" parameters bound from ValoresDaCondicao, in order of first appearance); an update
// so guarded that touches no row raises EContaModificada before the details are touched.
void SetConta(quint8 Procedimento, TInfoConta &Info, const QString &CondicaoExtra = {},
              const QVariantList &ValoresDaCondicao = {});

} // namespace FuncoesGrava
