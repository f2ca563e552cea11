/*
 * Works out the business date of launches and orders and builds the text that describes a launch,
 * next to a few small lookups for the till. Both date routines go through DataAjustada, which
 * weighs the clock in relogio(), the one piece of state kept here, against the till's open
 * session. DescricaoDoLancamento2 works in stages: LeLinhas queries and sorts the item rows,
 * Restringe trims them when quantities are given, one pass prints and sums them, and a second
 * query adds the payments. That pass starts a new heading whenever the launch or order changes, so
 * it depends on the order LeLinhas leaves.
 */
#include "cash/FuncoesCaixa.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QRegularExpression>
#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>

namespace FuncoesCaixa {

namespace {

// The clock lives inside the function so that it is built on first use, whatever the order in
// which other static objects start. While it is empty, Agora falls back to the computer's time.
TRelogio &relogio()
{
    static TRelogio r;
    return r;
}

// 23:59:00 as a fraction of a day.
const double UltimoMinuto = (23.0 * 60 + 59) / (24.0 * 60);

// Keeps the whole-day part and replaces the time, so 10 March 08:15 and 10 March 23:59:40 both
// give 10 March 23:59:00.
TDateTime noUltimoMinuto(TDateTime d) { return TDateTime(std::floor(d.value()) + UltimoMinuto); }
double horaDoDia(TDateTime d) { return d.value() - std::floor(d.value()); }

} // namespace

void SetRelogio(TRelogio Relogio) { relogio() = std::move(Relogio); }

TDateTime Agora() { return relogio() ? relogio()() : TDateTime::now(); }

namespace {

enum class TAviso { Nenhum, Emissao, Entrega };

// The business date of a new launch or order. Past the day-turn hour of the day after an open
// session's opening, the emission date warns and the delivery date asks.
TDateTime DataAjustada(TAviso Aviso)
{
    DataBase::AssertDateTime();
    TDateTime agora = Agora();
    // The time is capped before the comparisons below, so 23:59:30 counts as 23:59:00 and no
    // returned date lies in the last minute of a day.
    if (horaDoDia(agora) > UltimoMinuto) agora = noUltimoMinuto(agora);
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    if (caixa && caixa->CaixaAberto() && Funcoes::FechamentoDiario()) {
        // The latest moment the open session may give: 23:59:00 of the day it was opened, however
        // many days it stays open.
        const TDateTime retida = noUltimoMinuto(caixa->AberturaDaSessao);
        // the next business day begins on the day after the opening, at the day-turn hour
        const TDateTime virada(std::floor(caixa->AberturaDaSessao.value()) + 1 + horaDoDia(Funcoes::HoraInicial()));
        // Only the messages depend on this test; the date returned is the same on either side of
        // it. A session opened on 10 March at 18:00 with a day-turn hour of 06:00 starts to warn
        // or ask after 11 March 06:00.
        if (agora > virada) {
            if (Aviso == TAviso::Emissao)
                Funcoes::Alerta(QStringLiteral("Os lançamentos terão a data de emissão em ") +
                                Funcoes::MyFormatDateTime(retida) + QStringLiteral("."));
            else if (Aviso == TAviso::Entrega &&
                     !Funcoes::Confirma(QStringLiteral("Os pedidos terão a data de entrega em ") +
                                            Funcoes::MyFormatDateTime(retida) + QStringLiteral(".\r\n\r\nContinuar?"),
                                        false))
                throw EAbort();
        }
        // For a session opened on 10 March, 22:00 that evening is returned as it is, while 02:00
        // on 11 March, or noon on 12 March, becomes 10 March 23:59:00.
        return agora < retida ? agora : retida;
    }
    // Reached with no open session or with the daily closing off. With a day-turn hour of 06:00,
    // 03:00 on 11 March becomes 10 March 23:59:00; with a day-turn hour of midnight nothing is
    // earlier, so the current time stands.
    if (horaDoDia(agora) < horaDoDia(Funcoes::HoraInicial())) return TDateTime(std::floor(agora.value()) - 1 + UltimoMinuto);
    return agora;
}

} // namespace

TDateTime DataDeEmissaoAjustada(bool Avisar) { return DataAjustada(Avisar ? TAviso::Emissao : TAviso::Nenhum); }

TDateTime DataDeEntregaAjustada(bool Perguntar) { return DataAjustada(Perguntar ? TAviso::Entrega : TAviso::Nenhum); }

qint32 ContaCorrenteDoCaixa()
{
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    // The pointer is tested first because there may be no current till printer; that case and a
    // closed cash both give 0.
    if (caixa && caixa->CaixaAberto()) return caixa->ContaCorrente();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Description of a launch

namespace {

// One item line of a launch as the description reads it.
struct TLinhaDaDescricao {
    qint32 Lancamento = 0;
    int Tipo = 0;
    QVariant Atendimento;           // Null sorts first
    TDateTime DataDeEmissao;
    QString Cliente;
    QString ClienteNome;
    QString ClienteTelefones;
    Currency ValorDoFrete;
    qint32 Pedido = 0;
    TDateTime PedidoInclusao;
    Currency ValorDaComissao;
    qint16 Setor = 0;
    qint32 Vendedor = 0;
    qint16 Item = 0;
    qint32 Produto = 0;
    QString ProdutoDescricao;
    Currency Preco;
    double QDE = 0;
    QString UNE;
    Currency PrecoTotal;
    QString Observacoes;
};

// Three sections, for positive, negative and zero: a negative amount is printed in parentheses and
// a zero as a single hyphen.
const QString FormatoDoValor = QStringLiteral(",0.00;(,0.00);-");

QString Valor(Currency V) { return Funcoes::FormatFloat(FormatoDoValor, V.toDouble()); }

QList<TLinhaDaDescricao> LeLinhas(qint32 Lancamento, qint32 Pedido, qint16 Item)
{
    // The inner joins give one row per item, so a launch without items yields none. The client and
    // the commission are left joins, so their absence does not drop the row.
    QString sql = QStringList{
        QStringLiteral("SELECT P.Lançamento, L.Tipo, L.Atendimento, L.DataDaInclusão, L.DataDeEmissão, L.Cliente, "
                       "Cl.Nome AS Clientes_Nome, Cl.Telefones AS Clientes_Telefones, L.Encargos, L.ValorDoFrete, "
                       "R.Pedido, P.DataDaInclusão AS Pedidos_DataDaInclusão, LV.ValorDaComissão, R.Setor, "
                       "P.Vendedor, R.Item, R.Produto, D.Descrição AS Produtos_Descrição, R.Preço, R.QDE, D.UNE, "
                       "R.PreçoTotal, R.Observações "),
        QStringLiteral("FROM ((((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) "
                       "INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) "
                       "INNER JOIN Produtos D ON R.Produto = D.Código) LEFT JOIN (") +
            FuncoesGerais::ViewComissao(true) +
            QStringLiteral(") LV ON L.Código = LV.Lançamento) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código "),
        QStringLiteral("WHERE ((L.Código = :Lancamento) OR (L.LançamentoOrigem = :Origem)) AND "),
    }.join(u'\n');
    // Values are listed in the order their placeholders appear in the statement. The launch code
    // goes in twice, once for the launch itself and once for the launches that name it as their
    // origin.
    QVariantList valores{Lancamento, Lancamento};
    // Item is looked at only inside a chosen Pedido; given alone it filters no rows.
    if (Pedido > 0) {
        sql += QStringLiteral("(P.Código = :Pedido) AND ");
        valores << Pedido;
        if (Item > 0) {
            sql += QStringLiteral("(R.Item = :Item) AND ");
            valores << Item;
        }
    }
    // The conditions before this one end in AND, so this one must come last to close the clause
    // whether or not the optional filters were added.
    sql += QStringLiteral("(R.SubItem = 0)");

    QList<TLinhaDaDescricao> linhas;
    DataBase::TConsultaAvulsa q(sql, valores);
    // The column names carry accents, so the narrow literals are converted from UTF-8 explicitly.
    auto campo = [&q](const char *nome) { return q->FieldByName(QString::fromUtf8(nome)); };
    for (q->First(); !q->Eof(); q->Next()) {
        TLinhaDaDescricao l;
        l.Lancamento = campo("Lançamento")->AsInteger();
        l.Tipo = campo("Tipo")->AsInteger();
        // A null is left as an empty QVariant rather than 0, because the sort key below tells a
        // missing service number from a real one.
        if (!campo("Atendimento")->IsNull()) l.Atendimento = campo("Atendimento")->AsInteger();
        l.DataDeEmissao = campo("DataDeEmissão")->AsDateTime();
        if (!campo("Cliente")->IsNull()) l.Cliente = campo("Cliente")->AsString();
        l.ClienteNome = campo("Clientes_Nome")->AsString();
        l.ClienteTelefones = campo("Clientes_Telefones")->AsString();
        l.ValorDoFrete = campo("ValorDoFrete")->AsCurrency();
        l.Pedido = campo("Pedido")->AsInteger();
        l.PedidoInclusao = campo("Pedidos_DataDaInclusão")->AsDateTime();
        l.ValorDaComissao = campo("ValorDaComissão")->AsCurrency();
        l.Setor = qint16(campo("Setor")->AsInteger());
        l.Vendedor = campo("Vendedor")->AsInteger();
        l.Item = qint16(campo("Item")->AsInteger());
        l.Produto = campo("Produto")->AsInteger();
        l.ProdutoDescricao = campo("Produtos_Descrição")->AsString();
        l.Preco = campo("Preço")->AsCurrency();
        l.QDE = campo("QDE")->AsFloat();
        l.UNE = campo("UNE")->AsString();
        l.PrecoTotal = campo("PreçoTotal")->AsCurrency();
        l.Observacoes = campo("Observações")->AsString();
        linhas << l;
    }
    // Sorted here rather than by the server: the engines put a missing service number at
    // different ends, and a launch without one comes first.
    auto chave = [](const TLinhaDaDescricao &l) {
        // False sorts before true, so rows without a service number lead. Launch and Pedido come
        // before Item to keep the rows of one launch, and of one order in it, next to each other;
        // otherwise the headings would repeat.
        return std::make_tuple(!l.Atendimento.isNull(), l.Atendimento.toInt(), l.Lancamento, l.Pedido, l.Item);
    };
    std::stable_sort(linhas.begin(), linhas.end(),
                     [&chave](const TLinhaDaDescricao &a, const TLinhaDaDescricao &b) { return chave(a) < chave(b); });
    return linhas;
}

// Keeps, for each given line, its quantity of its product: the latest rows first, whole while
// they fit, the one that does not fit cut down to what is left, the earlier ones left out.
// Rows of other products go.
void Restringe(QList<TLinhaDaDescricao> &Linhas, const FuncoesGrava::TAInfoPedido_Produto &Dadas, int Numero)
{
    // The smaller of the two counts, so a Numero larger than the list cannot read past its end.
    const int n = std::min<int>(Numero, int(Dadas.size()));
    QList<qint32> produtos;
    for (int i = 0; i < n; ++i) {
        const FuncoesGrava::TInfoPedido_Produto &dada = Dadas.at(i);
        produtos << dada.Produto;
        // With rows of 2, 3 and 4 in sorted order and 5 given, the row of 4 stays whole, the row
        // of 3 is cut to 1 and the row of 2 is removed. A given quantity of 0 removes the
        // product's rows altogether.
        double restante = dada.Qde;
        // Going backwards reaches the latest rows first, and removing a row then shifts only
        // positions already visited.
        for (int j = int(Linhas.size()) - 1; j >= 0; --j) {
            TLinhaDaDescricao &l = Linhas[j];
            if (l.Produto != dada.Produto) continue;
            if (restante <= 0) {
                Linhas.removeAt(j);
                continue;
            }
            if (l.QDE > restante) {
                l.QDE = restante;
                // The grand total adds up PrecoTotal, so a cut row needs its price worked out
                // again from the unit price.
                l.PrecoTotal = Funcoes::Rounded(Funcoes::Arredondar2(), 2, l.Preco * restante);
                restante = 0;
            } else {
                restante -= l.QDE;
            }
        }
    }
    Linhas.removeIf([&produtos](const TLinhaDaDescricao &l) { return !produtos.contains(l.Produto); });
}

// The notes of an item in pieces of the printer's line less two: "*>" opens the first, a
// blank each of the others, whose leading blanks are dropped.
void Observacoes(QStringList &Saida, const QString &Texto, int Largura)
{
    // At least one character is taken per turn; with a width of 2 or less the piece would
    // otherwise be empty and the loop would never end.
    const int n = std::max(1, Largura - 2);
    QString resto = Texto;
    bool primeira = true;
    while (!resto.isEmpty()) {
        Saida << (primeira ? QStringLiteral("*>") : QStringLiteral(" ")) + resto.left(n);
        resto = resto.mid(n);
        qsizetype k = 0;
        while (k < resto.size() && resto.at(k) == u' ') ++k;
        // A remainder made only of blanks becomes empty here, which ends the loop without printing
        // a blank line.
        resto = resto.mid(k);
        primeira = false;
    }
}

} // namespace

QString DescricaoDoLancamento2(QString &Resultado, int Largura, qint32 Lancamento, qint32 Pedido, qint16 Item,
                               const FuncoesGrava::TAInfoPedido_Produto &Linhas, qint16 NumeroDeLinhas)
{
    using Funcoes::PadL;
    using Funcoes::PadR;
    // W rules the layout of the text, while the notes are broken at the till printer's own column
    // count when it is known, so the two widths can differ.
    const int W = std::max(40, Largura);
    QList<TLinhaDaDescricao> linhas = LeLinhas(Lancamento, Pedido, Item);
    if (NumeroDeLinhas > 0) Restringe(linhas, Linhas, NumeroDeLinhas);

    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    const int colunas = caixa && caixa->Colunas() > 0 ? caixa->Colunas() : W;

    QStringList saida;
    qint32 lancamento = 0, pedido = 0;
    // These flags force the first headings, so no launch or order code has to be reserved to mean
    // "none yet".
    bool primeira = true, primeiroPedido = true;
    Currency taxaDeServico, total;
    // Pieces for the total line, rounded up row by row: a KG row of 1250 counts as 2 and two KG
    // rows of 300 count as 1 each. Other units add their quantity as it is.
    double itens = 0;
    for (const TLinhaDaDescricao &l : linhas) {
        if (primeira || l.Lancamento != lancamento) {
            QString s = QStringLiteral("Lançamento: ") + FuncoesGerais::MultID(l.Lancamento);
            // This tests a bit, not equality, so a type that combines 16 with other bits also
            // shows its description and service number.
            if (l.Tipo & 16)
                s += QStringLiteral(" (") + FuncoesGerais::DescricaoDoTipo(l.Tipo, true) + QStringLiteral(": ") +
                     Funcoes::FormatFloat(QStringLiteral("000"), l.Atendimento.toInt()) + u')';
            saida << PadR(s + u' ' + Funcoes::MyFormatDateTime(l.DataDeEmissao), W);
            if (!l.Cliente.isEmpty() && l.Cliente != u"0")
                saida << PadR(QStringLiteral("Cliente...: ") + l.Cliente + u' ' + l.ClienteNome + u' ' + l.ClienteTelefones, W);
            saida << PadR(QStringLiteral("Produto"), W - 23) + QStringLiteral(" Str Qde     Pr. Total");
            // The joined commission repeats on each item row, so it is added only when the launch
            // changes: three rows carrying 5.00 add 5.00, not 15.00. It is left out when one order
            // or item is described, since it belongs to the whole launch.
            if (Pedido <= 0 && Item <= 0) taxaDeServico += l.ValorDaComissao;
            lancamento = l.Lancamento;
            // A new launch also opens a new order heading, even before the order codes are
            // compared.
            primeiroPedido = true;
        }
        if (primeiroPedido || l.Pedido != pedido) {
            QString s = FuncoesGerais::MultID(l.Pedido) + u' ' +
                        Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), l.PedidoInclusao);
            if (l.Vendedor > 0) {
                FuncoesInfo::TInfoFavorecido vendedor;
                FuncoesInfo::GetInfoFornecedor(l.Vendedor, vendedor);
                s += u' ' + vendedor.Nome;
            }
            saida << s.left(W);
            pedido = l.Pedido;
        }
        primeira = primeiroPedido = false;

        FuncoesInfo::TInfoSetor setor;
        FuncoesInfo::GetInfoSetor(l.Setor, setor);
        // The parts fill the width exactly: W - 23 for the product, then 3, 7 and 10 columns with
        // four separating blanks, one before the sector and one before each later column, and the
        // last one counted in its place. A change to one width has to be made up in another.
        saida << PadR(FuncoesGerais::CodigoDoProduto(l.Produto) + u' ' + l.ProdutoDescricao, W - 23) + u' ' +
                     PadR(setor.Sigla, 3) + u' ' + PadL(Funcoes::FormatFloat(FuncoesGerais::DF_UN(l.UNE), l.QDE), 7) +
                     u' ' + PadL(Valor(l.PrecoTotal), 10);
        if (!l.Observacoes.isEmpty()) Observacoes(saida, l.Observacoes, colunas);
        total += l.PrecoTotal;
        // a weighed line counts as one piece per started kilo
        itens += l.UNE.trimmed().compare(QStringLiteral("KG"), Qt::CaseInsensitive) == 0 ? std::ceil(l.QDE / 1000)
                                                                                       : l.QDE;
    }

    // Brought to two decimals once, after the launches are summed, so that the amount printed and
    // the amount added to the total are the same.
    taxaDeServico = Funcoes::MyTrunc(2, taxaDeServico);
    if (taxaDeServico > Currency()) {
        saida << PadR(Funcoes::Nomenclatura2(QStringLiteral("Taxa de Serviço")) + u':', W - 10) +
                     PadL(Valor(taxaDeServico), 10);
        total += taxaDeServico;
    }
    // The delivery charge also repeats on the item rows, so it is read from a single one, the last
    // left after sorting and trimming. An empty list has no last row and gives zero.
    const Currency frete = Funcoes::MyTrunc(2, linhas.isEmpty() ? Currency() : linhas.last().ValorDoFrete);
    if (frete > Currency()) {
        saida << PadR(Funcoes::Nomenclatura2(QStringLiteral("Taxa de Entrega")) + u':', W - 10) + PadL(Valor(frete), 10);
        total += frete;
    }
    saida << PadR(QStringLiteral("Total Geral:"), W - 19) + u' ' +
                 PadL(Funcoes::FormatFloat(QStringLiteral(",0.####;-,0.####;-"), itens), 7) + u' ' +
                 PadL(Valor(total), 10);

    {
        // Payments are looked up by the launch alone, so they are listed in full even when the
        // items above were narrowed to an order, an item or given quantities.
        DataBase::TConsultaAvulsa q(QStringLiteral("SELECT P.SP, P.PlanoDePagamento, P.ValorPago \n"
                                                   "FROM Lançamentos_PlanosDePagamento P \n"
                                                   "WHERE P.Lançamento = :Lancamento\n"
                                                   "ORDER BY P.SP"),
                                    Lancamento);
        q->First();
        if (!q->Eof()) saida << QStringLiteral("PAGAMENTO:");
        for (; !q->Eof(); q->Next()) {
            FuncoesInfo::TInfoPlanoDePagamento plano;
            FuncoesInfo::GetInfoPlanoDePagamento(qint16(q->FieldByName(QStringLiteral("PlanoDePagamento"))->AsInteger()),
                                                 plano);
            saida << PadR(plano.Descricao + u':', W - 11) + u' ' +
                         PadL(Valor(q->FieldByName(QStringLiteral("ValorPago"))->AsCurrency()), 10);
        }
    }
    Resultado = saida.join(QStringLiteral("\r\n"));
    return Resultado;
}

// ---------------------------------------------------------------------------------------------
// Connections of sessions, module of a launch type, telephone

QString ConexoesDaSessao(qint32 Sessao, const QString &Sessoes)
{
    // The list reaches the statement as text: only whole numbers pass.
    static const QRegularExpression inteiro(QStringLiteral("^-?[0-9]{1,18}$"));
    QStringList sessoes;
    for (const QString &item : Sessoes.split(u',')) {
        const QString s = item.trimmed();
        // Skips the empty pieces left by an empty list, a doubled comma or a trailing one.
        if (s.isEmpty()) continue;
        if (!inteiro.match(s).hasMatch())
            Funcoes::MyExcept_Sorry(QStringLiteral("a sessão \"%1\" não é um número inteiro.").arg(s));
        // Eighteen digits fit in 64 bits, so the conversion cannot overflow. Writing the number
        // back also normalises it: "007" becomes "7".
        sessoes << QString::number(s.toLongLong());
    }
    if (Sessao > 0) sessoes << QString::number(Sessao);
    // An IN list may not be empty in SQL, so the query is skipped and "-1" is returned, which a
    // caller can still place in an IN list of its own.
    if (sessoes.isEmpty()) return QStringLiteral("-1");
    QStringList conexoes;
    DataBase::TConsultaAvulsa q(QStringLiteral("SELECT Conexão FROM Sessões_Conexões WHERE Sessão IN (") +
                                sessoes.join(u',') + u')');
    for (q->First(); !q->Eof(); q->Next()) conexoes << q->FieldByName(QStringLiteral("Conexão"))->AsString();
    return conexoes.isEmpty() ? QStringLiteral("-1") : conexoes.join(u',');
}

int ModuloDoTipo(qint16 Tipo)
{
    const auto &tipos = Constantes::TiposDosModulos;
    const auto i = std::find(tipos.begin(), tipos.end(), int(Tipo));
    // The position in TiposDosModulos is itself the module number, so reordering that table would
    // renumber the modules.
    return i == tipos.end() ? 0 : int(i - tipos.begin());
}

void VerificaTelefone(QString &Telefone)
{
    Telefone = Telefone.trimmed();
    // The length is measured after trimming. "1234 5678" has 9 characters, loses its blank and
    // gets the hyphen at position 4; "12345" becomes "1-2345", and a text that already holds a
    // hyphen gets no second one.
    if (Telefone.isEmpty() || Telefone.size() > 9) return;
    // the blank before the last four digits goes ("1234 5678")
    if (Telefone.size() > 4 && Telefone.at(Telefone.size() - 5) == u' ') Telefone.remove(Telefone.size() - 5, 1);
    // a number of four digits or fewer has nothing before its last four to part from
    if (!Telefone.contains(u'-') && Telefone.size() > 4) Telefone.insert(Telefone.size() - 4, u'-');
}

} // namespace FuncoesCaixa
