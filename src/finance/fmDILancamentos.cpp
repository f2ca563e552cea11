/*
 * Prints a list of launches with their orders, items and accounts, filtered by what the user picks
 * in a dialog. The dialog turns its controls into a parameter record, the conditions builder turns
 * that into SQL lines, bound values and a printed criteria text, and the report runs the resulting
 * statement. The report doesn't print one band per record: it expands each launch into a queue of
 * ready-made text lines and hands them out one detail band at a time. Totals and service counts
 * build up while the queue is filled, so the summary depends on every launch having passed through
 * it.
 */
#include "finance/fmDILancamentos.h"

#include "cash/ControlesDoCaixa.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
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
#include "records/FuncoesInfo.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtGui/QIntValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace fmDILancamentos {

// The position in this list is the contract: 0 sets no period, 1 to 3 name date columns of the
// launch itself, and 4 to 7 name a child table and a column separated by a dot. Condicoes builds
// SQL column names from these texts and also prints them as criteria, so changing a caption
// changes the statement.
QStringList Competencias()
{
    return {u"(Todas)"_s,          u"Inclusão"_s,         u"Edição"_s,          u"Emissão"_s,
            u"Contas.Vencimento"_s, u"Contas.Pagamento"_s, u"Pedidos.Requisição"_s, u"Pedidos.Entrega"_s};
}

namespace lancamentos {

// The emission connection, or L.Conexão when that is null. The selected column, the join to the
// computer and the user filter all use this one expression, so the computer printed and the user
// filtered come from the same connection.
QString conexao() { return DataBase::SrvIsNull(u"L.ConexãoDaEmissão"_s, u"L.Conexão"_s); }

} // namespace lancamentos

// Gathers SQL lines, their bound values and the readable criteria side by side, so each
// placeholder gets its value in the same branch that writes it. Every optional line ends in AND,
// which lets any subset of them be chosen, because the last line is always added and closes the
// chain.
RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P)
{
    RelatoriosFinanceiros::TCondicoes c;
    // A launch code overrides every other choice: period, branch, session and the rest are neither
    // tested nor shown among the criteria.
    if (P.Lancamento >= 1) {
        // the launch itself, whatever else was chosen
        c.Linha(u"(L.Código = :Lancamento) AND"_s);
        c.Valor(u"Lancamento"_s, P.Lancamento);
        c.Criterio(u"Lançamento: "_s + FuncoesGerais::MultID(P.Lancamento));
    } else {
        const QStringList kinds = Competencias();
        // A session replaces the period. The dates are bound only inside this block, because
        // without it the statement has no :De or :Ate. The upper bound of 7 keeps the index inside
        // the list of kinds.
        if (P.Sessao <= 0 && P.Competencia > 0 && P.Competencia <= 7) {
            const QString k = kinds[P.Competencia];
            if (P.Competencia <= 3) {
                // The column name is put together from the caption: kind 1 gives L.DataDaInclusão,
                // while 2 and 3 take the other preposition, as in L.DataDeEmissão.
                c.Linha(u"(L.DataD"_s + (P.Competencia == 1 ? u"a"_s : u"e"_s) + k + u" BETWEEN :De AND :Ate) AND"_s);
            } else {
                const QString tabela = k.section(u'.', 0, 0), coluna = k.section(u'.', 1, 1);
                // Kind 4, "Contas.Vencimento", becomes a test on Contas.DataDeVencimento, and kind
                // 7, "Pedidos.Entrega", one on Pedidos.DataDaEntrega. EXISTS is used rather than a
                // join so that a launch with three accounts due in the period still comes back as
                // one row and its values are summed once.
                c.Linha(u"EXISTS(SELECT * FROM "_s + tabela + u" WHERE ("_s + tabela + u".Lançamento = L.Código) AND ("_s + tabela +
                        (tabela == u"Contas"_s ? u".DataDe"_s : u".DataDa"_s) + coluna + u" BETWEEN :De AND :Ate)) AND"_s);
            }
            c.Valor(u"De"_s, QVariant::fromValue(P.De));
            c.Valor(u"Ate"_s, QVariant::fromValue(P.Ate));
            c.Criterio(k + u' ' + Funcoes::AmaciaPeriodo(0, false, P.De, P.Ate));
        }
        // Adds one condition for a choice with a numeric code. An empty choice or a code of zero
        // or less adds nothing, so neither the placeholder nor the criterion appears. The code
        // goes to the query and the name only to the printed text.
        const auto numero = [&c](const TEscolha &e, const QString &linha, const QString &nome, const QString &rotulo) {
            if (!e.Tem() || e.Codigo.toInt() <= 0) return;
            c.Linha(linha);
            c.Valor(nome, e.Codigo.toInt());
            c.Criterio(rotulo + e.Nome);
        };
        // The filters on sector, product, category and seller look inside the launch's orders and
        // skip orders whose Natureza is 0. Each is a separate EXISTS, so when sector and product
        // are both chosen, two different items of the same launch may satisfy them.
        numero(P.Unidade, u"(L.Unidade = :Unidade) AND"_s, u"Unidade"_s, u"Unidade: "_s);
        numero(P.Setor,
               u"EXISTS(SELECT * FROM Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE (P.Lançamento = "
               "L.Código) AND (R.Setor = :Setor) AND (P.Natureza <> 0)) AND"_s,
               u"Setor"_s, u"Setor: "_s);
        // The history code is text, so it can't go through the numeric helper above. The shared
        // helper builds the test and receives c along with the parameter name, and only the
        // closing AND is added here.
        if (P.Historico.Tem()) {
            c.Linha(RelatoriosFinanceiros::CondicaoDeHistorico(u"L.Histórico"_s, P.Historico.Codigo.toString(), u"Historico"_s, c) +
                    u" AND"_s);
            c.Criterio(u"Histórico: "_s + P.Historico.Nome);
        }
        numero(P.PlanoDePagamento,
               u"EXISTS(SELECT * FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = L.Código) AND (PlanoDePagamento = "
               ":PlanoDePagamento)) AND"_s,
               u"PlanoDePagamento"_s, u"Plano de Pagamento: "_s);
        numero(P.Cliente, u"(L.Cliente = :Cliente) AND"_s, u"Cliente"_s, u"Cliente: "_s);
        numero(P.Fornecedor, u"(L.Fornecedor = :Fornecedor) AND"_s, u"Fornecedor"_s, u"Fornecedor: "_s);
        numero(P.Produto,
               u"EXISTS(SELECT * FROM Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE (P.Lançamento = "
               "L.Código) AND (R.Produto = :Produto) AND (P.Natureza <> 0)) AND"_s,
               u"Produto"_s, u"Produto: "_s);
        numero(P.Categoria,
               u"EXISTS(SELECT * FROM (Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos D "
               "ON R.Produto = D.Código WHERE (P.Lançamento = L.Código) AND (D.Categoria = :Categoria) AND (P.Natureza <> 0)) "
               "AND"_s,
               u"Categoria"_s, u"Categoria: "_s);
        numero(P.Vendedor,
               u"EXISTS(SELECT * FROM Pedidos P WHERE (P.Lançamento = L.Código) AND (P.Vendedor = :Vendedor) AND (P.Natureza "
               "<> 0)) AND"_s,
               u"Vendedor"_s, u"Vendedor: "_s);
        numero(P.Usuario,
               u"EXISTS(SELECT * FROM Conexões C WHERE (C.Código = "_s + lancamentos::conexao() +
                   u") AND (C.Usuário = :Usuario)) AND"_s,
               u"Usuario"_s, u"Usuário: "_s);
        if (P.Atendimento > 0) {
            c.Linha(u"(L.Atendimento = :Atendimento) AND"_s);
            c.Valor(u"Atendimento"_s, P.Atendimento);
            c.Criterio(u"Atendimento: "_s + Funcoes::FormatFloat(u"#000"_s, P.Atendimento));
        }
        // This test stands in for the period skipped above, while the branch, client and other
        // filters still apply together with it.
        if (P.Sessao > 0) {
            // the session's connections, whatever the dates
            c.Linha(u"(L.ConexãoDaEmissão IN (SELECT Conexão FROM Sessões_Conexões WHERE Sessão = :Sessao)) AND"_s);
            c.Valor(u"Sessao"_s, P.Sessao);
            c.Criterio(u"Sessão: "_s + FuncoesGerais::MultID(P.Sessao));
        }
        // A service number takes precedence over the service kind, and a negative kind means no
        // filter.
        if (P.FormaDeAtendimento >= 0 && P.Atendimento <= 0) {
            // The exclusive or with 16 removes that bit from L.Tipo when it is set and adds it
            // when it isn't. A Tipo of 18 gives 2 and matches kind 2, whereas a Tipo of 2 gives
            // 18, which is none of the kinds the dialog offers. One comparison thus checks both
            // the bit and the kind.
            c.Linha(u"("_s + DataBase::SrvBwXor(u"L.Tipo"_s, u"16"_s) + u" = :FormaDeAtendimento) AND"_s);
            c.Valor(u"FormaDeAtendimento"_s, P.FormaDeAtendimento);
            c.Criterio(u"Forma de atendimento: "_s + P.NomeDaForma);
        }
    }
    // Always present, even for a single launch code: launches with the lowest bit of Status set
    // are left out. It must stay last, since it is the only line without a trailing AND.
    c.Linha(u"((L.Status "_s + DataBase::SrvBwAnd() + u" 1) = 0)"_s);
    return c;
}

// Wraps the gathered conditions in the full statement. Branch and history are inner joins, so a
// launch lacking either doesn't appear, while client, supplier, carrier and computer are left
// joins and may come back empty. The supplier table is joined twice, as Fr for the payee and as F
// for the carrier. The values are not in the text and must be applied to the query afterwards.
QString Sql(const RelatoriosFinanceiros::TCondicoes &C)
{
    QStringList s;
    s << u"SELECT L.Código AS Lançamento, L.DataDaInclusão, L.LançamentoOrigem, L.Status, L.Atendimento, L.Tipo, "
         "L.DataDeEmissão, L.DataDeEnvio, U.Sigla AS Unidade, H.Descrição AS Histórico, L.Memorando, L.NF, L.NFSérie, "
         "Clientes.Nome AS Cliente, Fr.Nome AS Fornecedor, L.Homens, L.Mulheres, L.Crianças, F.Nome AS Transportador, "
         "M.Descrição AS Computador, L.ValorDoLançamento, L.Abatimento, L.ContraVale, L.ValorDoFrete, L.Encargos, "
         "L.ValorTotal, "_s + lancamentos::conexao() + u" AS ConexãoDoLançamento"_s
      << u"FROM ((((((Lançamentos L INNER JOIN Unidades U ON L.Unidade = U.Código) INNER JOIN Históricos H ON L.Histórico = "
         "H.Código) LEFT JOIN Conexões X ON "_s +
             lancamentos::conexao() +
             u" = X.Código) LEFT JOIN Computadores M ON X.Computador = M.Código) LEFT JOIN Clientes ON L.Cliente = "
             "Clientes.Código) LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código) LEFT JOIN Fornecedores F ON "
             "L.Transportador = F.Código"_s
      << u"WHERE"_s << C.Linhas << u"ORDER BY L.DataDeEmissão, L.Código"_s;
    return s.join(u'\n');
}

} // namespace fmDILancamentos

// ---------------------------------------------------------------------------------------------

namespace fmDILancamentos {
namespace lancamentos {

// Three sections: positive amounts, negative amounts in parentheses, and a dash for zero, which
// keeps columns with many zeros readable.
const QString kMascaraLanc = u",0.00;(,0.00);-"_s;

QString valor(Currency v) { return Funcoes::FormatFloat(kMascaraLanc, v.toDouble()); }

// Tells whether a date carries a time of day, from the fraction of the day turned into
// milliseconds. A value ending in .5 gives 43,200,000 and counts as having a time. Anything under
// one millisecond counts as none, which absorbs rounding noise, and an exact midnight therefore
// prints as a date alone.
bool temHoraLanc(TDateTime d) { return std::abs(d.value() - std::floor(d.value())) * 86400000.0 >= 1.0; }

QString dataEHoraLanc(TDateTime d)
{
    return Funcoes::FormatDateTime(temHoraLanc(d) ? u"dd/mm/yyyy hh:nn"_s : u"dd/mm/yyyy"_s, d);
}

} // namespace lancamentos
} // namespace fmDILancamentos

// Wires the bands to the line being printed, atual_. The expressions and handlers read it at print
// time, so nothing here needs data yet.
T_fmDILancamentos_RL::T_fmDILancamentos_RL(QObject *parent) : T_RL(parent)
{
    setObjectName(u"_fmDILancamentos_RL"_s);
    qrRelatorio->ReportTitle = u"Lançamentos"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    Shading = true;
    qrbnCabecalho->Enabled = false;
    // the detail band prints one line of the queue: a pool of texts placed for each line
    qrbnDetalhe->Height = 4;
    // Twelve cells are enough for the widest line, the ten columns of the accounts. A line with
    // more cells than the pool would lose the extra ones, so the pool must grow along with any
    // wider line.
    for (int i = 0; i < 12; ++i) celulas_ << qrbnDetalhe->Add<TQRExpr>(u"qrexCelula"_s + QString::number(i));
    // The bounds test matters because atual_ changes with each line and may hold fewer cells than
    // the pool.
    for (int i = 0; i < celulas_.size(); ++i) celulas_[i]->Expression = [this, i] {
        return i < atual_.Celulas.size() ? atual_.Celulas[i].Text : QString();
    };
    // places a line's texts on a band's pool of cells
    const auto mostra = [](const QList<TQRExpr *> &Celulas, const TLinha &Linha) {
        // Each cell is placed and styled again for every line, since the same twelve controls
        // serve as a heading, a full-width text and table columns in turn. Cells the line doesn't
        // use are disabled, otherwise they would keep the position of an earlier line.
        for (int i = 0; i < Celulas.size(); ++i) {
            TQRExpr *e = Celulas[i];
            e->Enabled = i < Linha.Celulas.size();
            if (!e->Enabled) continue;
            const TCelula &c = Linha.Celulas[i];
            e->Left = c.Left, e->Width = c.Width, e->Alignment = c.Alignment;
            e->Font = Relatorio::ReportFont(8, Linha.Negrito);
            e->ParentFont = false;
        }
    };
    qrbnDetalhe->BeforePrint = [this, mostra](TQRBand *b, bool &) {
        mostra(celulas_, atual_);
        b->Color = atual_.Sombreada ? AlternateRowColor() : QColor(Qt::white);
    };
    // a round cut by a page break: its headings again at the top of the next page, above the
    // line that opens it (column bands come on every page, but print only then)
    for (int n = 0; n < 2; ++n) {
        // Two bands, because a line carries at most two headings to repeat: the column titles and
        // the heading of its order. When it carries only the titles, the second band stays out.
        auto *banda = qrRelatorio->AddBand(rbColumnHeader, u"qrbnRepetida"_s + QString::number(n));
        banda->Height = 4;
        QList<TQRExpr *> celulas;
        for (int i = 0; i < 12; ++i) {
            celulas << banda->Add<TQRExpr>(banda->objectName() + u"Celula"_s + QString::number(i));
            celulas.back()->Expression = [this, n, i] {
                const auto &r = atual_.Repete;
                return r && size_t(n) < r->size() && i < (*r)[size_t(n)].Celulas.size() ? (*r)[size_t(n)].Celulas[i].Text
                                                                                         : QString();
            };
        }
        banda->BeforePrint = [this, n, celulas, mostra](TQRBand *, bool &imprime) {
            const auto &r = atual_.Repete;
            imprime = qrRelatorio->PageNumber() > 1 && r && size_t(n) < r->size();
            if (imprime) mostra(celulas, (*r)[size_t(n)]);
        };
        repetidas_ << banda;
    }
    // Feeds the detail band from the queue. When the queue runs dry, one launch is expanded and
    // the query moves on at once, so by the time its lines print the current record is already the
    // next launch; the lines must therefore hold finished texts and never read the query. One
    // refill is enough, since a launch always adds at least two lines.
    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) {
        if (fila_.empty() && qeRelatorio->Active() && !qeRelatorio->Eof()) {
            linhasDoLancamento();
            qeRelatorio->Next();
        }
        mais = !fila_.empty();
        // the summary never brings a round's headings to its page
        atual_ = mais ? fila_.front() : TLinha{};
        if (mais) fila_.pop_front();
    };

    // the sums of the six values and the counts by service kind
    qrbnSumario->Height = 9;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    // The order of these labels must match the array v in linhasDoLancamento, which adds to
    // valores_ by position.
    const char *const rotulos[] = {"Valor:", "Tx Ent:", "Abnto:", "Total:", "Cnt-vale:", "Tx serviço:"};
    for (int i = 0; i < 6; ++i) {
        auto *e = qrbnSumario->Add<TQRExpr>(u"qrexSoma"_s + QString::number(i));
        e->Left = i * 31, e->Width = 31, e->Top = 1;
        e->Expression = [this, i, r = QString::fromUtf8(rotulos[i])] {
            return r + u' ' + fmDILancamentos::lancamentos::valor(valores_[i]);
        };
    }
    auto *exContagem = qrbnSumario->Add<TQRExpr>(u"qrexTotalGeral"_s);
    exContagem->Top = 5, exContagem->Width = 187;
    exContagem->Expression = [this] {
        QStringList partes;
        // Kinds with no launches are left out. The index serves both the counters and the table of
        // wordings, so the two must keep the same order.
        for (int i = 0; i < 9; ++i)
            if (contagens_[size_t(i)] > 0)
                partes << Funcoes::Concorda(u"%c "_s + Constantes::ATD_CONCORDA[size_t(i)], QChar(), contagens_[size_t(i)]);
        return u"TOTAL GERAL: "_s + partes.join(u"; "_s);
    };
}

// The detail queries are kept in slots and reused from launch to launch, so they are released
// here, once the report is finished with them. A slot that never received a query is skipped.
T_fmDILancamentos_RL::~T_fmDILancamentos_RL()
{
    for (int slot : {slotPlanos_, slotPedidos_, slotContas_, slotCheque_, slotUsuario_})
        if (slot > 0) DataBase::RecursiveQueryFree(slot);
}

// The data set is attached only for the base method's opening and check, then detached so that the
// report asks OnNeedData for lines instead of stepping through the records itself. Queue, totals,
// counts and shading start from zero on every run, otherwise a second printing of the same object
// would add to the first.
void T_fmDILancamentos_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // the base opens the launches (and warns when there are none); the lines then come from
    // the queue each launch fills
    qrRelatorio->DataSet = qeRelatorio;
    T_RL::qrRelatorioBeforePrint(PrintReport);
    qrRelatorio->DataSet = nullptr;
    fila_.clear();
    contagens_.fill(0);
    for (Currency &v : valores_) v = Currency();
    zebra_ = false;
    atual_ = TLinha{};
    // Stops a report without launches, whatever the base method decided.
    if (!qeRelatorio->Active() || qeRelatorio->IsEmpty()) {
        PrintReport = false;
        return;
    }
    qeRelatorio->First();
}

// One text for all payment plans of the launch, each as name and paid value, joined by semicolons.
// Returns an empty text when there are none, and the caller then leaves out the whole "pagamento"
// part.
QString T_fmDILancamentos_RL::pagamentos(qint32 Lancamento)
{
    TQuery *q = DataBase::RecursiveQuery(slotPlanos_, QVariantList{Lancamento},
                                         u"SELECT G.Descrição AS PlanoDePagamento, P.ValorPago FROM "
                                         "Lançamentos_PlanosDePagamento P INNER JOIN PlanosDePagamento G ON "
                                         "P.PlanoDePagamento = G.Código WHERE P.Lançamento = :L"_s);
    QStringList r;
    if (q)
        for (q->First(); !q->Eof(); q->Next())
            r << q->FieldByName(u"PlanoDePagamento"_s)->AsString() + u": "_s +
                     Funcoes::MyFormatFloat(false, 2, q->FieldByName(u"ValorPago"_s)->AsCurrency());
    return r.join(u';');
}

// The cheque data of an account as one text, or empty when the account has no row in Contas_CH.
QString T_fmDILancamentos_RL::cheque(qint32 Conta)
{
    TQuery *q = DataBase::RecursiveQuery(
        slotCheque_, QVariantList{Conta},
        u"SELECT Titular, Banco, Agência, Conta2, DVConta2, Série, Número, DVNúmero FROM Contas_CH WHERE Conta = :Conta"_s);
    if (!q || q->IsEmpty()) return {};
    q->First();
    const auto f = [q](const char *n) { return q->FieldByName(QString::fromUtf8(n)); };
    // The number is padded to seven digits and then split in threes from the right: 12345 becomes
    // 0012345, then 0012.345, then 0.012.345. Working from right to left keeps the positions still
    // to come valid, and stopping at i > 0 avoids a leading dot for nine digits.
    QString numero = QString::number(f("Número")->AsInteger()).rightJustified(7, u'0');
    for (qsizetype i = numero.size() - 3; i > 0; i -= 3) numero.insert(i, u'.');
    return u"CH: "_s + Funcoes::IntToStrZero(3, false, f("Banco")->AsInteger()) + u'/' +
           Funcoes::IntToStrZero(4, false, f("Agência")->AsInteger()) + u" n° "_s + numero + u'-' + f("DVNúmero")->AsString() +
           u' ' + f("Série")->AsString();
}

// Expands the current launch into lines at the end of the queue, in printing order: its heading
// and values, the service details, the orders with their items, and the accounts with their
// totals. It also adds the launch to the report's totals, so it must run exactly once for each
// record.
void T_fmDILancamentos_RL::linhasDoLancamento()
{
    using namespace fmDILancamentos::lancamentos;
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    const qint32 lancamento = campo("Lançamento")->AsInteger();
    const int status = campo("Status")->AsInteger(), tipo = campo("Tipo")->AsInteger();
    const Currency encargos = campo("Encargos")->AsCurrency();
    // Switched once per launch and not per line, so that all lines of a launch share one
    // background.
    zebra_ = !zebra_;
    std::shared_ptr<const std::vector<TLinha>> repete;
    // Captures repete by reference: each line takes the headings in force when it is queued, so
    // the order between changing repete and calling this decides what a page break repeats.
    const auto linha = [this, &repete](QList<TCelula> celulas, bool negrito = false) {
        fila_.push_back(TLinha{std::move(celulas), negrito, zebra_, repete});
    };

    // first line: code, emission, branch, history, payee, invoice, memo, payments
    QString t = FuncoesGerais::MultID(lancamento) + u' ' +
                (campo("DataDeEmissão")->IsNull() ? u"(NE)"_s : dataEHoraLanc(campo("DataDeEmissão")->AsDateTime())) + u' ' +
                campo("Unidade")->AsString() + u", "_s + campo("Histórico")->AsString();
    // The client comes first and the supplier is used only when there is no client name. With
    // neither, the "para" part is left out.
    const QString favorecido = campo("Cliente")->AsString().isEmpty() ? campo("Fornecedor")->AsString() : campo("Cliente")->AsString();
    if (!favorecido.isEmpty()) t += u" para "_s + favorecido;
    if (campo("NF")->AsInteger() > 0) t += u" nf "_s + QString::number(campo("NF")->AsInteger()) + campo("NFSérie")->AsString();
    const QString memo = campo("Memorando")->AsString();
    if (!memo.isEmpty()) t += u", "_s + memo;
    const QString planos = pagamentos(lancamento);
    if (!planos.isEmpty()) t += u", pagamento: "_s + planos;
    // A charge above zero without bit 0x40 in the launch's status. The "#" mark on items further
    // down requires that same bit to be set, so a launch shows either this notice or marked items,
    // never both.
    const bool semComissao = encargos > Currency() && (status & 0x40) == 0;
    if (semComissao) t += u" **SEM COMISSÃO**"_s;
    linha({{0, 187, t}}, true);
    const Currency v[6] = {campo("ValorDoLançamento")->AsCurrency(), campo("ValorDoFrete")->AsCurrency(),
                           campo("Abatimento")->AsCurrency(),        campo("ValorTotal")->AsCurrency(),
                           campo("ContraVale")->AsCurrency(),        encargos};
    const char *const rotulos[] = {"Valor:", "Tx Ent:", "Abnto:", "Total:", "Cnt-vale:", "Tx Serviço:"};
    QList<TCelula> valores;
    // Six cells of 31 fill 186 of the 187 units of width, and the summary uses the same steps, so
    // the totals line up under the values.
    for (int i = 0; i < 6; ++i) {
        valores << TCelula{double(i * 31), 31, QString::fromUtf8(rotulos[i]) + u' ' + valor(v[i])};
        valores_[i] += v[i];
    }
    linha(valores);

    // second line: the service, the computer, the guests, the delivery man, the memo
    QStringList partes;
    if ((tipo & 16) && campo("Atendimento")->AsInteger() > 0)
        partes << FuncoesGerais::DescricaoDoAtendimento(tipo, lancamento, campo("Atendimento")->AsInteger(), false);
    if (!campo("Computador")->AsString().isEmpty()) partes << u"Computador: "_s + campo("Computador")->AsString();
    // Decides how guests are shown: 1 lists men, women and children separately, 2 or more gives
    // only their sum, and anything lower prints nothing. Two men and one child come out as two
    // parts in mode 1 and as three people in mode 2.
    const int modo = Funcoes::ContarOsClientes2();
    const int homens = campo("Homens")->AsInteger(), mulheres = campo("Mulheres")->AsInteger(),
              criancas = campo("Crianças")->AsInteger();
    if (modo == 1) {
        if (homens > 0) partes << Funcoes::Concorda(u"%c home+m*ns"_s, QChar(), homens);
        if (mulheres > 0) partes << Funcoes::Concorda(u"%c mulher*es"_s, QChar(), mulheres);
        if (criancas > 0) partes << Funcoes::Concorda(u"%c criança*s"_s, QChar(), criancas);
    } else if (modo >= 2 && homens + mulheres + criancas > 0) {
        partes << Funcoes::Concorda(u"%c pessoa*s"_s, QChar(), homens + mulheres + criancas);
    }
    if (!campo("Transportador")->AsString().isEmpty()) {
        QString e = u"Entregador: "_s + campo("Transportador")->AsString();
        if (!campo("DataDeEnvio")->IsNull()) e += u' ' + Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, campo("DataDeEnvio")->AsDateTime());
        partes << e;
    }
    if (!memo.isEmpty()) partes << u"Memo: "_s + memo;
    if (!partes.isEmpty()) linha({{0, 187, partes.join(u", "_s)}});
    // The clamp keeps the index within the nine counters: a kind above 8 is counted under 8 and a
    // negative one under 0.
    ++contagens_[size_t(std::clamp(Constantes::TipoToFormaDeAtendimento(tipo), 0, 8))];

    // the rounds and their items
    TQuery *p = DataBase::RecursiveQuery(
        slotPedidos_, QVariantList{lancamento},
        u"SELECT P.Lançamento, R.Pedido, P.Natureza, P.Conexão, P.DataDaEntrega, V.Nome AS Vendedor, R.Produto, D.Descrição "
        "AS ProdutosDescrição, R.Preço, R.QDE, D.UNE AS UN, R.PreçoTotal, R.Status, U.Nome AS Usuário FROM (((Pedidos P "
        "INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Produtos D ON R.Produto = D.Código) LEFT JOIN "
        "Vendedores V ON P.Vendedor = V.Código) LEFT JOIN (Conexões X INNER JOIN Fornecedores U ON X.Usuário = U.Código) ON "
        "P.Conexão = X.Código WHERE (P.Lançamento = :L) AND (R.SubItem = 0) AND (P.Natureza <> 0) AND (R.Fator <> 0) "
        "ORDER BY P.Lançamento, R.Pedido, R.Item"_s);
    // The query leaves out sub-items, orders with Natureza 0 and items with Fator 0. A launch with
    // nothing left prints no titles at all.
    if (p && !p->IsEmpty()) {
        const TLinha titulos{{{4, 95, u"Produto/Serviço"_s},
                              {100, 22, u"Preço"_s, Qt::AlignRight},
                              {123, 18, u"QDE"_s, Qt::AlignRight},
                              {142, 10, u"UN"_s},
                              {153, 24, u"Prc. Total"_s, Qt::AlignRight}},
                             true, zebra_, {}};
        // Queued directly with no headings to repeat, so if the titles themselves open a page they
        // aren't printed twice.
        fila_.push_back(titulos);
        qint32 pedido = -1;
        const auto pc = [p](const char *n) { return p->FieldByName(QString::fromUtf8(n)); };
        for (p->First(); !p->Eof(); p->Next()) {
            // Rows come sorted by order, so a change of code opens a new heading, and the starting
            // value of -1 makes the first row open one.
            if (pc("Pedido")->AsInteger() != pedido) {
                pedido = pc("Pedido")->AsInteger();
                QString h = u"Pedido:"_s + FuncoesGerais::MultID(pedido) + u';' +
                            (pc("Natureza")->AsInteger() < 0 ? u"(Saída);"_s : u"(Entrada);"_s) + u"Usuário: "_s +
                            pc("Usuário")->AsString() + u';' +
                            (pc("DataDaEntrega")->IsNull() ? u"(Não entregue)"_s : dataEHoraLanc(pc("DataDaEntrega")->AsDateTime()));
                if (!pc("Vendedor")->AsString().isEmpty()) h += u" de "_s + pc("Vendedor")->AsString();
                // The heading line is queued while only the titles are in force, because it would
                // otherwise repeat itself at the top of a page. Its items then get both titles and
                // heading. The copy must be taken from the end of the queue right after the
                // heading is added, before any item follows it.
                repete = std::make_shared<const std::vector<TLinha>>(std::vector<TLinha>{titulos});
                linha({{4, 183, h}}, true);
                repete = std::make_shared<const std::vector<TLinha>>(std::vector<TLinha>{titulos, fila_.back()});
            }
            const bool marca = (pc("Status")->AsInteger() & 0x40) && (status & 0x40) && encargos > Currency();
            const QString un = pc("UN")->AsString();
            // The quantity's format depends on the product's unit, while price and total use the
            // common money mask.
            linha({{4, 95,
                    (marca ? u"#"_s : QString()) + Funcoes::FormatFloat(u"#0000"_s, pc("Produto")->AsInteger()) + u' ' +
                        pc("ProdutosDescrição")->AsString()},
                   {100, 22, valor(pc("Preço")->AsCurrency()), Qt::AlignRight},
                   {123, 18, Funcoes::FormatFloat(FuncoesGerais::DF_UN(un), pc("QDE")->AsFloat()), Qt::AlignRight},
                   {142, 10, un},
                   {153, 24, valor(pc("PreçoTotal")->AsCurrency()), Qt::AlignRight}});
        }
    }

    // the accounts
    repete.reset();
    TQuery *c = DataBase::RecursiveQuery(
        slotContas_, QVariantList{lancamento},
        u"SELECT C.Código AS Conta, C.Natureza, C.DataDeVencimento, C.ValorDaConta, C.FormaDePagamento, F.Sigla AS "
        "FormasDePagamentoSigla, C.DataDePagamento, "_s +
            FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" AS Acréscimos, "_s +
            FuncoesFinanceiras::ContasQueryDescontos(u"L"_s, u"C"_s) + u" AS Descontos, "_s +
            FuncoesFinanceiras::ContasQueryValor(u"L"_s, u"C"_s) +
            u" AS ValorPago, CC.Descrição AS ContaCorrente FROM ((Contas C INNER JOIN Lançamentos L ON C.Lançamento = "
            "L.Código) INNER JOIN FormasDePagamento F ON C.FormaDePagamento = F.Código) LEFT JOIN ContasCorrentes CC ON "
            "C.ContaCorrente = CC.Código WHERE (C.Lançamento = :L) AND (C.Natureza <> 0) ORDER BY C.Código"_s);
    if (c && !c->IsEmpty()) {
        // Left edges and widths of the ten columns, with one unit between neighbours: the first
        // ends at 4 + 23 = 27 and the second starts at 28, and the last ends at 164 + 23 = 187,
        // the full width. Titles, texts and alignments are matched to them by position.
        const double x[] = {4, 28, 45, 66, 76, 93, 108, 123, 144, 164};
        const double w[] = {23, 16, 20, 9, 16, 14, 14, 20, 19, 23};
        const char *const titulos[] = {"Conta", "Vencto", "Valor", "FP", "Pgto", "Acr", "Dsc", "Total", "C/C", "Complemento"};
        QList<TCelula> cabecalho;
        for (int i = 0; i < 10; ++i)
            cabecalho << TCelula{x[i], w[i], QString::fromUtf8(titulos[i]),
                                 i == 2 || i == 5 || i == 6 || i == 7 ? Qt::AlignRight : Qt::AlignLeft};
        linha(cabecalho, true);
        Currency somas[4];
        int contas = 0;
        const auto cc = [c](const char *n) { return c->FieldByName(QString::fromUtf8(n)); };
        const auto data = [](TField *f) { return f->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, f->AsDateTime()); };
        for (c->First(); !c->Eof(); c->Next()) {
            const int natureza = cc("Natureza")->AsInteger();
            const Currency v4[4] = {cc("ValorDaConta")->AsCurrency(), cc("Acréscimos")->AsCurrency(),
                                    cc("Descontos")->AsCurrency(), cc("ValorPago")->AsCurrency()};
            // The rows print plain amounts marked Cr or Db, while the totals are signed by
            // Natureza: a credit of 100 and a debit of 30 give a total of 70.
            for (int i = 0; i < 4; ++i) somas[i] += v4[i] * natureza;
            ++contas;
            const qint16 forma = qint16(cc("FormaDePagamento")->AsInteger());
            // An account without a valid payment form has kind 0 and no complement. The cheque
            // table is read only for kinds 2 and 12, which spares a query for the other accounts.
            const quint8 especie = forma > 0 ? FuncoesInfo::Especie(forma) : 0;
            const QString complemento = especie == 2 || especie == 12 ? cheque(cc("Conta")->AsInteger()) : QString();
            const QString textos[] = {FuncoesGerais::MultID(cc("Conta")->AsInteger()) + (natureza == 1 ? u" Cr"_s : u" Db"_s),
                                      data(cc("DataDeVencimento")),
                                      valor(v4[0]),
                                      cc("FormasDePagamentoSigla")->AsString(),
                                      data(cc("DataDePagamento")),
                                      valor(v4[1]),
                                      valor(v4[2]),
                                      valor(v4[3]),
                                      cc("ContaCorrente")->AsString(),
                                      complemento};
            QList<TCelula> l;
            for (int i = 0; i < 10; ++i) l << TCelula{x[i], w[i], textos[i], cabecalho[i].Alignment};
            linha(l);
        }
        // The first cell spans the first two columns, from 4 to 44, and the sums reuse the
        // positions of their own columns, so they stay aligned if the tables above change
        // together.
        linha({{4, 40, u"Total das contas: "_s + QString::number(contas)},
               {x[2], w[2], valor(somas[0]), Qt::AlignRight},
               {x[5], w[5], valor(somas[1]), Qt::AlignRight},
               {x[6], w[6], valor(somas[2]), Qt::AlignRight},
               {x[7], w[7], valor(somas[3]), Qt::AlignRight}},
              true);
    }
}

// ---------------------------------------------------------------------------------------------

namespace fmDILancamentos {
namespace lancamentos {

// A box for codes from 0 to the largest 32-bit integer, so reading it with toInt can't overflow.
// An empty box reads as 0, which everywhere in this dialog means no filter.
QLineEdit *numero(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setValidator(new QIntValidator(0, 2147483647, e));
    return e;
}

} // namespace lancamentos
} // namespace fmDILancamentos

// Builds the dialog: a one-record table behind the lookup boxes, the lists they choose from, and
// the controls in tab order. No list is opened and no saved value is read directly here;
// FormCreate does that.
T_fmDILancamentos::T_fmDILancamentos(QWidget *parent) : T_fmDI(parent)
{
    using fmDILancamentos::lancamentos::numero;
    setObjectName(u"fmDILancamentos"_s);
    setWindowTitle(u"Lançamentos"_s);
    // These field names must match the ones given to the lookup boxes and those filled in
    // novoRegistro. Histórico is text, because its code is handled as text in the conditions too.
    for (const char *n : {"Unidade", "Setor", "PlanoDePagamento", "Categoria"})
        tbListagem->AddFieldDef(QString::fromUtf8(n), TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Histórico"_s, TFieldType::String, 5);
    tbListagem->AddFieldDef(u"Vendedor"_s, TFieldType::Integer);
    tbListagem->AddFieldDef(u"Usuário"_s, TFieldType::Integer);
    tbListagem->OnNewRecord = [this](TDataSet *) { novoRegistro(); };
    // Query and data source belong to the dialog and are freed with it. The query stays closed
    // until FormCreate goes through listas_, so a list created without being added there would
    // remain empty.
    const auto lista = [this](const QString &sql) {
        auto *q = new TQuery(this);
        q->SetSQL(sql);
        auto *ds = new TDataSource(this);
        ds->SetDataSet(q);
        listas_ << q;
        return ds;
    };
    auto *f = new QFormLayout;
    cbCompetencia = new QComboBox(pnCampos);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    const QStringList kinds = fmDILancamentos::Competencias();
    for (int i = 0; i < kinds.size(); ++i) cbCompetencia->addItem(kinds[i], i);
    auto *rotulo = FuncoesForm::Rotulo(u"&Competência "_s, cbCompetencia);
    QFont negrito = rotulo->font();
    negrito.setBold(true);
    rotulo->setFont(negrito);
    f->addRow(rotulo, cbCompetencia);
    const auto de = RelatoriosFinanceiros::DataHora(pnCampos, u"dpDataInicial"_s, u"dpHoraInicial"_s);
    const auto ate = RelatoriosFinanceiros::DataHora(pnCampos, u"dpDataFinal"_s, u"dpHoraFinal"_s);
    dpDataInicial = de.Data, dpHoraInicial = de.Hora, dpDataFinal = ate.Data, dpHoraFinal = ate.Hora;
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(dpDataInicial);
    periodo->addWidget(dpHoraInicial);
    periodo->addWidget(new QLabel(u"a:"_s, pnCampos));
    periodo->addWidget(dpDataFinal);
    periodo->addWidget(dpHoraFinal);
    f->addRow(FuncoesForm::Rotulo(u"&de:"_s, dpDataInicial), periodo);
    const auto nova = [&](const char *nome, const char *campo, TDataSource *ds, const QString &mostra, const QString &vazio,
                          const QString &rot) {
        auto *lc = ControlesDoCaixa::NovaLista(pnCampos, dsDados, QString::fromLatin1(nome), QString::fromUtf8(campo), ds, mostra);
        lc->setPlaceholderText(vazio);
        f->addRow(FuncoesForm::Rotulo(rot, lc), lc);
        return lc;
    };
    lcUnidade = nova("lcUnidade", "Unidade", lista(u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s), u"Nome"_s,
                     u"(Todas)"_s, u"&Unidade:"_s);
    lcSetor = nova("lcSetor", "Setor", lista(u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s), u"Descrição"_s,
                   u"(Todos)"_s, u"&Setor:"_s);
    lcHistorico = nova("lcHistorico", "Histórico", lista(u"SELECT Código, Descrição FROM Históricos ORDER BY Nível"_s),
                       u"Descrição"_s, u"(Todos)"_s, u"&Histórico:"_s);
    lcPlanoDePagamento = nova("lcPlanoDePagamento", "PlanoDePagamento",
                              lista(u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY Descrição"_s), u"Descrição"_s,
                              u"(Todos)"_s, u"&Plano de pgto:"_s);
    edCliente = numero(pnCampos, "edCliente");
    edCliente->setPlaceholderText(u"(Todos)"_s);
    f->addRow(FuncoesForm::Rotulo(u"C&liente:"_s, edCliente), edCliente);
    edFornecedor = numero(pnCampos, "edFornecedor");
    edFornecedor->setPlaceholderText(u"(Todos)"_s);
    f->addRow(FuncoesForm::Rotulo(u"&Fornecedor:"_s, edFornecedor), edFornecedor);
    edProduto = numero(pnCampos, "edProduto");
    edProduto->setPlaceholderText(u"(Todos)"_s);
    f->addRow(FuncoesForm::Rotulo(u"P&roduto:"_s, edProduto), edProduto);
    lcCategoria = nova("lcCategoria", "Categoria", lista(u"SELECT Código, Descrição FROM Categorias ORDER BY Descrição"_s),
                       u"Descrição"_s, u"(Todas)"_s, u"C&ategoria:"_s);
    lcVendedor = nova("lcVendedor", "Vendedor", lista(u"SELECT Código, Nome FROM Vendedores ORDER BY Nome"_s), u"Nome"_s,
                      u"(Todos)"_s, u"&Vendedor:"_s);
    lcUsuario = nova("lcUsuario", "Usuário", lista(u"SELECT Código, Nome FROM Usuários ORDER BY Nome"_s), u"Nome"_s,
                     u"(Todos)"_s, u"Us&uário:"_s);
    edLancamento = numero(pnCampos, "edLancamento");
    f->addRow(FuncoesForm::Rotulo(u"Lança&mento:"_s, edLancamento), edLancamento);
    edAtendimento = numero(pnCampos, "edAtendimento");
    // Replaces the validator set by numero with a tighter range of 0 to 9999. The earlier one
    // stays a child of the box and is freed with it.
    edAtendimento->setValidator(new QIntValidator(0, 9999, edAtendimento));
    f->addRow(FuncoesForm::Rotulo(u"A&tendimento:"_s, edAtendimento), edAtendimento);
    edSessao = numero(pnCampos, "edSessao");
    f->addRow(FuncoesForm::Rotulo(u"S&essão:"_s, edSessao), edSessao);
    cbFormaDeAtendimento = new QComboBox(pnCampos);
    cbFormaDeAtendimento->setObjectName(u"cbFormaDeAtendimento"_s);
    cbFormaDeAtendimento->addItem(u"(Todos)"_s, -1);
    // The number stored with each item is what counts, not its position: it is compared with
    // L.Tipo in Condicoes and is also what gets saved. Items can therefore be reordered freely,
    // but their numbers can't change.
    for (const auto &[nome, valor] : std::initializer_list<std::pair<const char *, int>>{
             {"Balcões", 0}, {"Mesas", 1}, {"Apartamentos", 2}, {"Cartões", 5}, {"Serviços", 4}, {"Delivery", 6}, {"Encomendas", 7}})
        cbFormaDeAtendimento->addItem(QString::fromUtf8(nome), valor);
    f->addRow(FuncoesForm::Rotulo(u"F&orma de atnd.:"_s, cbFormaDeAtendimento), cbFormaDeAtendimento);
    // A widget can hold only one layout, so the existing one has to go before the new one is
    // installed. The controls are children of the panel and not of the layout, so they survive.
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addLayout(f);
    v->addStretch(1);
    // Connected only after all controls exist, since regras touches several of them and filling
    // the combo box above would already have fired the signal.
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { regras(); });
    connect(edAtendimento, &QLineEdit::textChanged, this, [this] {
        // a service number chooses its tab: the kind gives way
        if (edAtendimento->text().toInt() > 0) cbFormaDeAtendimento->setCurrentIndex(0);
        regras();
    });
}

// Runs after the base set-up: opens the lists, lets the boxes reload from them, then restores the
// saved choices. The lists must be open before the refresh, or the boxes would have nothing to
// show.
void T_fmDILancamentos::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    for (TDBLookupComboBox *lc : {lcUnidade, lcSetor, lcHistorico, lcPlanoDePagamento, lcCategoria, lcVendedor, lcUsuario})
        lc->RefreshList();
    // Starts on 3, emission date, when nothing was saved. The clamp protects against a stored
    // value outside the eight kinds.
    cbCompetencia->setCurrentIndex(std::clamp(ReadControlConfig(cbCompetencia, 3), 0, 7));
    const TDateTime hoje = TDateTime::today();
    // Dates and times are stored as text in a fixed format independent of the regional settings.
    // Missing or unreadable text falls back to the default given: the current month, from 00:00:00
    // on the first day to 23:59:59 on the last.
    const auto data = [this](QDateEdit *d, const QDate &padrao) {
        const QDate q = QDate::fromString(ReadControlConfig(d, QString()), u"yyyy-MM-dd"_s);
        d->setDate(q.isValid() ? q : padrao);
    };
    const auto hora = [this](QTimeEdit *h, const QTime &padrao) {
        const QTime q = QTime::fromString(ReadControlConfig(h, QString()), u"HH:mm:ss"_s);
        h->setTime(q.isValid() ? q : padrao);
    };
    data(dpDataInicial, Funcoes::BeginOfMonth(hoje).date());
    data(dpDataFinal, Funcoes::EndOfMonth(hoje).date());
    hora(dpHoraInicial, QTime(0, 0));
    hora(dpHoraFinal, QTime(23, 59, 59));
    for (QLineEdit *e : {edCliente, edFornecedor, edProduto}) {
        const int v = ReadControlConfig(e, 0);
        if (v > 0) e->setText(QString::number(v));
    }
    const int forma = cbFormaDeAtendimento->findData(ReadControlConfig(cbFormaDeAtendimento, -1));
    cbFormaDeAtendimento->setCurrentIndex(forma < 0 ? 0 : forma);
    // With a single branch there is nothing to choose. Parametros checks this enabled state and
    // then sends no branch at all.
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() != 1);
    // Needed even after the index was set above, because the signal only fires on a change: a
    // saved kind of 0 equals the initial index and would leave the dates enabled.
    regras();
}

// Fills the new record with the saved choices, which the lookup boxes then show. A code of 0
// leaves the field unset, meaning no filter. The branch is restored only when there is more than
// one.
void T_fmDILancamentos::novoRegistro()
{
    const auto numero = [this](const char *campo, const QWidget *c) {
        const int v = ReadControlConfig(c, 0);
        if (v > 0) tbListagem->FieldByName(QString::fromUtf8(campo))->SetAsInteger(v);
    };
    if (FuncoesGerais::NumeroDeUnidades() > 1) numero("Unidade", lcUnidade);
    numero("Setor", lcSetor);
    numero("PlanoDePagamento", lcPlanoDePagamento);
    numero("Categoria", lcCategoria);
    numero("Vendedor", lcVendedor);
    numero("Usuário", lcUsuario);
    const QString h = ReadControlConfig(lcHistorico, QString());
    if (!h.isEmpty()) tbListagem->FieldByName(u"Histórico"_s)->SetAsString(h);
}

// Keeps the controls in step with the rules in Condicoes: dates count only with a date kind
// chosen, and a service number makes the service kind irrelevant.
void T_fmDILancamentos::regras()
{
    const bool periodo = cbCompetencia->currentIndex() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal})
        w->setEnabled(periodo);
    cbFormaDeAtendimento->setEnabled(edAtendimento->text().toInt() <= 0);
}

// Reads the controls into a plain record, so the conditions can be built without the form.
// Controls that are disabled contribute nothing and leave the record's defaults.
fmDILancamentos::TParametros T_fmDILancamentos::Parametros() const
{
    using RelatoriosFinanceiros::Escolha;
    fmDILancamentos::TParametros p;
    p.Competencia = cbCompetencia->currentIndex();
    p.De = DialogosDeVendas::Inicio(dpDataInicial, dpHoraInicial);
    p.Ate = DialogosDeVendas::Fim(dpDataFinal, dpHoraFinal);
    if (lcUnidade->isEnabled()) p.Unidade = Escolha(lcUnidade);
    p.Setor = Escolha(lcSetor);
    p.Historico = Escolha(lcHistorico);
    p.PlanoDePagamento = Escolha(lcPlanoDePagamento);
    p.Categoria = Escolha(lcCategoria);
    p.Vendedor = Escolha(lcVendedor);
    p.Usuario = Escolha(lcUsuario);
    const int cliente = edCliente->text().toInt(), fornecedor = edFornecedor->text().toInt(), produto = edProduto->text().toInt();
    // The typed code is what filters; the name is looked up only to be printed among the criteria.
    // The supplier and the product follow the same pattern.
    if (cliente > 0) {
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoCliente(QString::number(cliente), f);
        p.Cliente = {cliente, f.Nome};
    }
    if (fornecedor > 0) {
        FuncoesInfo::TInfoFavorecido f;
        FuncoesInfo::GetInfoFornecedor(fornecedor, f);
        p.Fornecedor = {fornecedor, f.Nome};
    }
    if (produto > 0) {
        FuncoesInfo::TInfoProduto i;
        FuncoesInfo::GetInfoProduto(produto, i);
        p.Produto = {produto, i.Descricao};
    }
    p.Lancamento = edLancamento->text().toInt();
    p.Atendimento = edAtendimento->text().toInt();
    p.Sessao = edSessao->text().toInt();
    if (cbFormaDeAtendimento->isEnabled()) {
        p.FormaDeAtendimento = cbFormaDeAtendimento->currentData().toInt();
        p.NomeDaForma = cbFormaDeAtendimento->currentText();
    }
    return p;
}

void T_fmDILancamentos::buOKClick()
{
    T_fmDI::buOKClick();
    const fmDILancamentos::TParametros p = Parametros();
    // Dates are validated only when they will really be used, under the same conditions as in
    // Condicoes. A launch code or a session makes them irrelevant, so odd dates mustn't block
    // those reports.
    if (p.Competencia > 0 && p.Lancamento <= 0 && p.Sessao <= 0) {
        FuncoesBusca::ValidateDataRelatorio(dpDataInicial, p.De);
        FuncoesBusca::ValidateDataRelatorio(dpDataFinal, p.Ate);
    }
    // Saves the choices for the next opening, in the same formats FormCreate and novoRegistro
    // read. Launch, service number and session are not saved, so they start empty each time.
    WriteControlConfig(cbCompetencia, p.Competencia);
    WriteControlConfig(dpDataInicial, dpDataInicial->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpDataFinal, dpDataFinal->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpHoraInicial, dpHoraInicial->time().toString(u"HH:mm:ss"_s));
    WriteControlConfig(dpHoraFinal, dpHoraFinal->time().toString(u"HH:mm:ss"_s));
    for (TDBLookupComboBox *lc : {lcUnidade, lcSetor, lcHistorico, lcPlanoDePagamento, lcCategoria, lcVendedor, lcUsuario})
        WriteControlConfig(lc, RelatoriosFinanceiros::Escolha(lc).Codigo.toString(), true);
    for (QLineEdit *e : {edCliente, edFornecedor, edProduto}) WriteControlConfig(e, e->text().toInt(), true);
    WriteControlConfig(cbFormaDeAtendimento, cbFormaDeAtendimento->currentData().toInt());

    const auto c = fmDILancamentos::Condicoes(p);
    T_fmDILancamentos_RL r;
    // The statement goes in before the values, since its text is what defines the parameters to
    // fill. The report lives on the stack, so its detail queries are released when this method
    // ends, while the dialog stays open for another run.
    r.qeRelatorio->SetSQL(fmDILancamentos::Sql(c));
    RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, c.Valores);
    r.qrlbDescricao->Caption = c.CriteriosJuntos();
    RelatoriosFinanceiros::Mostra(r, Preview ? 0 : 1);
}
