/*
 * Writes one SQL text, turns its rows into report lines and stores the lines in a table or a
 * spreadsheet. Calcula runs the text made by Sql and depends on its column positions and on its
 * ORDER BY, because it finds lines and months by comparing neighbouring rows. Grava and Exporta
 * take the finished lines and share defineCampos and escreve. These two work by position in the
 * order of Colunas, so a change of column has to be made in all three.
 */
#include "finance/PlanilhaOrcamentaria.h"

#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace PlanilhaOrcamentaria {

namespace {

// The value of Tipo that marks a transfer history, used both to leave transfers out of the query
// and to sign their amounts in Calcula.
constexpr int kTransferencia = 210;

// Year and month as one number, so that ranges across years compare as integers: 2024 and 3 give
// 202403.
int periodo(int ano, int mes) { return ano * 100 + mes; }

// The levels of the groups: the first and second lengths of the mask.
std::pair<int, int> comprimentos()
{
    const QList<int> n = FuncoesGerais::Niveis();
    // A missing second length falls back to the first, and a missing first to 1: an empty list
    // gives 1 and 1, a list with only 2 gives 2 and 2.
    const int primeiro = n.value(0, 1);
    return {primeiro, n.value(1, primeiro)};
}

// The share has no sign, and a whole of zero gives 0 instead of a division: -50 of 200 is 25.
double percentual(Currency parte, Currency todo) { return todo.isZero() ? 0 : std::abs(parte / todo * 100.0); }

} // namespace

// The inner query yields realised rows marked 'R' and, unless branches stand apart, planned rows
// marked 'P'; the outer one folds both into the columns Previsto and Realizado.
QString Sql(const TParametros &P)
{
    using namespace DataBase;
    const auto [n1, n2] = comprimentos();
    const QString basesDeData[] = {u"Emissão"_s, u"Vencimento"_s, u"Pagamento"_s};
    // A value out of range is pulled to the nearest end: 0 counts as emission, 7 as payment.
    const int base = std::clamp(P.Competencia, 1, 3);
    // The emission date belongs to the entry (L), the due and payment dates to the account (C):
    // base 2 gives C.DataDeVencimento.
    const QString coluna = (base == 1 ? u"L"_s : u"C"_s) + u".DataDe"_s + basesDeData[base - 1];
    const QString valor = base == 3 ? u"C.ValorPago"_s
                                    : FuncoesFinanceiras::ContasQueryValorPrincipal(FuncoesFinanceiras::LPrefix(), u"C"_s);
    const TDateTime inicio = TDateTime::encode(P.AnoInicial, P.MesInicial, 1);
    const TDateTime fim = Funcoes::EndOfMonth(TDateTime::encode(P.AnoFinal, P.MesFinal, 1));
    const QString ano = SrvDatePart(u"year"_s, coluna), mes = SrvDatePart(u"month"_s, coluna);
    const QString nivel1 = u"H1.Nível || ' ' || H1.Descrição"_s;
    const QString unidade = SrvIsNull(u"U.Sigla"_s, u"U.Nome"_s);
    // The ancestors are found by prefix: with lengths 1 and 3, Nível 10203 joins H1 on 1 and H2 on
    // 102. Being inner joins, they drop a history that lacks either ancestor. The text closes one
    // parenthesis it does not open, so each FROM that uses it must open one more.
    const QString niveis = u"INNER JOIN Históricos H1 ON SUBSTR(H.Nível, 1, %1) = H1.Nível) INNER JOIN Históricos H2 ON "
                           "SUBSTR(H.Nível, 1, %2) = H2.Nível"_s.arg(n1).arg(n2);
    // The %1 stays open here and is filled later with the history column of each half, L.Histórico
    // or P.Histórico.
    const QString semTransferencias =
        u"(%1 NOT IN (SELECT Código FROM Históricos WHERE Tipo = "_s + QString::number(kTransferencia) + u"))"_s;
    QStringList s{u"SELECT Nível1, Nível2, Nível3, Natureza, Tipo, Ano, Mês,"_s};
    if (P.DistinguirUnidades) s << u"Unidade, FormaDePagamento,"_s;
    // Rows of the other position count as NULL, so a group with no planned row sums to NULL and
    // not to 0.
    s << u"SUM("_s + SrvIIf(u"Posição = 'P'"_s, u"Valor"_s, u"NULL"_s) + u") AS Previsto,"_s
      << u"SUM("_s + SrvIIf(u"Posição = 'R'"_s, u"Valor"_s, u"NULL"_s) + u") AS Realizado"_s
      << u"FROM"_s << u"("_s
      << u"SELECT "_s + nivel1 + u" AS Nível1, H2.Descrição AS Nível2, H.Descrição AS Nível3, H.Tipo, C.Natureza, "
                                 "'R' AS Posição, "_s +
             (P.DistinguirUnidades ? unidade + u" AS Unidade, F.Descrição AS FormaDePagamento, "_s
                                   : u"NULL AS Unidade, NULL AS FormaDePagamento, "_s) +
             ano +
             u" AS Ano, "_s + mes + u" AS Mês, SUM("_s + valor + u") AS Valor"_s
      << u"FROM (((((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Históricos H ON "
         "L.Histórico = H.Código) "_s +
             niveis + u") INNER JOIN Unidades U ON L.Unidade = U.Código) INNER JOIN FormasDePagamento F ON "
                      "C.FormaDePagamento = F.Código"_s;
    QString onde = u"WHERE ("_s + coluna + u" BETWEEN "_s + SrvFDateTime(inicio) + u" AND "_s + SrvFDateTime(fim) + u") "_s;
    if (base == 3) onde += u"AND (C.DataDePagamento IS NOT NULL) "_s;
    // Calcula multiplies amounts by Natureza, so a row with 0 would add nothing; both halves leave
    // such rows out.
    onde += u"AND (C.Natureza <> 0)"_s;
    // The branch narrows the realised half only; the planned amounts carry no branch and stay
    // whole.
    if (P.Unidade > 0) onde += u" AND (L.Unidade = "_s + QString::number(P.Unidade) + u")"_s;
    if (!P.Transferencias) onde += u" AND "_s + semTransferencias.arg(u"L.Histórico"_s);
    s << onde;
    // The expressions are repeated because standard SQL does not let GROUP BY see the aliases of
    // its own SELECT; a change to one above must be made here too.
    s << u"GROUP BY "_s + nivel1 + u", H2.Descrição, H.Descrição, H.Tipo, C.Natureza, "_s +
             (P.DistinguirUnidades ? unidade + u", F.Descrição, "_s : QString()) + ano + u", "_s + mes;
    // UNION ALL pairs columns by position, so this half must list the same columns in the same
    // order as the realised one, with NULL in the places of branch and payment form.
    if (!P.DistinguirUnidades) {
        // forecasts have no branch: with branches apart there is no planned part
        s << u"UNION ALL"_s
          << u"SELECT "_s + nivel1 + u" AS Nível1, H2.Descrição AS Nível2, H.Descrição AS Nível3, H.Tipo, H.Natureza, "
                                     "'P' AS Posição, NULL AS Unidade, NULL AS FormaDePagamento, Ano, Mês, "
                                     "SUM(P.Valor) AS Valor"_s
          << u"FROM ((Históricos_Previsões2 P INNER JOIN Históricos H ON P.Histórico = H.Código) "_s + niveis
          << u"WHERE (((P.Ano * 100) + P.Mês) BETWEEN "_s + QString::number(periodo(P.AnoInicial, P.MesInicial)) +
                 u" AND "_s + QString::number(periodo(P.AnoFinal, P.MesFinal)) + u") AND (H.Natureza <> 0)"_s +
                 (P.Transferencias ? QString() : u" AND "_s + semTransferencias.arg(u"P.Histórico"_s))
          << u"GROUP BY "_s + nivel1 + u", H2.Descrição, H.Descrição, H.Tipo, H.Natureza, Ano, Mês"_s;
    }
    s << u") X"_s;
    // Natureza and Tipo are part of the grouping, so one line may have several rows in the same
    // month; Calcula adds them together.
    s << u"GROUP BY Nível1, Nível2, Nível3, Natureza, Tipo, Ano, Mês"_s + (P.DistinguirUnidades ? u", Unidade, FormaDePagamento"_s : QString());
    // The line's key must come first, then year and month: Calcula starts a new line whenever the
    // key changes, and rows out of order would split one line into several.
    s << u"ORDER BY Nível1, Nível2, Nível3"_s + (P.DistinguirUnidades ? u", Unidade, FormaDePagamento"_s : QString()) +
             u", Ano, Mês"_s;
    return s.join(u'\n');
}

QList<TLinha> Calcula(const TParametros &P, const std::function<void(const QString &)> &Progresso)
{
    // Progresso may be empty, and calling an empty std::function throws.
    const auto progresso = [&](const QString &t) {
        if (Progresso) Progresso(t);
    };
    progresso(u"Consultando os dados requeridos..."_s);
    const TSqlRows r = TConnection::Default()->Select(Sql(P));
    const bool umMes = periodo(P.AnoInicial, P.MesInicial) == periodo(P.AnoFinal, P.MesFinal);
    const int c = P.DistinguirUnidades ? 2 : 0;   // Unidade and FormaDePagamento come before the sums
    const auto texto = [](const QVector<QVariant> &l, int i) { return Funcoes::VarAsString(l.value(i)); };

    // first pass: a row per line and month, then the line's total
    QList<TLinha> linhas;
    progresso(u"Calculando os valores..."_s);
    // The loop has no step of its own: the innermost while moves i past each row it adds up.
    for (qsizetype i = 0; i < r.rows.size();) {
        // The key of a line is its three level texts, plus branch and payment form (columns 7 and
        // 8) when branches stand apart.
        const auto chave = [&](qsizetype k) {
            QStringList t{texto(r.rows[k], 0), texto(r.rows[k], 1), texto(r.rows[k], 2)};
            if (P.DistinguirUnidades) t << texto(r.rows[k], 7) << texto(r.rows[k], 8);
            return t;
        };
        const QStringList linha = chave(i);
        Currency totalPrevisto, totalRealizado;
        TLinha base;
        base.Nivel1 = linha.at(0), base.Nivel2 = linha.at(1), base.Nivel3 = linha.at(2);
        if (P.DistinguirUnidades) base.Unidade = linha.at(3), base.FormaDePagamento = linha.at(4);
        while (i < r.rows.size() && chave(i) == linha) {
            const int ano = Funcoes::VarAsInteger(r.rows[i].value(5)), mes = Funcoes::VarAsInteger(r.rows[i].value(6));
            Currency previsto, realizado;
            int natureza = 0;
            // Gathers the rows of one month. The first test always holds on entry, so i moves on
            // at least once and the outer loops end.
            while (i < r.rows.size() && chave(i) == linha && Funcoes::VarAsInteger(r.rows[i].value(5)) == ano &&
                   Funcoes::VarAsInteger(r.rows[i].value(6)) == mes) {
                const auto &l = r.rows[i];
                const int n = Funcoes::VarAsInteger(l.value(3));
                // a transfer's amounts take the sign of the account's side
                const int fator = Funcoes::VarAsInteger(l.value(4)) == kTransferencia ? n : 1;
                // The sums are in columns 7 and 8, or 9 and 10 when branches stand apart. For a
                // transfer of 100 on both sides, Natureza 1 and -1 give 100 - 100 = 0.
                previsto += Funcoes::VarAsCurrency(l.value(7 + c)) * fator;
                realizado += Funcoes::VarAsCurrency(l.value(8 + c)) * fator;
                natureza = natureza == 0 ? n : (n != natureza ? 0 : natureza);
                ++i;
            }
            // Absolute values keep opposite amounts from cancelling: planned 5 and realised -5
            // give 10, and the month stays. A month with both at zero gets no row.
            if (std::abs(previsto.toDouble()) + std::abs(realizado.toDouble()) > 0) {
                TLinha m = base;
                m.Ano = QString::number(ano);
                // Two digits make the text sort like the number in the second pass; a plain "3"
                // would come after "10".
                m.Mes = QString::number(mes).rightJustified(2, u'0');
                m.Natureza = natureza;
                m.Previsto = previsto;
                m.Realizado = realizado;
                linhas << m;
                totalPrevisto += previsto;
                totalRealizado += realizado;
            }
        }
        // With a single month, a line whose totals are both zero gets no total row; over several
        // months the row is kept even at zero.
        if (!(umMes && totalPrevisto.isZero() && totalRealizado.isZero())) {
            TLinha t = base;
            // Letters sort after digits, so the second pass meets these rows after every month.
            // The "." in Mes is no number, so the third pass leaves it alone.
            t.Ano = u"Total"_s;
            t.Mes = u"."_s;
            t.Previsto = totalPrevisto;
            t.Realizado = totalRealizado;
            linhas << t;
        }
    }

    // second pass: the shares in each top-level group, the period totals and the running ones
    progresso(u"Percentualizando os totais..."_s);
    // Only the indexes are sorted. The rows stay in the query's order for output, and results are
    // written back to them through ordem.
    QList<qsizetype> ordem(linhas.size());
    for (qsizetype i = 0; i < ordem.size(); ++i) ordem[i] = i;
    std::stable_sort(ordem.begin(), ordem.end(), [&](qsizetype a, qsizetype b) {
        const TLinha &x = linhas.at(a), &y = linhas.at(b);
        return std::tie(x.Ano, x.Mes, x.Nivel1) < std::tie(y.Ano, y.Mes, y.Nivel1);
    });
    // Natureza as a multiplier: 1 adds an amount, -1 subtracts it and 0 leaves it out.
    const auto sinal = [](const TLinha &l) { return Funcoes::VarAsInteger(l.Natureza); };
    Currency acumuladoPrevisto, acumuladoRealizado;
    QList<TLinha> totais;
    for (qsizetype i = 0; i < ordem.size();) {
        const QString ano = linhas.at(ordem[i]).Ano, mes = linhas.at(ordem[i]).Mes;
        qsizetype fimDoPeriodo = i;
        Currency receita;
        // A first scan finds the end of the period and adds up its receipts, the rows with
        // Natureza 1. It must finish before any group is handled, because each PercentualReceita
        // is measured against the receipts of the whole period.
        while (fimDoPeriodo < ordem.size() && linhas.at(ordem[fimDoPeriodo]).Ano == ano &&
               linhas.at(ordem[fimDoPeriodo]).Mes == mes) {
            const TLinha &l = linhas.at(ordem[fimDoPeriodo]);
            if (sinal(l) == 1) receita += l.Realizado;
            ++fimDoPeriodo;
        }
        Currency periodoPrevisto, periodoRealizado;
        for (qsizetype g = i; g < fimDoPeriodo;) {
            const QString grupo = linhas.at(ordem[g]).Nivel1;
            qsizetype fimDoGrupo = g;
            Currency previsto, realizado;
            // The group's sums are signed, so lines of opposite nature reduce each other: 300 with
            // 1 and 100 with -1 make 200.
            while (fimDoGrupo < fimDoPeriodo && linhas.at(ordem[fimDoGrupo]).Nivel1 == grupo) {
                const TLinha &l = linhas.at(ordem[fimDoGrupo]);
                previsto += l.Previsto * sinal(l);
                realizado += l.Realizado * sinal(l);
                ++fimDoGrupo;
            }
            periodoPrevisto += previsto;
            periodoRealizado += realizado;
            // A second walk over the group, since a share needs the finished sum: lines of 300 and
            // 100 with the same sign get 75 and 25.
            for (qsizetype k = g; k < fimDoGrupo; ++k) {
                TLinha &l = linhas[ordem[k]];
                l.PercentualPrevisto = percentual(l.Previsto, previsto);
                l.PercentualRealizado = percentual(l.Realizado, realizado);
                // The sign makes overspending negative: with Natureza -1, planned 100 and realised
                // 120 give -20.
                l.Diferenca = (l.Realizado - l.Previsto) * sinal(l);
                // Receipts themselves get 0; another line gets its part of the receipts, so 30
                // spent against 200 received is 15.
                l.PercentualReceita = sinal(l) != 1 ? percentual(l.Realizado, receita) : 0;
            }
            g = fimDoGrupo;
        }
        // Total rows gather in a list of their own and are appended after the loop, so they stand
        // below all the lines.
        const auto total = [&](const QString &nome, Currency previsto, Currency realizado) {
            TLinha t;
            t.Nivel1 = nome;
            t.Nivel2 = t.Nivel3 = t.Unidade = t.FormaDePagamento = u"."_s;
            t.Ano = ano, t.Mes = mes;
            t.Natureza = 0;
            t.Previsto = previsto, t.Realizado = realizado;
            t.Diferenca = realizado - previsto;
            totais << t;
        };
        total(u"Total"_s, periodoPrevisto, periodoRealizado);
        if (!umMes) {
            // The running sums carry over from one period to the next: 10 and then 5 show as 10
            // and 15.
            acumuladoPrevisto += periodoPrevisto;
            acumuladoRealizado += periodoRealizado;
            total(u"Total Acumulado"_s, acumuladoPrevisto, acumuladoRealizado);
        }
        i = fimDoPeriodo;
    }
    linhas << totais;

    // third pass: the months by name
    progresso(u"Calculando o saldo acumulado..."_s);
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // Names replace numbers only now, because the sort and the grouping needed the digits: "03"
    // becomes the Portuguese name of March. The period totals, appended just before, are renamed
    // as well.
    for (TLinha &l : linhas) {
        bool ok = false;
        const int m = l.Mes.toInt(&ok);
        if (ok && m >= 1 && m <= 12) l.Mes = brasil.monthName(m, QLocale::LongFormat);
    }
    return linhas;
}

QStringList Colunas()
{
    return {u"Nível1"_s, u"Nível2"_s, u"Nível3"_s, u"Unidade"_s, u"FormaDePagamento"_s, u"Ano"_s, u"Mês"_s,
            u"Natureza"_s, u"Previsto"_s, u"PercentualPrevisto"_s, u"Realizado"_s, u"PercentualRealizado"_s,
            u"Diferença"_s, u"PercentualReceita"_s};
}

namespace {

// The flag says which class t really is, and the casts are unchecked: true must go with a
// TMemTable, false with a TTable.
void defineCampos(TDataSet *t, bool memoria)
{
    const auto def = [&](const QString &nome, TFieldType tipo, int tamanho = 0) {
        if (memoria) {
            static_cast<TMemTable *>(t)->AddFieldDef(nome, tipo, tamanho);
        } else {
            TFieldDef d;
            d.name = nome, d.type = tipo, d.size = tamanho;
            static_cast<TTable *>(t)->FieldDefs << d;
        }
    };
    const QStringList c = Colunas();
    for (int i = 0; i < 5; ++i) def(c.at(i), TFieldType::String, 40);
    // Five characters are just what the word "Total" needs in the year column.
    def(c.at(5), TFieldType::String, 5);
    def(c.at(6), TFieldType::String, 15);
    def(c.at(7), TFieldType::Smallint);
    for (int i = 8; i < 14; ++i) def(c.at(i), TFieldType::Float);
}

void escreve(TDataSet *t, const QList<TLinha> &linhas)
{
    for (const TLinha &l : linhas) {
        t->Append();
        const QVariant valores[] = {l.Nivel1, l.Nivel2, l.Nivel3, l.Unidade, l.FormaDePagamento, l.Ano, l.Mes, l.Natureza,
                                    l.Previsto.toDouble(), l.PercentualPrevisto, l.Realizado.toDouble(),
                                    l.PercentualRealizado, l.Diferenca.toDouble(), l.PercentualReceita};
        // The values stand in the order of Colunas. A null or empty one is skipped, and its field
        // stays as Append left it, as with Natureza on a line's total row.
        for (int i = 0; i < 14; ++i) {
            if (Funcoes::VarIsNullOrEmpty(valores[i])) continue;
            t->Fields().at(i)->SetValue(valores[i]);
        }
        t->Post();
    }
}

} // namespace

void Grava(const QList<TLinha> &Linhas, TTable *Tabela, bool Conecta)
{
    // The table is closed before its definitions are replaced and its file is made anew.
    Tabela->Close();
    Tabela->FieldDefs.clear();
    defineCampos(Tabela, false);
    Tabela->SetTableName(u"PlanilhaOrcamentária"_s);
    if (Conecta) DataBase::TemporaryTable(Tabela, true);
    else DataBase::CreateTempTable(Tabela);
    Tabela->Open();
    // On failure the row being written is cancelled and the table closed before the same exception
    // goes on to the caller; rows already posted are not taken back here.
    try {
        escreve(Tabela, Linhas);
    } catch (...) {
        Tabela->Cancel();
        Tabela->Close();
        throw;
    }
    Tabela->Close();
}

QString Exporta(const QList<TLinha> &Linhas, const QString &Criterios)
{
    // A table in memory feeds the spreadsheet, so exporting does not depend on Grava having run.
    TMemTable planilha;
    defineCampos(&planilha, true);
    planilha.Open();
    escreve(&planilha, Linhas);
    const QString titulo = u"Planilha Orçamentária"_s;
    const QString arquivo = DataBaseForm::ExportFolder() + DataBaseForm::ExportBaseName(titulo) + u".xlsx"_s;
    DataBaseForm::WriteSpreadsheet(&planilha, arquivo, titulo, Criterios);
    // The file is opened only if the hook is set; its path is returned either way.
    if (DataBaseForm::OpenSpreadsheet) DataBaseForm::OpenSpreadsheet(arquivo);
    return arquivo;
}

} // namespace PlanilhaOrcamentaria
