/*
 * Carries a stock count from its opening to its closing or withdrawal. A count is open while
 * LançamentoDeAjuste is null and Válido is true, and the functions that look for or change an
 * existing count repeat that pair in their WHERE clauses. Aberto fills the TBalanco that Posicao,
 * Relatorio and Encerra take; Posicao turns the sheets and the book stock into lines, Relatorio
 * prints them, and Encerra builds them again and writes only if they equal the ones shown. Each
 * writing function has its own TTransacao, undone unless Commit is reached.
 */
#include "stock/Balancos.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "stock/MovimentoDeEstoque.h"

#include <cmath>

namespace Balancos {

namespace {

QString u8b(const char *s) { return QString::fromUtf8(s); }

// The callers place this between their last write and Commit, so an exception thrown by the hook
// leaves the transaction uncommitted. Abre calls it too.
void antesDeConfirmar(const char *onde)
{
    if (AntesDeConfirmar) AntesDeConfirmar(onde);
}

// The comparison of one count: counted (QDE_I) and book (QDE_E) quantities per product, the
// count's code bound.
QString sqlDaComparacao(const TBalanco &B)
{
    const QString T = DataBase::SrvTrue();
    const QString estoque = FuncoesGerais::ViewEstoque(B.Unidade, B.Setor, 0, B.DataDoEncerramento, false, 1);
    // The book side carries 0.00 in QDE_I so that the outer query can add both sides up by
    // product: stock 10 and count 7 arrive as (0, 10) and (7, 0) and leave as one row (7, 10).
    QString interna = u8b("SELECT Produto, 0.00 AS QDE_I, QDE AS QDE_E\nFROM (") + estoque + u8b(") X\nWHERE (QDE <> 0)");
    // With Tipo 2 the book side keeps only products found on a valid sheet of this count. Without
    // this cut a product nobody counted would show 0 against its stock, and the closing would
    // write all of it off, as it does for Tipo 1.
    if (B.Tipo == 2)
        interna += u8b(" AND (Produto IN (SELECT R.Produto FROM Inventários P INNER JOIN Inventários_Produtos R ON "
                       "P.Código = R.Inventário WHERE (P.Balanço = :N1) AND (P.Válido = ") +
                   T + u8b(")))");
    // UNION drops equal rows, but it cannot merge a book row with a count row: the book side lets
    // no zero through, and the count side has 0.00 in QDE_E.
    interna += u8b("\nUNION\nSELECT R.Produto, SUM(R.QDE) AS QDE_I, 0.00 AS QDE_E\n"
                   "FROM Inventários_Produtos R INNER JOIN Inventários I ON R.Inventário = I.Código\n"
                   "WHERE (I.Balanço = :N2) AND (I.Válido = ") +
               T + u8b(")\nGROUP BY R.Produto");
    // Products of other types drop out here even when they were counted, so they neither appear in
    // the report nor get an adjustment.
    return u8b("SELECT C.Produto, D.Descrição, D.UNE AS UN, SUM(C.QDE_I) AS QDE_I, SUM(C.QDE_E) AS QDE_E\n"
               "FROM (") +
           interna +
           u8b(") C INNER JOIN Produtos D ON C.Produto = D.Código\n"
               "WHERE (D.Tipo IN ('P','R','F','B','I','T'))\n"
               "GROUP BY C.Produto, D.Descrição, D.Tipo, D.UNAFator, D.PreçoDeCompra, D.PercentualDeCusto, D.UNE\n"
               "ORDER BY D.Descrição, C.Produto");
}

// One value for each placeholder of sqlDaComparacao: :N1 is in the text only for Tipo 2, :N2 for
// both, so the two functions must change together.
QVariant parametros(const TBalanco &B)
{
    return B.Tipo == 2 ? QVariant(QVariantList{B.Codigo, B.Codigo}) : QVariant(QVariantList{B.Codigo});
}

// Four columns of 11 and three blanks make 47 characters. rightJustified does not cut a longer
// figure, which would push the rest of the line to the right.
QString colunas(const TLinha &L, double E, double I, Currency valor)
{
    const auto c = [](const QString &s) { return s.rightJustified(11, u' '); };
    return c(FuncoesGerais::FormatQde(L.UN, false, E)) + u' ' + c(FuncoesGerais::FormatQde(L.UN, false, I)) + u' ' +
           c(FuncoesGerais::FormatQde(L.UN, false, I - E)) + u' ' +
           c(Funcoes::FormatFloat(u8b(",0.00;-,0.00"), valor.toDouble()));
}

} // namespace

// B is reset before the query, so a false answer leaves the defaults and not an earlier count. The
// LEFT JOINs still find a count whose branch or sector row is missing.
bool Aberto(TBalanco &B)
{
    B = TBalanco();
    DataBase::TConsultaAvulsa q(u8b("SELECT B.Código, B.Tipo, B.Preço, B.Unidade, B.Setor, B.DataDoEncerramento, U.Nome, "
                                    "S.Descrição\nFROM (Balanços B LEFT JOIN Unidades U ON B.Unidade = U.Código) LEFT JOIN "
                                    "Setores S ON B.Setor = S.Código\n"
                                    "WHERE (B.LançamentoDeAjuste IS NULL) AND (B.Válido = ") +
                                DataBase::SrvTrue() + u8b(")\nORDER BY B.Código"));
    if (q->IsEmpty()) return false;
    B.Codigo = q->Fields().at(0)->AsInteger();
    B.Tipo = quint8(q->Fields().at(1)->AsInteger());
    B.Preco = quint8(q->Fields().at(2)->AsInteger());
    B.Unidade = qint16(q->Fields().at(3)->AsInteger());
    B.Setor = qint16(q->Fields().at(4)->AsInteger());
    B.DataDoEncerramento = q->Fields().at(5)->AsDateTime();
    B.NomeDaUnidade = q->Fields().at(6)->AsString();
    B.NomeDoSetor = q->Fields().at(7)->AsString();
    if (B.Codigo <= 0 || (B.Tipo != 1 && B.Tipo != 2) || B.Unidade <= 0 || B.Setor <= 0 || B.DataDoEncerramento == TDateTime())
        Funcoes::Nunca(u8b("Balanço inválido."));
    return true;
}

// There is no search for an open count beforehand: the insert relies on the database refusing it
// with a unique violation, the only error turned into a message for the operator. Other database
// errors go on to the caller unchanged.
qint32 Abre(qint16 Unidade, qint16 Setor, TDateTime DataDoEncerramento, quint8 Tipo, quint8 Preco)
{
    DataBase::AssertTransaction();
    qint32 codigo = 0;
    {
        DataBase::TTransacao transacao;
        codigo = DataBase::Seq_ID(u8b("Balanços"), u8b("Código"), Constantes::PrimeiroID, Constantes::UltimoID);
        const TDateTime agora = TDateTime::now();
        try {
            DataBase::TFalhaEsperada esperada;
            DataBase::InsertQuery(u8b("Balanços"),
                                  u8b("Código;DataDaInclusão;DataDeEdição;Tipo;Preço;Válido;Unidade;Setor;DataDoEncerramento"),
                                  QVariantList{codigo, QVariant::fromValue(agora), QVariant::fromValue(agora), int(Tipo),
                                               int(Preco), 1, int(Unidade), int(Setor),
                                               QVariant::fromValue(DataDoEncerramento)});
        } catch (const EDatabaseError &e) {
            if (e.kind() != EDatabaseError::UniqueViolation) throw;
            Funcoes::MyExcept(u8b("Outra estação acaba de abrir um balanço; nada foi gravado.\r\n"
                                  "Por favor, abra a janela de balanços de novo para informar os inventários nele."));
        }
        antesDeConfirmar("Abre");
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    return codigo;
}

// Adds the lines up in memory, then checks the count and writes the header and product rows in one
// transaction. A sum of zero is written too, and it matters: in a Tipo 2 count it brings the
// product into the comparison with its whole book stock as the difference.
qint32 GravaInventario(qint32 Balanco, const QString &Memorando, const QList<QPair<qint32, double>> &Linhas)
{
    DataBase::AssertTransaction();
    // One row per product, the sum of its lines.
    QList<QPair<qint32, double>> somadas;
    for (const auto &[produto, qde] : Linhas) {
        auto it = std::find_if(somadas.begin(), somadas.end(), [p = produto](const auto &s) { return s.first == p; });
        // The first line of a product fixes its place and later ones are added to it: (7, 2), (9,
        // 1), (7, 3) become (7, 5), (9, 1).
        if (it == somadas.end()) somadas << qMakePair(produto, qde);
        else it->second = MovimentoDeEstoque::QdeDaLinha(it->second + qde);
    }
    qint32 codigo = 0;
    {
        DataBase::TTransacao transacao;
        // The count must still be open: a sheet of a count closed meanwhile would count for nothing.
        if (!DataBase::KeyExists(u8b("Balanços"), u8b("(Código = ") + QString::number(Balanco) +
                                                      u8b(") AND (LançamentoDeAjuste IS NULL) AND (Válido = ") +
                                                      DataBase::SrvTrue() + u8b(")")))
            Funcoes::MyExcept(u8b("Desculpe, o balanço foi encerrado por outra estação; o inventário não foi gravado."));
        codigo = DataBase::Seq_ID(u8b("Inventários"), u8b("Código"), Constantes::PrimeiroID, Constantes::UltimoID);
        const TDateTime agora = TDateTime::now();
        DataBase::InsertQuery(u8b("Inventários"), u8b("Código;DataDaInclusão;DataDeEdição;Balanço;Válido;Memorando"),
                              QVariantList{codigo, QVariant::fromValue(agora), QVariant::fromValue(agora), Balanco, 1,
                                           Memorando.isEmpty() ? QVariant() : QVariant(Memorando.left(60))});
        for (const auto &[produto, qde] : std::as_const(somadas))
            DataBase::InsertQuery(u8b("Inventários_Produtos"), u8b("Inventário;DataDeEdição;Produto;QDE"),
                                  QVariantList{codigo, QVariant::fromValue(agora), produto, qde});
        antesDeConfirmar("Inventario");
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    return codigo;
}

// Serves both the display and Encerra, which compares the two lists element by element, order
// included. That is why the query sorts by product code after the description: products with equal
// descriptions must come out in the same order each time.
QList<TLinha> Posicao(const TBalanco &B)
{
    QList<TLinha> r;
    DataBase::TConsultaAvulsa q(sqlDaComparacao(B), parametros(B));
    for (q->First(); !q->Eof(); q->Next()) {
        TLinha l;
        l.Produto = q->FieldByName(u8b("Produto"))->AsInteger();
        l.Descricao = q->FieldByName(u8b("Descrição"))->AsString();
        l.UN = q->FieldByName(u8b("UN"))->AsString();
        l.Contado = MovimentoDeEstoque::QdeDaLinha(q->FieldByName(u8b("QDE_I"))->AsFloat());
        l.Estoque = MovimentoDeEstoque::QdeDaLinha(q->FieldByName(u8b("QDE_E"))->AsFloat());
        // The absolute values keep a product with stock -2 and count 2, whose plain sum would be
        // 0. A product whose count equals a nonzero stock stays as well; it is printed but needs
        // no adjustment.
        if (std::abs(l.Contado) + std::abs(l.Estoque) == 0) continue;
        l.Preco = FuncoesGerais::PrecoDeCusto(l.Produto, 0, B.DataDoEncerramento);
        r << l;
    }
    return r;
}

QStringList Relatorio(const TBalanco &B, const QList<TLinha> &Linhas, int W, qint32 Lancamento)
{
    QStringList r;
    const bool largo = W >= 80;
    // The figures take 47 characters and one blank parts them from the name, so a W of 80 leaves
    // 32 for the name. The narrow layout does not use this width.
    const int nome = std::max(1, W - 48);
    const QString titulos = u8b("Estoque     Inventario   Diferenca  Qde/Valor");
    const QString tracos = u8b("----------- ----------- ----------- -----------");
    r << u8b("Balanço: ") + FuncoesGerais::MultID(B.Codigo) << u8b("Unidade: ") + B.NomeDaUnidade
      << u8b("Setor..: ") + B.NomeDoSetor << u8b("Preço..: ") + (B.Preco == 2 ? u8b("Venda") : u8b("Custo"))
      << u8b("Contagem de ") + (B.Tipo == 1 ? u8b("todos os") : u8b("alguns")) + u8b(" produtos")
      << u8b("Encerrada em ") + Funcoes::FormatDateTime(u8b("dd/mm/yyyy hh:nn"), B.DataDoEncerramento) << QString(W, u'-');
    if (largo) {
        r << u8b("Produto").leftJustified(nome, u' ') + u' ' + titulos << QString(nome, u'-') + u' ' + tracos;
    } else {
        r << u8b("Produto") << titulos << tracos;
    }
    double somaE = 0, somaI = 0;
    Currency valor, faltas;
    int impressos = 0;
    const bool arredondar = Funcoes::Arredondar2();
    for (const TLinha &l : Linhas) {
        const double I = l.Contado, E = l.Estoque;
        // With stock 10, count 7 and cost 2.00 the line shows -6.00, valor grows by 14.00, the
        // worth of what was counted, and faltas by -6.00. A surplus adds nothing to faltas because
        // of the min with 0. Each amount goes through Rounded before it is added.
        const Currency diferenca = Currency::fromDouble(I - E) * l.Preco;
        const QString produto = Funcoes::FormatFloat(Constantes::FormatoDoProduto, l.Produto) + u' ' + l.Descricao;
        const QString cols = colunas(l, E, I, Funcoes::Rounded(arredondar, -1, diferenca));
        if (largo) r << produto.left(nome).leftJustified(nome, u' ') + u' ' + cols;
        else r << produto.left(W) << cols;
        somaE += E;
        somaI += I;
        valor += Funcoes::Rounded(arredondar, -1, Currency::fromDouble(I) * l.Preco);
        faltas += Funcoes::Rounded(arredondar, -1, Currency::fromDouble(std::min(I - E, 0.0)) * l.Preco);
        ++impressos;
    }
    if (impressos == 0) {
        r << u8b("(Nenhum Ajuste)");
    } else {
        const auto c = [](const QString &s) { return s.rightJustified(11, u' '); };
        // Only the first two totals add up the columns above them. The third is the value of the
        // counted goods and the fourth the value of the shortages.
        const QString figuras = c(Funcoes::FormatFloat(u8b(",0.000"), somaE)) + u' ' + c(Funcoes::FormatFloat(u8b(",0.000"), somaI)) +
                                u' ' + c(Funcoes::FormatFloat(u8b(",0.00;-,0.00"), valor.toDouble())) + u' ' +
                                c(Funcoes::FormatFloat(u8b(",0.00;-,0.00"), faltas.toDouble()));
        const QString total = u8b("Total: ") + Funcoes::Concorda(u8b("%c produto*s"), u'*', impressos);
        if (largo) {
            r << QString(nome, u'-') + u' ' + tracos << total.left(nome).leftJustified(nome, u' ') + u' ' + figuras;
        } else {
            r << tracos << total.left(W) << figuras;
        }
    }
    if (Lancamento > 0) r << u8b("*>Lançamento de Ajuste: ") + FuncoesGerais::MultID(Lancamento);
    return r;
}

// The order of the steps matters: hold the count, compare, write the launch and its orders, mark
// the count. An exception at any of them skips Commit, so all of these writes stand or fall
// together.
TEncerramento Encerra(const TBalanco &B, const QList<TLinha> &Mostradas)
{
    DataBase::AssertTransaction();
    TEncerramento r;
    {
        DataBase::TTransacao transacao;
        // Held first: a second station closing the same count waits here and then finds it closed.
        DataBase::SQLExec(u8b("UPDATE Balanços SET DataDeEdição = :Agora WHERE (Código = :Codigo) AND "
                              "(LançamentoDeAjuste IS NULL) AND (Válido = ") +
                              DataBase::SrvTrue() + u8b(")"),
                          QVariantList{QVariant::fromValue(TDateTime::now()), B.Codigo});
        if (DataBase::MyRowsAffected() != 1) Funcoes::MyExcept(u8b("Registro não encontrado."));
        r.Linhas = Posicao(B);
        // The comparison covers every field of TLinha, so a changed description, unit or cost
        // price stops the closing just as a changed quantity does. r.Linhas then carries the new
        // list back to the caller.
        if (r.Linhas != Mostradas) {
            r.Mudou = true;
            return r;   // rolled back: nothing of this closing stays
        }
        FuncoesGrava::TInfoLancamento l;
        FuncoesGrava::TInfoPedido entrada, saida;
        qint16 itemDaEntrada = 0, itemDaSaida = 0;
        for (const TLinha &linha : std::as_const(r.Linhas)) {
            const double dif = MovimentoDeEstoque::QdeDaLinha(linha.Contado - linha.Estoque);
            if (dif == 0) continue;
            // The launch is written at the first real difference and shared by the lines that
            // follow, so a count without differences creates none.
            if (l.Codigo <= 0) {
                l.Status = 512;
                l.Tipo = MovimentoDeEstoque::TipoDoModulo(8);
                l.Unidade = B.Unidade;
                FuncoesGerais::TipoToHistorico(l.Tipo, true, l.Historico);
                l.Cliente = u8b("0");
                l.Fornecedor = u8b("0");
                l.CentroDeResultado = 0;
                l.DataDeEmissao = Funcoes::CutSeconds(B.DataDoEncerramento);
                FuncoesGrava::SetLancamento(1, l, false);
                if (l.Codigo <= 0) Funcoes::Nunca(u8b("Lançamento de ajuste não gravado."));
            }
            // Surpluses go to entrada and shortages to saida, each order created when its first
            // line turns up. Both are dated DataDoEncerramento; the period closing selects orders
            // by DataDaEntrega, so the adjustment belongs to the month of that date and not to the
            // month in which the operator closes the count.
            FuncoesGrava::TInfoPedido &p = dif > 0 ? entrada : saida;
            if (p.Codigo <= 0) {
                p.Lancamento = l.Codigo;
                p.Natureza = dif > 0 ? 1 : -1;
                p.Unidade = B.Unidade;
                p.Setor = B.Setor;
                p.DataDaRequisicao = B.DataDoEncerramento;
                p.DataDaEntrega = B.DataDoEncerramento;
                FuncoesGrava::SetPedido2(1, p);
            }
            FuncoesGrava::TInfoPedido_Produto pp;
            pp.Pedido = p.Codigo;
            // Items are numbered from 1 in each order. Qde has no sign because Natureza carries
            // it: count 7 against stock 10 gives Qde 3 in the order with Natureza -1.
            pp.Item = dif > 0 ? ++itemDaEntrada : ++itemDaSaida;
            pp.SubItem = 0;
            pp.Produto = linha.Produto;
            pp.Setor = B.Setor;
            pp.Qde = std::abs(dif);
            pp.Fator = 1;
            FuncoesGrava::SetPedido_Produto(1, pp);
        }
        r.Lancamento = l.Codigo;
        // A launch code closes the count. Without one LançamentoDeAjuste stays null and the count
        // would still pass as open, so Válido is cleared instead.
        if (l.Codigo > 0)
            DataBase::SQLExec(u8b("UPDATE Balanços SET DataDeEdição = :Agora, LançamentoDeAjuste = :Lancamento WHERE "
                                  "(Código = :Codigo) AND (LançamentoDeAjuste IS NULL) AND (Válido = ") +
                                  DataBase::SrvTrue() + u8b(")"),
                              QVariantList{QVariant::fromValue(TDateTime::now()), l.Codigo, B.Codigo});
        else
            DataBase::SQLExec(u8b("UPDATE Balanços SET DataDeEdição = :Agora, Válido = ") + DataBase::SrvFalse() +
                                  u8b(" WHERE (Código = :Codigo) AND (LançamentoDeAjuste IS NULL) AND (Válido = ") +
                                  DataBase::SrvTrue() + u8b(")"),
                              QVariantList{QVariant::fromValue(TDateTime::now()), B.Codigo});
        if (DataBase::MyRowsAffected() != 1) Funcoes::MyExcept(u8b("Registro não encontrado."));
        antesDeConfirmar("Encerra");
        transacao.Commit();
    }
    DataBase::AssertTransaction();
    return r;
}

// Clears only the count's Válido; its sheets and their product rows stay in the tables. A second
// call for the same count fails, since the guard no longer finds it.
void Desiste(qint32 Balanco)
{
    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    DataBase::SQLExec(u8b("UPDATE Balanços SET DataDeEdição = :Agora, Válido = ") + DataBase::SrvFalse() +
                          u8b(" WHERE (Código = :Codigo) AND (LançamentoDeAjuste IS NULL) AND (Válido = ") +
                          DataBase::SrvTrue() + u8b(")"),
                      QVariantList{QVariant::fromValue(TDateTime::now()), Balanco});
    if (DataBase::MyRowsAffected() != 1) Funcoes::MyExcept(u8b("Registro não encontrado."));
    transacao.Commit();
}

} // namespace Balancos
