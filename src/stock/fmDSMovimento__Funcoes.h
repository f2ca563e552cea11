#pragma once
// Printing a stock document as a voucher on the workstation's cash printer: its lines grouped
// as its kind wants them (quotes by supplier, manufacturing by what goes out and comes in),
// its totals, and below them the table of its accounts or a line to sign.

#include "records/FuncoesGrava.h"

#include <QtCore/QList>
#include <QtCore/QString>

class TCustomImpressoraDoCaixa;

namespace fmDSMovimento__Funcoes {

struct TPedidoImpresso {
    FuncoesGrava::TInfoPedido Pedido;
    FuncoesGrava::TAInfoPedido_Produto Linhas;
};

// A whole quotation reduced to what to buy: for each product of the request order (the first
// order without a supplier) the cheapest quotes that cover the quantity asked, the last one cut
// to what remains; equal prices go to the lower supplier code. The orders that keep no line,
// and the request order, are left out. A quotation without a request order has nothing to
// reduce: every quote comes back as it is.
QList<TPedidoImpresso> PlanoDeCompra(const QList<TPedidoImpresso> &Pedidos);

// The footer: the table of the accounts, or without accounts a line to sign for
// "RESPONSÁVEL", right-aligned in the printer's Colunas.
QString Rodape(const FuncoesGrava::TAInfoConta &Contas, int Colunas);

// Asks "Você deseja emitir o relatório de <kind>?" and prints the document (Pedido 0) or one of
// its orders on Caixa (the workstation's cash printer when none is given). A document not
// found, cancelled, without orders or with fewer than its kind needs is refused before
// anything is printed.
void ImprimirLancamento(qint32 Lancamento, qint32 Pedido, TCustomImpressoraDoCaixa *Caixa = nullptr);

// A voucher's text to sign: Texto, three line breaks, a rule of Colunas - 10 right-aligned,
// and the user's name centred under it.
QString TextoAssinado(const QString &Texto, const QString &Usuario, int Colunas);

// The delete command on a selection of a pending document (item, order, or the whole
// document): escalated as the document requires, authorised by a supervisor who holds the
// delete right (opEstoqueExc), deleted in one transaction with its audit row, then the
// "EXCLUSÃO" voucher printed. False, nothing done, when the document is gone or the
// authorisation refused; a conflict raises, nothing changed nor printed.
bool ExcluirSelecao(qint32 Lancamento, qint32 Pedido, qint16 Item, TCustomImpressoraDoCaixa *Caixa = nullptr);

// Reopens a closed document for a user who holds the undo right (opEstoqueDEn), by his name
// and password, with the reason given: the audit row, the reopening and the "REABERTURA"
// voucher. Refusals raise before anything is written or printed.
void Reabrir(qint32 Lancamento, const QString &Usuario, const QString &Senha, const QString &Motivo,
             TCustomImpressoraDoCaixa *Caixa = nullptr);

} // namespace fmDSMovimento__Funcoes
