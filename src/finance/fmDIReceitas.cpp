/*
 * Builds the income reports of a dialog: what the user chose becomes a TParametros, Condicoes
 * turns that into bound SQL conditions with their printed captions, and SqlAnalitico or
 * SqlSintetico wraps them in a full query. The analytic report lists accounts under a grouping and
 * a customer with three levels of totals; the summarised one prints one line per group, split by
 * due date and payment. A third choice goes through Posicao and a function hook instead of a query
 * built here. Both report classes read their fields while printing and add up totals as each
 * detail row prints, so their sums must be cleared before every run. The SQL aliases L, C, Cl and
 * G tie the conditions, the grouping expressions and the joins together and have to change
 * together.
 */
#include "finance/fmDIReceitas.h"

#include "cash/ControlesDoCaixa.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDIReceitas {

// Hook for the third report, empty until some other code assigns it. buOKClick tests it before the
// call, because calling an empty std::function throws std::bad_function_call. The second argument
// is the same preview or print tag that the other two reports receive.
std::function<void(const TPosicao &, int)> PosicaoFinanceira;

namespace receitas {

// Builds the column name out of the caption shown in the combo, so the captions in Bases are part
// of the SQL. Basis 1 gives L.DataDaInclusão, the one that takes "Da"; basis 3 gives
// L.DataDeEmissão and basis 4 gives C.DataDeVencimento. Bases 1 to 3 are columns of the launch and
// those above of its account. Basis 0 has no column, so callers must exclude it.
QString colunaDaBase(int b)
{
    return (b <= 3 ? u"L"_s : u"C"_s) + u".DataD"_s + (b == 1 ? u"a"_s : u"e"_s) + Bases().at(b);
}

// Turns a literal of this source into a quoted SQL string. The UTF-8 conversion keeps the accents
// of texts such as "(Não Informada)".
QString citado(const char *texto) { return DataBase::SrvQuotedStr(QString::fromUtf8(texto)); }

} // namespace receitas

// The position in this list is the number of the basis everywhere in this code. Renaming,
// translating or reordering an entry changes the column that colunaDaBase produces, not just the
// text on screen.
QStringList Bases()
{
    return {u"(Todas)"_s, u"Inclusão"_s, u"Edição"_s, u"Emissão"_s, u"Vencimento"_s, u"Recebimento"_s, u"Pagamento"_s};
}

// Positions match the cases of ExpressaoDoGrupo and JuncaoDoGrupo, so a new grouping needs an
// entry here, a case there and a value in the cbAgrupar combo.
QStringList Agrupamentos()
{
    return {u"(Não Agrupar)"_s, u"Unidade"_s,         u"Centro de Resultado"_s, u"Grupo"_s, u"Tipo de Cliente"_s,
            u"Agente Cobrador"_s, u"Convênio"_s, u"UF"_s, u"UF-Cidade"_s, u"UF-Cidade-Bairro"_s};
}

// Gives the SQL expression that labels a group. The same text is selected as Grupo and, when there
// is a grouping, repeated in ORDER BY and GROUP BY, so it has to be valid in all three places.
// Alias G exists only when JuncaoDoGrupo adds its join, which is why both functions must be given
// the same number.
QString ExpressaoDoGrupo(int Agrupar)
{
    using receitas::citado;
    const QString uf = DataBase::SrvIsNull(u"Cl.UF"_s, citado("(NI)"));
    // The wider place labels contain the narrower ones: grouping 8 gives state and city, and
    // grouping 9 adds the district to that. Two cities of the same name in different states
    // therefore stay in separate groups. Each part has its own replacement for null, since one
    // null part could make the whole concatenation null.
    const QString cidade = DataBase::SrvConcat({uf, citado(" "), DataBase::SrvIsNull(u"Cl.Cidade"_s, citado("(Não Informada)"))});
    switch (Agrupar) {
    // A constant puts all rows in one group, so the group bands of the analytic report still work
    // when no grouping is chosen.
    case 0: return citado("(GERAL)");
    case 1: return u"G.Nome"_s;
    case 2: return DataBase::SrvIsNull(u"G.Descrição"_s, citado("(Não Informado)"));
    case 3:
    case 4:
    case 5: return u"G.Descrição"_s;
    case 6: return DataBase::SrvIsNull(u"G.Nome"_s, citado("(Não Informado)"));
    case 7: return uf;
    case 8: return cidade;
    case 9: return DataBase::SrvConcat({cidade, citado(" "), DataBase::SrvIsNull(u"Cl.Bairro"_s, citado("(Não Informado)"))});
    default: Funcoes::Nunca(u"Condição inválida."_s);
    }
    return {};
}

// Returns the join that supplies alias G, or an empty text for grouping 0 and for the three place
// groupings, which need only the customer columns already joined as Cl. The callers leave out the
// line when the text is empty.
QString JuncaoDoGrupo(int Agrupar, bool Sintetico)
{
    switch (Agrupar) {
    case 1:
        // The two reports group by a different unit: the summarised one uses the unit of the
        // customer, the analytic one the unit of the launch. The unit filter of Condicoes tests
        // L.Unidade in both.
        return Sintetico ? u"JOIN Unidades G ON Cl.Unidade = G.Código"_s : u"JOIN Unidades G ON L.Unidade = G.Código"_s;
    case 2: return u"JOIN CentrosDeResultado G ON L.CentroDeResultado = G.Código"_s;
    case 3: return u"JOIN Grupos G ON Cl.Grupo = G.Código"_s;
    case 4: return u"JOIN TiposDeCliente G ON Cl.TipoDeCliente = G.Código"_s;
    case 5: return u"JOIN AgentesCobradores G ON Cl.AgenteCobrador = G.Código"_s;
    // An outer join keeps customers without an agreement in the report; their G.Nome is null and
    // ExpressaoDoGrupo labels them "(Não Informado)". An inner join would drop their accounts from
    // the totals.
    case 6: return u"LEFT JOIN Convênios G ON Cl.Convênio = G.Código"_s;
    default: return {};
    }
}

// Collects the WHERE lines, the values bound to them and the captions printed under the report
// title. A filter has to add all three together: a line without its value leaves a parameter
// unbound, and one without its caption gives a report that doesn't say how it was narrowed. The
// conditions refer only to L, C and Cl, which both queries define.
RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P, bool Sintetico)
{
    Q_UNUSED(Sintetico);   // the group is one code either way: the same bound equality
    RelatoriosFinanceiros::TCondicoes c;
    const QStringList bases = Bases();
    // The range test keeps the index valid for Bases and for colunaDaBase. Basis 0 adds no period
    // at all. For example, basis 4 adds the line (C.DataDeVencimento BETWEEN :De AND :Ate) AND,
    // with both ends included.
    if (P.Competencia > 0 && P.Competencia <= 6) {
        c.Linha(u"("_s + receitas::colunaDaBase(P.Competencia) + u" BETWEEN :De AND :Ate) AND"_s);
        c.Valor(u"De"_s, QVariant::fromValue(P.De));
        c.Valor(u"Ate"_s, QVariant::fromValue(P.Ate));
        c.Criterio(bases[P.Competencia] + u' ' + Funcoes::AmaciaPeriodo(1, true, P.De, P.Ate));
        // The second period counts only inside the first, as regras shows by disabling it on
        // screen. It has its own parameter names, De2 and Ate2, so both periods can be bound in
        // one statement and a row must satisfy both.
        if (P.Competencia2 > 0 && P.Competencia2 <= 6) {
            c.Linha(u"("_s + receitas::colunaDaBase(P.Competencia2) + u" BETWEEN :De2 AND :Ate2) AND"_s);
            c.Valor(u"De2"_s, QVariant::fromValue(P.De2));
            c.Valor(u"Ate2"_s, QVariant::fromValue(P.Ate2));
            c.Criterio(bases[P.Competencia2] + u' ' + Funcoes::AmaciaPeriodo(1, true, P.De2, P.Ate2));
        }
    }
    // Handles the filters whose codes are positive integers. No choice, or a code of zero or less,
    // means no filter, so nothing is added. Unit 3 adds (L.Unidade = :Unidade) AND, binds 3 to
    // Unidade and prints the unit's name.
    const auto numero = [&c](const TEscolha &e, const QString &coluna, const QString &nome, const QString &rotulo) {
        if (!e.Tem() || e.Codigo.toInt() <= 0) return;
        c.Linha(u"("_s + coluna + u" = :"_s + nome + u") AND"_s);
        c.Valor(nome, e.Codigo.toInt());
        c.Criterio(rotulo + e.Nome);
    };
    numero(P.Unidade, u"L.Unidade"_s, u"Unidade"_s, u"Unidade: "_s);
    if (P.Historico.Tem()) {
        // The condition comes from a shared helper that also receives c and the parameter name, so
        // only the caption is added here. The account plan code is passed as text.
        c.Linha(RelatoriosFinanceiros::CondicaoDeHistorico(u"L.Histórico"_s, P.Historico.Codigo.toString(), u"Historico"_s, c) +
                u" AND"_s);
        c.Criterio(u"Histórico: "_s + P.Historico.Nome);
    }
    numero(P.CentroDeResultado, u"L.CentroDeResultado"_s, u"CentroDeResultado"_s, u"Centro de Resultado: "_s);
    numero(P.ContaCorrente, u"C.ContaCorrente"_s, u"ContaCorrente"_s, u"Conta Corrente: "_s);
    if (P.Situacao.Tem()) {
        // "Inativos" is the code 0: a real choice
        c.Linha(u"(Cl.Ativo = :Situacao) AND"_s);
        c.Valor(u"Situacao"_s, P.Situacao.Codigo.toInt());
        c.Criterio(u"Situação: "_s + P.Situacao.Nome);
    }
    if (P.Grupo.Tem()) {
        // Group codes are text, unlike the codes that go through numero, so the value is bound as
        // a string and no test for a positive number applies.
        c.Linha(u"(Cl.Grupo = :Grupo) AND"_s);
        c.Valor(u"Grupo"_s, P.Grupo.Codigo.toString());
        c.Criterio(u"Grupo: "_s + P.Grupo.Nome);
    }
    numero(P.TipoDeCliente, u"Cl.TipoDeCliente"_s, u"TipoDeCliente"_s, u"Tipo de cliente: "_s);
    numero(P.AgenteCobrador, u"Cl.AgenteCobrador"_s, u"AgenteCobrador"_s, u"Agente cobrador: "_s);
    numero(P.Convenio, u"Cl.Convênio"_s, u"Convenio"_s, u"Convênio: "_s);
    // Has to stay the last line: every earlier line ends in AND and this one closes the chain. As
    // it is unconditional, WHERE has a body even when the user sets no filter.
    c.Linha(u"(C.Natureza = +1)"_s);
    return c;
}

// Returns one row per account, already in the order the report bands need. The column aliases are
// the names that the analytic report looks up while printing, so renaming one here breaks the
// report only when it runs.
QString SqlAnalitico(const TParametros &P, const RelatoriosFinanceiros::TCondicoes &C)
{
    const QString grupo = ExpressaoDoGrupo(P.Agrupar);
    QStringList s;
    s << u"SELECT "_s + grupo + u" AS Grupo,"_s
      << u"L.Cliente, Cl.Nome AS ClientesNome, C.Código AS Conta, U.Sigla AS UnidadesSigla, H.Descrição AS "
         "HistóricosDescrição, L.Memorando, L.NF, L.NFSérie, L.DataDeEmissão, C.DataDeVencimento, C.ValorDaConta, "
         "C.FormaDePagamento, F.Sigla AS FormaDePagamentoSigla, C.DataDePagamento, "_s +
             FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" AS Acréscimos, "_s +
             FuncoesFinanceiras::ContasQueryDescontos(u"L"_s, u"C"_s) + u" AS Descontos, "_s +
             FuncoesFinanceiras::ContasQueryValor(u"L"_s, u"C"_s) + u" AS ValorPago, C.Lançamento"_s;
    s << u"FROM (((((Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN Unidades U ON L.Unidade = "
         "U.Código) INNER JOIN Históricos H ON L.Histórico = H.Código) INNER JOIN Clientes Cl ON L.Cliente = Cl.Código) "
         "INNER JOIN FormasDePagamento F ON C.FormaDePagamento = F.Código)"_s;
    const QString juncao = JuncaoDoGrupo(P.Agrupar, false);
    if (!juncao.isEmpty()) s << juncao;
    // Streaming the list appends each condition as a separate line of the statement. They go in
    // unchanged, so their order in Condicoes is their order here.
    s << u"WHERE"_s << C.Linhas;
    s << u"ORDER BY"_s
      << (P.Agrupar == 0 ? QString() : grupo + u", "_s) + u"Cl.Nome, L.Cliente, C.DataDePagamento, C.DataDeVencimento, C.Código"_s;
    return s.join(u'\n');
}

// Returns one row per group with four sums, which split the accounts by due date before :Hoje or
// not, and by paid or unpaid. With :Hoje on the 10th, an unpaid account due on the 9th goes to VA
// and a paid one to VE; one due on the 10th itself goes to AA or AE, because the second pair uses
// >=.
QString SqlSintetico(const TParametros &P, const RelatoriosFinanceiros::TCondicoes &C)
{
    const QString grupo = ExpressaoDoGrupo(P.Agrupar);
    const QString valor = FuncoesFinanceiras::ContasQueryValor(u"L"_s, u"C"_s);
    // The value is NULL outside its case, so SUM skips the row. A group with no account in a case
    // gets NULL for that sum rather than zero.
    const auto caso = [](const QString &condicao, const QString &v) { return DataBase::SrvIIf(condicao, v, u"NULL"_s); };
    QStringList s;
    s << u"SELECT "_s + grupo + u" AS Grupo,"_s
      << u"SUM("_s + caso(u"(C.DataDeVencimento < :Hoje) AND (C.DataDePagamento IS NULL)"_s, valor) + u") AS VA,"_s
      << u"SUM("_s + caso(u"(C.DataDeVencimento < :Hoje) AND (C.DataDePagamento IS NOT NULL)"_s, u"C.ValorPago"_s) +
             u") AS VE,"_s
      << u"SUM("_s + caso(u"(C.DataDeVencimento >= :Hoje) AND (C.DataDePagamento IS NULL)"_s, valor) + u") AS AA,"_s
      << u"SUM("_s + caso(u"(C.DataDeVencimento >= :Hoje) AND (C.DataDePagamento IS NOT NULL)"_s, u"C.ValorPago"_s) +
             u") AS AE"_s;
    s << u"FROM ((Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN Clientes Cl ON L.Cliente = "
         "Cl.Código)"_s;
    const QString juncao = JuncaoDoGrupo(P.Agrupar, true);
    if (!juncao.isEmpty()) s << juncao;
    s << u"WHERE"_s << C.Linhas;
    // Without a grouping the statement is a plain aggregate over all rows, which returns exactly
    // one row even when no account matches.
    if (P.Agrupar != 0) s << u"GROUP BY"_s << grupo << u"ORDER BY"_s << grupo;
    return s.join(u'\n');
}

// Translates the same choices for the PosicaoFinanceira hook, which receives conditions and values
// instead of a finished statement. Its conditions use alias F for the customer columns where
// Condicoes uses Cl, and they carry no AND, so the receiver has to join them.
TPosicao Posicao(const TParametros &P)
{
    TPosicao r;
    QStringList criterios;
    if (P.Historico.Tem()) {
        r.Historico = P.Historico.Codigo.toString();
        criterios << u"Histórico: "_s + P.Historico.Nome;
    }
    // Only issue, due date and payment set a range for this report. The dates are widened to whole
    // days, so the times chosen in the dialog play no part here.
    if (P.Competencia == 3 || P.Competencia == 4 || P.Competencia == 6) {
        r.Faixa = P.Competencia;
        r.De = Funcoes::BeginOfDay(P.De);
        r.Ate = Funcoes::EndOfDay(true, P.Ate);
        criterios << Bases().at(P.Competencia) + u' ' + Funcoes::AmaciaPeriodo(0, false, r.De, r.Ate);
    }
    // Tests only whether there is a choice, because for the status the code 0 is a real one. The
    // calls for unit, customer type, collector and agreement therefore test for a positive code
    // first. The last argument says whether the code is bound as text or as an integer.
    const auto filtro = [&](const TEscolha &e, const QString &coluna, const QString &nome, const QString &rotulo,
                            bool texto) {
        if (!e.Tem()) return;
        r.Filtros << u"("_s + coluna + u" = :"_s + nome + u')';
        r.Valores.insert(nome, texto ? QVariant(e.Codigo.toString()) : QVariant(e.Codigo.toInt()));
        criterios << rotulo + e.Nome;
    };
    filtro(P.Situacao, u"F.Ativo"_s, u"Situacao"_s, u"Situação: "_s, false);
    if (P.Unidade.Codigo.toInt() > 0) filtro(P.Unidade, u"F.Unidade"_s, u"Unidade"_s, u"Unidade: "_s, false);
    filtro(P.Grupo, u"F.Grupo"_s, u"Grupo"_s, u"Grupo: "_s, true);
    if (P.TipoDeCliente.Codigo.toInt() > 0)
        filtro(P.TipoDeCliente, u"F.TipoDeCliente"_s, u"TipoDeCliente"_s, u"Tipo de cliente: "_s, false);
    if (P.AgenteCobrador.Codigo.toInt() > 0)
        filtro(P.AgenteCobrador, u"F.AgenteCobrador"_s, u"AgenteCobrador"_s, u"Agente cobrador: "_s, false);
    if (P.Convenio.Codigo.toInt() > 0) filtro(P.Convenio, u"F.Convênio"_s, u"Convenio"_s, u"Convênio: "_s, false);
    r.Criterios = criterios.join(u';');
    return r;
}

} // namespace fmDIReceitas

// ---------------------------------------------------------------------------------------------

namespace fmDIReceitas {
namespace receitas {

// The sections are for positive, negative and zero amounts; the last one prints a zero as a dash,
// which keeps empty columns easy to read.
const QString kMascaraReceitas = u",0.00;;-"_s;

// Zero and one take the singular: 0 gives "0 Conta", 1 gives "1 Conta" and 2 gives "2 Contas".
QString contas(int n) { return Funcoes::MyFormatInt(n) + u" Conta"_s + (n > 1 ? u"s"_s : QString()); }

// A null date gives an empty text, so no date is formatted from a missing value.
QString dataEHoraReceitas(TField *f)
{
    if (f->IsNull()) return {};
    return Funcoes::MyFormatDateTime(f->AsDateTime());
}

} // namespace receitas
} // namespace fmDIReceitas

// Lays out the bands and gives them closures that are evaluated while printing. The constructor
// runs before buOKClick sets the SQL, so nothing here may read a field directly. The customer
// group is nested in the grouping that T_RL_G1 provides, and each level has a footer with its own
// sums.
T_fmDIReceitas_RL_Analiticas::T_fmDIReceitas_RL_Analiticas(QObject *parent) : T_RL_G1(parent)
{
    using namespace fmDIReceitas::receitas;
    setObjectName(u"_fmDIReceitas_RL_Analiticas"_s);
    qrRelatorio->ReportTitle = u"Favorecidos"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    Shading = true;
    qrgrCliente = qrRelatorio->AddBand(rbGroupHeader, u"qrgrCliente"_s);
    qrgrCliente->Font = Relatorio::ReportFont(8, true);
    qrgrCliente->ReprintOnNewPage = true;
    qrbnClienteRodape = qrRelatorio->AddBand(rbGroupFooter, u"qrbnClienteRodape"_s);
    qrbnClienteRodape->Font = Relatorio::ReportFont(8, true);
    // Pairs the customer header with its footer, so the footer closes the group that this header
    // opened.
    qrgrCliente->FooterBand = qrbnClienteRodape;

    struct TColuna {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment alinhamento;
    };
    // A4 portrait: 187 mm between the margins
    static const TColuna colunas[] = {{"Vencto.", 0, 16, Qt::AlignLeft},  {"Valor", 16, 18, Qt::AlignRight},
                                      {"Acr.", 34, 14, Qt::AlignRight},   {"Desc.", 48, 14, Qt::AlignRight},
                                      {"Pgto.", 63, 16, Qt::AlignLeft},   {"Total", 79, 18, Qt::AlignRight},
                                      {"Conta/Emissão/Histórico/Memorando", 99, 78, Qt::AlignLeft},
                                      {"FP", 178, 9, Qt::AlignLeft}};
    qrbnCabecalho->Height = 5;
    for (const TColuna &c : colunas) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.alinhamento;
    }
    // Looks the field up by name each time it is called, which keeps the closures valid although
    // the query is given its SQL only after construction.
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    const auto texto = [](TQRBand *banda, const QString &nome, int coluna, std::function<QVariant()> e,
                          const QString &mascara = QString()) {
        auto *t = banda->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Mask = mascara;
        t->Left = colunas[coluna].esquerda, t->Width = colunas[coluna].largura;
        t->Alignment = colunas[coluna].alinhamento;
        return t;
    };
    // Returns an empty text for a null date, so the payment column stays blank on unpaid accounts.
    const auto data = [campo](const char *n) -> QVariant {
        TField *f = campo(QString::fromUtf8(n));
        return f->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, f->AsDateTime());
    };
    const auto dinheiro = [campo](const char *n) { return campo(QString::fromUtf8(n))->AsCurrency().toDouble(); };
    texto(qrbnDetalhe, u"qrdbDataDeVencimento"_s, 0, [data] { return data("DataDeVencimento"); });
    texto(qrbnDetalhe, u"qrdbValorDaConta"_s, 1, [dinheiro] { return dinheiro("ValorDaConta"); }, kMascaraReceitas);
    texto(qrbnDetalhe, u"qrdbAcrescimos"_s, 2, [dinheiro] { return dinheiro("Acréscimos"); }, kMascaraReceitas);
    texto(qrbnDetalhe, u"qrdbDescontos"_s, 3, [dinheiro] { return dinheiro("Descontos"); }, kMascaraReceitas);
    texto(qrbnDetalhe, u"qrdbDataDePagamento"_s, 4, [data] { return data("DataDePagamento"); });
    texto(qrbnDetalhe, u"qrdbValorPago"_s, 5, [dinheiro] { return dinheiro("ValorPago"); }, kMascaraReceitas);
    texto(qrbnDetalhe, u"qrexConta"_s, 6, [this] { return TextoDaConta(); });
    texto(qrbnDetalhe, u"qrdbFormaDePagamento"_s, 7, [campo] { return campo(u"FormaDePagamentoSigla"_s)->AsString(); });

    // the sums of the three levels as each row prints
    auto contaLinha = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, contaLinha, campo](TQRBand *b, bool impresso) {
        if (contaLinha) contaLinha(b, impresso);
        // A band that was not printed must not be counted, or the totals would differ from the
        // rows on paper.
        if (!impresso) return;
        // Each row is added to all three levels at once. The group and customer sums are cleared
        // by their own headers, the general one only when the report starts.
        for (TSomas *s : {&grupo_, &cliente_, &geral_}) {
            s->Valor += campo(u"ValorDaConta"_s)->AsCurrency();
            s->Acrescimos += campo(u"Acréscimos"_s)->AsCurrency();
            s->Descontos += campo(u"Descontos"_s)->AsCurrency();
            s->Pago += campo(u"ValorPago"_s)->AsCurrency();
            ++s->Contas;
        }
    };
    // Puts one set of totals on a footer, below the columns they belong to; the payment date
    // column has none. The function s returns the sums as they stand at print time, so passing a
    // TSomas by value here instead would print the zeros of construction.
    const auto somas = [texto](TQRBand *banda, const QString &nome, std::function<TSomas()> s, const QString &mascaraValor) {
        texto(banda, u"qrex"_s + nome + u"Valor"_s, 1, [s] { return s().Valor.toDouble(); }, mascaraValor);
        texto(banda, u"qrex"_s + nome + u"Acrescimos"_s, 2, [s] { return s().Acrescimos.toDouble(); }, kMascaraReceitas);
        texto(banda, u"qrex"_s + nome + u"Descontos"_s, 3, [s] { return s().Descontos.toDouble(); }, kMascaraReceitas);
        texto(banda, u"qrex"_s + nome + u"ValorPago"_s, 5, [s] { return s().Pago.toDouble(); }, kMascaraReceitas);
        auto *n = texto(banda, u"qrex"_s + nome + u"Contas"_s, 6, [s] { return contas(s().Contas); });
        // The count shares the wide text column with the caption of the total. It starts at 99 +
        // 40 = 139 mm, where the longest caption ends, and stops at 177 mm, just before the last
        // column at 178.
        n->Left += 40, n->Width = 38;
    };

    // first group: the grouping's text
    qrgrGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    auto *exGrupo = qrgrGrupo->Add<TQRExpr>(u"qrexGrupo"_s);
    exGrupo->Width = 150;
    exGrupo->Expression = [campo] { return campo(u"Grupo"_s)->AsString(); };
    // Clears the sums before the first row of the new group is added. The footer of the previous
    // group has to be printed by then.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = TSomas(); };
    qrbnGrupoRodape->Height = 5;
    // Holds the title of the group being printed. The header stores it and the footer reads it, so
    // the footer names the group that has just ended even if the query has moved on to the next
    // row. It is shared because both closures outlive the constructor.
    auto tituloDoGrupo = std::make_shared<QString>();
    qrgrGrupo->AfterPrint = [this, campo, tituloDoGrupo](TQRBand *, bool) {
        *tituloDoGrupo = campo(u"Grupo"_s)->AsString();
        // Puts the detail band back to white after each header, so the shading of one group
        // doesn't carry over into the next.
        qrbnDetalhe->Color = Qt::white;
    };
    auto *exTotalGrupo = qrbnGrupoRodape->Add<TQRExpr>(u"qrexTotalGrupo"_s);
    exTotalGrupo->Left = 99, exTotalGrupo->Width = 40;
    exTotalGrupo->Expression = [tituloDoGrupo] {
        return tituloDoGrupo->isEmpty() ? u"Total:"_s : u"Total de "_s + *tituloDoGrupo + u':';
    };
    somas(qrbnGrupoRodape, u"Grupo"_s, [this] { return grupo_; }, kMascaraReceitas);

    // second group: the customer inside the grouping
    qrgrCliente->Expression = [campo] { return campo(u"Grupo"_s)->AsString() + u'|' + campo(u"Cliente"_s)->AsString(); };
    auto *exCliente = qrgrCliente->Add<TQRExpr>(u"qrexCliente"_s);
    exCliente->Width = 150;
    exCliente->Expression = [campo] {
        return FuncoesGerais::NumeroDoCliente(campo(u"Cliente"_s)->AsString()) + u' ' + campo(u"ClientesNome"_s)->AsString();
    };
    qrgrCliente->BeforePrint = [this](TQRBand *, bool &) { cliente_ = TSomas(); };
    qrgrCliente->AfterPrint = [this](TQRBand *, bool) { qrbnDetalhe->Color = Qt::white; };
    qrbnClienteRodape->Height = 5;
    auto *lbTotalCliente = qrbnClienteRodape->Add<TQRLabel>(u"qrlbTotalCliente"_s);
    lbTotalCliente->Caption = u"Total:"_s;
    lbTotalCliente->Left = 99, lbTotalCliente->Width = 30;
    // The account value uses a mask without a section for zero here, so a customer total of zero
    // prints as a number and not as a dash.
    somas(qrbnClienteRodape, u"Cliente"_s, [this] { return cliente_; }, u",0.00"_s);

    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *lbGeral = qrbnSumario->Add<TQRLabel>(u"qrlbTotalGeral"_s);
    lbGeral->Caption = u"Total Geral:"_s;
    lbGeral->Left = 99, lbGeral->Width = 30, lbGeral->Top = 1;
    somas(qrbnSumario, u"Geral"_s, [this] { return geral_; }, kMascaraReceitas);
}

// Clears the three levels before the base class prepares the run. Without this a report run twice
// from one object, such as a preview followed by a print, would add the second run to the totals
// of the first.
void T_fmDIReceitas_RL_Analiticas::qrRelatorioBeforePrint(bool &PrintReport)
{
    grupo_ = cliente_ = geral_ = TSomas();
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Joins the account number, issue date, history, invoice and memo into the one wide column. The
// invoice appears only when its number is above zero, with the series attached: number 45 and
// series A print as "nf 45A". An empty memo adds no trailing comma.
QString T_fmDIReceitas_RL_Analiticas::TextoDaConta() const
{
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    QString t = FuncoesGerais::MultID(campo(u"Conta"_s)->AsInteger()) + u' ' +
                fmDIReceitas::receitas::dataEHoraReceitas(campo(u"DataDeEmissão"_s)) + u", "_s +
                campo(u"HistóricosDescrição"_s)->AsString();
    if (campo(u"NF"_s)->AsInteger() > 0)
        t += u" nf "_s + QString::number(campo(u"NF"_s)->AsInteger()) + campo(u"NFSérie"_s)->AsString();
    const QString memo = campo(u"Memorando"_s)->AsString();
    if (!memo.isEmpty()) t += u", "_s + memo;
    return t;
}

// ---------------------------------------------------------------------------------------------

namespace fmDIReceitas {
namespace receitas {

// Prints a part as a percentage of its whole with one decimal, so 30 of 120 gives 25 percent. A
// whole of zero is replaced by one before the division, so a group with no amounts prints zero
// instead of dividing by zero.
QString percentual(Currency Parte, Currency Todo)
{
    const double p = Parte.toDouble() / Funcoes::OneIfZero(Todo.toDouble()) * 100.0;
    return Funcoes::FormatFloat(u"0.0"_s, p) + u'%';
}

} // namespace receitas
} // namespace fmDIReceitas

// Prints the groups of SqlSintetico on a landscape page. Only the four sums of the query are read
// or accumulated; the subtotals, the grand total and the percentages are worked out from them when
// each cell is evaluated, for the detail rows and the summary alike.
T_fmDIReceitas_RL_Sinteticas::T_fmDIReceitas_RL_Sinteticas(QObject *parent) : T_RL(parent)
{
    using fmDIReceitas::receitas::percentual;
    setObjectName(u"_fmDIReceitas_RL_Sinteticas"_s);
    qrRelatorio->ReportTitle = u"Receitas Resumidas"_s;
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    // Landscape is obtained by exchanging the width and height of A4 and passing the result as a
    // paper size of its own; the exact match keeps it from being replaced by a standard size.
    UsaPapel(QPageSize(QSizeF(a4.height(), a4.width()), QPageSize::Millimeter, u"A4"_s, QPageSize::ExactMatch));
    Shading = true;
    // landscape A4: 277 mm; the group, then seven amounts of 24 mm and six percentages of 12 mm
    const double g = 70, v = 24, p = 11;
    // Every column takes the width of an amount plus its percentage, 35 mm, after the 70 mm of the
    // group. Column 3 starts at 70 + 3 * 35 = 175 mm and its percentage at 199 mm.
    const auto esquerda = [=](int i) {
        // VA VE VT | AA AE AT | Total: each amount but Total followed by its percentage
        return g + i * (v + p);
    };
    qrbnCabecalho->Height = 9;
    const auto rotulo = [this](const QString &nome, const QString &texto, double l, double w, double t,
                               Qt::Alignment a = Qt::AlignRight) {
        auto *r = qrbnCabecalho->Add<TQRLabel>(nome);
        r->Caption = texto, r->Left = l, r->Width = w, r->Top = t, r->Alignment = a;
        return r;
    };
    rotulo(u"qrlbGrupo"_s, u"Grupo"_s, 0, g, 4, Qt::AlignLeft);
    // Each of the two upper headings spans three columns, 105 mm, and is centred over them. The
    // captions below repeat, so these headings are what tells the two blocks apart.
    rotulo(u"qrlbVencidas"_s, u"V E N C I D A S "_s, esquerda(0), 3 * (v + p), 0, Qt::AlignHCenter);
    rotulo(u"qrlbAVencer"_s, u"A   V E N C E R"_s, esquerda(3), 3 * (v + p), 0, Qt::AlignHCenter);
    const QStringList titulos{u"Em Aberto"_s, u"Efetivadas"_s, u"Total"_s, u"Em Aberto"_s, u"Efetivadas"_s, u"Total"_s,
                              u"Total Geral"_s};
    for (int i = 0; i < 7; ++i) rotulo(u"qrlbColuna"_s + QString::number(i), titulos[i], esquerda(i), v, 4);

    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n))->AsCurrency(); };
    // the row's seven amounts and the wholes of their percentages
    struct TLinha {
        Currency va, ve, aa, ae;
        Currency vt() const { return va + ve; }
        Currency at() const { return aa + ae; }
        Currency total() const { return vt() + at(); }
        Currency valor(int i) const
        {
            switch (i) {
            case 0: return va;
            case 1: return ve;
            case 2: return vt();
            case 3: return aa;
            case 4: return ae;
            case 5: return at();
            default: return total();
            }
        }
        // Picks the whole for a percentage. Open and settled amounts are measured against their
        // own block, and the two block totals against the grand total. With va 30, ve 70, aa 50
        // and ae 50, the first prints 30 percent of 100, aa prints 50 percent of 100, and the
        // overdue total prints 50 percent of 200.
        Currency todo(int i) const { return i == 0 || i == 1 ? vt() : i == 3 || i == 4 ? at() : total(); }
    };
    const auto linha = [campo] { return TLinha{campo("VA"), campo("VE"), campo("AA"), campo("AE")}; };
    // Supplies the accumulated sums in the same shape as a row, so the summary percentages are
    // computed from the totals. Adding up or averaging the percentages of the rows would give
    // another result.
    const auto soma = [this] { return TLinha{va_, ve_, aa_, ae_}; };
    // Captures by reference because it is used only inside the constructor. The closures it
    // creates run later, while printing, so they copy l and i instead.
    const auto colunas = [&](TQRBand *banda, const QString &prefixo, std::function<TLinha()> l, const QString &mascara) {
        for (int i = 0; i < 7; ++i) {
            auto *e = banda->Add<TQRExpr>(prefixo + QString::number(i));
            e->Left = esquerda(i), e->Width = v, e->Alignment = Qt::AlignRight, e->Mask = mascara;
            e->Expression = [l, i] { return l().valor(i).toDouble(); };
            // The grand total is the last column and has no larger whole to be compared with, so
            // it gets no percentage.
            if (i == 6) break;
            auto *pc = banda->Add<TQRExpr>(prefixo + u"Percentual"_s + QString::number(i));
            pc->Left = esquerda(i) + v, pc->Width = p, pc->Alignment = Qt::AlignRight;
            // The size is taken from the band once, at this moment, so a band must have its own
            // font before colunas is called for it. Turning ParentFont off keeps the smaller size.
            pc->Font = Relatorio::ReportFont(banda->Font.pointSizeF() - 1, banda->Font.bold());
            pc->ParentFont = false;
            pc->Expression = [l, i] {
                const TLinha x = l();
                return percentual(x.valor(i), x.todo(i));
            };
        }
    };
    auto *exGrupo = qrbnDetalhe->Add<TQRExpr>(u"qrexGrupo"_s);
    exGrupo->Width = g;
    exGrupo->Expression = [this] { return qeRelatorio->FieldByName(u"Grupo"_s)->AsString(); };
    colunas(qrbnDetalhe, u"qrexValor"_s, linha, u",0.00;(-,0.00);-"_s);
    auto contaLinha = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, contaLinha, campo](TQRBand *b, bool impresso) {
        if (contaLinha) contaLinha(b, impresso);
        if (!impresso) return;
        // Only the four basic amounts are accumulated; adding the subtotals too would create
        // figures that could disagree with them.
        va_ += campo("VA"), ve_ += campo("VE"), aa_ += campo("AA"), ae_ += campo("AE");
    };
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *lbTotal = qrbnSumario->Add<TQRLabel>(u"qrlbTotal"_s);
    lbTotal->Caption = u"Total:"_s;
    lbTotal->Width = g, lbTotal->Top = 1;
    colunas(qrbnSumario, u"qrexSoma"_s, soma, u",0.00;(,0.00);-"_s);
    // Runs after colunas has added its cells, so that every control of the band, label included,
    // sits on the same line.
    for (TQRPrintable *c : qrbnSumario->Controls()) c->Top = 1;
}

// Starts each run from zero, before the base class prepares it, for the same reason as in the
// analytic report.
void T_fmDIReceitas_RL_Sinteticas::qrRelatorioBeforePrint(bool &PrintReport)
{
    va_ = ve_ = aa_ = ae_ = Currency();
    T_RL::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------

namespace fmDIReceitas {
namespace receitas {

// Stores a number with each caption so that settings and tests don't depend on the text. If the
// list of values is shorter than the list of captions, the remaining items store their position.
QComboBox *comboReceitas(QWidget *pai, const char *nome, const QStringList &itens, const QList<int> &valores)
{
    auto *c = new QComboBox(pai);
    c->setObjectName(QString::fromLatin1(nome));
    for (int i = 0; i < itens.size(); ++i) c->addItem(itens[i], valores.value(i, i));
    return c;
}

// A stored number that the combo doesn't have falls back to the first item, so an outdated setting
// still leaves a selection.
int indiceDoValorReceitas(const QComboBox *c, int valor)
{
    const int i = c->findData(valor);
    return i < 0 ? 0 : i;
}

} // namespace receitas
} // namespace fmDIReceitas

// Creates the controls and the record behind the lookups, but opens no query; FormCreate does
// that. The signals are connected last, when every control that regras touches exists.
T_fmDIReceitas::T_fmDIReceitas(QWidget *parent) : T_di(parent)
{
    using namespace fmDIReceitas::receitas;
    setObjectName(u"fmDIReceitas"_s);
    setWindowTitle(u"Receitas"_s);
    // The fields of the record that the lookup lists edit. The names are repeated in the calls to
    // nova and in novoRegistro, and must be the same in all three. Status, history and group are
    // text, the others small integers.
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Histórico"_s, TFieldType::String, 5);
    tbListagem->AddFieldDef(u"CentroDeResultado"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"ContaCorrente"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Situação"_s, TFieldType::String, 1);
    tbListagem->AddFieldDef(u"Grupo"_s, TFieldType::String, 10);
    tbListagem->AddFieldDef(u"TipoDeCliente"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"AgenteCobrador"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Convênio"_s, TFieldType::Smallint);
    tbListagem->OnNewRecord = [this](TDataSet *) { novoRegistro(); };

    // Prepares one query and its source for a lookup and keeps the query in listas_, through which
    // FormCreate opens them all. Both objects are children of the dialog, which destroys them.
    const auto lista = [this](const QString &sql) {
        auto *q = new TQuery(this);
        q->SetSQL(sql);
        auto *ds = new TDataSource(this);
        ds->SetDataSet(q);
        listas_ << q;
        return ds;
    };
    auto *raiz = new QWidget(pnCampos);
    auto *v = new QVBoxLayout(raiz);
    auto *topo = new QFormLayout;
    // The stored numbers 1, 2 and 5 are what buOKClick tests and what the settings keep, so they
    // must not be replaced by the positions.
    cbRelatorio = comboReceitas(raiz, "cbRelatorio", {u"Receitas analíticas"_s, u"Receitas sintéticas"_s, u"Posição financeira"_s},
                        {1, 2, 5});
    topo->addRow(FuncoesForm::Rotulo(u"&Relatório:"_s, cbRelatorio), cbRelatorio);
    v->addLayout(topo);

    auto *gbDatas = new QGroupBox(u"Datas"_s, raiz);
    auto *fd = new QFormLayout(gbDatas);
    QStringList bases = fmDIReceitas::Bases();
    cbCompetencia = comboReceitas(gbDatas, "cbCompetencia", bases, {0, 1, 2, 3, 4, 5, 6});
    // In the second combo the first item means that there is no second period, so it gets another
    // caption. The change affects only this local copy of the list.
    bases[0] = u"(Outro filtro)"_s;
    // the second comboReceitas stores 6 for "Recebimento" and 5 for "Pagamento"; the column follows the caption
    cbCompetencia2 = comboReceitas(gbDatas, "cbCompetencia2", bases, {0, 1, 2, 3, 4, 6, 5});
    // Creates the start and end of a period and hands the four editors back through references to
    // the members, so the two periods share one layout.
    const auto par = [gbDatas](const char *de, const char *hde, const char *ate, const char *hate, QDateEdit *&d1,
                               QTimeEdit *&h1, QDateEdit *&d2, QTimeEdit *&h2) {
        const auto a = RelatoriosFinanceiros::DataHora(gbDatas, QString::fromLatin1(de), QString::fromLatin1(hde));
        const auto b = RelatoriosFinanceiros::DataHora(gbDatas, QString::fromLatin1(ate), QString::fromLatin1(hate));
        d1 = a.Data, h1 = a.Hora, d2 = b.Data, h2 = b.Hora;
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(u"de:"_s));
        h->addWidget(d1);
        h->addWidget(h1);
        h->addWidget(new QLabel(u"até:"_s));
        h->addWidget(d2);
        h->addWidget(h2);
        return h;
    };
    fd->addRow(FuncoesForm::Rotulo(u"&Competência:"_s, cbCompetencia), cbCompetencia);
    fd->addRow(par("dpDataInicial", "dpHoraInicial", "dpDataFinal", "dpHoraFinal", dpDataInicial, dpHoraInicial,
                   dpDataFinal, dpHoraFinal));
    fd->addRow(FuncoesForm::Rotulo(u"&e:"_s, cbCompetencia2), cbCompetencia2);
    fd->addRow(par("dpDataInicial2", "dpHoraInicial2", "dpDataFinal2", "dpHoraFinal2", dpDataInicial2, dpHoraInicial2,
                   dpDataFinal2, dpHoraFinal2));
    v->addWidget(gbDatas);

    pcFiltros = new QTabWidget(raiz);
    pcFiltros->setObjectName(u"pcFiltros"_s);
    auto *tsContas = new QWidget;
    auto *tsClientes = new QWidget;
    pcFiltros->addTab(tsContas, u"Contas"_s);
    pcFiltros->addTab(tsClientes, u"Clientes"_s);
    auto *fc = new QFormLayout(tsContas);
    auto *fl = new QFormLayout(tsClientes);
    const auto nova = [&](QWidget *pagina, QFormLayout *f, const char *nome, const char *campo, TDataSource *ds,
                          const QString &mostra, const QString &vazio, const QString &rotulo) {
        auto *lc = ControlesDoCaixa::NovaLista(pagina, dsDados, QString::fromLatin1(nome), QString::fromUtf8(campo), ds, mostra);
        // The placeholder is what an empty lookup shows, and an empty lookup means no filter.
        lc->setPlaceholderText(vazio);
        f->addRow(FuncoesForm::Rotulo(rotulo, lc), lc);
        return lc;
    };
    lcUnidade = nova(tsContas, fc, "lcUnidade", "Unidade", lista(u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s),
                     u"Nome"_s, u"(Todas)"_s, u"&Unidade:"_s);
    lcHistorico = nova(tsContas, fc, "lcHistorico", "Histórico",
                       lista(u"SELECT Código, Descrição FROM Históricos ORDER BY Nível"_s), u"Descrição"_s, u"(Todos)"_s,
                       u"&Histórico:"_s);
    lcCentroDeResultado = nova(tsContas, fc, "lcCentroDeResultado", "CentroDeResultado",
                               lista(u"SELECT Código, Descrição FROM CentrosDeResultado ORDER BY Descrição"_s),
                               u"Descrição"_s, u"(Todos)"_s, u"&Centro resultado:"_s);
    lcGrupo = nova(tsContas, fc, "lcGrupo", "Grupo", lista(u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s),
                   u"Descrição"_s, u"(Todos)"_s, u"&Grupo:"_s);
    lcTipoDeCliente = nova(tsContas, fc, "lcTipoDeCliente", "TipoDeCliente",
                           lista(u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s), u"Descrição"_s,
                           u"(Todos)"_s, u"&Tipo de cliente:"_s);
    lcSituacao = nova(tsClientes, fl, "lcSituacao", "Situação",
                      lista(u"SELECT '1' AS Código, 'Ativos' AS Descrição UNION ALL SELECT '0', 'Inativos'"_s),
                      u"Descrição"_s, u"(Todas)"_s, u"&Situação:"_s);
    lcAgenteCobrador = nova(tsClientes, fl, "lcAgenteCobrador", "AgenteCobrador",
                            lista(u"SELECT Código, Descrição FROM AgentesCobradores ORDER BY Descrição"_s), u"Descrição"_s,
                            u"(Todos)"_s, u"&Agente cobrador:"_s);
    lcConvenio = nova(tsClientes, fl, "lcConvenio", "Convênio", lista(u"SELECT Código, Nome FROM Convênios ORDER BY Nome"_s),
                      u"Nome"_s, u"(Todos)"_s, u"Conv&ênio:"_s);
    lcContaCorrente = nova(tsClientes, fl, "lcContaCorrente", "ContaCorrente",
                           lista(u"SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"_s), u"Descrição"_s,
                           u"(Todas)"_s, u"C&onta corrente:"_s);
    v->addWidget(pcFiltros);

    auto *fa = new QFormLayout;
    cbAgrupar = comboReceitas(raiz, "cbAgrupar", fmDIReceitas::Agrupamentos(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    fa->addRow(FuncoesForm::Rotulo(u"&Agrupar por:"_s, cbAgrupar), cbAgrupar);
    v->addLayout(fa);

    auto *l = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    // The panel may already have a layout, and a widget can have only one. A vertical one is
    // reused; any other is deleted first, because Qt refuses to install a second layout while the
    // old one is there.
    if (!l) {
        delete pnCampos->layout();
        l = new QVBoxLayout(pnCampos);
    }
    l->addWidget(raiz);
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] {
        if (cbCompetencia2->currentIndex() < 0) cbCompetencia2->setCurrentIndex(0);
        regras();
    });
    connect(cbCompetencia2, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

// Opens the lists and restores the last choices. The order matters: the queries are opened before
// the lookups refresh from them, and the lookups refresh before their entries are counted. The
// base class runs first.
void T_fmDIReceitas::FormCreate()
{
    using fmDIReceitas::receitas::indiceDoValorReceitas;
    T_di::FormCreate();
    CloseAfterOK = false;
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    for (TDBLookupComboBox *lc : {lcUnidade, lcHistorico, lcCentroDeResultado, lcContaCorrente, lcSituacao, lcGrupo,
                                  lcTipoDeCliente, lcAgenteCobrador, lcConvenio})
        lc->RefreshList();
    const TDateTime hoje = TDateTime::today();
    const QDate inicio = Funcoes::BeginOfMonth(hoje).date(), fim = Funcoes::EndOfMonth(hoje).date();
    // Dates are kept as year, month and day text. A missing or unreadable one becomes an invalid
    // QDate and gives way to the default, the first or last day of the current month.
    const auto data = [this](QDateEdit *d, const QDate &padrao) {
        const QString lida = ReadControlConfig(d, QString());
        const QDate q = QDate::fromString(lida, u"yyyy-MM-dd"_s);
        d->setDate(q.isValid() ? q : padrao);
    };
    cbCompetencia->setCurrentIndex(indiceDoValorReceitas(cbCompetencia, ReadControlConfig(cbCompetencia, 2)));
    cbCompetencia2->setCurrentIndex(indiceDoValorReceitas(cbCompetencia2, ReadControlConfig(cbCompetencia2, 0)));
    data(dpDataInicial, inicio), data(dpDataFinal, fim), data(dpDataInicial2, inicio), data(dpDataFinal2, fim);
    // the times are not kept: a period reaches the whole of its last day
    dpHoraInicial->setTime(QTime(0, 0)), dpHoraInicial2->setTime(QTime(0, 0));
    dpHoraFinal->setTime(QTime(23, 59, 59)), dpHoraFinal2->setTime(QTime(23, 59, 59));
    cbAgrupar->setCurrentIndex(indiceDoValorReceitas(cbAgrupar, ReadControlConfig(cbAgrupar, 1)));
    cbRelatorio->setCurrentIndex(indiceDoValorReceitas(cbRelatorio, ReadControlConfig(cbRelatorio, 1)));
    // With a single unit there is nothing to choose. Parametros ignores a disabled unit list, so a
    // unit remembered from earlier can't narrow the report unseen.
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
    lcConvenio->setEnabled(lcConvenio->count() > 0);
    // Called explicitly because the combos signal only a real change: if the stored choice is the
    // item already selected, none of the handlers runs and the editors would keep their initial
    // state.
    regras();
}

// Fills a new record with the choices of the last report, so the lookups show them. Numeric codes
// are restored only above zero. Text is restored whenever it is not empty, which lets the status
// "0" come back.
void T_fmDIReceitas::novoRegistro()
{
    const auto numero = [this](const char *campo, const QWidget *c) {
        const int v = ReadControlConfig(c, 0);
        if (v > 0) tbListagem->FieldByName(QString::fromUtf8(campo))->SetAsInteger(v);
    };
    const auto texto = [this](const char *campo, const QWidget *c) {
        const QString v = ReadControlConfig(c, QString());
        if (!v.isEmpty()) tbListagem->FieldByName(QString::fromUtf8(campo))->SetAsString(v);
    };
    numero("Unidade", lcUnidade);
    texto("Histórico", lcHistorico);
    numero("CentroDeResultado", lcCentroDeResultado);
    numero("ContaCorrente", lcContaCorrente);
    texto("Situação", lcSituacao);
    texto("Grupo", lcGrupo);
    numero("TipoDeCliente", lcTipoDeCliente);
    numero("AgenteCobrador", lcAgenteCobrador);
    numero("Convênio", lcConvenio);
}

// Enables only what has an effect: the first basis opens its dates and the second combo, and the
// second period opens only when both have a basis. This is the same nesting that Condicoes and the
// checks in buOKClick follow.
void T_fmDIReceitas::regras()
{
    const bool primeira = cbCompetencia->currentData().toInt() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal, cbCompetencia2})
        w->setEnabled(primeira);
    const bool segunda = primeira && cbCompetencia2->currentData().toInt() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial2, dpHoraInicial2, dpDataFinal2, dpHoraFinal2})
        w->setEnabled(segunda);
}

// Takes a snapshot of the dialog, from which the conditions, the statement and the captions are
// then all built, so they can't disagree if a control changes.
fmDIReceitas::TParametros T_fmDIReceitas::Parametros() const
{
    fmDIReceitas::TParametros p;
    p.Relatorio = cbRelatorio->currentData().toInt();
    p.Competencia = cbCompetencia->currentData().toInt();
    p.De = DialogosDeVendas::Inicio(dpDataInicial, dpHoraInicial);
    p.Ate = DialogosDeVendas::Fim(dpDataFinal, dpHoraFinal);
    // the column follows the caption's position, whatever the comboReceitas stores
    p.Competencia2 = cbCompetencia2->currentIndex() < 0 ? 0 : cbCompetencia2->currentIndex();
    p.De2 = DialogosDeVendas::Inicio(dpDataInicial2, dpHoraInicial2);
    p.Ate2 = DialogosDeVendas::Fim(dpDataFinal2, dpHoraFinal2);
    using RelatoriosFinanceiros::Escolha;
    p.Unidade = lcUnidade->isEnabled() ? Escolha(lcUnidade) : RelatoriosFinanceiros::TEscolha();
    p.Historico = Escolha(lcHistorico);
    p.CentroDeResultado = Escolha(lcCentroDeResultado);
    p.ContaCorrente = Escolha(lcContaCorrente);
    p.Situacao = Escolha(lcSituacao);
    p.Grupo = Escolha(lcGrupo);
    p.TipoDeCliente = Escolha(lcTipoDeCliente);
    p.AgenteCobrador = Escolha(lcAgenteCobrador);
    p.Convenio = Escolha(lcConvenio);
    p.Agrupar = cbAgrupar->currentData().toInt();
    p.Hoje = TDateTime::today();
    return p;
}

// Checks the dates, stores the choices and then shows the chosen report. The dates are checked
// before anything is stored or any SQL is built, and the choices are stored before the reports
// part ways, so all three kinds are remembered.
void T_fmDIReceitas::buOKClick()
{
    T_di::buOKClick();
    const fmDIReceitas::TParametros p = Parametros();
    if (p.Competencia > 0) {
        FuncoesBusca::ValidateDataRelatorio(dpDataInicial, p.De);
        FuncoesBusca::ValidateDataRelatorio(dpDataFinal, p.Ate);
    } else {
        FuncoesBusca::ValidateDataRelatorio(cbCompetencia, TDateTime());
    }
    // The second period is checked only when it will be used; while the first basis is off, its
    // dates are disabled and Condicoes ignores them.
    if (p.Competencia > 0 && p.Competencia2 > 0) {
        FuncoesBusca::ValidateDataRelatorio(dpDataInicial2, p.De2);
        FuncoesBusca::ValidateDataRelatorio(dpDataFinal2, p.Ate2);
    }
    WriteControlConfig(cbCompetencia, cbCompetencia->currentData().toInt());
    // Stores the number attached to the item, not its position, because FormCreate looks it up
    // with findData. Both sides have to keep using the same one.
    WriteControlConfig(cbCompetencia2, cbCompetencia2->currentData().toInt());
    for (QDateEdit *d : {dpDataInicial, dpDataFinal, dpDataInicial2, dpDataFinal2})
        WriteControlConfig(d, d->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(cbAgrupar, cbAgrupar->currentData().toInt());
    WriteControlConfig(cbRelatorio, cbRelatorio->currentData().toInt());
    for (TDBLookupComboBox *lc : {lcUnidade, lcHistorico, lcCentroDeResultado, lcContaCorrente, lcSituacao, lcGrupo,
                                  lcTipoDeCliente, lcAgenteCobrador, lcConvenio})
        WriteControlConfig(lc, RelatoriosFinanceiros::Escolha(lc).Codigo.toString(), true);

    const int tag = Preview ? 0 : 1;
    if (p.Relatorio == 5) {
        if (!fmDIReceitas::PosicaoFinanceira)
            Funcoes::MyExcept_Sorry(u"o relatório de posição financeira ainda não está disponível nesta versão do sistema."_s);
        fmDIReceitas::PosicaoFinanceira(fmDIReceitas::Posicao(p), tag);
        return;
    }
    const bool sintetico = p.Relatorio == 2;
    const RelatoriosFinanceiros::TCondicoes c = fmDIReceitas::Condicoes(p, sintetico);
    // A copy of the bound values, to which today's date is added for the due date split of
    // SqlSintetico. It comes from the snapshot, so the whole statement works with one day.
    QVariantMap valores = c.Valores;
    valores.insert(u"Hoje"_s, QVariant::fromValue(p.Hoje));
    if (sintetico) {
        // The report lives on the stack and is destroyed at the end of the block, so Mostra must
        // have finished with it when it returns. The SQL is set before the values because they are
        // bound to the parameters named in it.
        T_fmDIReceitas_RL_Sinteticas r;
        r.qeRelatorio->SetSQL(fmDIReceitas::SqlSintetico(p, c));
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, valores);
        r.qrlbDescricao->Caption = c.CriteriosJuntos();
        RelatoriosFinanceiros::Mostra(r, tag);
    } else {
        T_fmDIReceitas_RL_Analiticas r;
        r.qeRelatorio->SetSQL(fmDIReceitas::SqlAnalitico(p, c));
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, valores);
        r.qrlbDescricao->Caption = c.CriteriosJuntos();
        RelatoriosFinanceiros::Mostra(r, tag);
    }
}
