#pragma once
// The tab dialogs and printing routines the open-tabs screen hands its work to. Each dialog
// gets the selected tab, order or line and gives true when something changed, with the launch
// the screen refreshes to; it takes no other state from the screen and reads and writes the
// tab through the database. Each routine here is filled by the unit that builds it (wired in
// src/app); until then it raises the registry's "not available yet" message with the class
// that will hold it, so a command never does nothing silently. Tests install fakes.

#include "core/db/Autorizacao.h"
#include "core/values/Currency.h"

#include <QtCore/QString>
#include <functional>
#include <optional>

namespace DialogosDoAtendimento {

// Closing a tab, the marked tabs (Modo 0) or a new counter sale (Modo 1) with the total shown.
extern std::function<bool(int Modo, qint32 &Lancamento, Currency Total)> Fechamento;
// Order entry: Forma is the service kind (0 the quick entry), Modo 1 add, 2 modify, 4 view.
extern std::function<bool(int Forma, int Modo, qint32 &Lancamento, qint32 &Pedido)> ProcPedido;
// Changing one ordered line.
extern std::function<bool(qint32 Lancamento, qint32 Pedido, qint16 Item)> EditarProduto;
// Deleting the selected order (Item 0), line or advance (SP above 0) of a tab.
extern std::function<bool(qint32 Lancamento, qint32 Pedido, qint16 Item, qint16 SP)> ExcluirPedido;
// The bill dialog: Numero -1 all tabs marked here, 0 none fixed, else the tab's number; with
// Fixo the number cannot be changed. Numero comes back as the tab to refresh to.
extern std::function<bool(qint32 &Numero, bool Fixo)> ImprimirConta;
extern std::function<bool(qint32 &Lancamento)> DesfazerLancamento;
// Moving an order, a line (its product and quantity) or a whole tab to Destino (0: a new tab of
// the kind dropped on).
extern std::function<bool(qint32 Origem, qint32 Pedido, qint32 Produto, double Quantidade, qint32 &Destino)> Transferir2;
extern std::function<bool(qint32 &Numero, bool Perguntar)> Reabrir;
extern std::function<bool(qint32 &Lancamento)> ExcluirAtendimento;
extern std::function<bool(qint32 &Lancamento)> EnviarLancamento;
extern std::function<bool(qint32 &Numero)> Adiantamento;
extern std::function<bool(qint32 &Lancamento)> CheckIn;
// The people at a table, asked before it is marked for closing; false when cancelled.
extern std::function<bool(qint32 Lancamento)> InformeAsPessoas;

// Production tickets of an order: Modo 1 first print, 2 reprint or replacement, 3 a whole
// tab's cancellation; Setor 0 all sectors.
extern std::function<void(quint8 Modo, qint32 Lancamento, quint8 Tipo, qint32 Atendimento, qint32 Pedido,
                          qint32 Setor, qint32 Impressora)>
    ImprimaPedido2;

// The bill of one tab (launch or service number) or, with Lancamento 0, of every tab marked here.
struct TConta {
    qint32 Lancamento = 0;
    bool Detalhado = false;
    QString Mensagem;
    double PercentualDeDesconto = -1;   // -1 stores no discount
    Currency Desconto;
    bool ComTaxaDeServico = true;
    bool Final = false;                 // false: partial bill
    QString Motivo;                     // of a reprint
    qint32 Vendedor = 0;                // 0: the logged-in user's own seller code
    quint8 Homens = 0, Mulheres = 0, Criancas = 0;
    // A supervisor's authorisation the caller obtained for this bill: its audit row is written
    // with the bill's changes, or not at all.
    std::optional<fmDLSenha::TAutorizacao> Autorizacao;
};
extern std::function<void(const TConta &Conta)> ImprimaConta;

// What a routine does until the unit that builds it fills it: raises the registry's message
// with the class that will hold it.
struct TIndisponivel {
    const char *Classe;
    template <typename... A> bool operator()(A &&...) const { falha(); }

private:
    [[noreturn]] void falha() const;
};
// Whether a routine does its work (false while it only says it is not available yet).
template <typename F> bool Disponivel(const std::function<F> &Rotina)
{
    return Rotina && !Rotina.template target<TIndisponivel>();
}

// Puts every routine back to its own: the people dialog, the order entry, the bill, the
// production tickets, the advance, and
// the "not available yet" message for the others (tests).
void Restaura();

} // namespace DialogosDoAtendimento
