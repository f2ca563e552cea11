#pragma once
// Stock documents (purchases, entries, exits, quotations ...): what every entry dialog shares
// without a window. A document is one launch (`Lançamentos`, Status 512), one order of it
// (`Pedidos`) and the order's lines (`Pedidos_Produtos`); it is pending while it has no
// emission date. Reading a document never ends the program: a document another station
// deleted is an ordinary race, told in words. Saving is one transaction, with an optimistic
// check on the header: the edit time read at load must still be the stored one, so the later of
// two stations saving one pending document is refused instead of silently winning.

#include "core/db/Autorizacao.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesGrava.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace MovimentoDeEstoque {

// ---- Kinds of document, by module number 0 to 9

// The launch Tipo of a module (low byte); 0 for a number out of the table.
quint8 TipoDoModulo(int Modulo);
// The singular name of a module ("Compra", "Entrada" ...); "Inválido" out of the table.
QString NomeDoModulo(int Modulo);
// The default sign of a one-order document: +1 purchases and entries, -1 sales and exits, 0
// the others.
qint16 NaturezaDoModulo(int Modulo);

// ---- Lines

// Price × quantity to the currency's decimals: rounded or truncated by the rounding setting.
Currency TotalDaLinha(Currency Preco, double Qde);
// A quantity as the line keeps it: four decimals.
double QdeDaLinha(double Qde);
// Refuses a fractional quantity of a product that is not sold in fractions, with "O produto
// informado não aceita quantidade fracionada.".
void ValidaQuantidade(qint32 Produto, double Qde);
// The total a line shows in the grid: the stored total includes the line's IPI value, which
// the grid keeps apart and adds again when the document is saved.
Currency TotalSemIPI(const FuncoesGrava::TInfoPedido_Produto &Linha);

// ---- Purchase prices against the tolerated rise

enum class TReajuste { Nenhum, Aumento, Reducao };
struct TAvaliacaoDoPreco {
    TReajuste Reajuste = TReajuste::Nenhum;
    QString Mensagem;   // the authorisation's text for a rise, the warning for a fall
};
// New price P of a product recorded at C, tolerance T percent (0 or less: never asked). A rise
// of at least C × T / 100 needs an authorisation (a product never bought always does); a fall
// as large is only told.
TAvaliacaoDoPreco AvaliaPreco(qint32 Produto, const QString &Descricao, Currency P, Currency C, double T);

// ---- Documents

struct TDocumento {
    FuncoesGrava::TInfoLancamento Lancamento;
    FuncoesGrava::TInfoPedido Pedido;
    FuncoesGrava::TAInfoPedido_Produto Linhas;   // entered lines (SubItem 0), stored totals
    QString EdicaoLida;                         // the header's edit time at load, as a literal
};

// Reads a stock document with its one order and the order's entered lines. A document, order
// or lines not found (deleted by another station meanwhile), or more than one order: false,
// with Erro "Lançamento não encontrado", "Pedido não encontrado", "Produtos não encontrados" or
// "Pedido inválido".
bool Carrega(qint32 Codigo, TDocumento &Documento, QString &Erro);

// What a closing with fewer quantities than requested leaves behind: the grid's quantities are
// taken from the loaded lines of the same product, the latest line first; the loaded lines
// still above 0 come back with their quantity and total reduced (Pedido, Item, price and the
// IPI share of what is missing kept).
FuncoesGrava::TAInfoPedido_Produto Faltas(const FuncoesGrava::TAInfoPedido_Produto &Carregadas,
                                           const FuncoesGrava::TAInfoPedido_Produto &Entregues);
// The question for the missing lines (Yes keeps them pending, No closes without them).
QString PerguntaDasFaltas(const FuncoesGrava::TAInfoPedido_Produto &Faltas);

struct TGravacao {
    quint8 Modo = 1;                // 1 add, 2 modify, 4 view (refused by the writers)
    TDocumento Documento;           // header, order and lines to write
    TDocumento Carregado;           // the document as loaded (modes 2 and 4)
    bool ManterFaltas = false;      // "Yes" to the missing quantities: Documento is inserted
    FuncoesGrava::TAInfoPedido_Produto FaltasMantidas;
    QList<fmDLSenha::TAutorizacao> Autorizacoes;   // audit rows written with the document
    FuncoesGrava::TAInfoConta Contas;              // payables of a closed purchase
};

// Writes the document in one transaction on the default connection: the audit rows of the
// authorisations, the header (an update only while the stored one is pending, unlocked and
// unchanged since it was read: else "Lançamento modificado por outra conexão"), the order, its
// lines, the pending remainder (its lines and its value) and the accounts. Any failure rolls
// all of it back and reaches the caller; on success Documento carries the numbers written.
void Grava(TGravacao &Gravacao);

// ---- Documents of several orders (transfers, manufacturing, processing, inventories)

struct TPedidoComLinhas {
    FuncoesGrava::TInfoPedido Pedido;
    FuncoesGrava::TAInfoPedido_Produto Linhas;   // entered lines (SubItem 0)
};
struct TDocumentoDePedidos {
    FuncoesGrava::TInfoLancamento Lancamento;   // with its inventory header, when it has one
    QList<TPedidoComLinhas> Pedidos;             // in order code order
    QString EdicaoLida;
};

// Reads a document with every live order and their entered lines. Not found (deleted by
// another station meanwhile): false, with Erro "Lançamento não encontrado", "Pedidos não
// encontrados" (no order, or not Quantos when Quantos is above 0) or "Produtos não encontrados"
// (an order without lines).
bool CarregaPedidos(qint32 Codigo, TDocumentoDePedidos &Documento, QString &Erro, int Quantos = 0);

// Writes the document in one transaction: the header (inserted while it has no code, else
// updated only while pending, unlocked and unchanged since EdicaoLida), then each order in turn
// (inserted while it has no code, else updated) with exactly its lines. The unit's open
// inventory (launch kind 215) is unique: another station's opened meanwhile refuses the insert,
// nothing written, saying so. Documento comes back with the codes written.
void GravaPedidos(TDocumentoDePedidos &Documento);

// The open inventory document of a branch (pending, not cancelled); 0 when none.
qint32 InventarioAberto(qint16 Unidade);

// ---- Supplier quotations: one pending document per branch; its first order (Status 1024)
// lists the products, every further order (Status 2048) is one supplier's quote.

// The branch's open quotation; 0 when none.
qint32 CotacaoAberta(qint16 Unidade);
// Saves a quotation in one transaction. Add mode without a document number starts the
// branch's quotation (header and product list; a quotation another station started meanwhile
// refuses it, nothing written, saying so); with the open quotation's number it appends the
// supplier's quote (Pedido.Vendedor) without touching the header. Modify mode rewrites the
// header, under the same check as Grava, and the order with exactly the lines given. Documento
// comes back with the numbers written.
void GravaCotacao(quint8 Modo, TDocumento &Documento, const QString &EdicaoLida = {});

// Reads one order of a quotation (a quotation has several) with its entered lines and the
// header's edit time; Pedido 0 reads the first order, the product list. Not found: false, with
// Erro as Carrega gives it.
bool CarregaCotacao(qint32 Codigo, qint32 Pedido, TDocumento &Documento, QString &Erro);

// Closes the pending quotation: emitted now by this connection. A quotation closed meanwhile:
// "Lançamento modificado por outra conexão", nothing changed.
void EncerraCotacao(qint32 Codigo);

// ---- The documents browser's search

struct TBusca {
    bool Pendentes = true;          // pending documents, else the delivered ones
    int Competencia = 0;            // date column of the period: 1 inclusion, 2 edit, 3 emission; 0 none
    TDateTime DataInicial, DataFinal;
    int TipoDeFavorecido = 0;       // 1 customer, 2 supplier ("Cliente", "Fornecedor"); 0 none
    QString Favorecido;             // the payee's code as typed
};
// The documents of the browser: stock documents (Tipo above 64), not cancelled nor grouped,
// by the conditions given, at most the first 1000 of the view's order (pending by number,
// delivered the latest emitted first). The payee's code and the dates are bound: Params gets
// their values in the order of the statement's parameters.
QString SqlDaBusca(const TBusca &Busca, QVariantList &Params);

// ---- Reopening a closed document

// Reopens a closed stock document in one transaction: an audit row ("Lançamentos",
// "Reabertura", Mensagem, Usuario), no emission any more (nor its connection, invoice number or
// series), its orders undelivered, its payment lines below slot 200 deleted and its accounts
// below slot 200 cancelled. Refused before any write: a launch that is no stock document (a
// tab, a sale: they have their own reopening, with its rights and fiscal and card reversals)
// and a document with an account already paid, named. A document no longer closed, or
// cancelled, when the update runs (another station reopened it): "Registro não encontrado.",
// nothing written.
void Reabre(qint32 Codigo, const QString &Mensagem, const QString &Usuario = {});

// ---- Deleting from a pending document

// What a deletion of the selection takes: an item that is its order's only main line takes the
// order (Item becomes 0), an order that is its document's only order takes the document
// (Pedido becomes 0).
void EscalaExclusao(qint32 Lancamento, qint32 &Pedido, qint16 &Item);
// Deletes in one transaction, after the authorisation's audit row: the item's lines (Item
// above 0), or the order cancelled with its lines (Pedido above 0), or the whole document
// cancelled with an emission date, its lines and payment lines deleted and its accounts
// cancelled; a document left with no live order nor account is cancelled as well. The header
// must still be pending, unlocked and of the Status read (StatusLido): else "Lançamento
// modificado por outra conexão"; an order or item gone: "Registro não encontrado."; either
// leaves everything as it was, audit row included.
void Exclui(qint32 Lancamento, qint32 Pedido, qint16 Item, qint32 StatusLido, const fmDLSenha::TAutorizacao &Autorizacao);

// The product's purchase price and the supplier's last price, after a purchase is saved: one
// statement per line and table, values bound, the supplier's row inserted when absent. A price
// of 0 is written as Null.
void AtualizaPrecos(const QString &Fornecedor, const FuncoesGrava::TAInfoPedido_Produto &Linhas);
// Only the supplier's prices, as a supplier's quote records them (the products' purchase
// prices stay); nothing for supplier "0".
void AtualizaPrecosDoFornecedor(const QString &Fornecedor, const FuncoesGrava::TAInfoPedido_Produto &Linhas);

} // namespace MovimentoDeEstoque
