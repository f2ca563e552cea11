#pragma once
// Order rounds (Pedidos) of a launch and their lines (Pedidos_Produtos). A line is keyed by
// (Pedido, Item, SubItem): SubItem 0 is the line the operator entered, SubItems above 0 are the
// component lines generated from the product's composition so that the components leave stock.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QChar>
#include <QtCore/QList>
#include <QtCore/QString>

class TQuery;

namespace FuncoesGrava {

struct TInfoPedido {
    qint32 Codigo = 0;          // 0 before the first insert
    qint32 Conexao = 0;         // read only
    qint32 Lancamento = 0;
    qint32 Atendimento = 0;
    qint16 Natureza = 0;        // -1 out, +1 in, 0 neutral
    qint16 Status = 0;          // bit 0 = removed
    qint16 Unidade = 0;
    qint16 Setor = 0;
    quint8 Ambiente = 0;
    TDateTime DataDaRequisicao;
    TDateTime DataDaEntrega;    // 0 = not delivered
    qint32 Vendedor = 0;
    double Comissao = 0;
    qint32 Vendedor2 = 0;
    double Comissao2 = 0;
};
using TAInfoPedido = QList<TInfoPedido>;

struct TInfoPedido_Produto {
    qint32 Pedido = 0;
    qint16 Item = 0;            // from 1
    qint16 SubItem = 0;         // 0 entered line, above 0 component lines
    qint32 Produto = 0;
    qint32 Setor = 0;
    double Qde = 0;
    Currency Preco;
    Currency PrecoTotal;
    QChar TipoDoProduto;        // Produtos.Tipo; "C" and "P" have compositions; not stored
    double Fator = 0;
    double ICMS = 0;
    double ISS = 0;
    Currency IPI;
    QString Observacoes;        // 250
    quint8 Status = 0;
};
using TAInfoPedido_Produto = QList<TInfoPedido_Produto>;

// At most this many component lines per entered line: SubItem is 1..254, never the 0 of the
// entered line.
inline constexpr int MaxSubItens = 254;

// Whether Pedidos numbers its rows itself (asked once).
bool SequencedPedidos();
// A new order code claimed in the local branch's range; 0 when the table numbers itself.
qint32 SubNovoPedido();

// false leaves the record (array) as it was. GetPedidos leaves out neutral orders marked
// removed; Codigo above 0 keeps only that order.
bool GetPedido(qint32 Codigo, TInfoPedido &Info);
bool GetPedidos(qint32 Lancamento, TAInfoPedido &Infos, qint32 Codigo = 0);

// Procedimento: 1 insert (sets Codigo), 2 update, 3 delete (the order's lines first). An update
// or delete never reaches an order of another launch. The code claimed and the order inserted, or
// its lines and itself deleted, go in a nested transaction of the writer's own.
void SetPedido2(quint8 Procedimento, TInfoPedido &Info);

// The kept query over one order's lines; Pedido 0 or below gives it back as it is.
TQuery *QueryPedidos_Produtos(qint32 Pedido);
bool GetPedido_Produto(qint32 Pedido, qint16 Item, qint16 SubItem, TInfoPedido_Produto &Info);
// Item 0: every line; SubItem below 0: the item's entered line and its component lines.
bool GetPedido_Produto(qint32 Pedido, qint16 Item, qint16 SubItem, TAInfoPedido_Produto &Infos);

// Procedimento: 1 insert, 2 update, 3 delete.
void SetPedido_Produto(quint8 Procedimento, const TInfoPedido_Produto &Info);
// Procedimento 2 with Substituir: every line of the first element's order is deleted and the
// array inserted. Every line or none: the writer's statements go in a nested transaction of its
// own.
void SetPedidos_Produtos(quint8 Procedimento, TAInfoPedido_Produto &Infos, bool Substituir);

// Appends the component lines of the composed lines (kind "C", and "P" ComProdutos) when
// compositions leave stock. Ambiente 0 is found from the launch kind and service number.
void GetProdutos_Produtos(TAInfoPedido_Produto &Infos, bool ComProdutos, quint8 TipoDeLancamento,
                          qint32 Atendimento, qint32 Ambiente = 0);

} // namespace FuncoesGrava
