#pragma once
// FuncoesRestaurante: what turns a number typed by a waiter into a tab, the seller of a tab, the
// observations of an order line, the mark that holds tabs for closing on one connection, and the
// bill (FuncoesRestauranteConta.cpp) and the production tickets of an order
// (FuncoesRestauranteComandas.cpp).

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <functional>


class QWidget;
class TField;
namespace FuncoesGrava {
struct TInfoLancamento;
}
namespace DialogosDoAtendimento {
struct TConta;
}

namespace FuncoesRestaurante {

using FuncoesGrava::TInfoLancamento;

// The open tab a number stands for: a service number (1 to 9999) of the local branch, or a
// launch code (10000 on, open or not); 0 when there is none. With Criar a missing tab of a
// registered, active service number is opened (an unregistered or inactive one raises the
// lookup's message and writes nothing). Two stations opening one number at once get one tab:
// the loser gets the tab that won. Inside the caller's transaction the insert is one part of
// it, undone alone when another station won. Info, when given, receives the tab read or
// written (blank when nothing was found).
qint32 LancamentoDoAtendimento(qint32 Numero, TInfoLancamento *Info = nullptr, bool Criar = false);
// The record of a new tab of a registered, active service number as LancamentoDoAtendimento
// opens it (status, kind, branch, history, no customer), not written yet. An unregistered or
// inactive number, or a missing sales history, raises.
TInfoLancamento NovaComanda(qint32 Numero);

// Opens the tab of a registered, active service number as LancamentoDoAtendimento does, but as
// one part of the caller's transaction that must not take another station's tab instead:
// should an open tab of the number exist, or be opened elsewhere at the same moment, it fails
// with "Lançamento modificado por outra conexão". Info receives the tab written.
void AbreComanda(qint32 Numero, TInfoLancamento &Info);

// The tab a dialog's tab box names as typed: "*" chooses among the open tabs (cancelled by the
// operator: EAbort), a number is a service number or a launch code. A tab that does not exist
// is refused on the field ("... não está disponível, por favor confira a sua existência."),
// one that cannot take a change (deleted, closed, held for closing) by the launch checks on
// Controle. Gives the number that named it; Comanda holds the tab.
qint32 ComandaDigitada(QWidget *Controle, TField *Campo, const QString &Texto, TInfoLancamento &Comanda);

// The cash printer's line width for the texts that go to it (40 without a printer that tells).
int ColunasDoCaixa();

// The seller of a tab's orders (the newest order's), 0 when it has none.
qint32 VendedorDoLancamento(qint32 Lancamento);

// Observations typed for an order line ("3+sem sal/12") turned into their descriptions
// separated by ";" ("Bem passado;sem sal;Obs 12 inválida").
void VerificaObservacoes(const QString &Texto, QString &Resultado);

// Marks (Marcar) or unmarks one tab for closing by this connection; a service number stands for
// its open tab. Only an open tab that nobody else holds changes. False, and nothing done, for
// no tab or when this station may not close tabs (PodeEncerrar); true when a row changed.
bool Reserva(qint32 Numero, bool Marcar, bool PodeEncerrar);

// One item of a bill: a product line (lines merged into it add up), or a heading that carries
// only a text and the total of what it heads. Pedido and ItemDoPedido are kept only where the
// line must print on its own (detailed bill, weighed or never-merged product).
struct TItemDaConta {
    qint32 Produto = 0;
    QString Descricao;
    QString UN;
    QString Tributacao;
    double Aliquota = 0;
    Currency Preco;
    double QDE = 0;
    Currency PrecoTotal;
    qint32 Lancamento = 0;
    qint32 Atendimento = 0;
    qint32 Pedido = 0;
    qint32 ItemDoPedido = 0;
    bool Informativo = false;   // a heading
};
using TAItensDaConta = QList<TItemDaConta>;

// Appends an empty item and gives its index.
int NewItem(TAItensDaConta &Itens);
// The printed order of a bill's items: by service number, launch, order, order item and
// product, so a tab's heading comes before its lines and an order's heading before its own.
// Negative, zero or positive as A comes before, with or after B.
int CompareItens(const TItemDaConta &A, const TItemDaConta &B);

// Prints the bill of one tab (launch code or service number) or, with Lancamento 0 or less, the
// grouped bill of every tab marked by this connection, on this workstation's cash printer, and
// records on each tab the seller, the people, the service charge and (final bill) that its bill
// was printed. The discount, the tabs, the audit rows and the caller's authorisation are
// written in one transaction, and only when there is something to bill; the bill is printed
// after the commit. Nothing happens without a cash printer or without lines. Raises the
// save-conflict error when a tab was changed or marked by another connection meanwhile (then
// nothing is written or printed), and the refusal of a grouped bill on a restaurant-mode
// fiscal printer.
void ImprimaConta(const DialogosDoAtendimento::TConta &Conta);

// Called just before each tab of a bill is updated, inside the bill's transaction (tests make
// another station act there); empty in the program.
extern std::function<void(qint32 Lancamento)> AntesDeGravarAConta;
// The clock of the bill's opening-time and elapsed-time lines (empty: now).
extern std::function<TDateTime()> RelogioDaConta;
// The production tickets of one order of a tab on the text printers of its sectors. Modo 1 first
// print, 2 reprint or replacement after a change (a "SUBSTITUIÇÃO" banner), 3 a whole tab's
// cancellation. Setor 0 prints every sector, else only that one; when that sector has no line
// left, Impressora (a printer register code) gets a "CANCELAMENTO" ticket. One ticket per sector
// and printer, one per unit of a product printed apart; with ComandaCompleta (not in mode 3)
// each ticket lists the rest of the order condensed. Lines whose printer code names no usable
// printer are left out and listed afterwards in one warning; the rest prints. Writes nothing to
// the database; database and printer errors reach the caller.
void ImprimaPedido2(quint8 Modo, qint32 Lancamento, quint8 Tipo, qint32 Atendimento, qint32 Pedido, qint32 Setor,
                    qint32 Impressora);
// The clock of the tickets' dates (the footer, "«data»", a requested time of today); an empty
// function restores the real one (tests).
void SetRelogioDasComandas(std::function<TDateTime()> Relogio);

} // namespace FuncoesRestaurante
