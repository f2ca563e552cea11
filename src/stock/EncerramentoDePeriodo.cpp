/*
 * Closes the months of a range one by one, storing for each a price per product and a stock
 * balance per product, branch and sector. SqlDoMes builds one query that joins the previous
 * month's stored closing with the month's own orders; Encerra runs it and inserts its rows under
 * the month's code. Each month starts from what the month before it stored, so the loop has to go
 * in ascending order. The whole range is one transaction: a cancelled or failed run leaves nothing
 * behind.
 */
#include "stock/EncerramentoDePeriodo.h"

#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"

#include <cmath>

namespace EncerramentoDePeriodo {

namespace {

QString u8e(const char *s) { return QString::fromUtf8(s); }

TDateTime inicioDoMes(TDateTime D)
{
    const QDate d = D.date();
    return TDateTime::encode(d.year(), d.month(), 1);
}

// addMonths shortens 31 January to the last day of February; taking day 1 afterwards gives 1
// February for any starting day.
TDateTime proximoMes(TDateTime D)
{
    const QDate d = D.date().addMonths(1);
    return TDateTime::encode(d.year(), d.month(), 1);
}

} // namespace

// March 2024 gives 20240300, so the codes sort by date.
qint32 CodigoDoPeriodo(TDateTime Mes)
{
    const QDate d = Mes.date();
    return d.year() * 10000 + d.month() * 100;
}

QString SqlDoMes(TDateTime Mes, qint32 Produto, QVariantList &Params)
{
    Params.clear();
    const TDateTime inicio = inicioDoMes(Mes), fim = proximoMes(inicio);
    // inicio - 1 is the last day of the month before: for March 2024 it is 29 February, which
    // gives 20240200. From January it leads to December of the previous year.
    const qint32 anterior = CodigoDoPeriodo(inicioDoMes(inicio - 1));
    int n = 0;
    // Every value bound, each under a name of its own.
    const auto p = [&](const QVariant &v) {
        Params << v;
        return u8e(":P") + QString::number(++n);
    };
    // Each use binds the product again under a new name, so Params ends with six values when a
    // product is given and with two, both anterior, when not.
    const auto filtro = [&](const char *coluna) {
        return Produto > 0 ? u8e("(") + u8e(coluna) + u8e(" = ") + p(Produto) + u8e(") AND ") : QString();
    };
    // H: the previous closing's prices.
    const QString H = u8e("SELECT P.Produto, AVG(P.Preço) AS PA, 0.00 AS PM\nFROM Produtos_Preços P\nWHERE ") +
                      filtro("P.Produto") + u8e("(P.Período = ") + p(anterior) + u8e(") AND ") +
                      DataBase::SrvByteInByteSet(64, u8e("P.Status"), false) + u8e("\nGROUP BY P.Produto");
    // G: the month's last purchase price of each product: its latest line by emission time,
    // then by order and item, so that two lines at one instant give the later order's price.
    const QString linhas =
        u8e("SELECT R.Produto, R.Preço / R.Fator AS Preço, ROW_NUMBER() OVER (PARTITION BY R.Produto ORDER BY "
            "L.DataDeEmissão DESC, P.Código DESC, R.Item DESC, R.SubItem DESC) AS Ordem\n"
            "FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
            "P.Código = R.Pedido\n"
            "WHERE (L.DataDeEmissão >= ") +
        DataBase::SrvFDateTime(inicio) + u8e(") AND (L.DataDeEmissão < ") + DataBase::SrvFDateTime(fim) +
        u8e(") AND (L.Tipo IN (201, 223, 209)) AND ") + filtro("R.Produto") +
        u8e("(P.Natureza = 1) AND (R.Qde <> 0) AND (R.Fator <> 0) AND ((R.Preço / R.Fator) >= 0.0001)");
    const QString G = u8e("SELECT U.Produto, 0.00 AS PA, U.Preço AS PM\nFROM (") + linhas + u8e(") U\nWHERE U.Ordem = 1");
    // H and G each fill one price column and leave 0.00 in the other, so the sums bring both
    // prices into one row per product. The -1 in Unidade sets that row apart from the stock rows,
    // and Encerra tests for it.
    const QString precos = u8e("SELECT Produto, -1 AS Unidade, -1 AS Setor, SUM(PA) AS PA, SUM(PM) AS PM, 0.00 AS ES\nFROM (") +
                           H + u8e("\nUNION ALL\n") + G + u8e(") PR\nGROUP BY Produto");
    // F: the previous closing's stock; E: the month's deliveries.
    const QString F = u8e("SELECT P.Produto, P.Unidade, P.Setor, SUM(P.QDE) AS ES\nFROM Produtos_Inventários P\nWHERE ") +
                      filtro("P.Produto") + u8e("(P.Período = ") + p(anterior) + u8e(")\nGROUP BY P.Produto, P.Unidade, P.Setor");
    // Natureza gives the sign and Fator converts the line's quantity: 3 at factor 12 with Natureza
    // -1 is -36. Stock goes by DataDaEntrega but prices by DataDeEmissão, both from the month's
    // first instant up to, not including, the next month's.
    const QString E = u8e("SELECT R.Produto, P.Unidade, R.Setor, SUM(P.Natureza * R.Qde * R.Fator) AS ES\n"
                          "FROM Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código\nWHERE ") +
                      filtro("R.Produto") + u8e("(P.DataDaEntrega >= ") + DataBase::SrvFDateTime(inicio) +
                      u8e(") AND (P.DataDaEntrega < ") + DataBase::SrvFDateTime(fim) +
                      u8e(")\nGROUP BY R.Produto, P.Unidade, R.Setor");
    // UNION ALL is needed: with a previous balance of 5 and a net 5 delivered in the same sector,
    // a plain UNION would drop one of the equal rows and give 5 instead of 10.
    const QString estoque = u8e("SELECT Produto, Unidade, Setor, 0.00 AS PA, 0.00 AS PM, SUM(ES) AS ES\nFROM (") + F +
                            u8e("\nUNION ALL\n") + E + u8e(") ES\nGROUP BY Produto, Unidade, Setor");
    return u8e("SELECT M.Produto, P.Descrição, P.PreçoDeCompra, M.Unidade, M.Setor, SUM(M.PA) AS PA, SUM(M.PM) AS PM, "
               "SUM(M.ES) AS ES\nFROM (") +
           precos + u8e("\nUNION ALL\n") + estoque +
           u8e(") M INNER JOIN Produtos P ON M.Produto = P.Código\n"
               "WHERE (P.Tipo NOT IN ('C', 'G'))\n"
               "GROUP BY M.Produto, P.Descrição, P.PreçoDeCompra, M.Unidade, M.Setor\n"
               "ORDER BY M.Produto, M.Unidade, M.Setor");
}

// Answers the number of months closed, 0 when the first month is after the last, or -1 when
// Progresso answers false. That early return skips Commit, which also undoes the months already
// finished in this call.
int Encerra(TDateTime Primeiro, TDateTime Ultimo, qint32 Produto, const TProgresso &Progresso)
{
    const TDateTime primeiro = inicioDoMes(Primeiro), ultimo = inicioDoMes(Ultimo);
    int meses = 0;
    for (TDateTime m = primeiro; m <= ultimo; m = proximoMes(m)) ++meses;
    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        int i = 0;
        for (TDateTime m = primeiro; m <= ultimo; m = proximoMes(m)) {
            ++i;
            if (Progresso && !Progresso(i, meses, m, 0, 0, u8e("Consultando..."))) return -1;
            const qint32 C = CodigoDoPeriodo(m);
            QVariantList params;
            const QString sql = SqlDoMes(m, Produto, params);
            // Clears the month first so that it can be closed again without doubling its rows.
            // With a Produto only that product's prices and balances go, while the Períodos row is
            // replaced either way.
            DataBase::SQLExec(u8e("DELETE FROM Períodos WHERE Código = :C"), QVariantList{C});
            const QString doProduto = Produto > 0 ? u8e("(Produto = :Produto) AND ") : QString();
            const QVariantList chaves = Produto > 0 ? QVariantList{Produto, C} : QVariantList{C};
            DataBase::SQLExec(u8e("DELETE FROM Produtos_Preços WHERE ") + doProduto + u8e("(Período = :C)"), chaves);
            DataBase::SQLExec(u8e("DELETE FROM Produtos_Inventários WHERE ") + doProduto + u8e("(Período = :C)"), chaves);
            {
                DataBase::TConsultaAvulsa q(sql, params);
                const int total = q->RecordCount();
                int linha = 0;
                TField *fProduto = q->FieldByName(u8e("Produto")), *fUnidade = q->FieldByName(u8e("Unidade")),
                       *fSetor = q->FieldByName(u8e("Setor")), *fPA = q->FieldByName(u8e("PA")),
                       *fPM = q->FieldByName(u8e("PM")), *fES = q->FieldByName(u8e("ES")),
                       *fCompra = q->FieldByName(u8e("PreçoDeCompra")), *fDescricao = q->FieldByName(u8e("Descrição"));
                for (q->First(); !q->Eof(); q->Next()) {
                    ++linha;
                    if (Progresso &&
                        !Progresso(i, meses, m, linha, total,
                                   u8e("Produto: ") + FuncoesGerais::CodigoDoProduto(fProduto->AsInteger()) + u' ' +
                                       fDescricao->AsString()))
                        return -1;
                    const qint32 produto = fProduto->AsInteger();
                    if (fUnidade->AsInteger() == -1) {
                        // The month's last purchase price comes first, then the previous
                        // closing's, then the product's PreçoDeCompra: PM 0 and PA 3.50 give 3.50.
                        // Zero or a negative price is raised to one raw unit of Currency.
                        Currency preco = fPM->AsCurrency();
                        if (preco == Currency()) preco = fPA->AsCurrency();
                        if (preco == Currency()) preco = fCompra->AsCurrency();
                        const Currency minimo = Currency::fromRaw(1);
                        if (preco < minimo) preco = minimo;
                        // Status 64 is the value H in SqlDoMes filters on, so this row is what the
                        // next month finds as its previous price.
                        DataBase::SQLExec(u8e("INSERT INTO Produtos_Preços (Produto,Período,Unidade,DataDeEdição,Status,Preço) "
                                              "VALUES (:Produto, :C, 1, ") +
                                              DataBase::SrvNow() + u8e(", 64, :Preco)"),
                                          QVariantList{produto, C, QVariant::fromValue(preco)});
                    } else {
                        // Sums of quantities kept to four decimals: a balance that nets to zero
                        // is zero, not a remainder of the floating point.
                        const double es = std::round(fES->AsFloat() * 10000.0) / 10000.0;
                        // Leaving out a zero balance loses nothing: next month F has no row for
                        // it, and the sum holds that month's deliveries alone.
                        if (es == 0) continue;
                        DataBase::SQLExec(u8e("INSERT INTO Produtos_Inventários (Produto,Período,Unidade,Setor,DataDeEdição,"
                                              "Status,QDE) VALUES (:Produto, :C, :Unidade, :Setor, ") +
                                              DataBase::SrvNow() + u8e(", 0, :QDE)"),
                                          QVariantList{produto, C, fUnidade->AsInteger(), fSetor->AsInteger(), es});
                    }
                }
            }
            DataBase::SQLExec(u8e("INSERT INTO Períodos (Código,DataDaInclusão,DataDeEdição,Status) VALUES (:C, ") +
                                  DataBase::SrvNow() + u8e(", ") + DataBase::SrvNow() + u8e(", 384)"),
                              QVariantList{C});
            // Called after the month's last insert but before Commit, so an exception from the
            // hook undoes the whole range.
            if (DepoisDoMes) DepoisDoMes(i);
        }
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    return meses;
}

} // namespace EncerramentoDePeriodo
