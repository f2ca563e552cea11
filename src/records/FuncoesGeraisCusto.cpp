/*
 * Works out what one sale unit of a product costs and builds the SQL for stock balances,
 * commissions and account balances. PrecoDeCusto leads to PrecoDeCusto_Base, which answers from
 * the cost cache, expands a recipe through PrecoDeCusto_Composicao (which calls back into it for
 * each component) or climbs down the price ladder of PrecoDeCompras. PrecosDeCusto repeats that
 * ladder in grouped statements, so a change to one must be made in the other. The cache, its
 * reference date and the query slots are shared state, and the slots that carry dates must be
 * released whenever the reference date changes.
 */
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <cmath>

namespace FuncoesGerais {

using Funcoes::BeginOfMonth;
using Funcoes::EndOfDay;

namespace {

// A TDateTime difference is counted in days, hence the division by 86400 in the limits that
// follow. The size limit does not evict single entries: the whole cache is emptied once it holds
// more than this many products.
constexpr int LimiteDoCache = 1024;
constexpr double ValidadeDoCache = 60.0 / 86400.0;   // one minute, in days
constexpr double UmSegundo = 1.0 / 86400.0;

// Purchases, processing entries and bonus entries: the launch types whose lines bring stock in
// at a price.
const QString TiposDeCompra = QStringLiteral("201, 223, 209");

// A percentage, added to the product's own: 5 here and 3 in the product give a factor of 1.08.
// FinalizaCusto leaves it as it is.
double g_custoIndireto = 0;
std::function<TDateTime()> g_relogio;

// The cost cache: valid for one reference date and one minute after it was started.
QHash<qint32, Currency> g_custos;
// The moment the cached costs refer to, not when they were computed; g_inicioDoCache holds that.
// PrecoDeCusto_Composicao also reads it to price components at the same moment as their recipe.
TDateTime g_dataDeReferencia;
TDateTime g_inicioDoCache;
bool g_cacheIniciado = false;

// The purchase and price queries carry the dates of their cache period in their text: they are
// given back at every reset. The recipe and balance queries are kept for the run.
int g_slotMedia = -1;
// Each statement has its own slot, -1 while none is held. A slot must not be shared between two
// statements, since the kept query belongs to one SQL text.
int g_slotUltimaCompra = -1;
int g_slotMensal = -1;
int g_slotComposicao = -1;
int g_slotSaldo = -1;

int g_periodoDeCalculo = -1;   // days of the purchase average; -1 until read

// The recipes being expanded right now, outermost first: a component already on this path
// contains itself and counts 0 there.
QSet<qint32> g_caminho;

// The stock months known to be closed, by their period codes.
QSet<qint32> g_periodosFechados;

TDateTime Agora() { return g_relogio ? g_relogio() : TDateTime::now(); }

// Sets the slot back to -1 even when nothing was held, so it may be called repeatedly and the next
// Abre starts with a new query.
void Libera(int &slot)
{
    if (slot >= 1) DataBase::RecursiveQueryFree(slot);
    slot = -1;
}

// The slot goes by reference because the query's number is kept there between calls; Libera later
// uses that number to give the query back.
TQuery *Abre(int &slot, const QVariant &params, const QString &sql)
{
    return DataBase::RecursiveQuery(slot, params, sql, DataBase::pltReadOnly, DataBase::pctStatic, true);
}

// Costs and dated queries go together: keeping a query while the reference date moves would answer
// with purchases of the old period. The expansion path is left alone, because a reset can happen
// in the middle of a recipe when the minute runs out.
void EsvaziaCache()
{
    Libera(g_slotMedia);
    Libera(g_slotUltimaCompra);
    Libera(g_slotMensal);
    g_custos.clear();
    g_cacheIniciado = false;
}

int PeriodoDeCalculo()
{
    // Read from the settings once and then kept until FinalizaCusto. The default of 30 days is
    // just enough to switch the purchase average on, since the callers test for more than 29.
    if (g_periodoDeCalculo < 0)
        g_periodoDeCalculo = Funcoes::ReadSystemConfig(0, Funcoes::SC_CONFIGURACOES,
                                                             u8("CálculoDoPreçoDeCusto"), 30);
    return g_periodoDeCalculo;
}

// yyyymm00: the code of a stock month in Períodos, Produtos_Preços and Produtos_Inventários.
qint32 CodigoDoPeriodo(TDateTime Mes)
{
    // March 2024 gives 2024 * 10000 + 3 * 100 = 20240300. The codes grow with time, so comparing
    // them as integers compares the months.
    const QDate d = Mes.date();
    return d.year() * 10000 + d.month() * 100;
}

// Decides whether g_custos and the dated queries may serve a request for Data. The minute runs
// from the start of the cache and is not renewed by use.
bool CacheValido(TDateTime Data)
{
    if (!g_cacheIniciado) return false;
    if (Data.date() != g_dataDeReferencia.date()) return false;
    // The second of tolerance absorbs tiny differences in the fraction of the day; the date test
    // before it still separates two moments on either side of midnight.
    if (std::abs(Data - g_dataDeReferencia) > UmSegundo) return false;
    const double decorrido = Agora() - g_inicioDoCache;
    // A negative elapsed time means the clock was set back; the cache is then dropped instead of
    // living until the clock catches up.
    return decorrido >= 0 && decorrido <= ValidadeDoCache;
}

QString DeCompras()
{
    // The aliases L, P and R are part of the contract: the conditions and column lists here and in
    // PrecosDeCusto refer to them.
    return QStringLiteral("FROM (Lançamentos L JOIN Pedidos P ON L.Código = P.Lançamento) "
                          "JOIN Pedidos_Produtos R ON P.Código = R.Pedido");
}

QString CondicaoDeCompras(TDateTime Inicio, TDateTime Fim)
{
    using namespace DataBase;
    // Both ends of the period are included. Lines with zero quantity or factor are left out
    // because the prices are divided by them.
    return QStringLiteral("WHERE (L.DataDeEmissão BETWEEN ") + SrvFDateTime(Inicio) + QStringLiteral(" AND ") +
           SrvFDateTime(Fim) + QStringLiteral(") AND (L.Tipo IN (") + TiposDeCompra +
           QStringLiteral(")) AND (P.Natureza = +1) AND (R.Produto = :Produto) AND (R.Qde <> 0) AND (R.Fator <> 0)");
}

// The base price of a stocked product from its purchases and its monthly prices; 0 when none.
Currency PrecoDeCompras(qint32 Produto, TDateTime Data)
{
    using namespace DataBase;
    // Three rungs, each tried only while x is still zero: the average of the period, the last
    // purchase, the last monthly price. A negative result stops the ladder too, and the caller
    // then replaces it by the register price. Data must match the cache's reference date, as the
    // kept queries have the dates in their text.
    Currency x;
    const int periodo = PeriodoDeCalculo();
    // A period under 30 days skips the average and also leaves Data unshifted for the later rungs.
    if (periodo > 29) {
        // The average is weighted by quantity in base units: 10 packs of 12 for 240.00 and 5 packs
        // of 12 for 180.00 give 420 / 180 = 2.3333, not the mean of 2.00 and 3.00.
        const QString sql = QStringList{
            QStringLiteral("SELECT SUM(R.PreçoTotal) / ") + SrvNullIf(QStringLiteral("SUM(R.Qde * R.Fator)"), QStringLiteral("0")) + QStringLiteral(" M"),
            DeCompras(),
            CondicaoDeCompras(Data.datePart() - periodo, Data),
        }.join(u'\n');
        TQuery *q = Abre(g_slotMedia, Produto, sql);
        if (!q->IsEmpty()) {
            q->First();
            x = q->Fields().first()->AsCurrency();
        }
        // The later rungs look before the period already searched. With 30 days and Data on 20
        // March 2023, the average starts on 18 February, the last purchase is sought from 1 to 18
        // February and the monthly price up to January.
        Data -= periodo;
    }
    if (x.isZero()) {
        // The newest purchase wins, and the higher price per pack among those with the same
        // moment. Dividing by the factor brings a pack of 12 at 24.00 to 2.00 a unit.
        const QString sql = SrvFirstRows(QStringList{
            QStringLiteral("SELECT R.Preço / ") + SrvNullIf(QStringLiteral("R.Fator"), QStringLiteral("0")) + QStringLiteral(" Preço, L.DataDeEmissão"),
            DeCompras(),
            CondicaoDeCompras(BeginOfMonth(Data), Data),
            QStringLiteral("ORDER BY L.DataDeEmissão DESC, R.Preço DESC"),
        }.join(u'\n'), 1);
        TQuery *q = Abre(g_slotUltimaCompra, Produto, sql);
        if (!q->IsEmpty()) {
            q->First();
            x = q->Fields().first()->AsCurrency();
        }
    }
    if (x.isZero()) {
        // One day before the first of the month falls in the month before, across a year's end
        // too: from January 2024 the code is 20231200.
        const qint32 mesAnterior = CodigoDoPeriodo(BeginOfMonth(Data) - 1);
        const QString sql = SrvFirstRows(QStringList{
            QStringLiteral("SELECT Pp.Preço"),
            QStringLiteral("FROM Produtos_Preços Pp"),
            QStringLiteral("WHERE (Produto = :Pr) AND (Período <= ") + QString::number(mesAnterior) + QStringLiteral(") AND ") +
                SrvByteInByteSet(64, QStringLiteral("Pp.Status"), false),
            QStringLiteral("ORDER BY Período DESC"),
        }.join(u'\n'), 1);
        TQuery *q = Abre(g_slotMensal, Produto, sql);
        if (!q->IsEmpty()) {
            q->First();
            x = q->Fields().first()->AsCurrency();
        }
    }
    return x;
}

} // namespace

Currency PrecoDeCusto(qint32 Produto, int Reservado, TDateTime Data)
{
    // The end of the day, not the present moment, gives every call of a day the same reference
    // date, so that the cache can serve them.
    if (Data.isNull()) Data = EndOfDay(true, TDateTime::today());
    int profundidade = 0;
    return PrecoDeCusto_Base(Produto, profundidade, Reservado, Data);
}

Currency PrecoDeCusto_Base(qint32 Produto, int &Profundidade, int Reservado, TDateTime Data)
{
    Q_UNUSED(Reservado);
    // The reset must come before anything else is read: it releases the queries dated for another
    // moment. Product 0 leaves the cache not started, so the next request starts it afresh.
    if (Produto == 0 || !CacheValido(Data)) {
        EsvaziaCache();
        if (Produto == 0) return Currency();
        g_dataDeReferencia = Data;
        g_inicioDoCache = Agora();
        g_cacheIniciado = true;
    }
    if (const auto it = g_custos.constFind(Produto); it != g_custos.constEnd()) return it.value();

    FuncoesInfo::TInfoProduto info;
    FuncoesInfo::GetInfoProduto(Produto, info);
    Currency custo;
    if (info.Tipo == u"C" || info.Tipo == u"F") {
        custo = PrecoDeCusto_Composicao(Produto, Profundidade);
        // Factor 0 is treated like 1, which avoids the division by zero. The percentages are not
        // applied here, since the components that are not recipes already carry them.
        if (info.UNAFator != 0 && info.UNAFator != 1) custo = custo / info.UNAFator;
    } else {
        Currency x = PrecoDeCompras(Produto, Data);
        // Last rung, for a zero or negative price. A PrecoDeCompra of 12.00 with factor 6 gives
        // 2.00, and percentages of 4 and 6 then raise it to 2.20.
        if (x <= Currency()) x = info.PrecoDeCompra / (info.UNAFator == 0 ? 1.0 : info.UNAFator);
        custo = x * (1 + (g_custoIndireto + info.PercentualDeCusto) / 100);
    }
    // Money keeps four decimals: the products above are already rounded to them.
    if (g_custos.size() > LimiteDoCache) g_custos.clear();
    g_custos.insert(Produto, custo);
    return custo;
}

// Precondition: PrecoDeCusto_Base has already set the reference date, which is used here in place
// of a date argument. The answer is the whole recipe's cost, before the caller divides it by
// UNAFator.
Currency PrecoDeCusto_Composicao(qint32 Produto, int &Profundidade)
{
    // A recipe that contains itself, directly or through its components, counts 0 where it
    // comes back; any other recipe, however large, costs the sum of its components.
    if (g_caminho.contains(Produto)) return Currency();
    // Keeps the product on the path for the length of this call. The destructor takes it off on an
    // exception as well; otherwise a failed query would make the product count 0 in later recipes.
    struct Passo {
        qint32 produto;
        int &profundidade;
        Passo(qint32 p, int &d) : produto(p), profundidade(d) { ++profundidade; g_caminho.insert(produto); }
        ~Passo() { --profundidade; g_caminho.remove(produto); }
    } passo(Produto, Profundidade);

    struct Componente {
        qint32 produto;
        double qde;
    };
    QList<Componente> componentes;
    TQuery *q = Abre(g_slotComposicao, Produto,
                     u8("SELECT Produto2, QDE FROM Produtos_Composições WHERE Produto = :Produto"));
    // Copied first: the components' own costs reuse the kept queries.
    for (q->First(); !q->Eof(); q->Next())
        componentes.append({q->Fields().at(0)->AsInteger(), q->Fields().at(1)->AsFloat()});

    // Passing the cache's own date keeps the cache valid for the components, so the costs they
    // share are worked out once.
    const TDateTime data = g_dataDeReferencia;
    Currency soma;
    for (const Componente &c : std::as_const(componentes)) {
        // Tested before the call as well, so that PrecoDeCusto_Base does not store 0 in g_custos
        // for a recipe still being expanded.
        if (g_caminho.contains(c.produto)) continue;
        soma += PrecoDeCusto_Base(c.produto, Profundidade, 0, data) * c.qde;
    }
    return soma;
}

// Every distinct nonzero code gets an entry in the result, even one missing from the register,
// whose TRegistro then holds zeros and an empty kind.
QHash<qint32, Currency> PrecosDeCusto(const QList<qint32> &Produtos, TDateTime Data)
{
    using namespace DataBase;
    if (Data.isNull()) Data = EndOfDay(true, TDateTime::today());
    QHash<qint32, Currency> custos;
    QList<qint32> lista;
    {
        QSet<qint32> vistos;
        for (const qint32 p : Produtos)
            if (p != 0 && !vistos.contains(p)) {
                vistos.insert(p);
                lista << p;
            }
    }
    if (lista.isEmpty()) return custos;

    // Each statement runs over slices of the list: the codes are integers written into the
    // statement, a few thousand at a time (each slice reads the period's purchases again, so a
    // usual register fits in one).
    constexpr int Fatia = 4000;
    // From this many purchased products on, the average is taken without a product filter; below
    // it, the listed codes go into the statement.
    constexpr int TodosOsComprados = 200;
    // With 9000 codes, roda runs three times, for 4000, 4000 and 1000. An empty list runs nothing,
    // so an empty IN list never reaches the database.
    const auto porFatias = [](const QList<qint32> &codigos, const std::function<void(const QString &)> &roda) {
        for (qsizetype i = 0; i < codigos.size(); i += Fatia) {
            QStringList numeros;
            for (qsizetype j = i; j < std::min(codigos.size(), i + Fatia); ++j) numeros << QString::number(codigos.at(j));
            roda(u8("(") + numeros.join(u',') + u8(")"));
        }
    };
    // Every row's first column a product, the second its price. The rows are read whole in one
    // execution: a dataset would read a slice's thousands of rows in parts, running the grouped
    // statements again for them.
    const auto linhas = [](const QString &sql) { return TConnection::Default()->Select(sql).rows; };
    const auto precos = [&linhas](const QString &sql, QHash<qint32, Currency> &destino) {
        for (const QVector<QVariant> &r : linhas(sql)) destino.insert(Funcoes::VarAsInteger(r.at(0)), Funcoes::VarAsCurrency(r.at(1)));
    };

    // Filled by position below, in the order of these fields and not of the selected columns: the
    // fifth column, PercentualDeCusto, comes before the fourth, PreçoDeCompra. Reordering the
    // fields breaks that silently.
    struct TRegistro {
        QString Tipo;
        double UNAFator = 0, PercentualDeCusto = 0;
        Currency PrecoDeCompra;
    };
    QHash<qint32, TRegistro> registros;
    porFatias(lista, [&](const QString &em) {
        for (const QVector<QVariant> &r :
             linhas(u8("SELECT Código, Tipo, UNAFator, PreçoDeCompra, PercentualDeCusto FROM Produtos WHERE Código IN ") + em))
            registros.insert(Funcoes::VarAsInteger(r.at(0)), {Funcoes::VarAsString(r.at(1)), Funcoes::VarAsFloat(r.at(2)),
                                                              Funcoes::VarAsFloat(r.at(4)), Funcoes::VarAsCurrency(r.at(3))});
    });
    QList<qint32> comprados;   // the kinds priced from their purchases
    for (const qint32 p : std::as_const(lista)) {
        const QString tipo = registros.value(p).Tipo;
        if (tipo != u8("C") && tipo != u8("F")) comprados << p;
    }

    // The same ladder as PrecoDeCompras, one rung for every product still without a price.
    QHash<qint32, Currency> base;
    // Evaluated again before each later rung. A product without a row reads as zero and stays in
    // the list; a negative price counts as found, just as in PrecoDeCompras.
    const auto semPreco = [&] {
        QList<qint32> faltam;
        for (const qint32 p : std::as_const(comprados))
            if (base.value(p).isZero()) faltam << p;
        return faltam;
    };
    // The period's purchases reached through their date, not product by product: the unary
    // plus keeps the engines from walking the products' index for a long list.
    const QString compras = DeCompras() + u8("\nWHERE (L.DataDeEmissão BETWEEN %1 AND %2) AND (L.Tipo IN (") + TiposDeCompra +
                            u8(")) AND (P.Natureza = +1)%3 AND (R.Qde <> 0) AND (R.Fator <> 0)");
    const auto dos = [](const QString &em) { return u8(" AND (+R.Produto IN ") + em + u8(")"); };
    TDateTime data = Data;
    const int periodo = PeriodoDeCalculo();
    if (periodo > 29) {
        const QString media = u8("SELECT R.Produto, SUM(R.PreçoTotal) / ") + SrvNullIf(u8("SUM(R.Qde * R.Fator)"), u8("0")) + u8(" M\n");
        const QString de = SrvFDateTime(data.datePart() - periodo), ate = SrvFDateTime(data);
        if (comprados.size() < TodosOsComprados) {
            porFatias(comprados, [&](const QString &em) {
                // The three texts are put in by one call of arg, in a single pass, so a percent
                // sign inside one of them is not taken for a place marker.
                precos(media + compras.arg(de, ate, dos(em)) + u8("\nGROUP BY R.Produto"), base);
            });
        } else {
            // A long list: the period's purchases are read through their dates all the same, and
            // testing each line against hundreds of codes costs more than averaging every
            // product bought (only the listed ones are answered).
            precos(media + compras.arg(de, ate, QString()) + u8("\nGROUP BY R.Produto"), base);
        }
        // The same shift as in PrecoDeCompras; without it the two paths would answer differently
        // for products with no purchase in the period.
        data -= periodo;
    }
    porFatias(semPreco(), [&](const QString &em) {
        // ROW_NUMBER restarts at 1 for each product, so Ordem = 1 picks per product the row that
        // the single statement takes as its first. The sort order must stay equal to that of
        // PrecoDeCompras.
        precos(u8("SELECT U.Produto, U.Preço FROM (SELECT R.Produto, R.Preço / ") + SrvNullIf(u8("R.Fator"), u8("0")) +
                   u8(" AS Preço, ROW_NUMBER() OVER (PARTITION BY R.Produto ORDER BY L.DataDeEmissão DESC, R.Preço DESC) "
                      "AS Ordem\n") +
                   compras.arg(SrvFDateTime(BeginOfMonth(data)), SrvFDateTime(data), dos(em)) + u8(") U WHERE U.Ordem = 1"),
               base);
    });
    const qint32 mesAnterior = CodigoDoPeriodo(BeginOfMonth(data) - 1);
    porFatias(semPreco(), [&](const QString &em) {
        QHash<qint32, Currency> mensais;
        precos(u8("SELECT M.Produto, M.Preço FROM (SELECT Pp.Produto, Pp.Preço, ROW_NUMBER() OVER (PARTITION BY Pp.Produto "
                  "ORDER BY Pp.Período DESC) AS Ordem FROM Produtos_Preços Pp WHERE (Pp.Produto IN ") +
                   em + u8(") AND (Pp.Período <= ") + QString::number(mesAnterior) + u8(") AND ") +
                   SrvByteInByteSet(64, u8("Pp.Status"), false) + u8(") M WHERE M.Ordem = 1"),
               mensais);
        for (auto it = mensais.cbegin(); it != mensais.cend(); ++it) base.insert(it.key(), it.value());
    });

    // Walking the requested list, not base, leaves out the unlisted products that the unfiltered
    // average may have brought.
    for (const qint32 p : std::as_const(lista)) {
        const TRegistro r = registros.value(p);
        if (r.Tipo == u8("C") || r.Tipo == u8("F")) {
            // Recipes take the single-product path, with its cache and kept queries. The original
            // Data is passed, not the shifted copy.
            custos.insert(p, PrecoDeCusto(p, 0, Data));
            continue;
        }
        Currency x = base.value(p);
        if (x <= Currency()) x = r.PrecoDeCompra / (r.UNAFator == 0 ? 1.0 : r.UNAFator);
        custos.insert(p, x * (1 + (g_custoIndireto + r.PercentualDeCusto) / 100));
    }
    return custos;
}

Currency PrecoIdeal(Currency Custo, double Margem)
{
    // The margin is added on the cost, not taken as a share of the price: 10.00 with 35 gives
    // 13.50.
    return Funcoes::Rounded(Funcoes::Arredondar2(), 2, Custo * (1 + Margem / 100));
}

Currency SaldoAtual(qint16 ContaCorrente, TDateTime Data)
{
    // Natureza gives the sign: 100.00 with +1 and 30.00 with -1 leave 70.00. Payments at exactly
    // Data are included.
    TQuery *q = Abre(g_slotSaldo, QVariantList{ContaCorrente, QVariant::fromValue(Data)},
                     QStringLiteral("SELECT SUM(ValorPago * Natureza) FROM Contas WHERE (ContaCorrente = :ContaCorrente) "
                                    "AND (DataDePagamento <= :DataFinal) AND (DataDePagamento IS NOT NULL)"));
    if (q->IsEmpty()) return Currency();
    q->First();
    return q->Fields().first()->AsCurrency();
}

namespace {

// Makes sure the stock month that begins at Mes is closed, offering to close it now. Declining,
// or a closing that fails, ends the operation silently.
void ExigePeriodoEncerrado(TDateTime Mes)
{
    const qint32 codigo = CodigoDoPeriodo(Mes);
    // Asks again until the month's row is seen in Períodos. A true answer from EncerrarPeriodo is
    // not enough by itself: the next turn looks the row up, and that alone marks the month as
    // closed.
    while (!g_periodosFechados.contains(codigo)) {
        if (DataBase::KeyExists(u8("Períodos"), u8("Código"), codigo)) {
            g_periodosFechados.insert(codigo);
            break;
        }
        const QString pergunta = u8("O período de estoque ") + Mes.date().toString(QStringLiteral("MM/yyyy")) +
                                 u8(" não foi encerrado.\n\nVocê deseja encerrá-lo agora?");
        if (!Funcoes::Confirma(pergunta, true)) throw EAbort();
        if (!EncerrarPeriodo || !EncerrarPeriodo(Mes)) throw EAbort();
    }
}

} // namespace

// Returns SQL text without running it, but may first ask the user, close a month or throw EAbort,
// so call it where a dialog is acceptable. For 15 March 2024 it adds the inventory 20240200 to the
// deliveries from 1 March on.
QString ViewEstoque(qint16 Unidade, qint16 Setor, qint32 Produto, TDateTime Data, bool Exclusive, quint8 Totais)
{
    using DataBase::SrvFDateTime;
    const TDateTime inicioDoMes = BeginOfMonth(Data);
    const TDateTime mesAnterior = BeginOfMonth(inicioDoMes - 1);
    // The comparison is strict, so January 2001 and earlier months are not required to be closed;
    // February 2001 is the first that is.
    if (mesAnterior > TDateTime::encode(2001, 1, 1)) ExigePeriodoEncerrado(mesAnterior);
    const bool detalhado = Totais != 1;
    const QString n = QStringLiteral("\n");

    // The constant ES differs between the two halves because UNION drops equal rows: an inventory
    // of 5 and deliveries of 5 for one product would otherwise merge into 5 instead of adding up
    // to 10. Both halves must list their columns in the same order.
    QStringList inventario{QStringLiteral("SELECT P.Produto, 1 AS ES, ")};
    if (detalhado) inventario << QStringLiteral("P.Unidade,") << QStringLiteral("P.Setor,");
    inventario << QStringLiteral("SUM(P.QDE) AS QDE, SUM(ABS(P.QDE)) AS Mov")
               << u8("FROM Produtos_Inventários P") << QStringLiteral("WHERE");
    if (Unidade != 0) inventario << QStringLiteral("(P.Unidade = %1) AND").arg(Unidade);
    if (Setor != 0) inventario << QStringLiteral("(P.Setor = %1) AND").arg(Setor);
    if (Produto != 0) inventario << QStringLiteral("(P.Produto = %1) AND").arg(Produto);
    inventario << u8("(P.Período = %1)").arg(CodigoDoPeriodo(mesAnterior)) << QStringLiteral("GROUP BY");
    if (detalhado) inventario << QStringLiteral("P.Unidade,") << QStringLiteral("P.Setor,");
    inventario << QStringLiteral("P.Produto");

    QStringList movimento{QStringLiteral("SELECT R.Produto, 2 AS ES, ")};
    if (detalhado) movimento << QStringLiteral("P.Unidade,") << QStringLiteral("R.Setor,");
    // QDE is the signed balance and Mov the turnover: 10 in and 4 out give 6 and 14. A nature of 0
    // adds nothing to either.
    movimento << QStringLiteral("SUM(P.Natureza * R.Qde * R.Fator) AS QDE, SUM(ABS(P.Natureza * R.Qde * R.Fator)) AS Mov")
              << QStringLiteral("FROM Pedidos_Produtos R JOIN Pedidos P ON R.Pedido = P.Código") << QStringLiteral("WHERE");
    if (Produto != 0) movimento << QStringLiteral("(R.Produto = %1) AND").arg(Produto);
    if (Setor != 0) movimento << QStringLiteral("(R.Setor = %1) AND").arg(Setor);
    if (Unidade != 0) movimento << QStringLiteral("(P.Unidade = %1) AND").arg(Unidade);
    // Starts at the first moment of the month, where the closing inventory ends, so no delivery is
    // missed or counted twice. Exclusive turns the upper limit from <= into <.
    movimento << QStringLiteral("(P.DataDaEntrega >= ") + SrvFDateTime(inicioDoMes) + QStringLiteral(") AND")
              << QStringLiteral("(P.DataDaEntrega <") + (Exclusive ? QString() : QStringLiteral("=")) + u' ' +
                     SrvFDateTime(Data) + u')'
              << QStringLiteral("GROUP BY");
    if (detalhado) movimento << QStringLiteral("P.Unidade,") << QStringLiteral("R.Setor,");
    movimento << QStringLiteral("R.Produto");

    QStringList resultado{QStringLiteral("SELECT Es.Produto,")};
    if (detalhado) resultado << QStringLiteral("Es.Unidade,") << QStringLiteral("Es.Setor,");
    resultado << QStringLiteral("SUM(Es.QDE) AS QDE, SUM(Es.Mov) AS Mov")
              << QStringLiteral("FROM (") + inventario.join(n) + n + QStringLiteral("UNION") + n + movimento.join(n) +
                     QStringLiteral(") Es")
              << QStringLiteral("GROUP BY");
    if (detalhado) resultado << QStringLiteral("Es.Unidade,") << QStringLiteral("Es.Setor,");
    resultado << QStringLiteral("Es.Produto");
    return resultado.join(n);
}

QString ViewComissao(bool PorLancamento, const QString &Condicao)
{
    using namespace DataBase;
    // The line and its launch must both pass the status test to earn commission; a line that fails
    // counts 0 there but still enters PreçoTotal.
    const QString comissionada = SrvByteInByteSet(64, QStringLiteral("R.Status"), false) + QStringLiteral(" AND ") +
                                 SrvByteInByteSet(64, QStringLiteral("L.Status"), false);
    // Lines of 200.00 at 5 per cent with an abatement of 10 per cent give 200 * 0.05 * 0.9 = 9.00.
    // Comissão and the abatement stand outside the SUM, so both must stay in the GROUP BY.
    const QString valor = QStringLiteral("SUM(") + SrvIIf(comissionada, u8("R.PreçoTotal"), SrvCur(Currency())) +
                          u8(") * (P.Comissão / 100) * (1 - (") +
                          SrvIsNull(QStringLiteral("L.Abatimento_Percentual"), QStringLiteral("0")) + QStringLiteral(" / 100))");
    // Condicao is pasted in as SQL, within parentheses so that an OR inside it cannot undo the
    // other conditions.
    const QString sql = QStringList{
        u8("SELECT P.Lançamento, P.Vendedor, P.Comissão, SUM(R.PreçoTotal) AS PreçoTotal, "),
        SrvTruncate(valor, 2) + u8(" AS ValorDaComissão"),
        u8("FROM Lançamentos L JOIN Pedidos P ON L.Código = P.Lançamento JOIN Pedidos_Produtos R ON P.Código = R.Pedido"),
        QStringLiteral("WHERE (P.Natureza = -1) AND (R.SubItem = 0)")
            + (Condicao.isEmpty() ? QString() : QStringLiteral(" AND (") + Condicao + u')'),
        u8("GROUP BY P.Lançamento, P.Vendedor, P.Comissão, L.Abatimento_Percentual"),
    }.join(u'\n');
    if (!PorLancamento) return sql;
    // Adds amounts already truncated per group: two of 1.239 give 1.23 + 1.23 = 2.46, not 2.47.
    return QStringList{
        u8("SELECT Lançamento, SUM(PreçoTotal) AS PreçoTotal, SUM(ValorDaComissão) AS ValorDaComissão"),
        QStringLiteral("FROM (") + sql + QStringLiteral(") LV"),
        u8("GROUP BY Lançamento"),
    }.join(u'\n');
}

void SetPercentualDeCustoIndireto(double Percentual) { g_custoIndireto = Percentual; }

// An empty function brings back the computer's clock. The start time of a running cache is not
// converted, so its age is then measured against the new clock.
void SetRelogioDoCusto(std::function<TDateTime()> Relogio) { g_relogio = std::move(Relogio); }

// Also gives back the recipe and balance queries, which EsvaziaCache keeps. It clears the
// expansion path, so it must not run while a recipe is being expanded.
void FinalizaCusto()
{
    EsvaziaCache();
    Libera(g_slotComposicao);
    Libera(g_slotSaldo);
    g_periodoDeCalculo = -1;
    g_periodosFechados.clear();
    g_caminho.clear();
    g_relogio = {};
    g_dataDeReferencia = TDateTime();
    g_inicioDoCache = TDateTime();
}

} // namespace FuncoesGerais
