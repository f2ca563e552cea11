/*
 * Prints the statistics of a cash position as fixed-width text: non-financial amounts, sales by
 * state, sellers, couriers, products, price list and audit trail. One short-lived object runs the
 * blocks chosen in the context's options, and most of them query the database with the same sales
 * filter built in its constructor. Each block reads its rows, adds up its totals and writes lines
 * padded to the paper's columns. The sales information also stores the discounts and surcharges
 * that the product block uses for its net total, so it has to run first. The audit block compares
 * dates with a clock that can be replaced from outside.
 */
#include "cash/EstatisticasDaPosicao.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace EstatisticasDaPosicao {

namespace {

// Holds the replaceable clock in a function-local static, created at first use; while it is empty,
// Agora falls back to the system time.
std::function<TDateTime()> &relogio()
{
    static std::function<TDateTime()> r;
    return r;
}
TDateTime Agora() { return relogio() ? relogio()() : TDateTime::now(); }

QString Dinheiro(Currency Valor) { return Funcoes::FormatFloat(u",0.00;-,0.00"_s, Valor.toDouble()); }
QString Contagem(double Valor) { return Funcoes::FormatFloat(u",0"_s, Valor); }
QString Quantidade(double Valor) { return Funcoes::FormatFloat(u",0.##;-,0.##"_s, Valor); }
QString Percentual(double Valor) { return Funcoes::FormatFloat(u",0.0\"%\";-,0.0\"%\""_s, Valor); }
// Widths are computed as W minus the fixed columns; a negative result counts as zero, so narrow
// paper gives an empty string.
QString Brancos(int N) { return QString(std::max(N, 0), u' '); }
QString Regua(int N) { return Funcoes::Repl(u"-"_s, std::max(N, 0)); }

using ImpressoraDoCaixa::TConsulta;

// The sums of the sales that the information reads and the products reuse.
struct TAjustes {
    // Amounts are kept as positive numbers; Soma gives discounts their minus sign.
    Currency Descontos, Acrescimos, Vales, Consumacao, Fretes;
    // What has to be added to the gross total: discounts 10, surcharges 4 and freight 3 give -3.
    Currency Soma() const { return Acrescimos + Vales + Consumacao + Fretes - Descontos; }
    // Discounts are added here, not subtracted: a discount of 5 and a surcharge of 5 cancel out in
    // Soma, but both lines still have to be printed.
    bool Algum() const { return Descontos + Acrescimos + Vales + Consumacao + Fretes > Currency(); }
};

// One run of the report. It keeps references to the printer and the context, so both must outlive
// it, and it carries the sales filter and the adjustments from one block to the next.
class TEstatisticas {
public:
    TEstatisticas(TTextPrinter &Impressora, const TContextoDaPosicao &Contexto)
        : imp(Impressora), ctx(Contexto), W(Contexto.Colunas)
    {
        // The condition expects Lançamentos under the alias L in every query that uses it.
        // Conexoes is placed inside IN (...) as it stands, so it must be text SQL accepts there;
        // the parameters are passed separately with each query.
        vendas = u"(L.ConexãoDaEmissão IN ("_s + ctx.Conexoes + u")) AND NOT "_s
                 + DataBase::SrvByteInByteSet(1, u"L.Status"_s, false)
                 + u" AND "_s + DataBase::SrvTiposDeVenda() + u" AND (L.DataDeEmissão IS NOT NULL)"_s;
    }

    void Imprime()
    {
        // Informacoes must come before Produtos because it fills ajustes. With the financial
        // position switched off, ajustes stays at 0 and the products end with their gross total.
        if (ctx.Opcoes.PosicaoFinanceira) {
            NaoFinanceiros();
            Informacoes();
            Vendedores();
            Entregadores();
        }
        if (ctx.Opcoes.Produtos) Produtos();
        if (ctx.Opcoes.TabelaDePrecos) TabelaDePrecos();
        if (ctx.Opcoes.Auditoria) Auditoria();
    }

private:
    void Linha(const QString &S = QString()) { imp.WriteLn(S); }
    void Titulo(const QString &T)
    {
        // Bold covers the title alone and is switched off at once, so the rows after it print in
        // normal weight.
        imp.SetBold(true);
        imp.WriteLn(Funcoes::PadC(T, W, u'-'));
        imp.SetBold(false);
    }
    // The adjustment lines of the sales: each that is above 0.
    void LinhasDeAjuste()
    {
        const struct {
            const char *rotulo;
            const char *sinal;
            Currency valor;
        } linhas[] = {{"Descontos:", "- ", ajustes.Descontos},
                      {"Acréscimos:", "+ ", ajustes.Acrescimos},
                      {"CV Emitidos:", "+ ", ajustes.Vales},
                      {"Consumação:", "+ ", ajustes.Consumacao},
                      {"Taxas de Entrega:", "+ ", ajustes.Fretes}};
        // Label W - 12, sign 2 and amount 10 fill the line exactly: 28 + 2 + 10 on 40 columns.
        for (const auto &l : linhas)
            if (l.valor > Currency())
                Linha(Funcoes::PadR(QString::fromUtf8(l.rotulo), W - 12) + QString::fromUtf8(l.sinal)
                      + Funcoes::PadL(Dinheiro(l.valor), 10));
    }

    void NaoFinanceiros();
    void Informacoes();
    void Vendedores();
    void Entregadores();
    void Produtos();
    void TabelaDePrecos();
    void Auditoria();

    TTextPrinter &imp;
    const TContextoDaPosicao &ctx;
    // Columns of the paper. The product table takes 28 of them for its numbers, so W must be
    // larger than that to leave room for names.
    const int W;
    QString vendas;
    TAjustes ajustes;   // 0 until the information reads them
};

// Lists payments made through plans whose Contas flag is false, grouped by plan and customer. The
// count is of payment rows, so a sale paid in two parts under one plan counts twice.
void TEstatisticas::NaoFinanceiros()
{
    // A sale without a customer is joined to the customer with code 0. The join is an inner one,
    // so that row must exist for the sale to appear.
    TConsulta q(u"SELECT P.PlanoDePagamento, G.Descrição AS PlanoDePagamento_Descrição, Cl.Nome AS Cliente, "
                "COUNT(*) AS Qde, SUM(P.ValorPago) AS ValorPago\n"
                "FROM ((Lançamentos L INNER JOIN Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento) "
                "INNER JOIN PlanosDePagamento G ON P.PlanoDePagamento = G.Código) INNER JOIN Clientes Cl ON "_s
                    + DataBase::SrvIsNull(u"L.Cliente"_s, u"0"_s) + u" = Cl.Código\nWHERE "_s + vendas
                    + u" AND (G.Contas = "_s + DataBase::SrvFalse()
                    + u")\nGROUP BY P.PlanoDePagamento, G.Descrição, Cl.Nome"_s,
                ctx.Parametros);
    struct TLinha {
        QString Plano, Cliente;
        qint64 Qde;
        Currency Valor;
    };
    QList<TLinha> linhas;
    for (q->First(); !q->Eof(); q->Next())
        linhas << TLinha{q[u"PlanoDePagamento_Descrição"_s]->AsString(), q[u"Cliente"_s]->AsString(),
                         qint64(q[u"Qde"_s]->AsFloat()), q[u"ValorPago"_s]->AsCurrency()};
    if (linhas.isEmpty()) return;
    // The query has no ORDER BY; the order by plan and then customer is made here.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinha &a, const TLinha &b) {
        if (a.Plano != b.Plano) return a.Plano < b.Plano;
        return a.Cliente < b.Cliente;
    });
    Titulo(u" VALORES NÃO-FINANCEIROS "_s);
    Linha(Funcoes::PadR(u"Cliente"_s, W - 16) + u" Qde   Diferenca"_s);
    Linha(Regua(W));
    qint64 qde = 0;
    Currency valor;
    for (const TLinha &l : std::as_const(linhas)) {
        // The text in pieces of W - 16; a piece after the first starts at a non-blank.
        QString resto = l.Plano + u' ' + l.Cliente;
        QStringList pedacos;
        // Runs at least once, so pedacos.last() below has an element. Each turn must take
        // characters off the text, which needs W above 16. On 40 columns a text of 30 characters
        // gives a piece of 24 and one with the rest.
        do {
            pedacos << resto.left(W - 16);
            resto = resto.mid(W - 16);
            while (resto.startsWith(u' ')) resto.remove(0, 1);
        } while (!resto.isEmpty());
        for (int i = 0; i + 1 < pedacos.size(); ++i) Linha(pedacos[i]);
        // The figures go beside the last piece: 23 + 1 + 5 + 1 + 10 makes the 40 columns.
        Linha(Funcoes::PadR(pedacos.last(), W - 17) + u' ' + Funcoes::PadL(Contagem(double(l.Qde)), 5) + u' '
              + Funcoes::PadL(Dinheiro(l.Valor), 10));
        qde += l.Qde;
        valor += l.Valor;
    }
    Linha(Regua(W));
    Linha(Funcoes::PadR(u"Total geral:"_s, W - 17) + u' ' + Funcoes::PadL(Contagem(double(qde)), 5) + u' '
          + Funcoes::PadL(Dinheiro(valor), 10));
    Linha();
}

// Reads the adjustments, then lists sales by state and kind of service with a total for each
// state, and ends with the guest counts. Open tabs form the first state when they belong to this
// register, finished sales the second.
void TEstatisticas::Informacoes()
{
    // 0 leaves guests out of the query, 1 prints the three groups with percentages and 3 prints
    // just the number of people.
    const qint16 convidados = Funcoes::ContarOsClientes2();
    qint64 homens = 0, mulheres = 0, criancas = 0;
    {
        TConsulta q(u"SELECT COUNT(*) AS Qde, SUM(L.Abatimento) AS Abatimento, SUM(L.Encargos) AS Encargos, "
                    "SUM(L.ContraVale) AS ContraVale, SUM(L.Consumação) AS Consumação, SUM(L.ValorDoFrete) AS "
                    "ValorDoFrete"_s
                        + (convidados != 0
                               ? u", SUM(L.Homens) Homens, SUM(L.Mulheres) Mulheres, SUM(L.Crianças) Crianças"_s
                               : QString())
                        + u"\nFROM Lançamentos L\nWHERE "_s + vendas,
                    ctx.Parametros);
        if (!q->IsEmpty()) {
            // Stored in the object, not in locals, because Produtos reads these sums later.
            ajustes.Descontos = q[u"Abatimento"_s]->AsCurrency();
            ajustes.Acrescimos = q[u"Encargos"_s]->AsCurrency();
            ajustes.Vales = q[u"ContraVale"_s]->AsCurrency();
            ajustes.Consumacao = q[u"Consumação"_s]->AsCurrency();
            ajustes.Fretes = q[u"ValorDoFrete"_s]->AsCurrency();
            if (convidados != 0) {
                homens = q[u"Homens"_s]->AsInteger();
                mulheres = q[u"Mulheres"_s]->AsInteger();
                criancas = q[u"Crianças"_s]->AsInteger();
            }
        }
    }

    Titulo(u" INFORMAÇÕES "_s);

    // Tabs still open count only on this workstation's own open session of a text register.
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const bool pendentes = ctx.Sessao > 0 && caixa && caixa->Sessao == ctx.Sessao && !caixa->EhFiscal();
    // The extra parameter goes into a copy, and only together with the SQL that names it, so the
    // context's own parameters stay the same for the other blocks.
    QVariantMap parametros = ctx.Parametros;
    const QString comissao = FuncoesGerais::ViewComissao(false);
    QString sql;
    if (pendentes) {
        // An open tab's value is freight minus discount plus items plus commission: 5 - 15 + 100 +
        // 10 gives 100. Each part is null-guarded, since one NULL would make the whole expression
        // NULL and a tab without items finds no row in the left join.
        sql = u"SELECT 0 AS Posição, L.Tipo, COUNT(*) AS Qde, SUM("_s
              + DataBase::SrvIsNull(u"L.ValorDoFrete"_s, u"0"_s) + u" - "_s
              + DataBase::SrvIsNull(u"L.Abatimento"_s, u"0"_s) + u" + "_s
              + DataBase::SrvIsNull(u"LV.PreçoTotal"_s, u"0"_s) + u" + "_s
              + DataBase::SrvIsNull(u"LV.ValorDaComissão"_s, u"0"_s)
              + u") AS ValorDoLançamento FROM Lançamentos L LEFT JOIN ("_s + comissao
              + u") LV ON L.Código = LV.Lançamento WHERE (L.DataDeEmissão IS NULL) AND (L.Tipo BETWEEN 16 AND 64) "
                "AND (L.Unidade = :UnidadeLocal) GROUP BY L.Tipo\nUNION\n"_s;
        parametros.insert(u"UnidadeLocal"_s, int(Funcoes::UnidadeLocal()));
    }
    // The view carries a seller, so a sale may match several of its rows; DISTINCT counts the sale
    // once. Freight and discounts are not in this value: they enter through ajustes after the
    // state's total.
    sql += u"SELECT 1 AS Posição, L.Tipo, COUNT(DISTINCT L.Código) AS Qde, SUM("_s
           + DataBase::SrvIsNull(u"LV.PreçoTotal"_s, u"0"_s) + u") AS ValorDoLançamento FROM Lançamentos L LEFT JOIN ("_s
           + comissao + u") LV ON L.Código = LV.Lançamento WHERE "_s + vendas + u" GROUP BY L.Tipo"_s;
    struct TLinha {
        int Posicao, Tipo;
        qint64 Qde;
        Currency Valor;
    };
    QList<TLinha> linhas;
    {
        TConsulta q(sql, parametros);
        // Columns are read by position, so both halves of the UNION must keep the order state,
        // type, count, value.
        for (q->First(); !q->Eof(); q->Next())
            linhas << TLinha{q[0]->AsInteger(), q[1]->AsInteger(), qint64(q[2]->AsFloat()), q[3]->AsCurrency()};
    }
    // The loop below opens a block whenever the state changes, so rows of one state must be
    // adjacent.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinha &a, const TLinha &b) {
        if (a.Posicao != b.Posicao) return a.Posicao < b.Posicao;
        return a.Tipo < b.Tipo;
    });

    QString cabecalho;       // the state being listed
    // -1 means that no state is open yet, which makes the first call of fechaEstado do nothing.
    int estado = -1;
    qint64 qde = 0;
    Currency total;
    bool algum = false;
    auto fechaEstado = [&] {
        if (estado < 0) return;
        Linha(Regua(W));
        Linha(Funcoes::PadR(u"Total de "_s + cabecalho + u':', W - 16) + u' ' + Funcoes::PadL(Contagem(double(qde)), 4)
              + u' ' + Funcoes::PadL(Dinheiro(total), 10));
    };
    for (const TLinha &l : std::as_const(linhas)) {
        const int forma = Constantes::TipoToFormaDeAtendimento(l.Tipo);
        if (l.Posicao == 0) {
            FuncoesInfo::TInfoTipoAtendimento info;
            FuncoesInfo::GetInfoTipoAtendimento(forma, info);
            // Open tabs of an inactive kind or without a value above 0 are skipped before the
            // heading is written, so a state with no row left prints no heading.
            if (!info.Ativo || !(l.Valor > Currency())) continue;
        }
        if (l.Posicao != estado) {
            // The finished state's total must be printed before its name and sums are replaced.
            fechaEstado();
            estado = l.Posicao;
            cabecalho = estado == 0 ? u"PENDENTE"_s : u"ENCERRADO"_s;
            qde = 0;
            total = Currency();
            Linha(cabecalho);
            Linha(Regua(W));
        }
        algum = true;
        // A kind outside the table prints a blank name instead of reading past the array.
        const QString nome = forma >= 0 && forma < Constantes::ATD_COUNT ? Constantes::ATD_PLURAIS[size_t(forma)] : QString();
        Linha(Funcoes::PadR(nome.toUpper(), W - 16) + u' ' + Funcoes::PadL(Contagem(double(l.Qde)), 4) + u' '
              + Funcoes::PadL(Dinheiro(l.Valor), 10));
        qde += l.Qde;
        total += l.Valor;
    }
    if (!algum) {
        Linha(u"Nenhuma venda efetuada"_s);
    } else {
        fechaEstado();
        // The adjustments come from the same filter as the finished sales, so when one is above 0
        // the last state is ENCERRADO and total holds its sum. With 200 sold, discounts of 20 and
        // surcharges of 5, the net line shows 185.
        if (ajustes.Algum()) {
            LinhasDeAjuste();
            Linha(Funcoes::PadR(u"Total Líquido "_s + cabecalho + u':', W - 12) + u"= "_s
                  + Funcoes::PadL(Dinheiro(total + ajustes.Soma()), 10));
        }
    }
    Linha();

    const qint64 pessoas = homens + mulheres + criancas;
    // The test for people above 0 also protects the percentage from a division by zero.
    if (convidados != 0 && pessoas > 0) {
        if (convidados == 1) {
            const struct {
                const char *rotulo;
                qint64 n;
            } grupos[] = {{"Homens:", homens}, {"Mulheres:", mulheres}, {"Crianças:", criancas}};
            // Six men, three women and one child print as 60, 30 and 10 percent.
            for (const auto &g : grupos)
                Linha(Funcoes::PadR(QString::fromUtf8(g.rotulo), W - 16) + u' ' + Funcoes::PadL(Contagem(double(g.n)), 4)
                      + u' ' + Funcoes::PadL(Percentual(double(g.n) * 100.0 / double(pessoas)), 10));
            Linha();
        } else if (convidados == 3) {
            Linha(Funcoes::PadR(u"Pessoas:"_s, W - 16) + u' ' + Funcoes::PadL(Contagem(double(pessoas)), 4));
            Linha();
        }
    }
}

// Sums sold value and commission by seller through the commission view. The count is of joined
// rows, so a sale shared by two sellers appears once under each.
void TEstatisticas::Vendedores()
{
    // Rows without a seller look for code 0. Both joins are left joins, so these sales stay in the
    // list even if no such seller exists.
    TConsulta q(u"SELECT V.Código AS Código, V.Nome AS Nome, COUNT(*) AS QDE, SUM(LV.PreçoTotal) AS TotalVendido, "
                "SUM(LV.ValorDaComissão) AS TotalComissão\n"
                "FROM (Lançamentos L LEFT JOIN ("_s
                    + FuncoesGerais::ViewComissao(false) + u") LV ON L.Código = LV.Lançamento) LEFT JOIN Fornecedores V ON "_s
                    + DataBase::SrvIsNull(u"LV.Vendedor"_s, u"0"_s) + u" = V.Código\nWHERE "_s + vendas
                    + u"\nGROUP BY V.Código, V.Nome\nORDER BY V.Nome"_s,
                ctx.Parametros);
    if (q->IsEmpty()) return;
    Titulo(u' ' + Funcoes::Nomenclatura2(u"Vendedores"_s).toUpper() + u' ');
    Linha(Funcoes::PadR(Funcoes::Nomenclatura2(u"Vendedor"_s), W - 26) + u" Qde   Vendido    Serviço"_s);
    Linha(Regua(W - 26) + u" ----- ---------- --------"_s);
    double qde = 0;
    Currency vendido, comissao;
    for (q->First(); !q->Eof(); q->Next()) {
        const double n = q[u"QDE"_s]->AsFloat();
        const Currency v = q[u"TotalVendido"_s]->AsCurrency(), c = q[u"TotalComissão"_s]->AsCurrency();
        // Name W - 26, then 5, 10 and 8 columns with a blank before each: 14 + 6 + 11 + 9 is 40.
        Linha(Funcoes::PadR(Funcoes::FormatFloat(u"#0000"_s, q[u"Código"_s]->AsFloat()) + u' ' + q[u"Nome"_s]->AsString(),
                            W - 26)
              + u' ' + Funcoes::PadL(Quantidade(n), 5) + u' ' + Funcoes::PadL(Dinheiro(v), 10) + u' '
              + Funcoes::PadL(Dinheiro(c), 8));
        qde += n;
        vendido += v;
        comissao += c;
    }
    Linha(Brancos(W - 25) + u"----- ---------- --------"_s);
    Linha(Funcoes::PadR(u"Total geral"_s, W - 25) + Funcoes::PadL(Quantidade(qde), 5) + u' '
          + Funcoes::PadL(Dinheiro(vendido), 10) + u' ' + Funcoes::PadL(Dinheiro(comissao), 8));
    Linha();
    Linha();
}

// Counts deliveries and sums their fees by courier. Where the fee comes from depends on
// FreteEServico, but both queries return the same four columns, so a single loop prints either
// result.
void TEstatisticas::Entregadores()
{
    QString sql;
    // Here the fee is the sum of products of type G in the sale's orders. The subquery adds them
    // up per sale before the join, so several fee items do not inflate the delivery count.
    // Deliveries without a fee still count, while the other query keeps only sales with freight
    // above 0.
    if (Funcoes::FreteEServico())
        sql = u"SELECT F.Código, F.Nome, COUNT(*) AS QDE, SUM(TX.ValorDoFrete) AS TotalDaTaxa\n"
              "FROM (Lançamentos L INNER JOIN Fornecedores F ON "_s
              + DataBase::SrvIsNull(u"L.Transportador"_s, u"0"_s)
              + u" = F.Código) LEFT JOIN (SELECT P.Lançamento, SUM(R.Preço) AS ValorDoFrete FROM (Pedidos P INNER JOIN "
                "Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos D ON R.Produto = D.Código WHERE (D.Tipo = "_s
              + DataBase::SrvQuotedStr(u"G"_s) + u") GROUP BY P.Lançamento) TX ON TX.Lançamento = L.Código\nWHERE "_s
              + vendas + u"\nGROUP BY F.Código, F.Nome\nORDER BY F.Nome"_s;
    else
        sql = u"SELECT F.Código, F.Nome, COUNT(*) AS QDE, SUM(L.ValorDoFrete) AS TotalDaTaxa\n"
              "FROM Lançamentos L INNER JOIN Fornecedores F ON "_s
              + DataBase::SrvIsNull(u"L.Transportador"_s, u"0"_s) + u" = F.Código\nWHERE "_s + vendas
              + u" AND (L.ValorDoFrete > 0)\nGROUP BY F.Código, F.Nome\nORDER BY F.Nome"_s;
    TConsulta q(sql, ctx.Parametros);
    if (q->IsEmpty()) return;
    Titulo(u' ' + Funcoes::Nomenclatura2(u"Entregadores"_s).toUpper() + u' ');
    Linha(Funcoes::PadR(Funcoes::Nomenclatura2(u"Entregador"_s), W - 17) + u" Qde   Taxa"_s);
    Linha(Regua(W - 17) + u" ----- ----------"_s);
    double qde = 0;
    Currency taxa;
    for (q->First(); !q->Eof(); q->Next()) {
        const double n = q[u"QDE"_s]->AsFloat();
        const Currency t = q[u"TotalDaTaxa"_s]->AsCurrency();
        Linha(Funcoes::PadR(Funcoes::FormatFloat(u"#0000"_s, q[u"Código"_s]->AsFloat()) + u' ' + q[u"Nome"_s]->AsString(),
                            W - 17)
              + u' ' + Funcoes::PadL(Quantidade(n), 5) + u' ' + Funcoes::PadL(Dinheiro(t), 10));
        qde += n;
        taxa += t;
    }
    Linha(Brancos(W - 17) + u" ----- ----------"_s);
    Linha(Funcoes::PadR(u"Total geral"_s, W - 17) + u' ' + Funcoes::PadL(Quantidade(qde), 5) + u' '
          + Funcoes::PadL(Dinheiro(taxa), 10));
    Linha();
    Linha();
}

// Lists the products sold by category, with a total for each category, a grand total and, if there
// are adjustments, the net total.
void TEstatisticas::Produtos()
{
    struct TLinha {
        QString Categoria;
        double Codigo;
        QString Descricao, UN;
        Currency PrecoMedio;
        double Qde;
        Currency Total;
    };
    QList<TLinha> linhas;
    {
        // Prices and quantities are brought to the base unit: price 24 with factor 12 gives 2.00,
        // and 3 sold give 36. A factor of 0 becomes NULL, which AVG skips, instead of a division
        // by zero. The average is over rows and is not weighted by quantity.
        TConsulta q(u"SELECT G.Descrição AS Categoria, T.Código, T.Descrição, T.UNE AS UN, AVG(R.Preço / "_s
                        + DataBase::SrvNullIf(u"R.Fator"_s, u"0"_s)
                        + u") AS PreçoMédio, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS PreçoTotal\n"
                          "FROM (((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN "
                          "Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos T ON R.Produto = T.Código) "
                          "INNER JOIN Categorias G ON T.Categoria = G.Código\nWHERE "_s
                        + vendas
                        + u" AND (P.DataDaEntrega IS NOT NULL) AND (P.Natureza = -1) AND (R.SubItem = 0)\n"
                          "GROUP BY G.Descrição, T.Código, T.Descrição, T.UNE\nORDER BY G.Descrição"_s,
                    ctx.Parametros);
        for (q->First(); !q->Eof(); q->Next())
            linhas << TLinha{q[u"Categoria"_s]->AsString(), q[u"Código"_s]->AsFloat(), q[u"Descrição"_s]->AsString(),
                             q[u"UN"_s]->AsString(), q[u"PreçoMédio"_s]->AsCurrency(), q[u"QDE"_s]->AsFloat(),
                             q[u"PreçoTotal"_s]->AsCurrency()};
    }
    if (linhas.isEmpty()) return;
    // Within a category the largest quantity comes first, and the description settles ties. Equal
    // categories must end up adjacent, because the loop closes a category at the first different
    // name.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinha &a, const TLinha &b) {
        if (a.Categoria != b.Categoria) return a.Categoria < b.Categoria;
        if (a.Qde != b.Qde) return a.Qde > b.Qde;
        return a.Descricao < b.Descricao;
    });
    Titulo(u" PRODUTOS E SERVIÇOS "_s);
    Linha(Funcoes::PadR(u"Produto/Serviço"_s, W - 28) + u" Preço    Qde     Prc. Total"_s);
    Linha(Regua(W - 28) + u" -------- ------- ----------"_s);
    double qdeGeral = 0;
    Currency totalGeral;
    // The inner loop advances i. It takes at least one row, since the category was read from that
    // same row, so the outer loop cannot stall.
    for (int i = 0; i < linhas.size();) {
        const QString categoria = linhas[i].Categoria;
        if (i > 0) Linha();
        Linha(categoria.left(W));
        double qde = 0;
        Currency total;
        for (; i < linhas.size() && linhas[i].Categoria == categoria; ++i) {
            const TLinha &l = linhas[i];
            Linha(Funcoes::PadR(Funcoes::FormatFloat(Constantes::FormatoDoProduto, l.Codigo) + u' ' + l.Descricao, W - 28)
                  + u' ' + Funcoes::PadL(Dinheiro(l.PrecoMedio), 8) + u' '
                  + Funcoes::PadL(Funcoes::FormatFloat(FuncoesGerais::DF_UN(l.UN), l.Qde), 7) + u' '
                  + Funcoes::PadL(Dinheiro(l.Total), 10));
            qde += l.Qde;
            total += l.Total;
        }
        // The category's totals line up under the quantity and value columns; the price column
        // gets none.
        Linha(Brancos(W - 19) + u" ------- ----------"_s);
        Linha(Funcoes::PadR(u"Total de "_s + categoria + u':', W - 19) + u' ' + Funcoes::PadL(Quantidade(qde), 7) + u' '
              + Funcoes::PadL(Dinheiro(total), 10));
        qdeGeral += qde;
        totalGeral += total;
    }
    Linha();
    Linha(Funcoes::PadR(u"Total Geral:"_s, W - 19) + u' ' + Funcoes::PadL(Quantidade(qdeGeral), 7) + u' '
          + Funcoes::PadL(Dinheiro(totalGeral), 10));
    // The sales' adjustments were read by the information, that is with the financial position.
    if (ajustes.Algum()) {
        Linha();
        LinhasDeAjuste();
        Linha();
        Linha(Funcoes::PadR(u"Total Líquido:"_s, W - 12) + u"= "_s
              + Funcoes::PadL(Dinheiro(totalGeral + ajustes.Soma()), 10));
    }
    Linha();
    Linha();
}

// Lists active and available products with their sale price, under category headings or in one
// general group, and closes each group with its number of items.
void TEstatisticas::TabelaDePrecos()
{
    // With Agrupar 1 every row gets the same literal as its group, so the loop below needs no
    // separate case for an ungrouped list.
    const QString grupo = ctx.Opcoes.Agrupar == 1 ? DataBase::SrvQuotedStr(u"(GERAL)"_s) : u"C.Descrição"_s;
    QStringList sql{u"SELECT"_s, grupo, u"AS Grupo, P.Código, P.Descrição, P.PreçoDeVenda"_s, u"FROM Produtos P"_s};
    // Without grouping the category table is not joined, so products with no matching category are
    // listed too; grouped, the inner join leaves them out.
    if (ctx.Opcoes.Agrupar != 1) sql << u"INNER JOIN Categorias C ON P.Categoria = C.Código"_s;
    sql << u"WHERE (P.Ativo = "_s + DataBase::SrvBool(true) + u") AND (P.Disponível = "_s + DataBase::SrvBool(true)
               + u')'
        << u"ORDER BY"_s;
    // Not grouped, the group is a constant, which PostgreSQL refuses to sort by (and sorting by
    // it changes nothing).
    if (ctx.Opcoes.Agrupar != 1) sql << grupo << u","_s;
    // The second sort key when grouped, the only one otherwise: 1 sorts by description, any other
    // value by code.
    sql << (ctx.Opcoes.Ordenar == 1 ? u"P.Descrição"_s : u"P.Código"_s);
    TConsulta q(sql.join(u'\n'), {});
    if (q->IsEmpty()) return;
    Titulo(u" TABELA DE PREÇOS "_s);
    Linha(Funcoes::PadR(u"Produto"_s, W - 10) + u" Preço"_s);
    Linha(Regua(W - 10) + u" ---------"_s);
    QString atual;
    int itens = 0;
    bool primeiro = true;
    // Reads atual and itens by reference, so it has to run before they are set for the next group.
    auto fechaGrupo = [&] {
        Linha((u"Total de "_s + atual + u' ' + Contagem(itens) + u' '
               + Funcoes::Concorda(u"Ite+m*ns"_s, u' ', itens))
                  .left(W));
    };
    for (q->First(); !q->Eof(); q->Next()) {
        const QString g = q[u"Grupo"_s]->AsString();
        // primeiro is needed besides the comparison: atual starts empty, and a first group with an
        // empty name would otherwise get no heading.
        if (primeiro || g != atual) {
            if (!primeiro) {
                fechaGrupo();
                Linha();
            }
            primeiro = false;
            atual = g;
            itens = 0;
            Linha(g.left(W));
        }
        Linha(Funcoes::PadR(Funcoes::FormatFloat(Constantes::FormatoDoProduto, q[u"Código"_s]->AsFloat()) + u' '
                                + q[u"Descrição"_s]->AsString(),
                            W - 11)
              + u' ' + Funcoes::PadL(Dinheiro(q[u"PreçoDeVenda"_s]->AsCurrency()), 10));
        ++itens;
    }
    // The query had at least one row, so a group is still open here and needs its total.
    fechaGrupo();
    Linha();
    Linha();
}

// The last two numbers of a "total geral:" line, read from its end: the quantity before the
// value. Numbers are runs of digits, commas and points.
void SomasDaLinha(const QString &Linha, double &Quantidade, double &Valor)
{
    // Numbers are collected from right to left: "Total geral: 3 45,00" gives "45,00" and then "3".
    QStringList numeros;
    int i = int(Linha.size()) - 1;
    auto numerico = [](QChar c) { return c.isDigit() || c == u',' || c == u'.'; };
    while (i >= 0 && numeros.size() < 2) {
        while (i >= 0 && !numerico(Linha[i])) --i;
        const int fim = i;
        while (i >= 0 && numerico(Linha[i])) --i;
        // When the text runs out, both indexes are -1 and nothing is added; the outer loop then
        // ends with fewer than two numbers.
        if (fim > i) numeros << Linha.mid(i + 1, fim - i);
    }
    // The results are added to the arguments, so the caller can total several lines. A single
    // number counts as the value.
    if (!numeros.isEmpty()) Valor += Funcoes::MyStrToFloat(numeros[0]);
    if (numeros.size() > 1) Quantidade += Funcoes::MyStrToFloat(numeros[1]);
}

// Lists the audit entries of the chosen connections by procedure and time. Where messages contain
// "total geral:" lines, their numbers are summed and printed as one total after the procedure's
// last entry.
void TEstatisticas::Auditoria()
{
    // An entry without a user takes the user of its connection. Sorting by procedure first is what
    // lets the loop detect the end of a group.
    TConsulta q(u"SELECT A.DataDaInclusão, A.Procedimento2, A.Local2, U.Nome AS Usuário, A.Mensagem\n"
                "FROM (Auditoria A INNER JOIN Conexões C ON A.Conexão = C.Código) LEFT JOIN Fornecedores U ON "_s
                    + DataBase::SrvIsNull(u"A.Usuário"_s, u"C.Usuário"_s) + u" = U.Código\nWHERE (A.Conexão IN ("_s
                    + ctx.Conexoes + u"))\nORDER BY A.Procedimento2, A.DataDaInclusão, A.Código"_s,
                ctx.Parametros);
    if (q->IsEmpty()) return;
    Titulo(u" AUDITORIA "_s);
    Linha(u"Procedimento/Data"_s);
    Linha(u"Descrição"_s);
    Linha(Regua(W));
    // Read once, so that all entries are compared with the same day even if midnight passes during
    // printing.
    const TDateTime agora = Agora();
    const QDate hoje = agora.date();
    QString procedimento;
    bool primeiro = true;
    double quantidade = 0, valor = 0;
    // The fields are looked up once and give the values of the current row, so after Next they
    // already show the following entry.
    TField *fData = q[u"DataDaInclusão"_s], *fProc = q[u"Procedimento2"_s], *fLocal = q[u"Local2"_s],
           *fUsuario = q[u"Usuário"_s], *fMensagem = q[u"Mensagem"_s];
    // The loop has no step of its own: Next is called inside, before the test that closes a
    // procedure.
    for (q->First(); !q->Eof();) {
        const QString proc = fProc->AsString();
        if (primeiro || proc != procedimento) {
            primeiro = false;
            procedimento = proc;
            quantidade = valor = 0;
            Linha(proc.toUpper());
            Linha(Regua(W));
        }
        const TDateTime quando = fData->AsDateTime();
        QString formato;
        const QDate dia = quando.date();
        // Today's entries show just the time, yesterday's the word \"ontem\", older ones day and
        // month. The year is added if it differs, as for a December entry printed in January.
        if (dia != hoje) {
            if (dia == hoje.addDays(-1)) {
                formato = u" \"ontem\""_s;
            } else {
                formato = u" \"em\" dd/mmm"_s;
                if (dia.year() != hoje.year()) formato += u"/yyyy"_s;
            }
        }
        formato += u" \"às\" hh:nn"_s;
        Linha(fUsuario->AsString() + Funcoes::FormatDateTime(formato, quando));
        Linha((u"em "_s + fLocal->AsString()).left(W));
        // Carriage returns are dropped so that splitting at line feeds leaves none at the end of a
        // printed line.
        const QString mensagem = fMensagem->AsString().remove(u'\r');
        for (const QString &l : Funcoes::MyWrapText(mensagem, W).split(u'\n')) {
            Linha(l);
            // Tested after wrapping, so the words must stand at the start of a printed line and
            // the numbers must be on that same line.
            if (l.toLower().startsWith(u"total geral:"_s)) SomasDaLinha(l, quantidade, valor);
        }
        Linha(Regua(W));
        q->Next();
        // The row is now the next one, so a different procedure or the end of the data means the
        // group is complete. Two messages with 2 and 10,00, then 3 and 15,00, give a total of 5
        // and 25,00. Groups whose value is not above 0 get no total line.
        if (valor > 0 && (q->Eof() || fProc->AsString() != procedimento)) {
            Linha(Funcoes::PadR(u"Total de "_s + procedimento.toUpper() + u':', W - 19) + u' '
                  + Funcoes::PadL(Quantidade(quantidade), 7) + u' '
                  + Funcoes::PadL(Funcoes::FormatFloat(u",0.00;(,0.00);-"_s, valor), 10));
            Linha(Regua(W));
        }
    }
    Linha();
    Linha();
}

} // namespace

// A new object for each call, so adjustments from one report cannot reach the next.
void Imprime(TTextPrinter &Impressora, const TContextoDaPosicao &Contexto)
{
    TEstatisticas(Impressora, Contexto).Imprime();
}

// Replaces the clock for all later reports; an empty function brings the system time back.
void SetRelogio(std::function<TDateTime()> Relogio) { relogio() = std::move(Relogio); }

} // namespace EstatisticasDaPosicao
