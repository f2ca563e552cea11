/*
 * Turns open pre-orders requested within a period into a production schedule and into labels,
 * printed or shown on screen. The dialog keeps the operator's choices in the tbListagem record,
 * except the period, which lives in the date and time widgets; on OK, Criterios() gathers both
 * into a TCriterios. Selecao makes that a WHERE clause shared by two queries: EscreveAgenda feeds
 * the first to the production, summary and detail sections, and EscreveEtiquetas lays out the
 * second as labels in pairs. The writers know only a TTextPrinter, so previews run the same code
 * on an in-memory printer.
 */
#include "tabs/fmDSPreVendasRL_AgendaDeProducao.h"

#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "printing/fmDLConfigImpressora.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"
#include "tabs/RelatoriosDoAtendimento.h"

#include <QtCore/QHash>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace RelatoriosDoAtendimento;

namespace {

const QString apTitulo = u"AGENDA DE PRODUÇÃO"_s;
const QString apNenhum = u"Nenhum registro com as condições fornecidas."_s;
// The launch type of a pre-order opened on the tab screen: the kind's base code 7 with the tab
// bit 16, written as the type itself so that the index on (Tipo, DataDeEmissão) finds the open
// ones.
constexpr int apEncomenda = 7 ^ 16;

// The trim matters to the callers: a column holding only blanks becomes empty, so the isEmpty()
// tests on observations, memo, customer and phones leave it out of the print.
QString apDado(const QVariant &v) { return Impressoras::TextoDeDados(Funcoes::VarAsString(v)).trimmed(); }

// One row of the schedule's query: an order line, once per composition row of its product.
struct TLinhaDaAgenda {
    TDateTime Requisicao;
    qint32 Lancamento = 0;
    QString Memorando, Cliente, Telefones;
    qint32 Pedido = 0;
    int Item = 0;
    qint32 Produto = 0;
    int Categoria = 0;
    QString DescricaoDaCategoria;
    double QDE = 0;
    QString Observacoes;
    qint32 Insumo = 0;      // the composition's product; 0 without composition
    // Amount of Insumo needed for one unit of Produto; apResumo multiplies it by QDE to get the
    // amount for the whole line.
    double QDEDoInsumo = 0;
};

// Products read once per run: description, sale unit, and the stock in the local branch now.
class TProdutos {
public:
    // The reference points into the hash, and an Info() call for another product may insert and
    // move the entries. Use it, or copy what is needed, before asking for a different product.
    const FuncoesInfo::TInfoProduto &Info(qint32 Produto)
    {
        auto i = info_.find(Produto);
        if (i == info_.end()) {
            // A product that can't be read is cached as well, so it is looked up once per run; its
            // Codigo of 0 is what Saldo and apResumo test to recognise it.
            FuncoesInfo::TInfoProduto p;
            FuncoesInfo::GetInfoProduto(Produto, p);
            p.Descricao = Impressoras::TextoDeDados(p.Descricao).trimmed();
            i = info_.insert(Produto, p);
        }
        return *i;
    }
    // Cached apart from the descriptions because only the summary asks for stock. An unknown
    // product counts as 0 without a stock lookup, and a balance stays as first read for the rest
    // of the run.
    double Saldo(qint32 Produto)
    {
        auto i = saldo_.find(Produto);
        if (i == saldo_.end())
            i = saldo_.insert(Produto, Info(Produto).Codigo == 0
                                           ? 0
                                           : FuncoesPedidos::SaldoDoProduto(Produto, Funcoes::UnidadeLocal(), 0));
        return *i;
    }
    // The line's quantity with its unit, as the sections show it.
    QString Qde(qint32 Produto, double Valor) { return qde(Info(Produto).UNE, Valor, true); }
    // Formatted by the product's unit but without printing it, unlike Qde, since the stock column
    // is only 7 characters wide.
    QString Estoque(qint32 Produto) { return qde(Info(Produto).UNE, Saldo(Produto), false); }

private:
    static QString qde(const QString &un, double valor, bool comUnidade)
    {
        return FuncoesGerais::FormatQde(un, comUnidade && !un.isEmpty(), valor);
    }
    QHash<qint32, FuncoesInfo::TInfoProduto> info_;
    QHash<qint32, double> saldo_;
};

// Reads the columns by position, so the indexes 0 to 13 must follow the SELECT list of SqlDaAgenda
// exactly; a column added or moved there has to be matched here.
QList<TLinhaDaAgenda> apLinhas(const QString &sql)
{
    QList<TLinhaDaAgenda> linhas;
    const TSqlRows rows = TConnection::Default()->Select(sql);
    linhas.reserve(rows.rows.size());
    for (const QVector<QVariant> &r : rows.rows) {
        TLinhaDaAgenda l;
        l.Requisicao = Funcoes::VarAsDateTime(r.at(0));
        l.Lancamento = Funcoes::VarAsInteger(r.at(1));
        l.Memorando = apDado(r.at(2));
        l.Cliente = apDado(r.at(3));
        l.Telefones = apDado(r.at(4));
        l.Pedido = Funcoes::VarAsInteger(r.at(5));
        l.Item = Funcoes::VarAsInteger(r.at(6));
        l.Produto = Funcoes::VarAsInteger(r.at(7));
        l.Categoria = Funcoes::VarAsInteger(r.at(8));
        l.DescricaoDaCategoria = apDado(r.at(9));
        l.QDE = Funcoes::VarAsFloat(r.at(10));
        l.Observacoes = apDado(r.at(11));
        l.Insumo = Funcoes::VarAsInteger(r.at(12));
        l.QDEDoInsumo = Funcoes::VarAsFloat(r.at(13));
        linhas << l;
    }
    return linhas;
}

// Each order line once (the query repeats it per composition row).
QList<const TLinhaDaAgenda *> apUmaVez(const QList<TLinhaDaAgenda> &linhas)
{
    // The result points into the caller's list, which must outlive it and stay unchanged. An order
    // line is known by order and item: a product with three composition rows arrives three times
    // and its first row is kept. Without this, the sections would print and add its quantity three
    // times.
    QList<const TLinhaDaAgenda *> r;
    QSet<QPair<qint32, int>> vistas;
    for (const TLinhaDaAgenda &l : linhas)
        if (!vistas.contains({l.Pedido, l.Item})) {
            vistas.insert({l.Pedido, l.Item});
            r << &l;
        }
    return r;
}

// Bold and italic are states of the printer that last until switched off, so both are reset here
// and the next plain line isn't affected.
void apNegrito(TTextPrinter &p, const QString &texto, bool italico = false)
{
    p.SetBold(true);
    if (italico) p.SetItalic(true);
    p.WriteLn(texto, true);
    if (italico) p.SetItalic(false);
    p.SetBold(false);
}

// Takes the list by value because it sorts it; each section reorders its own copy of the pointers
// while the rows stay where they are.
void apProducao(TTextPrinter &p, QList<const TLinhaDaAgenda *> linhas, TProdutos &produtos, int W)
{
    // The quantity column takes 11 characters, a space and 10 for the number with its unit. On a
    // 40-column printer 29 are left for the text.
    const int L = W - 11;
    TituloExpandido(p, u"P R O D U Ç Ã O"_s);
    p.WriteLn(Funcoes::PadR(u"Requisição/Observação/Cliente"_s, L) + u" Qde"_s);
    p.WriteLn(Funcoes::Repl(u"-"_s, L) + u" ----------"_s);
    // The breaks below only compare neighbours, so the lines of a category, and within it those of
    // a product, have to be adjacent. Within a product they run by requested date, and the stable
    // sort keeps ties in the order of the query.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinhaDaAgenda *a, const TLinhaDaAgenda *b) {
        return std::make_tuple(a->Categoria, a->Produto, a->Requisicao.value())
               < std::make_tuple(b->Categoria, b->Produto, b->Requisicao.value());
    });
    const TDateTime hoje = TDateTime::today();
    double total = 0;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const TLinhaDaAgenda &l = *linhas.at(i);
        const bool novaCategoria = i == 0 || linhas.at(i - 1)->Categoria != l.Categoria;
        if (novaCategoria) {
            if (i > 0) p.WriteLn();
            apNegrito(p, l.DescricaoDaCategoria, true);
        }
        // A new category also opens a new product heading, whatever the product number, and the
        // total restarts with the heading.
        if (novaCategoria || linhas.at(i - 1)->Produto != l.Produto) {
            p.WriteLn();
            apNegrito(p, produtos.Info(l.Produto).Descricao);
            total = 0;
        }
        QStringList texto{Funcoes::DataAbreviadissima(l.Requisicao, hoje)};
        if (!l.Observacoes.isEmpty()) texto << l.Observacoes;
        if (!l.Cliente.isEmpty()) texto << u"para "_s + l.Cliente;
        // Long texts wrap to several lines of at most L characters; the quantity goes beside the
        // first one only, so that it reads as a single entry.
        const QStringList pedacos = Funcoes::MyWrapText(texto.join(u' '), L).split(u'\n');
        for (qsizetype k = 0; k < pedacos.size(); ++k)
            p.WriteLn(Funcoes::PadR(pedacos.at(k), L)
                      + (k == 0 ? u' ' + Funcoes::PadL(produtos.Qde(l.Produto, l.QDE), 10) : QString()));
        total += l.QDE;
        // Looks ahead for the end of the group, the mirror of the heading test above. With two
        // lines of 2 and 3 of one product, the first leaves total at 2 and prints no total, the
        // second makes it 5 and prints it.
        if (i + 1 == linhas.size() || linhas.at(i + 1)->Produto != l.Produto || linhas.at(i + 1)->Categoria != l.Categoria)
            apNegrito(p, Funcoes::PadR(u"Total de "_s + produtos.Info(l.Produto).Descricao + u':', L) + u' '
                             + Funcoes::PadL(produtos.Qde(l.Produto, total), 10));
    }
    p.WriteLn();
}

// Needs both lists: linhas has each order line once, for the product totals, while todas keeps the
// row per composition entry that the ingredient totals are made of.
void apResumo(TTextPrinter &p, QList<const TLinhaDaAgenda *> linhas, const QList<TLinhaDaAgenda> &todas,
              TProdutos &produtos, int W)
{
    // Stock and quantity take 19 characters: a space and 7, then a space and 10. With 40 columns
    // the description gets 21. EscreveAgenda uses the same W - 19 for the column heading, so the
    // two must change together.
    const int L = W - 19;
    const auto linha = [&](const QString &texto, qint32 produto, double qde) {
        p.WriteLn(Funcoes::PadR(texto, L) + u' ' + Funcoes::PadL(produtos.Estoque(produto), 7) + u' '
                  + Funcoes::PadL(produtos.Qde(produto, qde), 10));
    };
    TituloExpandido(p, u"R E S U M O"_s);
    // Category, product and observation come first because lines equal in all three are merged
    // into one; order and item only settle the sequence inside a group.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinhaDaAgenda *a, const TLinhaDaAgenda *b) {
        return std::tie(a->Categoria, a->Produto, a->Observacoes, a->Pedido, a->Item)
               < std::tie(b->Categoria, b->Produto, b->Observacoes, b->Pedido, b->Item);
    });
    double soma = 0;
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const TLinhaDaAgenda &l = *linhas.at(i);
        // Adds up until the next line differs, then prints and restarts. Lines of 2 and 3 of a
        // product without observation print as one row of 5; a third line of the same product with
        // an observation gets a row of its own.
        soma += l.QDE;
        if (i + 1 < linhas.size() && linhas.at(i + 1)->Produto == l.Produto
            && linhas.at(i + 1)->Observacoes == l.Observacoes && linhas.at(i + 1)->Categoria == l.Categoria)
            continue;
        QString texto = FuncoesGerais::CodigoDoProduto(l.Produto) + u' ' + produtos.Info(l.Produto).Descricao;
        if (!l.Observacoes.isEmpty()) texto += u" ("_s + l.Observacoes + u')';
        linha(texto, l.Produto, soma);
        soma = 0;
    }
    p.WriteLn();

    TituloExpandido(p, u"I N S U M O S"_s);
    QList<const TLinhaDaAgenda *> insumos;
    for (const TLinhaDaAgenda &l : todas)
        if (l.Insumo != 0) insumos << &l;
    // The category is that of the ordered product, not of the ingredient. An ingredient used by
    // products of two categories therefore appears once under each, with its whole stock shown
    // both times.
    std::stable_sort(insumos.begin(), insumos.end(), [](const TLinhaDaAgenda *a, const TLinhaDaAgenda *b) {
        return std::tie(a->Categoria, a->Insumo) < std::tie(b->Categoria, b->Insumo);
    });
    soma = 0;
    for (qsizetype i = 0; i < insumos.size(); ++i) {
        const TLinhaDaAgenda &l = *insumos.at(i);
        // Ordered quantity times the amount per unit: 3 of a product that takes 0.2, plus 2 of
        // another in the same category that takes 0.5, give 0.6 + 1.0 = 1.6 of the ingredient.
        soma += l.QDE * l.QDEDoInsumo;
        if (i + 1 < insumos.size() && insumos.at(i + 1)->Insumo == l.Insumo && insumos.at(i + 1)->Categoria == l.Categoria)
            continue;
        // a recipe may name a product that no longer exists: shown as unknown, the list goes on
        const FuncoesInfo::TInfoProduto &info = produtos.Info(l.Insumo);
        const QString descricao = info.Codigo == 0 ? u"(desconhecido)"_s : info.Descricao;
        linha(FuncoesGerais::CodigoDoProduto(l.Insumo) + u' ' + descricao, l.Insumo, soma);
        soma = 0;
    }
    p.WriteLn();
}

void apDetalhamento(TTextPrinter &p, QList<const TLinhaDaAgenda *> linhas, TProdutos &produtos, int W)
{
    const int L = W - 11;
    TituloExpandido(p, u"D E T A L H A M E N T O"_s);
    // Customer and date belong to the launch, so sorting by them before the launch still keeps all
    // its lines together, even over several orders, and its heading prints once. forward_as_tuple
    // only holds references, which live until the comparison ends, so no customer name is copied.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinhaDaAgenda *a, const TLinhaDaAgenda *b) {
        return std::forward_as_tuple(a->Cliente, a->Requisicao.value(), a->Lancamento, a->Pedido, a->Item, a->Produto)
               < std::forward_as_tuple(b->Cliente, b->Requisicao.value(), b->Lancamento, b->Pedido, b->Item, b->Produto);
    });
    // Prints a bold label followed by its text in normal weight; the style has to go back before
    // the text is written.
    const auto rotulo = [&p](const QString &negrito, const QString &texto) {
        p.SetBold(true);
        p.WriteLn(negrito);
        p.SetBold(false);
        p.Write(texto);
    };
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const TLinhaDaAgenda &l = *linhas.at(i);
        if (i == 0 || linhas.at(i - 1)->Lancamento != l.Lancamento) {
            p.WriteLn(Funcoes::Repl(u"-"_s, W));
            rotulo(u"Requisição: "_s, (FuncoesGerais::MultID(l.Lancamento) + u' '
                                       + Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, l.Requisicao))
                                          .left(W - 12));
            // Prints nothing for an empty text. The label has 11 characters and a space follows,
            // so the text wraps at W - 12 and the continuation lines are indented by the same 12,
            // lining up under the first.
            const auto bloco = [&](const QString &negrito, const QString &texto) {
                if (texto.isEmpty()) return;
                const QStringList pedacos = Funcoes::MyWrapText(texto, W - 12).split(u'\n');
                for (qsizetype k = 0; k < pedacos.size(); ++k) {
                    if (k == 0) rotulo(negrito, u' ' + pedacos.at(k));
                    else p.WriteLn(Funcoes::Space(11) + u' ' + pedacos.at(k));
                }
            };
            bloco(u"Cliente...:"_s, l.Telefones.isEmpty() ? l.Cliente : l.Cliente + u" ("_s + l.Telefones + u')');
            bloco(u"Memorando.:"_s, l.Memorando);
        }
        QString texto = FuncoesGerais::CodigoDoProduto(l.Produto) + u' ' + produtos.Info(l.Produto).Descricao;
        if (!l.Observacoes.isEmpty()) texto += u" ("_s + l.Observacoes + u')';
        p.WriteLn(Funcoes::PadR(texto, L) + u' ' + Funcoes::PadL(produtos.Qde(l.Produto, l.QDE), 10));
    }
    p.WriteLn();
}

} // namespace

namespace fmDSPreVendasRL_AgendaDeProducao {

// Written against the aliases L, R and Pr, which both queries must define. An order line qualifies
// while its launch has no issue date, has type 7 ^ 16 = 23 and was requested between the two
// moments, both included; only rows with SubItem 0 count. Branch, section and category narrow the
// choice only when above 0.
QString Selecao(const TCriterios &c)
{
    using DataBase::SrvFDateTime;
    QStringList s{u"WHERE (L.DataDeEmissão IS NULL) AND (L.Tipo = %1) AND (L.DataDeRequisição BETWEEN "_s.arg(apEncomenda)
                  + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u") AND (R.SubItem = 0)"_s};
    if (c.Unidade > 0) s << u" AND (L.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) s << u" AND (R.Setor = %1)"_s.arg(c.Setor);
    if (c.Categoria > 0) s << u" AND (Pr.Categoria = %1)"_s.arg(c.Categoria);
    return s.join(u'\n');
}

// No ORDER BY, because each section sorts for itself. The left joins keep orders without a
// customer and products without a composition; the inner join to Categorias means that a product
// has to have a category to appear. The column order is what apLinhas reads.
QString SqlDaAgenda(const TCriterios &c)
{
    return QStringList{
        u"SELECT L.DataDeRequisição, P.Lançamento, L.Memorando, C.Nome AS Cliente, C.Telefones AS Cliente_Telefones, "
        "R.Pedido, R.Item, R.Produto, Pr.Categoria, G.Descrição AS Categoria_Descrição, R.QDE, R.Observações, "
        "Pc.Produto2 AS Composição_Produto, Pc.QDE AS Composição_QDE"_s,
        u"FROM (((((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
        "P.Código = R.Pedido) INNER JOIN Produtos Pr ON R.Produto = Pr.Código) INNER JOIN Categorias G ON "
        "Pr.Categoria = G.Código) LEFT JOIN Clientes C ON L.Cliente = C.Código) LEFT JOIN Produtos_Composições Pc "
        "ON R.Produto = Pc.Produto"_s,
        Selecao(c),
    }.join(u'\n');
}

// Leaves the compositions out, so a line comes once and yields one label. The order by customer
// name is required: EscreveEtiquetas numbers runs of equal names. A missing name is sorted as an
// empty text, which puts the lines without customer together.
QString SqlDasEtiquetas(const TCriterios &c)
{
    return QStringList{
        u"SELECT L.DataDeRequisição, P.Lançamento, L.Memorando, C.Nome AS Cliente, C.Telefones AS Cliente_Telefones, "
        "R.Pedido, R.Item, R.Produto, Pr.Descrição AS Produto_Descrição, Pr.UNE AS Produto_UN, R.QDE, R.Observações"_s,
        u"FROM (((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
        "P.Código = R.Pedido) INNER JOIN Produtos Pr ON R.Produto = Pr.Código) LEFT JOIN Clientes C ON "
        "L.Cliente = C.Código"_s,
        Selecao(c),
        u"ORDER BY "_s + DataBase::SrvOrderText(DataBase::SrvIsNull(u"C.Nome"_s, u"''"_s))
            + u", L.DataDeRequisição, P.Lançamento, R.Produto, R.Pedido, R.Item"_s,
    }.join(u'\n');
}

void EscreveAgenda(TTextPrinter &p, const TCriterios &c, int W)
{
    // This is the free function of RelatoriosDoAtendimento that heads the print with the criteria,
    // not the dialog's method of the same name.
    Criterios(p, c.Inicio, c.Fim, {c.NomeDaUnidade, c.NomeDoSetor, c.NomeDaCategoria});
    const QList<TLinhaDaAgenda> todas = apLinhas(SqlDaAgenda(c));
    if (todas.isEmpty()) {
        p.WriteLn(apNenhum);
        return;
    }
    const QList<const TLinhaDaAgenda *> linhas = apUmaVez(todas);
    // One cache serves all sections, so a product that appears in production, summary and detail
    // is read once.
    TProdutos produtos;
    if (c.Producao) apProducao(p, linhas, produtos, W);
    if (c.Resumo || c.Detalhamento) {
        p.WriteLn(Funcoes::PadR(u"Produto"_s, W - 19) + u" Estoque Qde"_s);
        p.WriteLn(Funcoes::Repl(u"-"_s, W - 19) + u" ------- ----------"_s);
    }
    if (c.Resumo) apResumo(p, linhas, todas, produtos, W);
    if (c.Detalhamento) apDetalhamento(p, linhas, produtos, W);
}

// Same writer as the printed schedule, on a printer that keeps its lines in memory, so the preview
// has the layout of the paper for the same number of columns.
QString TextoDaAgenda(const TCriterios &c, int Colunas)
{
    const auto p = ImpressoraDeMemoria(Colunas);
    EscreveAgenda(*p, c, Colunas);
    return TextoDaMemoria(*p);
}

// Returns the number of labels written; 0 means that nothing was selected and the printer wasn't
// touched, which buOKClick uses to warn instead of ending a document.
int EscreveEtiquetas(TTextPrinter &p, const TCriterios &c)
{
    // One label, cut to its maximum lengths. Numero and DoCliente are filled in a second pass,
    // since the count of a customer's labels is known only after all rows are read.
    struct TEtiqueta {
        QString Nome, Telefones, Descricao, UN, Texto;
        TDateTime Requisicao;
        double QDE = 0;
        int Numero = 0, DoCliente = 0;
    };
    QList<TEtiqueta> etiquetas;
    for (const QVector<QVariant> &r : TConnection::Default()->Select(SqlDasEtiquetas(c)).rows) {
        TEtiqueta e;
        e.Requisicao = Funcoes::VarAsDateTime(r.at(0));
        e.Nome = apDado(r.at(3)).left(60);
        e.Telefones = apDado(r.at(4)).left(25);
        e.Descricao = apDado(r.at(8)).left(60);
        e.UN = apDado(r.at(9)).left(2);
        e.QDE = Funcoes::VarAsFloat(r.at(10));
        QStringList texto;
        // The line's observation comes first and the order's memo second, joined by " *>"; an
        // empty one is left out along with the separator.
        for (const QString &t : {apDado(r.at(11)), apDado(r.at(2))})
            if (!t.isEmpty()) texto << t;
        e.Texto = texto.join(u" *>"_s).left(120);
        etiquetas << e;
    }
    // each customer's labels numbered 1 to the number of his lines
    for (qsizetype i = 0; i < etiquetas.size();) {
        // fim goes to the last label with the same name as i. If positions 4 to 6 share a name,
        // they get 1/3, 2/3 and 3/3 and the next group starts at 7. The comparison uses the name
        // only, so lines without a customer are numbered as one group.
        qsizetype fim = i;
        while (fim + 1 < etiquetas.size() && etiquetas.at(fim + 1).Nome == etiquetas.at(i).Nome) ++fim;
        for (qsizetype k = i; k <= fim; ++k) {
            etiquetas[k].Numero = int(k - i + 1);
            etiquetas[k].DoCliente = int(fim - i + 1);
        }
        i = fim + 1;
    }

    const int W = LarguraDaEtiqueta;
    // Builds the four lines of a label: name with its number at the right edge, date with phones,
    // quantity with product, and text. max() keeps the padding width from going negative when the
    // suffix or the phones need more than the label has.
    const auto linhas = [W](const TEtiqueta &e) {
        const QString sufixo = u'(' + Funcoes::FormatFloat(u",0"_s, e.Numero) + u'/'
                               + Funcoes::FormatFloat(u",0"_s, e.DoCliente) + u')';
        return QStringList{
            Funcoes::PadR(e.Nome, std::max(0, W - int(sufixo.size()))) + sufixo,
            Funcoes::PadR(Funcoes::MyFormatDateTime(e.Requisicao), std::max(0, W - 1 - int(e.Telefones.size())))
                + u' ' + e.Telefones,
            (u"Qde: "_s + FuncoesGerais::FormatQde(e.UN, false, e.QDE) + u' ' + e.Descricao).left(W),
            e.Texto.left(W),
        };
    };
    // On a printer that already holds lines, the labels start on the row after the current one; on
    // an empty one, at the current row.
    int linha = p.Row() + (p.Lines().isEmpty() ? 0 : 1);
    for (qsizetype i = 0; i < etiquetas.size(); i += 2) {
        const QStringList esquerda = linhas(etiquetas.at(i));
        const QStringList direita = i + 1 < etiquetas.size() ? linhas(etiquetas.at(i + 1)) : QStringList();
        // a blank line, the four lines of each label side by side, then two line feeds
        for (int k = 0; k < 4; ++k) {
            const int l = linha + 1 + k;
            // The right label's text is taken with value(), which gives an empty string when the
            // list is empty; at() would fail there, as the pair is built before the test below can
            // skip it.
            for (const auto &[coluna, texto] : {std::pair{0, esquerda.at(k)}, std::pair{ColunaDaDireita, direita.value(k)}}) {
                if (coluna > 0 && direita.isEmpty()) continue;
                p.GotoXY(l, coluna);
                if (k == 0) p.SetBold(true);
                p.Write(texto);
                if (k == 0) p.SetBold(false);
            }
        }
        // A pair takes six rows. Starting at row 0, the text is on rows 1 to 4 and the next pair
        // starts at 6, with text on 7 to 10. Moving the printer there also leaves the feed after
        // the last pair.
        linha += 6;
        p.GotoXY(linha, 0);
    }
    return int(etiquetas.size());
}

} // namespace fmDSPreVendasRL_AgendaDeProducao

// Builds the record's fields before the controls that are bound to them by name. The same field
// names are used by the config, validation and criteria methods, so a rename has to reach them
// all.
T_fmDSPreVendasRL_AgendaDeProducao::T_fmDSPreVendasRL_AgendaDeProducao(QWidget *parent)
    : T_di(parent), listas_(std::make_unique<RelatoriosDoAtendimento::TListas>(this))
{
    setObjectName(u"fmDSPreVendasRL_AgendaDeProducao"_s);
    setWindowTitle(u"Agenda de produção"_s);
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Setor"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Categoria"_s, TFieldType::Smallint);
    for (const QString &nome : {u"Produção"_s, u"Resumo"_s, u"Detalhamento"_s, u"Etiqueta"_s})
        tbListagem->AddFieldDef(nome, TFieldType::Boolean);
    tbListagem->AddFieldDef(u"Impressora"_s, TFieldType::String, 120);
    tbListagem->OnNewRecord = [this](TDataSet *) { tbParametrosAfterInsert(); };

    // The shared data module may not exist, in which case null goes to the lists in place of its
    // data sources, next to the SELECT that describes the same content.
    T_dmVendas *dm = T_dmVendas::dmVendas();
    const QString ordem = u" ORDER BY "_s;
    TDataSource *unidades = listas_->Lista(u"qeUnidades"_s, dm ? dm->dsUnidades : nullptr,
                                  u"SELECT Código, Nome FROM Unidades"_s + ordem + DataBase::SrvOrderText(u"Nome"_s));
    TDataSource *setores = listas_->Lista(u"qeSetores"_s, dm ? dm->dsSetores : nullptr,
                                 u"SELECT Código, Descrição FROM Setores"_s + ordem + DataBase::SrvOrderText(u"Descrição"_s));
    TDataSource *categorias =
        listas_->Lista(u"qeCategorias"_s, dm ? dm->dsCategorias : nullptr,
              u"SELECT Código, Descrição FROM Categorias"_s + ordem + DataBase::SrvOrderText(u"Descrição"_s));
    const auto lista = [this](const QString &nome, const QString &campo, TDataSource *fonte, const QString &mostra,
                              const QString &vazio, int icone) {
        return RelatoriosDoAtendimento::Caixa(pnCampos, dsDados, nome, campo, fonte, mostra, vazio, icone);
    };
    lcUnidade = lista(u"lcUnidade"_s, u"Unidade"_s, unidades, u"Nome"_s, u"(Todas)"_s, dmVendas::icUnidade);
    lcSetor = lista(u"lcSetor"_s, u"Setor"_s, setores, u"Descrição"_s, u"(Todos)"_s, dmVendas::icSetor);
    lcCategoria = lista(u"lcCategoria"_s, u"Categoria"_s, categorias, u"Descrição"_s, u"(Todos)"_s, dmVendas::icCategoria);

    const auto caixa = [this](const QString &nome, const QString &texto, const QString &campo) {
        auto *ch = new TDBCheckBox(pnCampos);
        ch->setObjectName(nome);
        ch->setText(texto);
        ch->SetDataSource(dsDados);
        ch->SetDataField(campo);
        return ch;
    };
    chProducao = caixa(u"chProducao"_s, u"Produção"_s, u"Produção"_s);
    chResumo = caixa(u"chResumo"_s, u"Resumo"_s, u"Resumo"_s);
    chDetalhamento = caixa(u"chDetalhamento"_s, u"Detalhamento"_s, u"Detalhamento"_s);
    chEtiqueta = caixa(u"chEtiqueta"_s, u"Etiqueta"_s, u"Etiqueta"_s);
    edImpressora = new TDBEdit(pnCampos);
    edImpressora->setObjectName(u"edImpressora"_s);
    edImpressora->SetDataSource(dsDados);
    edImpressora->SetDataField(u"Impressora"_s);
    buImpressora = new QPushButton(u"..."_s, pnCampos);
    buImpressora->setObjectName(u"buImpressora"_s);
    buImpressora->setFixedWidth(25);

    auto *formulario = new QFormLayout;
    const RelatoriosDoAtendimento::TPeriodo periodo = RelatoriosDoAtendimento::Periodo(pnCampos, formulario, u"até:"_s);
    dpDataInicial = periodo.DataInicial;
    dpHoraInicial = periodo.HoraInicial;
    dpDataFinal = periodo.DataFinal;
    dpHoraFinal = periodo.HoraFinal;
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    auto *secoes = new QHBoxLayout;
    for (QWidget *w : {chProducao, chResumo, chDetalhamento}) secoes->addWidget(w);
    formulario->addRow(QString(), secoes);
    auto *etiquetas = new QHBoxLayout;
    etiquetas->addWidget(chEtiqueta);
    etiquetas->addWidget(edImpressora, 1);
    etiquetas->addWidget(buImpressora);
    formulario->addRow(QString(), etiquetas);
    // A widget accepts a new layout only when it has none, so the existing one is deleted first;
    // this doesn't delete the controls in it.
    delete pnCampos->layout();
    auto *campos = new QVBoxLayout(pnCampos);
    campos->addLayout(formulario);
    campos->addStretch(1);

    connect(buImpressora, &QPushButton::clicked, this, [this] { buImpressoraClick(); });
    // A null field means that the whole record may have changed, so the printer controls are
    // brought up to date then too.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f || f->FieldName() == u"Etiqueta"_s) dsDadosDataChange();
    });
}

// Defined here, where TListas is a complete type, as the unique_ptr needs in order to delete it.
T_fmDSPreVendasRL_AgendaDeProducao::~T_fmDSPreVendasRL_AgendaDeProducao() = default;

void T_fmDSPreVendasRL_AgendaDeProducao::FormCreate()
{
    T_di::FormCreate();
    // the dialog runs again and again with what the operator chose
    CloseAfterOK = false;
}

void T_fmDSPreVendasRL_AgendaDeProducao::FormShow()
{
    // Done at the first show only; prontos_ keeps later shows from opening the lists again.
    if (!prontos_) {
        prontos_ = true;
        listas_->Abre();
        FuncoesGerais::NumeroDeUnidades(true);
    }
    T_di::FormShow();
    // one branch: nothing to choose
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
    dsDadosDataChange();
}

void T_fmDSPreVendasRL_AgendaDeProducao::dsDadosDataChange()
{
    // The signal can arrive while the dataset is closed or has no fields yet, when there is no
    // label choice to read.
    if (!tbListagem->Active() || tbListagem->Fields().isEmpty()) return;
    const bool etiqueta = tbListagem->FieldByName(u"Etiqueta"_s)->AsBoolean();
    edImpressora->setEnabled(etiqueta);
    buImpressora->setEnabled(etiqueta);
}

// Fills a new record with the remembered choices. The local branch is the default when none is
// remembered, whereas a remembered 0 leaves the field unset, so no branch is preselected.
void T_fmDSPreVendasRL_AgendaDeProducao::tbParametrosAfterInsert()
{
    TDataSet *t = tbListagem;
    const int unidade = ReadFormConfig(u"lcUnidade"_s, int(Funcoes::UnidadeLocal()));
    if (unidade != 0) t->FieldByName(u"Unidade"_s)->SetAsInteger(unidade);
    const int setor = ReadFormConfig(u"lcSetor"_s, 0);
    if (setor != 0) t->FieldByName(u"Setor"_s)->SetAsInteger(setor);
    t->FieldByName(u"Produção"_s)->SetAsBoolean(ReadFormConfig(u"chProducao"_s, true));
    t->FieldByName(u"Resumo"_s)->SetAsBoolean(ReadFormConfig(u"chResumo"_s, true));
    t->FieldByName(u"Detalhamento"_s)->SetAsBoolean(ReadFormConfig(u"chDetalhamento"_s, true));
    t->FieldByName(u"Etiqueta"_s)->SetAsBoolean(ReadFormConfig(u"chEtiqueta"_s, false));
    const QString impressora = ReadFormConfig(u"edImpressora"_s, QString());
    if (!impressora.isEmpty()) t->FieldByName(u"Impressora"_s)->SetAsString(impressora);
    // the last seven days
    const QDate hoje = QDate::currentDate();
    // The period isn't remembered but set from today. On the 15th it runs from the 8th at 00:00:00
    // to the 15th at 23:59:59, so today's requests are included.
    dpDataInicial->setDate(hoje.addDays(-7));
    dpHoraInicial->setTime(QTime(0, 0));
    dpDataFinal->setDate(hoje);
    dpHoraFinal->setTime(QTime(23, 59, 59));
}

void T_fmDSPreVendasRL_AgendaDeProducao::tbListagemBeforePost(TDataSet *d)
{
    T_di::tbListagemBeforePost(d);
    TField *impressora = d->FieldByName(u"Impressora"_s);
    // Only labels need a named printer, the schedule goes to the receipt printer; a blank name is
    // thus accepted while labels are off.
    if (d->FieldByName(u"Etiqueta"_s)->AsBoolean() && impressora->AsString().trimmed().isEmpty())
        FuncoesForm::FieldValidateError(impressora, u"Por favor, informe a impressora das etiquetas."_s);
    WriteFormConfig(u"lcUnidade"_s, d->FieldByName(u"Unidade"_s)->AsInteger());
    WriteFormConfig(u"lcSetor"_s, d->FieldByName(u"Setor"_s)->AsInteger(), true);
    WriteFormConfig(u"chProducao"_s, d->FieldByName(u"Produção"_s)->AsBoolean());
    WriteFormConfig(u"chResumo"_s, d->FieldByName(u"Resumo"_s)->AsBoolean());
    WriteFormConfig(u"chDetalhamento"_s, d->FieldByName(u"Detalhamento"_s)->AsBoolean());
    WriteFormConfig(u"chEtiqueta"_s, d->FieldByName(u"Etiqueta"_s)->AsBoolean());
    WriteFormConfig(u"edImpressora"_s, impressora->AsString(), true);
}

void T_fmDSPreVendasRL_AgendaDeProducao::buImpressoraClick()
{
    // The field can be written only while the record is being edited, and the button may be
    // pressed before the operator has changed anything. An empty answer from the printer dialog
    // keeps the current printer.
    if (!tbListagem->isEditing()) tbListagem->Edit();
    TField *f = tbListagem->FieldByName(u"Impressora"_s);
    const QString descricao = fmDLConfigImpressora::ConfigImpressora(f->AsString(), false);
    if (!descricao.isEmpty()) f->SetAsString(descricao);
}

fmDSPreVendasRL_AgendaDeProducao::TCriterios T_fmDSPreVendasRL_AgendaDeProducao::Criterios() const
{
    fmDSPreVendasRL_AgendaDeProducao::TCriterios c;
    const auto valor = [this](const QString &campo) { return tbListagem->FieldByName(campo)->AsInteger(); };
    c.Inicio = Momento(dpDataInicial, dpHoraInicial);
    c.Fim = Momento(dpDataFinal, dpHoraFinal);
    // The box is disabled when there is a single branch, and then no branch is taken from the
    // record, even if one is stored there. The names are filled only for filters in use, as they
    // go into the heading of the schedule.
    if (lcUnidade->isEnabled()) {
        c.Unidade = qint16(valor(u"Unidade"_s));
        if (c.Unidade > 0) c.NomeDaUnidade = Escolha(lcUnidade);
    }
    c.Setor = qint16(valor(u"Setor"_s));
    if (c.Setor > 0) c.NomeDoSetor = Escolha(lcSetor);
    c.Categoria = qint16(valor(u"Categoria"_s));
    if (c.Categoria > 0) c.NomeDaCategoria = Escolha(lcCategoria);
    c.Producao = tbListagem->FieldByName(u"Produção"_s)->AsBoolean();
    c.Resumo = tbListagem->FieldByName(u"Resumo"_s)->AsBoolean();
    c.Detalhamento = tbListagem->FieldByName(u"Detalhamento"_s)->AsBoolean();
    return c;
}

void T_fmDSPreVendasRL_AgendaDeProducao::buOKClick()
{
    using namespace fmDSPreVendasRL_AgendaDeProducao;
    T_di::buOKClick();
    // Resolves to the dialog's own method, as class scope is searched before the namespaces in
    // use. It comes after the base class has handled OK, and the one copy serves both schedule and
    // labels.
    const TCriterios c = Criterios();
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // The schedule takes the width of the receipt printer; without one it is laid out in 40
    // columns and goes to the screen, whether or not a preview was asked for.
    const int W = caixa ? caixa->Colunas() : 40;
    if (c.Producao || c.Resumo || c.Detalhamento) {
        if (Preview || !caixa) {
            ImpressoraDoCaixa_TLView::View(apTitulo, TextoDaAgenda(c, W));
        } else {
            caixa->ImprimeCabecalho(apTitulo, QString(), 0, 0);
            // The body is written straight to the receipt printer's own TTextPrinter, so it must
            // come after the heading and before the document is finished.
            EscreveAgenda(*caixa->Impressora, c, W);
            caixa->ImprimeCorpo(QString(), 0, 0, false);
            caixa->FinalizaDocumento(1);
        }
    }
    if (!tbListagem->FieldByName(u"Etiqueta"_s)->AsBoolean()) return;
    // Labels are independent of the schedule: both may come out of one OK. They go to the printer
    // named in the record, or in a preview to memory with the width of the label sheet.
    const std::unique_ptr<TTextPrinter> etiquetas =
        Preview ? ImpressoraDeMemoria(ColunasDasEtiquetas)
                : std::make_unique<TTextPrinter>(tbListagem->FieldByName(u"Impressora"_s)->AsString());
    if (EscreveEtiquetas(*etiquetas, c) == 0) {
        Funcoes::Alerta(apNenhum);
        return;
    }
    if (Preview)
        ImpressoraDoCaixa_TLView::View(apTitulo, TextoDaMemoria(*etiquetas));
    else
        etiquetas->EndDoc(1, true, true);
}
