/*
 * Evaluates a user-composed statement line by line, turning each stored line into a printed text,
 * value and style. Amounts come from the database: accounts by history level, sales and purchases
 * from documents, and stock valued at cost. Signed amounts feed three running totals held in the
 * object, and a total line prints one of them and clears it. Lines must therefore be evaluated in
 * their stored order, after a reset for each pass. The query for history lines is kept in a slot
 * for the object's life and run again with new parameters.
 */
#include "finance/Demonstrativos.h"

#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

using namespace Qt::StringLiterals;

namespace Demonstrativos {

const QList<std::pair<QString, QString>> &Operacoes()
{
    static const QList<std::pair<QString, QString>> operacoes = {
        {u"\""_s, u"Título"_s}, {u"+"_s, u"+"_s}, {u"-"_s, u"-"_s},
        {u"=*"_s, u"Total do SubGrupo"_s}, {u"==*"_s, u"Total do Grupo"_s}, {u"==="_s, u"Total Geral"_s}};
    return operacoes;
}

const QList<std::pair<int, QString>> &Tipos()
{
    static const QList<std::pair<int, QString>> tipos = {
        {tpDescricao, u"Descrição"_s}, {tpHistorico, u"Histórico"_s}, {tpTotal, u"Total"_s},
        {tpVenda, u"Venda"_s}, {tpCMV, u"CMV"_s}};
    return tipos;
}

QString NomeDaOperacao(const QString &Operacao)
{
    for (const auto &o : Operacoes())
        if (o.first == Operacao) return o.second;
    // An unknown operation shows its raw stored value, so the grid never hides it behind a blank.
    return Operacao;
}

int TipoForcado(const QString &Operacao)
{
    if (Operacao == u"\""_s) return tpDescricao;
    // The prefix test covers the three totals "=*", "==*" and "===" at once.
    if (Operacao.startsWith(u'=')) return tpTotal;
    return 0;
}

QString TextoDaLinha(int Ordem, int Tipo, const QString &Descricao, const QString &HistoricoDescricao)
{
    QString texto;
    switch (Tipo) {
    case tpDescricao:
    case tpTotal: texto = Descricao; break;
    case tpHistorico: texto = HistoricoDescricao; break;
    case tpVenda: texto = u"Vendas (Curva ABC)"_s; break;
    case tpCMV: texto = u"CMV (Custo da mercadoria vendida)"_s; break;
    default: break;
    }
    // Order 7 gives "07" and order 112 gives "12"; an unknown type leaves just the number and the
    // blank.
    return QString::number(Ordem % 100).rightJustified(2, u'0') + u' ' + texto;
}

QList<TLinha> Linhas(qint16 Demonstrativo)
{
    // ORDER BY matters here: a total takes in just the signed lines evaluated before it.
    const TSqlRows r = TConnection::Default()->Select(
        u"SELECT Operação, Tipo, Descrição, Histórico\nFROM Demonstrativos_Detalhes\n"
        "WHERE Demonstrativo = :Demonstrativo\nORDER BY Ordem"_s,
        {Demonstrativo});
    QList<TLinha> linhas;
    for (const auto &l : r.rows)
        linhas << TLinha{Funcoes::VarAsString(l.value(0)), Funcoes::VarAsInteger(l.value(1)),
                         Funcoes::VarAsString(l.value(2)), Funcoes::VarAsString(l.value(3))};
    return linhas;
}

TDemonstrativo::TDemonstrativo(const TParametros &Parametros) : p_(Parametros) {}

TDemonstrativo::~TDemonstrativo()
{
    // The slot stays 0 until a history line has run its query, so there may be nothing to free.
    // Copying is deleted because two objects would otherwise free the same slot.
    if (slot_ > 0) DataBase::RecursiveQueryFree(slot_);
}

void TDemonstrativo::Reinicia() { subgrupo_ = grupo_ = geral_ = Currency(); }

// Sums the accounts whose history level matches the given history's level followed by anything.
// Basis, period and branch come from p_ and cannot change during the object's life, which is why
// the SQL can be built once and only the parameters vary.
Currency TDemonstrativo::ValorDoHistorico(const QString &Historico)
{
    FuncoesInfo::TInfoHistorico info;
    if (!Historico.trimmed().isEmpty()) FuncoesInfo::GetInfoHistorico(Historico, info);
    // without a level the pattern would cover the whole chart
    if (info.Nivel.isEmpty()) return {};
    QString sql;
    // Once the slot is taken, sql stays empty and RecursiveQuery gets just the slot and the new
    // values.
    if (slot_ < 1) {
        // built once per run; each history line re-runs it with its own level pattern
        const QString valor = p_.Competencia == 3
                                  ? u"C.ValorPago"_s
                                  : FuncoesFinanceiras::ContasQueryValorPrincipal(FuncoesFinanceiras::LPrefix(), u"C"_s);
        const QString data = p_.Competencia == 1   ? u"L.DataDeEmissão"_s
                             : p_.Competencia == 2 ? u"C.DataDeVencimento"_s
                                                   : u"C.DataDePagamento"_s;
        QStringList s{u"SELECT SUM("_s + valor + u") AS ValorDaConta"_s,
                      u"FROM (Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN Históricos H ON "
                      "L.Histórico = H.Código"_s,
                      u"WHERE"_s,
                      u"("_s + data,
                      u"BETWEEN "_s + DataBase::SrvFDateTime(p_.Inicio) + u" AND "_s + DataBase::SrvFDateTime(p_.Fim) +
                          u") AND"_s,
                      u"("_s + DataBase::SrvLikeParam(u"H.Nível"_s, u"Conta"_s) + u") AND"_s};
        if (p_.Unidade > 0) s << u"(L.Unidade = :Unidade) AND"_s;
        // Natureza 0 marks deleted and negotiated accounts, which must not count.
        s << u"(C.Natureza <> 0)"_s;
        sql = s.join(u'\n');
    }
    // The values follow the order of the parameters in the SQL: the level pattern first, then the
    // branch, which is added under the same test as its condition above.
    QVariantList valores{DataBase::SrvLikeText(info.Nivel + u'*')};
    if (p_.Unidade > 0) valores << p_.Unidade;
    TQuery *q = DataBase::RecursiveQuery(slot_, valores, sql);
    return Funcoes::VarAsCurrency(q->Fields().first()->Value());
}

// Adds two sums over the period's documents: the item lines, and the charges and freight less
// vouchers and rebates. The second reads Lançamentos without the join to items, because a document
// with three items would otherwise count its freight three times. The constant Tipo column keeps
// the two rows distinct; without it UNION would merge them when both sums were equal, and 100 +
// 100 would come out as 100.
Currency TDemonstrativo::documentos(bool compras) const
{
    using namespace DataBase;
    const QString cancelado = SrvByteInByteSet(1, u"L.Status"_s, false);
    const QString tipos = compras ? u"(L.Tipo = 201)"_s : SrvTiposDeVenda();
    const QString periodo = u"(L.DataDeEmissão BETWEEN "_s + SrvFDateTime(p_.Inicio) + u" AND "_s +
                            SrvFDateTime(p_.Fim) + u")"_s;
    const QStringList s{
        u"SELECT SUM(Total)"_s, u"FROM"_s, u"("_s,
        u"SELECT 1 AS Tipo, SUM(R.PreçoTotal) AS Total"_s,
        u"FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
        "P.Código = R.Pedido"_s,
        u"WHERE "_s + periodo + u" AND NOT "_s + cancelado + u" AND "_s + tipos + u" AND (P.Natureza = "_s +
            (compras ? u"1"_s : u"-1"_s) + u") AND (R.SubItem = 0)"_s,
        u"UNION"_s,
        u"SELECT 2 AS Tipo, SUM("_s + SrvIsNull(u"L.Encargos"_s, u"0.0"_s) + u" + "_s +
            SrvIsNull(u"L.ValorDoFrete"_s, u"0.0"_s) + u" - "_s + SrvIsNull(u"L.ContraVale"_s, u"0.0"_s) + u" - "_s +
            SrvIsNull(u"L.Abatimento"_s, u"0.0"_s) + u") AS Total"_s,
        u"FROM Lançamentos L"_s,
        u"WHERE "_s + periodo + u" AND NOT "_s + cancelado + u" AND "_s + tipos,
        u") T"_s};
    return Funcoes::VarAsCurrency(ResultQuery(s.join(u'\n')));
}

Currency TDemonstrativo::Vendas() const { return documentos(false); }

Currency TDemonstrativo::Compras() const { return documentos(true); }

// Takes the non-zero quantities of the listed product types at the moment and prices each with its
// cost at that same moment. Each product is rounded to two places before it is added, so the total
// is a sum of rounded amounts. PrecoDeCusto is called once per product row.
Currency TDemonstrativo::ValorDoEstoque(TDateTime Momento) const
{
    const QString sql = u"SELECT T.Produto, T.Qde\nFROM ("_s +
                        FuncoesGerais::ViewEstoque(p_.Unidade, 0, 0, Momento, false, 1) +
                        u") T INNER JOIN Produtos P ON T.Produto = P.Código\nWHERE\n"
                        "(P.Tipo IN ('P','R','F','B','I','T')) AND\n(T.QDE <> 0)"_s;
    const TSqlRows r = TConnection::Default()->Select(sql);
    Currency soma;
    for (const auto &l : r.rows) {
        const Currency custo = FuncoesGerais::PrecoDeCusto(Funcoes::VarAsInteger(l.value(0)), 0, Momento);
        soma += Funcoes::Rounded(Funcoes::Arredondar2(), 2, custo * Funcoes::VarAsFloat(l.value(1)));
    }
    return soma;
}

Currency TDemonstrativo::CMV() const
{
    // The opening stock is taken at the end of the day before the period: for a start on 1 March,
    // the end of the last day of February. Purchases made on the first day then count in Compras
    // and not in the opening stock as well.
    const TDateTime vespera = Funcoes::EndOfDay(true, TDateTime(p_.Inicio.value() - 1));
    return ValorDoEstoque(vespera) + Compras() - ValorDoEstoque(p_.Fim);
}

TImpressa TDemonstrativo::Avalia(const TLinha &Linha)
{
    TImpressa r;
    Currency valor;
    switch (Linha.Tipo) {
    case tpDescricao: r.Texto = Linha.Descricao; break;
    case tpHistorico: {
        FuncoesInfo::TInfoHistorico info;
        if (!Linha.Historico.trimmed().isEmpty()) FuncoesInfo::GetInfoHistorico(Linha.Historico, info);
        r.Texto = info.Descricao;
        valor = ValorDoHistorico(Linha.Historico);
        break;
    }
    case tpVenda:
        r.Texto = u"Vendas (Curva ABC)"_s;
        valor = Vendas();
        break;
    case tpCMV:
        r.Texto = u"CMV (Custo da mercadoria vendida)"_s;
        valor = CMV();
        break;
    case tpTotal:
        r.Texto = Linha.Descricao;
        // Taking a total clears that one alone; the other two keep running. After +100 and -30,
        // "=*" gives 70 and empties the subgroup, while group and general stay at 70. A following
        // +50 and "==*" then give 120.
        if (Linha.Operacao == u"=*"_s) valor = std::exchange(subgrupo_, Currency());
        else if (Linha.Operacao == u"==*"_s) valor = std::exchange(grupo_, Currency());
        else if (Linha.Operacao == u"==="_s) valor = std::exchange(geral_, Currency());
        break;
    default: r.Texto = u"???"_s; break;
    }
    // titles and totals are never accumulated: only a line whose operation is a sign
    if (Linha.Tipo != tpTotal && Linha.Tipo != tpDescricao) {
        // A line with neither sign prints its value but adds 0 to the totals.
        const int sinal = Linha.Operacao.startsWith(u'+') ? 1 : Linha.Operacao.startsWith(u'-') ? -1 : 0;
        subgrupo_ += valor * sinal;
        grupo_ += valor * sinal;
        geral_ += valor * sinal;
    }
    if (Linha.Tipo == tpDescricao) {
        r.Estilo = esTitulo;
        r.MostraValor = false;
    } else if (Linha.Tipo == tpTotal) {
        r.Estilo = Linha.Operacao == u"=*"_s ? esSubGrupo : Linha.Operacao == u"==*"_s ? esGrupo : esGeral;
    }
    // Only the printed subgroup loses its minus sign. After +30 and -100 it prints 70, while the
    // group and general totals still hold -70.
    r.Valor = r.Estilo == esSubGrupo && valor < Currency() ? -valor : valor;
    return r;
}

QList<TImpressa> TDemonstrativo::Avalia(const QList<TLinha> &Linhas)
{
    // Without the reset, a second pass on the same object would start from whatever totals the
    // last one left uncleared.
    Reinicia();
    QList<TImpressa> r;
    for (const TLinha &l : Linhas) r << Avalia(l);
    return r;
}

} // namespace Demonstrativos
