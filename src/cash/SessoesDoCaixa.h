#pragma once
// SessoesDoCaixa: the cash sessions of a register, written in the database.
//
// A register (a computer whose record names a cash account) counts its money in sessions: one is
// opened with the values found in the drawer, every login on the register is linked to it, and
// it is closed with the counted values and the cash position text. The cash printer carries the
// open session (Sessao, AberturaDaSessao) and hands the operations to the object installed by
// ImpressoraDoCaixa::SetSessoes; src/app installs TSessoesDoCaixaBD.
//
// The open/close dialog and the cash position text are reached through hooks so that this file
// depends on neither; src/app wires them, the tests put stand-ins in their place.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "printing/ImpressoraDoCaixa.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace SessoesDoCaixa {

// ---- Hooks

// What the open/close dialog returns when confirmed.
struct TMovimento {
    qint32 ContaCorrente = 0;      // the account the values come from or go to; 0: counted values
    TAImpPagamento Pagamentos;     // one line per payment form
    bool EmitirRelatorio = false;
    bool ReiniciarSistema = false; // closing only
};
// Modo 0 opens, 1 closes. Returns false when the operator cancels.
using TDialogo = std::function<bool(quint8 Modo, qint32 Sessao, qint32 Computador, qint32 ContaCorrente,
                                    TMovimento &Movimento)>;
void SetDialogo(TDialogo Dialogo);

// The cash position text of one session: at the opening (Abertura) or the closing.
using TPosicao =
    std::function<QString(int Colunas, quint8 Driver, qint32 Sessao, TDateTime Data, bool Abertura)>;
void SetPosicao(TPosicao Posicao);

// The replication export a branch's database runs after a closing; empty: nothing.
using TExportacao = std::function<void()>;
void SetExportacao(TExportacao Exportacao);

// The clocks: this computer's and the database server's. Empty restores the real one.
using TRelogio = std::function<TDateTime()>;
void SetRelogioLocal(TRelogio Relogio);
void SetRelogioDoServidor(TRelogio Relogio);
TDateTime AgoraLocal();
TDateTime AgoraNoServidor();

// Starts a program with an argument list (no shell). Empty restores the real one.
using TLancador = std::function<bool(const QString &Programa, const QStringList &Argumentos)>;
void SetLancador(TLancador Lancador);

// Asks the application to end after a closing. Empty restores the real one.
using TTermino = std::function<void()>;
void SetTermino(TTermino Termino);

// ---- Free functions

// The lasting folder, readable by this user only, that keeps the closing files
// ("PSC" + computer + time + ".txt"). Created when missing.
QString PastaDeFechamentos();

// One side of a value transfer, as the voucher prints it.
struct TContaDaTransferencia {
    qint32 Conta = 0;          // the row of Contas
    Currency Valor;
    QString FormaDePagamento;  // the payment form's description
};

// The voucher of a value transfer, lines separated by CR LF.
QString TextoDaTransferencia(int Colunas, qint32 Lancamento, TDateTime Data, Currency Total, qint32 Origem,
                             const QString &DescricaoDaOrigem, const QList<TContaDaTransferencia> &Saques,
                             qint32 Destino, const QString &DescricaoDoDestino,
                             const QList<TContaDaTransferencia> &Depositos);

} // namespace SessoesDoCaixa

// The session operations over the database.
class TSessoesDoCaixaBD : public TSessoesDoCaixa {
public:
    bool ProcuraSessao(TCustomImpressoraDoCaixa &Caixa, bool Abrir) override;
    bool LeSessaoAberta(TCustomImpressoraDoCaixa &Caixa) override;
    void AbreSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Conta, const TAImpPagamento &Valores,
                    bool Imprimir) override;
    void ConectaSessao(TCustomImpressoraDoCaixa &Caixa) override;
    void EncerraSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Sessao, qint32 Conta, bool Imprimir,
                       const TAImpPagamento &Valores) override;
    void FechaOCaixa(TCustomImpressoraDoCaixa &Caixa, bool Reiniciar) override;
    void VerificaFechamentoDiario(TCustomImpressoraDoCaixa &Caixa, bool OferecerEncerramento) override;
    void TransfereValores(TCustomImpressoraDoCaixa &Caixa, qint16 Natureza, qint16 Unidade,
                          const TAImpPagamento &Valores, qint32 ContaDestino, qint32 ContaOrigem) override;
};
