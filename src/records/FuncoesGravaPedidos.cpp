/*
 * Reads and writes the orders of a launch (`Pedidos`) and their lines (`Pedidos_Produtos`), and
 * expands entered products into the component lines of their recipes. A typical insert saves the
 * order first, because its code may come from the table itself, then expands the entered lines and
 * stores them with their components. Readers share kept queries, so a result must be copied out
 * before the same query is opened again. Writers build a column list whose values run against kept
 * statement texts, and those that change several rows do so in a transaction of their own.
 */
#include "records/FuncoesGravaPedidos.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

namespace FuncoesGrava {

namespace {

TConsultaGuardada g_pedido(QStringLiteral("SELECT * FROM Pedidos WHERE Código = :Código"));
TConsultaGuardada g_linhas(QStringLiteral("SELECT * FROM Pedidos_Produtos WHERE Pedido = :Código"));
// Insert and update keep separate texts because their columns differ. Within one text the columns
// must not depend on the record's values, since later records reuse it with nothing but new
// values.
TComandoGuardado g_inserePedido;
TComandoGuardado g_atualizaPedido;
TComandoGuardado g_insereLinha;
TComandoGuardado g_atualizaLinha;
TComandosGuardados g_insereLinhas;   // by number of lines

// The orders of a launch, leaving out the neutral ones marked removed.
TConsultaGuardada &ConsultaPedidos()
{
    // Built on the first call rather than at program start, since the text includes a fragment
    // supplied by the database layer.
    static TConsultaGuardada consulta(
        QStringLiteral("SELECT * FROM Pedidos WHERE (Lançamento = :L) AND ((Natureza <> 0) OR NOT ") +
        DataBase::SrvByteInByteSet(1, QStringLiteral("Status"), false) + u')');
    return consulta;
}

// The components of a product that leave stock with it.
TConsultaGuardada &ConsultaComponentes()
{
    static TConsultaGuardada consulta(
        QStringLiteral("SELECT C.Produto2, C.QDE, P.PercentualDePerda, P.Tipo, P.UNAFator "
                       "FROM Produtos_Composições C INNER JOIN Produtos P ON C.Produto2 = P.Código "
                       "WHERE (C.Produto = :Produto) AND (C.Baixar = ") +
        DataBase::SrvTrue() + u')');
    return consulta;
}

// The client filter of a kept query, switched off again however the reading ends.
class FiltroTemporario {
public:
    // An empty filter keeps a null pointer, so neither the constructor nor the destructor touches
    // the query and the caller needs no separate unfiltered path.
    FiltroTemporario(TDataSet *ds, const QString &filtro) : ds_(filtro.isEmpty() ? nullptr : ds)
    {
        if (!ds_) return;
        ds_->SetFilter(filtro);
        ds_->SetFiltered(true);
    }
    ~FiltroTemporario()
    {
        if (!ds_) return;
        // The query outlives this reading: a filter left on would hide rows from the next caller
        // that opens it.
        ds_->SetFiltered(false);
        ds_->SetFilter({});
    }
    FiltroTemporario(const FiltroTemporario &) = delete;
    FiltroTemporario &operator=(const FiltroTemporario &) = delete;

private:
    // Not owned; null when there is no filter to undo.
    TDataSet *ds_;
};

// Copies the current row of the query into the record, without moving the cursor.
void LePedido(TDataSet *ds, TInfoPedido &Info)
{
    Info.Codigo = qint32(Inteiro(ds, QStringLiteral("Código")));
    Info.Conexao = qint32(Inteiro(ds, QStringLiteral("Conexão")));
    Info.Lancamento = qint32(Inteiro(ds, QStringLiteral("Lançamento")));
    Info.Atendimento = qint32(Inteiro(ds, QStringLiteral("Atendimento")));
    Info.Natureza = qint16(Inteiro(ds, QStringLiteral("Natureza")));
    Info.Status = qint16(Inteiro(ds, QStringLiteral("Status")));
    Info.Unidade = qint16(Inteiro(ds, QStringLiteral("Unidade")));
    Info.Setor = qint16(Inteiro(ds, QStringLiteral("Setor")));
    Info.Ambiente = quint8(Inteiro(ds, QStringLiteral("Ambiente")));
    Info.DataDaRequisicao = Data(ds, QStringLiteral("DataDaRequisição"));
    Info.DataDaEntrega = Data(ds, QStringLiteral("DataDaEntrega"));
    Info.Vendedor = qint32(Inteiro(ds, QStringLiteral("Vendedor")));
    // Without a seller the commission column is not read and the record keeps the value it had, so
    // a reused record can carry an earlier commission. The second seller works the same way.
    if (Info.Vendedor > 0) Info.Comissao = Real(ds, QStringLiteral("Comissão"));
    Info.Vendedor2 = qint32(Inteiro(ds, QStringLiteral("Vendedor2")));
    if (Info.Vendedor2 > 0) Info.Comissao2 = Real(ds, QStringLiteral("Comissão2"));
}

// TipoDoProduto is not a column: it stays as the record held it.
void LeLinha(TDataSet *ds, TInfoPedido_Produto &Info)
{
    Info.Pedido = qint32(Inteiro(ds, QStringLiteral("Pedido")));
    Info.Item = qint16(Inteiro(ds, QStringLiteral("Item")));
    Info.SubItem = qint16(Inteiro(ds, QStringLiteral("SubItem")));
    Info.Produto = qint32(Inteiro(ds, QStringLiteral("Produto")));
    Info.Setor = qint32(Inteiro(ds, QStringLiteral("Setor")));
    Info.Qde = Real(ds, QStringLiteral("QDE"));
    Info.Preco = Moeda(ds, QStringLiteral("Preço"));
    Info.PrecoTotal = Moeda(ds, QStringLiteral("PreçoTotal"));
    Info.Fator = Real(ds, QStringLiteral("Fator"));
    Info.ICMS = Real(ds, QStringLiteral("ICMS"));
    Info.ISS = Real(ds, QStringLiteral("ISS"));
    Info.IPI = Moeda(ds, QStringLiteral("IPI"));
    Info.Observacoes = Texto(ds, QStringLiteral("Observações"), 250);
    Info.Status = quint8(Inteiro(ds, QStringLiteral("Status")));
}

// Type C is expanded in either case, type P only with ComProdutos. The recursion passes true, so a
// P found inside a recipe is expanded even when entered lines of type P are not.
bool TemComposicao(QChar tipo, bool ComProdutos) { return tipo == u'C' || (ComProdutos && tipo == u'P'); }

// One recipe row copied out of the shared query: the quantity per unit of the parent, the loss in
// percent and the product type that decides on further expansion.
struct TComponente {
    qint32 Produto = 0;
    double QDE = 0;
    double PercentualDePerda = 0;
    QChar Tipo;
};

// Appends the component lines of the line at Posicao, each followed by its own components.
// Appending may move the array, so the expanded line is copied first and never referenced.
// The counter is shared by the whole expansion of one entered line, whose product the
// too-many-sub-items message names: that is the recipe to check.
void SubPedidos_Produtos(TAInfoPedido_Produto &Infos, qsizetype Posicao, qint32 Ambiente, qint32 ProdutoDigitado,
                         int &Contador)
{
    // A copy, not a reference: the appends below may reallocate Infos while this line is still
    // being read.
    const TInfoPedido_Produto linha = Infos.at(Posicao);

    // Copied before any deeper level runs, so that the one kept query serves the recursion.
    QList<TComponente> componentes;
    // Each deeper level opens this same query for another product, which replaces the rows read
    // here; the loop below must therefore finish before the first recursive call.
    TQuery *q = ConsultaComponentes().Abre(linha.Produto);
    for (q->First(); !q->Eof(); q->Next()) {
        const QString tipo = Texto(q, QStringLiteral("Tipo"), 1);
        componentes.append({qint32(Inteiro(q, QStringLiteral("Produto2"))), Real(q, QStringLiteral("QDE")),
                            Real(q, QStringLiteral("PercentualDePerda")), tipo.isEmpty() ? QChar() : tipo.front()});
    }

    for (const TComponente &k : componentes) {
        // The loss is a percentage added on top of the recipe quantity. With 2 units entered, 0.15
        // per unit and a loss of 10, perda is 0.1 and the component leaves stock with 2 * 0.15 *
        // 1.1 = 0.33.
        const Currency perda = Currency::fromDouble(k.PercentualDePerda / 100);
        const Currency qde = Currency::fromDouble(linha.Qde * k.QDE * (1 + perda.toDouble()));
        // A quantity below the smallest Currency step is dropped with everything beneath it, and
        // it uses up no sub-item number.
        if (qde < Currency::fromRaw(1)) continue;
        // SubItem 0 is the entered line's own key: the counter must never wrap to it.
        if (++Contador > MaxSubItens)
            Funcoes::MyException(QStringLiteral("Desculpe, há sub-itens demais para o produto ") +
                                 Funcoes::FormatFloat(Constantes::FormatoDoProduto, ProdutoDigitado) +
                                 QStringLiteral(".\r\n\r\nVerifique a ficha técnica dele."));

        FuncoesInfo::TInfoProduto_Ambiente ambiente;
        FuncoesInfo::GetInfoProduto_Ambiente(k.Produto, Ambiente, ambiente);
        // Pedido and Item come from the parent, so all levels hang on the entered line's key and
        // differ by SubItem alone. No price is set, as component lines are written with null
        // prices.
        TInfoPedido_Produto nova;
        nova.Pedido = linha.Pedido;
        nova.Item = linha.Item;
        nova.SubItem = qint16(Contador);
        nova.Produto = k.Produto;
        nova.Qde = qde.toDouble();
        nova.Fator = 1;
        nova.TipoDoProduto = k.Tipo;
        // The component's own sector in this environment comes first, then the sector of the line
        // it belongs to, then the local one. In deeper levels the parent is itself a component, so
        // its resolved sector is what gets inherited.
        nova.Setor = ambiente.SetorEfetivo > 0 ? ambiente.SetorEfetivo
                     : linha.Setor > 0         ? linha.Setor
                                               : Funcoes::SetorLocal();
        Infos.append(nova);
        // The line just appended is the last one, so its position is size - 1. The call completes
        // that whole branch before the next component is appended.
        if (TemComposicao(k.Tipo, true)) SubPedidos_Produtos(Infos, Infos.size() - 1, Ambiente, ProdutoDigitado, Contador);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Orders

bool SequencedPedidos() { return Sequenced(QStringLiteral("Pedidos")); }

// Gives 0 when the table numbers its own rows; the real code is then known only after the insert
// returns it.
qint32 SubNovoPedido() { return SequencedPedidos() ? 0 : NovoCodigo(QStringLiteral("Pedidos"), 10001); }

// Returns false and leaves Info untouched when the order does not exist.
bool GetPedido(qint32 Codigo, TInfoPedido &Info)
{
    TQuery *q = g_pedido.Abre(Codigo);
    if (q->IsEmpty()) return false;
    LePedido(q, Info);
    return true;
}

// Reads the orders of a launch, or just one of them when Codigo is above 0. When nothing matches,
// it returns false and Infos keeps its earlier content.
bool GetPedidos(qint32 Lancamento, TAInfoPedido &Infos, qint32 Codigo)
{
    TQuery *q = ConsultaPedidos().Abre(Lancamento);
    // The filter has to be on before the emptiness test and the row count, because the array is
    // sized by that count and the loop advances once per element.
    FiltroTemporario filtro(q, Codigo > 0 ? QStringLiteral("Código = ") + QString::number(Codigo) : QString());
    if (q->IsEmpty()) return false;
    TAInfoPedido lidos(q->RecordCount());
    q->First();
    for (TInfoPedido &info : lidos) {
        LePedido(q, info);
        q->Next();
    }
    // Infos is replaced only after every row has been read, so a failure halfway leaves the
    // caller's array as it was.
    Infos = std::move(lidos);
    return true;
}

// Procedimento 1 inserts, 2 updates and 3 deletes the order with its lines. After an insert
// Info.Codigo holds the stored key, which the lines need as their Pedido.
void SetPedido2(quint8 Procedimento, TInfoPedido &Info)
{
    if (Procedimento < 1 || Procedimento > 3) Funcoes::Nunca(QStringLiteral("Procedimento não informado para pedidos."));
    if (Info.Codigo == 0 && Procedimento != 1) Funcoes::Nunca(QStringLiteral("Pedido não informado"));
    // The code claimed and the order inserted, or the lines and the order deleted: all or nothing.
    DataBase::TTransacao t;
    // Only an insert gets here with code 0. On a self-numbering table it stays 0 until the insert
    // below returns the key.
    if (Info.Codigo == 0) Info.Codigo = SubNovoPedido();
    // The order must belong to the launch given in the record. An update also writes that same
    // launch, so it cannot move an order from one launch to another.
    const QString daOrdem = QStringLiteral(" WHERE (Código = :Pedido) AND (Lançamento = :KLançamento)");
    const QVariantList chave{Info.Codigo, Info.Lancamento};
    if (Procedimento == 3) {
        // The lines first; neither they nor the order are touched when the order belongs to
        // another launch. An order still referenced elsewhere keeps its lines.
        Executa(QStringLiteral("DELETE FROM Pedidos_Produtos WHERE Pedido IN (SELECT Código FROM Pedidos") + daOrdem + u')',
                chave);
        // Exactly one row must go. Anything else raises before the commit, so a wrong launch is
        // reported instead of passing as a successful delete.
        if (Executa(QStringLiteral("DELETE FROM Pedidos") + daOrdem, chave) != 1)
            Funcoes::MyExcept_Sorry(QStringLiteral("o pedido %1 do lançamento %2 não foi encontrado.")
                                        .arg(Info.Codigo)
                                        .arg(Info.Lancamento));
        t.Commit();
        return;
    }

    const bool insere = Procedimento == 1;
    const bool numeraSozinha = SequencedPedidos();
    TColunas c;
    // A self-numbering table gets no code column: a code the caller brought along is then ignored
    // and overwritten by the one returned.
    if (insere && !numeraSozinha) c.Valor(QStringLiteral("Código"), Info.Codigo);
    c.Valor(QStringLiteral("Lançamento"), Info.Lancamento)
        .Valor(QStringLiteral("Atendimento"), Info.Atendimento)
        .Valor(QStringLiteral("Natureza"), Info.Natureza)
        .Valor(QStringLiteral("Status"), Info.Status)
        .Valor(QStringLiteral("Unidade"), Info.Unidade)
        .NuloSeZero(QStringLiteral("Setor"), qint64(Info.Setor))
        .NuloSeZero(QStringLiteral("Ambiente"), qint64(Info.Ambiente))
        .Valor(QStringLiteral("DataDaRequisição"), QVariant::fromValue(Info.DataDaRequisicao))
        .NuloSeZero(QStringLiteral("DataDaEntrega"), Info.DataDaEntrega)
        .NuloSeZero(QStringLiteral("Vendedor"), qint64(Info.Vendedor))
        .NuloSeZero(QStringLiteral("Comissão"), Info.Comissao)
        .NuloSeZero(QStringLiteral("Vendedor2"), qint64(Info.Vendedor2))
        .NuloSeZero(QStringLiteral("Comissão2"), Info.Comissao2);

    if (insere) {
        // The session is a value like any other: pasted into the kept text, it would stay the
        // first writer's for every later order of the run.
        c.Valor(QStringLiteral("Conexão"), Funcoes::InfoSessao().Sessao);
        const auto texto = [&] {
            return TextoInsert(QStringLiteral("INSERT INTO Pedidos ("), c, QStringLiteral(",DataDaInclusão,DataDeEdição"),
                               u',' + DataBase::SrvNow() + u',' + DataBase::SrvNow());
        };
        if (numeraSozinha) Info.Codigo = qint32(g_inserePedido.ExecutaRetornando(texto, c.Valores(), QStringLiteral("Código")));
        else g_inserePedido.Executa(texto, c.Valores());
    } else {
        // No row count: an order of another launch is simply not touched.
        c.Parametro(Info.Codigo).Parametro(Info.Lancamento);
        g_atualizaPedido.Executa([&] { return TextoUpdate(QStringLiteral("UPDATE Pedidos SET "), c, daOrdem); },
                                 c.Valores());
    }
    t.Commit();
}

// ---------------------------------------------------------------------------------------------
// Lines

TQuery *QueryPedidos_Produtos(qint32 Pedido)
{
    // A Pedido of 0 or below means the query as it was last opened, so several lines of one order
    // can be looked up without naming it again. If it was never opened, it is opened even with
    // that value, so that callers never get null.
    if (Pedido > 0 || !g_linhas.Consulta()) return g_linhas.Abre(Pedido);
    return g_linhas.Consulta();
}

// Finds one line by its full key; SubItem 0 is the entered line. When it is missing, the result is
// false and Info is unchanged.
bool GetPedido_Produto(qint32 Pedido, qint16 Item, qint16 SubItem, TInfoPedido_Produto &Info)
{
    TQuery *q = QueryPedidos_Produtos(Pedido);
    if (q->IsEmpty() || !q->Locate(QStringLiteral("Item;SubItem"), QVariantList{Item, SubItem})) return false;
    LeLinha(q, Info);
    return true;
}

// Item 0 or below reads all lines of the order and ignores SubItem; a negative SubItem reads the
// entered line together with its components. Item 3 with SubItem -1 filters on (Item = 3), while
// SubItem 0 adds AND (SubItem = 0). Infos is emptied first, so a miss leaves it empty.
bool GetPedido_Produto(qint32 Pedido, qint16 Item, qint16 SubItem, TAInfoPedido_Produto &Infos)
{
    Infos.clear();
    TQuery *q = QueryPedidos_Produtos(Pedido);
    QString filtro;
    if (Item > 0) {
        filtro = QStringLiteral("(Item = ") + QString::number(Item) + u')';
        if (SubItem >= 0) filtro += QStringLiteral(" AND (SubItem = ") + QString::number(SubItem) + u')';
    }
    // Must live until the loop has ended: its destructor removes the filter, which would change
    // the rows under the cursor.
    FiltroTemporario filtrada(q, filtro);
    Infos.resize(q->RecordCount());
    q->First();
    for (TInfoPedido_Produto &info : Infos) {
        LeLinha(q, info);
        q->Next();
    }
    return !Infos.isEmpty();
}

namespace {

// The columns of a line as it is written (its SubItem too on an insert).
TColunas colunasDaLinha(bool insere, const TInfoPedido_Produto &Info)
{
    // Component lines carry no price: the entered line is what was sold.
    const bool componente = Info.SubItem > 0;
    const QVariant nulo = Funcoes::VarNull();
    TColunas c;
    // Pedido and Item are listed for updates too, although they are the key: their parameters also
    // feed the WHERE of the update.
    c.Valor(QStringLiteral("Pedido"), Info.Pedido).Valor(QStringLiteral("Item"), Info.Item);
    // An update takes SubItem as a separate trailing parameter for its WHERE, so listing it here
    // as well would give it twice.
    if (insere) c.Valor(QStringLiteral("SubItem"), Info.SubItem);
    c.Valor(QStringLiteral("Status"), Info.Status)
        .Valor(QStringLiteral("Produto"), Info.Produto)
        .Valor(QStringLiteral("QDE"), Info.Qde)
        .Valor(QStringLiteral("Fator"), Info.Fator)
        .Valor(QStringLiteral("Setor"), Info.Setor)
        .Valor(QStringLiteral("Preço"), componente ? nulo : QVariant::fromValue(Info.Preco))
        .Valor(QStringLiteral("PreçoTotal"), componente ? nulo : QVariant::fromValue(Info.PrecoTotal))
        .NuloSeZero(QStringLiteral("ICMS"), Info.ICMS)
        .NuloSeZero(QStringLiteral("ISS"), Info.ISS)
        .NuloSeZero(QStringLiteral("IPI"), Info.IPI)
        .NuloSeVazio(QStringLiteral("Observações"), Funcoes::CortaTexto(Info.Observacoes, 250));
    return c;
}

} // namespace

// Writes or deletes a single line identified by Pedido, Item and SubItem. It opens no transaction,
// so a caller that needs several lines to stand or fall together must provide one.
void SetPedido_Produto(quint8 Procedimento, const TInfoPedido_Produto &Info)
{
    if (Procedimento < 1 || Procedimento > 3)
        Funcoes::Nunca(QStringLiteral("Procedimento não informado para pedidos produtos."));
    if (Info.Pedido == 0 || Info.Item == 0)
        Funcoes::MyException(QStringLiteral("O pedido/item seqüencial não foi informado."));
    if (Procedimento == 3) {
        // Only this exact key is deleted: removing the entered line, SubItem 0, does not select
        // its component lines.
        Executa(QStringLiteral("DELETE FROM Pedidos_Produtos WHERE (Pedido = :Pedido) AND (Item = :Item) AND (SubItem = :SubItem)"),
                {Info.Pedido, Info.Item, Info.SubItem});
        return;
    }

    const bool insere = Procedimento == 1;
    TColunas c = colunasDaLinha(insere, Info);
    if (insere) {
        g_insereLinha.Executa(
            [&] {
                return TextoInsert(QStringLiteral("INSERT INTO Pedidos_Produtos ("), c, QStringLiteral(",DataDeEdição"),
                                   u',' + DataBase::SrvNow());
            },
            c.Valores());
    } else {
        // A parameter name used twice takes one value: :Pedido and :Item of the WHERE are those
        // of the columns, so only :SubItem follows.
        c.Parametro(Info.SubItem);
        g_atualizaLinha.Executa(
            [&c] {
                return TextoUpdate(QStringLiteral("UPDATE Pedidos_Produtos SET "), c,
                                   QStringLiteral(" WHERE (Pedido = :Pedido) AND (Item = :Item) AND (SubItem = :SubItem)"));
            },
            c.Valores());
    }
}

// Writes a set of lines. With Procedimento 2 and Substituir the stored lines of the order are
// deleted and Infos inserted in their place; otherwise 2 and 3 go line by line through
// SetPedido_Produto.
void SetPedidos_Produtos(quint8 Procedimento, TAInfoPedido_Produto &Infos, bool Substituir)
{
    // An empty list does nothing, even with Substituir: the stored lines of the order remain.
    if (Infos.isEmpty()) return;
    // Every line or none: a round that fails at its last line leaves no part of itself.
    DataBase::TTransacao t;
    if (Procedimento == 2 && Substituir) {
        // The order is taken from the first line alone, so in a replacement all lines must belong
        // to the same order. Components not present in Infos are lost with the rest.
        Executa(QStringLiteral("DELETE FROM Pedidos_Produtos WHERE Pedido = :Pedido"), {Infos.first().Pedido});
        Procedimento = 1;
    }
    if (Procedimento != 1) {
        for (const TInfoPedido_Produto &info : std::as_const(Infos)) SetPedido_Produto(Procedimento, info);
        t.Commit();
        return;
    }
    // New lines go in one statement per few dozen: a round of a tab is one round trip to the
    // server instead of one per line.
    constexpr qsizetype kPorComando = 32;
    // For 70 lines this makes statements of 32, 32 and 6 lines; for 65 the last one holds a single
    // line and takes the branch for one line.
    for (qsizetype inicio = 0; inicio < Infos.size(); inicio += kPorComando) {
        const qsizetype linhas = qMin(kPorComando, Infos.size() - inicio);
        QVariantList valores;
        TColunas primeira;
        for (qsizetype i = inicio; i < inicio + linhas; ++i) {
            const TInfoPedido_Produto &info = Infos.at(i);
            // Checked here because the grouped insert bypasses SetPedido_Produto. Groups before
            // the bad line may already have run; the missing commit keeps them from being stored.
            if (info.Pedido == 0 || info.Item == 0)
                Funcoes::MyException(QStringLiteral("O pedido/item seqüencial não foi informado."));
            TColunas c = colunasDaLinha(true, info);
            valores += c.Valores();
            // The first line supplies the column names for the whole statement. That works because
            // colunasDaLinha gives the same columns in the same order for each inserted line,
            // leaving just the values to differ.
            if (i == inicio) primeira = c;
        }
        // A lone line uses the same kept statement as SetPedido_Produto, with the same columns and
        // the same text.
        if (linhas == 1) {
            g_insereLinha.Executa(
                [&] {
                    return TextoInsert(QStringLiteral("INSERT INTO Pedidos_Produtos ("), primeira, QStringLiteral(",DataDeEdição"),
                                       u',' + DataBase::SrvNow());
                },
                valores);
            continue;
        }
        // The text depends on nothing but the number of lines, so it is kept under that number: at
        // most 31 texts, for 2 to 32 lines.
        Executa(g_insereLinhas.Texto(QString::number(linhas),
                                     [&] {
                                         return TextoInsertLinhas(QStringLiteral("INSERT INTO Pedidos_Produtos ("), primeira,
                                                                  int(linhas), QStringLiteral(",DataDeEdição"),
                                                                  u',' + DataBase::SrvNow());
                                     }),
                valores);
    }
    t.Commit();
}

// Appends the component lines of the entered lines to Infos, which SetPedidos_Produtos can then
// store. The caller must have set TipoDoProduto, since reading a line from the table does not fill
// it. Every line present at the call counts as entered, so a list that was already expanded would
// have its components expanded again.
void GetProdutos_Produtos(TAInfoPedido_Produto &Infos, bool ComProdutos, quint8 TipoDeLancamento, qint32 Atendimento,
                          qint32 Ambiente)
{
    // When the setting for taking recipes out of stock is off, Infos stays as entered.
    if (!Funcoes::BaixaComposicoes()) return;
    // Ambiente 0 means not given: it is looked up once from the launch kind and service number,
    // and then applies to all lines.
    if (Ambiente == 0) Ambiente = FuncoesInfo::GetAmbiente(TipoDeLancamento, Atendimento);
    // Lines appended meanwhile are expanded by the recursion only.
    const qsizetype digitadas = Infos.size();
    for (qsizetype i = 0; i < digitadas; ++i) {
        if (!TemComposicao(Infos.at(i).TipoDoProduto, ComProdutos)) continue;
        // Each entered line numbers its components from 1 again. Entered lines of one order
        // therefore need different Item values, or their components would share the same key.
        int contador = 0;
        SubPedidos_Produtos(Infos, i, Ambiente, Infos.at(i).Produto, contador);
    }
}

} // namespace FuncoesGrava
