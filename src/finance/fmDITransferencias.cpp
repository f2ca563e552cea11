/*
 * Builds and prints the transfers report, from the filter dialog down to the bands. On OK the
 * dialog saves its choices, turns them into a parameter struct, and from that struct come the
 * conditions, their bound values and the criteria text, which one statement builder completes into
 * SQL. Without grouping, a report fed line by line from a queue prints each document with its
 * items; with grouping, a band report sums products per category or supplier. Both reports are
 * created afresh for each run, so the conditions and values set on them last for that run only.
 */
#include "finance/fmDITransferencias.h"

#include "cash/ControlesDoCaixa.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDITransferencias {

namespace transferencias {

// Positive;negative;zero sections: negatives print in parentheses and zero prints as a dash, so
// -2.5 comes out as (2.5) before locale separators. The total rows use a plain mask for the
// quantity instead.
const QString kMascaraQde = u",0.####;(,0.####);-"_s;
const QString kMascaraValor = u",0.00;(,0.00);-"_s;

// Anything other than 1 or 2 gives Emissão, so callers check for 1 to 3 first.
QString caption(int k) { return k == 1 ? u"Inclusão"_s : k == 2 ? u"Edição"_s : u"Emissão"_s; }

} // namespace transferencias

// Each condition adds its SQL line, its bound value and its readable criterion together, so the
// printed description matches what was filtered. All lines but the last end with AND, and the last
// one is unconditional, so the WHERE clause is complete even when nothing was chosen.
RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P)
{
    using transferencias::caption;
    RelatoriosFinanceiros::TCondicoes c;
    // The value 9, "(Todas)", falls outside this range, so no date condition is added and De and
    // Ate are ignored.
    if (P.Competencia >= 1 && P.Competencia <= 3) {
        // The column name is put together from the caption: 3 gives L.DataDeEmissão and 1 gives
        // L.DataDaInclusão. The captions are therefore part of the SQL as well as of the printed
        // text, and changing one changes the column that is read.
        c.Linha(u"(L.DataD"_s + (P.Competencia == 1 ? u"a"_s : u"e"_s) + caption(P.Competencia) + u" BETWEEN :De AND :Ate) AND"_s);
        c.Valor(u"De"_s, QVariant::fromValue(P.De));
        c.Valor(u"Ate"_s, QVariant::fromValue(P.Ate));
        c.Criterio(caption(P.Competencia) + u' ' + Funcoes::AmaciaPeriodo(0, false, P.De, P.Ate));
    }
    // Filters one side of the transfer by branch and sector. EXISTS is used instead of a join so
    // that a launch with several matching rounds still yields a single row. The side's name is
    // appended to the parameter names, giving :UnidadeOrigem and :UnidadeDestino, because both
    // sides can be bound in the same statement. A code of 0 or less counts as no choice.
    const auto lado = [&c](const TEscolha &unidade, const TEscolha &setor, const char *sinal, const QString &nome,
                           const QString &rotulo) {
        QStringList partes;
        if (unidade.Tem() && unidade.Codigo.toInt() > 0) {
            c.Linha(u"EXISTS(SELECT * FROM Pedidos WHERE (Lançamento = L.Código) AND (Unidade = :Unidade"_s + nome +
                    u") AND (Natureza = "_s + QString::fromLatin1(sinal) + u")) AND"_s);
            c.Valor(u"Unidade"_s + nome, unidade.Codigo.toInt());
            partes << u"Unidade: "_s + unidade.Nome;
        }
        if (setor.Tem() && setor.Codigo.toInt() > 0) {
            c.Linha(u"EXISTS(SELECT * FROM Pedidos WHERE (Lançamento = L.Código) AND (Setor = :Setor"_s + nome +
                    u") AND (Natureza = "_s + QString::fromLatin1(sinal) + u")) AND"_s);
            c.Valor(u"Setor"_s + nome, setor.Codigo.toInt());
            partes << u"Setor: "_s + setor.Nome;
        }
        // The label is written once for the side, with branch and sector after it, and is left out
        // when neither was chosen.
        if (!partes.isEmpty()) c.Criterio(rotulo + partes.join(u' '));
    };
    lado(P.UnidadeOrigem, P.SetorOrigem, "-1", u"Origem"_s, u"Origem "_s);
    lado(P.UnidadeDestino, P.SetorDestino, "+1", u"Destino"_s, u"Destino "_s);
    // A sector filter already demands a round of nature -1 or +1. Without one, the line below asks
    // for at least one round whose nature is not 0, so launches with no such round stay out.
    const bool setor = (P.SetorOrigem.Tem() && P.SetorOrigem.Codigo.toInt() > 0) ||
                       (P.SetorDestino.Tem() && P.SetorDestino.Codigo.toInt() > 0);
    if (!setor) c.Linha(u"EXISTS(SELECT * FROM Pedidos WHERE (Lançamento = L.Código) AND (Natureza <> 0)) AND"_s);
    // This line must stay last and must not end with AND: the grouped statement appends its own
    // condition to it. Launches whose status has bit 16 set are left out.
    c.Linha(u"(L.Tipo = 210) AND ((L.Status "_s + DataBase::SrvBwAnd() + u" 16) = 0)"_s);
    return c;
}

// Puts the conditions into one of two statements. The conditions refer to the launch as L, so both
// statements must keep that alias.
QString Sql(const TParametros &P, const RelatoriosFinanceiros::TCondicoes &C)
{
    QStringList s;
    // One row per launch. The rounds and items are read later, document by document, while the
    // report prints.
    if (P.Agrupar == 0) {
        s << u"SELECT L.Código AS Lançamento, L.DataDeEmissão, U.Nome AS Unidade, L.Memorando"_s
          << u"FROM Lançamentos L INNER JOIN Unidades U ON L.Unidade = U.Código"_s << u"WHERE"_s << C.Linhas
          << u"ORDER BY L.DataDeEmissão, L.Código"_s;
        return s.join(u'\n');
    }
    // Only 1 and 2 have a grouping; the choices below would take any other value for a supplier.
    if (P.Agrupar != 1 && P.Agrupar != 2) Funcoes::Nunca(u"Condição inválida."_s);
    // The supplier is reached by a LEFT JOIN, so products without one are kept and gathered under
    // "(Não Informado)". The same expression is used in SELECT, GROUP BY and ORDER BY, and
    // ordering by it first keeps the rows of a group together, which the group band needs.
    const QString grupo =
        P.Agrupar == 1 ? u"G.Descrição"_s : DataBase::SrvIsNull(u"G.Nome"_s, DataBase::SrvQuotedStr(u"(Não Informado)"_s));
    // A copy, because the caller's conditions are const and the extra restriction belongs to this
    // statement alone.
    QStringList linhas = C.Linhas;
    // only the origin rounds' lines: a transfer counts once
    linhas.last() += u" AND (P.Natureza = -1)"_s;
    // Quantities are multiplied by the factor and prices divided by it: 2 packs at 24.00 with a
    // factor of 12 become 24 units at 2.00. A factor of 0 turns the price into NULL, which AVG
    // skips, instead of a division by zero. The average is per item line and not weighted by
    // quantity: lines at 2.00 and 4.00 give 3.00 whatever was moved.
    s << u"SELECT "_s + grupo + u" AS Grupo, R.Produto, D.Descrição AS ProdutosDescrição, D.UNE AS UN, AVG(R.Preço / "_s +
             DataBase::SrvNullIf(u"R.Fator"_s, u"0"_s) + u") AS Preço, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS PreçoTotal"_s
      << u"FROM (((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON P.Código = "
         "R.Pedido) INNER JOIN Produtos D ON D.Código = R.Produto)"_s
      << (P.Agrupar == 1 ? u"INNER JOIN Categorias G ON D.Categoria = G.Código"_s : u"LEFT JOIN Fornecedores G ON D.Fornecedor = G.Código"_s)
      << u"WHERE"_s << linhas << u"GROUP BY"_s << grupo + u", R.Produto, D.Descrição, D.UNE"_s << u"ORDER BY"_s
      << grupo + u", D.Descrição"_s;
    return s.join(u'\n');
}

} // namespace fmDITransferencias

// ---------------------------------------------------------------------------------------------

namespace fmDITransferencias {
namespace transferencias {

// The item columns of both layouts: product, quantity, unit price, total, unit.
struct TColuna {
    // Left edge and width share one unit, and columns must not overlap: kQde starts at 96 and is
    // 22 wide, so it ends at 118 and kPreco begins at 119.
    double esquerda, largura;
    Qt::Alignment alinhamento;
};
constexpr TColuna kProduto{0, 95, Qt::AlignLeft}, kQde{96, 22, Qt::AlignRight}, kPreco{119, 22, Qt::AlignRight},
    kTotal{142, 25, Qt::AlignRight}, kUN{169, 12, Qt::AlignLeft};
// the summary's order: product, unit, unit price, quantity, total
constexpr TColuna kUN2{96, 12, Qt::AlignLeft}, kPreco2{109, 22, Qt::AlignRight}, kQde2{132, 22, Qt::AlignRight},
    kTotal2{155, 25, Qt::AlignRight};

} // namespace transferencias
} // namespace fmDITransferencias

// Sets up a single detail band that serves as title, heading, item and total line. The cells take
// text, position and font from the current line just before each print.
T_fmDITransferencias_RL::T_fmDITransferencias_RL(QObject *parent) : T_RL(parent)
{
    setObjectName(u"_fmDITransferencias_RL"_s);
    qrRelatorio->ReportTitle = u"Transferências"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    // The column headings are queued as ordinary lines under each document, so the fixed header
    // band is not wanted.
    qrbnCabecalho->Enabled = false;
    qrbnDetalhe->Height = 4;
    // Six cells cover the widest line, which has five; a line with more than six would lose the
    // rest.
    for (int i = 0; i < 6; ++i) celulas_ << qrbnDetalhe->Add<TQRExpr>(u"qrexCelula"_s + QString::number(i));
    // The expression runs at print time and reads the current line, so the index is checked
    // against that line's own number of cells.
    for (int i = 0; i < celulas_.size(); ++i)
        celulas_[i]->Expression = [this, i] { return i < atual_.Celulas.size() ? atual_.Celulas[i].Text : QString(); };
    qrbnDetalhe->BeforePrint = [this](TQRBand *b, bool &) {
        for (int i = 0; i < celulas_.size(); ++i) {
            TQRExpr *e = celulas_[i];
            // Cells beyond the line's count are switched off, since they still hold the position
            // and font of an earlier, longer line.
            e->Enabled = i < atual_.Celulas.size();
            if (!e->Enabled) continue;
            const TCelula &c = atual_.Celulas[i];
            e->Left = c.Left, e->Width = c.Width, e->Alignment = c.Alignment;
            e->Font = Relatorio::ReportFont(8, atual_.Negrito);
            e->ParentFont = false;
        }
        b->Color = atual_.Sombreada ? AlternateRowColor() : QColor(Qt::white);
    };
    // Hands out one queued line per call and reads the next document only when the queue is empty.
    // A transfer with two items queues five lines: title, headings, two items and total; one
    // without items queues only its title. Since each document queues at least that title, an
    // empty queue here means the query has ended.
    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) {
        if (fila_.empty() && qeRelatorio->Active() && !qeRelatorio->Eof()) {
            // Must come before Next, because it reads the launch from the query's current row.
            linhasDoDocumento();
            qeRelatorio->Next();
        }
        mais = !fila_.empty();
        if (!mais) return;
        atual_ = fila_.front();
        fila_.pop_front();
    };
}

T_fmDITransferencias_RL::~T_fmDITransferencias_RL()
{
    // A slot still at 0 was never given a statement, as happens when the report ends before any
    // document is read.
    for (int slot : {slotOrigem_, slotDestino_, slotItens_})
        if (slot > 0) DataBase::RecursiveQueryFree(slot);
}

// Prepares a run. The data set is attached only while the base class does its part, then detached
// so that the lines come from OnNeedData and the query is advanced there alone.
void T_fmDITransferencias_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    qrRelatorio->DataSet = qeRelatorio;
    T_RL::qrRelatorioBeforePrint(PrintReport);
    qrRelatorio->DataSet = nullptr;
    // Lines left from an interrupted run would otherwise print ahead of the first document.
    fila_.clear();
    if (!qeRelatorio->Active() || qeRelatorio->IsEmpty()) {
        PrintReport = false;
        return;
    }
    qeRelatorio->First();
}

// Queues all the lines of the launch on the query's current row. Everything is read here at once,
// so the pooled statements can be run again for the next document without disturbing lines still
// waiting to print.
void T_fmDITransferencias_RL::linhasDoDocumento()
{
    using namespace fmDITransferencias::transferencias;
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    const qint32 lancamento = campo("Lançamento")->AsInteger();
    // the first round of each side: its code, its sector and its branch
    const QString rodadas = DataBase::SelectStr(
        u"P.Código, S.Descrição, Un.Nome"_s,
        u"((Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) INNER JOIN Setores S ON R.Setor = S.Código) "
        "INNER JOIN Unidades Un ON P.Unidade = Un.Código"_s,
        u"(P.Lançamento = :L) AND (P.Natureza = %1)"_s);
    // The nature is written into the text and only the launch is bound, so the two sides are
    // different statements and each needs its own slot.
    TQuery *origem = DataBase::RecursiveQuery(slotOrigem_, QVariantList{lancamento}, rodadas.arg(u"-1"_s));
    TQuery *destino = DataBase::RecursiveQuery(slotDestino_, QVariantList{lancamento}, rodadas.arg(u"+1"_s));
    // Gives a column of the first row, or an empty text when that side has no round, so an
    // incomplete transfer still gets its title line. Column 0 is the round's code, 1 the sector
    // and 2 the branch.
    const auto primeira = [](TQuery *q, int coluna) {
        if (!q || q->IsEmpty()) return QString();
        q->First();
        return q->Fields().at(coluna)->AsString();
    };
    QString t = FuncoesGerais::MultID(lancamento) + u' ' +
                (campo("DataDeEmissão")->IsNull() ? QString()
                                                   : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, campo("DataDeEmissão")->AsDateTime()));
    if (!campo("Memorando")->AsString().isEmpty()) t += u", "_s + campo("Memorando")->AsString();
    // the destination names its own branch, as the origin does
    t += u" Origem: "_s + campo("Unidade")->AsString() + u' ' + primeira(origem, 1) + u" Destino: "_s + primeira(destino, 2) +
         u' ' + primeira(destino, 1);
    fila_.push_back(TLinha{{{0, 25, u"Lançamento:"_s}, {26, 161, t}}, true, false});

    // Only the first origin round's items are listed. With no origin round, 0 is bound so that the
    // statement can still run.
    const QString rodada = primeira(origem, 0);
    TQuery *itens = DataBase::RecursiveQuery(
        slotItens_, QVariantList{rodada.isEmpty() ? 0 : rodada.toInt()},
        u"SELECT R.Produto, P.Descrição AS ProdutosDescrição, P.UNE AS UN, R.Preço, R.QDE, R.PreçoTotal FROM "
        "Pedidos_Produtos R INNER JOIN Produtos P ON R.Produto = P.Código WHERE (R.Pedido = :P) AND (R.SubItem = 0) "
        "ORDER BY R.Item"_s);
    if (!itens || itens->IsEmpty()) return;
    const auto cel = [](const TColuna &c, const QString &texto) { return TCelula{c.esquerda, c.largura, texto, c.alinhamento}; };
    fila_.push_back(TLinha{{cel(kProduto, u"Produto/Serviço"_s), cel(kQde, u"QDE"_s), cel(kPreco, u"Prc. Uni."_s),
                            cel(kTotal, u"Prc. Total"_s), cel(kUN, u"UN"_s)},
                           true,
                           false});
    // Counts item rows, not units: three rows of 10 pieces give 3 beside the label and 30 in the
    // quantity column.
    int n = 0;
    double qde = 0;
    Currency total;
    // Starts unshaded for each document and flips after each item, so the first item under a
    // heading is white and the second shaded.
    bool sombra = false;
    const auto ic = [itens](const char *c) { return itens->FieldByName(QString::fromUtf8(c)); };
    for (itens->First(); !itens->Eof(); itens->Next()) {
        ++n;
        qde += ic("QDE")->AsFloat();
        total += ic("PreçoTotal")->AsCurrency();
        fila_.push_back(TLinha{{cel(kProduto, FuncoesGerais::CodigoDoProduto(ic("Produto")->AsInteger()) + u' ' +
                                                  ic("ProdutosDescrição")->AsString()),
                                cel(kQde, Funcoes::FormatFloat(kMascaraQde, ic("QDE")->AsFloat())),
                                cel(kPreco, Funcoes::FormatFloat(kMascaraValor, ic("Preço")->AsCurrency().toDouble())),
                                cel(kTotal, Funcoes::FormatFloat(kMascaraValor, ic("PreçoTotal")->AsCurrency().toDouble())),
                                cel(kUN, ic("UN")->AsString())},
                               false,
                               sombra});
        sombra = !sombra;
    }
    // The unit price and unit cells are left out, since neither adds up over different products.
    fila_.push_back(TLinha{{cel(kProduto, u"Total dos produtos: "_s + QString::number(n)),
                            cel(kQde, Funcoes::FormatFloat(u",0.####"_s, qde)),
                            cel(kTotal, Funcoes::FormatFloat(kMascaraValor, total.toDouble()))},
                           true,
                           false});
}

// ---------------------------------------------------------------------------------------------

T_fmDITransferencias_RL2::T_fmDITransferencias_RL2(QObject *parent) : T_RL_G1(parent)
{
    using namespace fmDITransferencias::transferencias;
    setObjectName(u"_fmDITransferencias_RL2"_s);
    qrRelatorio->ReportTitle = u"Transferências Resumidas"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    Shading = true;
    // Looks the field up on each call, so the bands always print the row the query is on. It is
    // captured by value below because the handlers outlive this constructor.
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    const auto texto = [](TQRBand *b, const QString &nome, const TColuna &c, std::function<QVariant()> e) {
        auto *t = b->Add<TQRExpr>(nome);
        t->Left = c.esquerda, t->Width = c.largura, t->Alignment = c.alinhamento;
        t->Expression = std::move(e);
        return t;
    };
    qrbnCabecalho->Height = 5;
    const std::pair<const char *, TColuna> titulos[] = {
        {"Produto/Serviço", kProduto}, {"UN", kUN2}, {"Prc. Uni.", kPreco2}, {"QDE", kQde2}, {"Prc. Total", kTotal2}};
    for (const auto &[titulo, c] : titulos) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.alinhamento;
    }
    texto(qrbnDetalhe, u"qrdtProduto"_s, kProduto, [campo] {
        return FuncoesGerais::CodigoDoProduto(campo("Produto")->AsInteger()) + u' ' + campo("ProdutosDescrição")->AsString();
    });
    texto(qrbnDetalhe, u"qrdbUN"_s, kUN2, [campo] { return campo("UN")->AsString(); });
    texto(qrbnDetalhe, u"qrdbPreco"_s, kPreco2,
          [campo] { return Funcoes::FormatFloat(kMascaraValor, campo("Preço")->AsFloat()); });
    texto(qrbnDetalhe, u"qrdbQDE"_s, kQde2, [campo] { return Funcoes::FormatFloat(kMascaraQde, campo("QDE")->AsFloat()); });
    texto(qrbnDetalhe, u"qrdbPrecoTotal"_s, kTotal2,
          [campo] { return Funcoes::FormatFloat(kMascaraValor, campo("PreçoTotal")->AsCurrency().toDouble()); });
    // The handler already on the band is kept and called first; replacing it outright would drop
    // whatever it does.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta, campo](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        // Only rows that were really printed enter the totals, so the sums agree with the paper.
        if (!impresso) return;
        for (TSomas *s : {&grupo_, &geral_}) {
            ++s->Linhas;
            s->QDE += campo("QDE")->AsFloat();
            s->Total += campo("PreçoTotal")->AsCurrency();
        }
    };
    // A new group starts when this value changes, which relies on the statement's ordering by
    // group.
    qrgrGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    auto *exGrupo = qrgrGrupo->Add<TQRExpr>(u"qrexGrupo"_s);
    exGrupo->Width = 150;
    exGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { grupo_ = TSomas(); };
    auto anterior = qrgrGrupo->AfterPrint;
    // The group name is stored when its header prints, so the footer can name the group it closes
    // without depending on the row the query has reached by then.
    qrgrGrupo->AfterPrint = [this, anterior, campo](TQRBand *b, bool impresso) {
        if (anterior) anterior(b, impresso);
        titulo_ = campo("Grupo")->AsString();
    };
    // Label and sums are passed as functions, not values: the bands are built before any row is
    // read, and copies taken here would print as zero.
    const auto somas = [&](TQRBand *b, const QString &nome, std::function<QString()> rotulo, std::function<TSomas()> s) {
        texto(b, u"qrex"_s + nome, kProduto, [rotulo, s] { return rotulo() + u' ' + QString::number(s().Linhas); });
        texto(b, u"qrex"_s + nome + u"QDE"_s, kQde2, [s] { return Funcoes::FormatFloat(u",0.####"_s, s().QDE); });
        texto(b, u"qrex"_s + nome + u"Total"_s, kTotal2, [s] { return Funcoes::FormatFloat(kMascaraValor, s().Total.toDouble()); });
    };
    qrbnGrupoRodape->Height = 5;
    somas(qrbnGrupoRodape, u"TotalGrupo"_s, [this] { return u"Total de "_s + titulo_ + u':'; }, [this] { return grupo_; });
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    somas(qrbnSumario, u"TotalGeral"_s, [] { return u"Total Geral:"_s; }, [this] { return geral_; });
}

void T_fmDITransferencias_RL2::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Cleared before the base class starts. The general total is reset nowhere else, so a second
    // run of the same report would otherwise add to the first.
    grupo_ = geral_ = TSomas();
    titulo_.clear();
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------

T_fmDITransferencias::T_fmDITransferencias(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDITransferencias"_s);
    setWindowTitle(u"Transferências"_s);
    // The lookup lists edit these fields of a one-record table; 0 or empty means no restriction.
    for (const char *n : {"UnidadeOrigem", "SetorOrigem", "UnidadeDestino", "SetorDestino"})
        tbListagem->AddFieldDef(QString::fromUtf8(n), TFieldType::Smallint);
    tbListagem->OnNewRecord = [this](TDataSet *) { novoRegistro(); };
    // Creates a list query owned by the dialog, not yet opened. It is remembered in listas_ so
    // that FormCreate can open it.
    const auto lista = [this](const QString &sql) {
        auto *q = new TQuery(this);
        q->SetSQL(sql);
        auto *ds = new TDataSource(this);
        ds->SetDataSet(q);
        listas_ << q;
        return ds;
    };
    const auto negrito = [](QLabel *l) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    auto *f = new QFormLayout;
    cbCompetencia = new QComboBox(pnCampos);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    // The number travels as item data, so the order on screen is free: "(Todas)" comes first but
    // carries 9. Code must read currentData, not the index.
    for (const auto &[t, v] : std::initializer_list<std::pair<const char *, int>>{{"(Todas)", 9}, {"Inclusão", 1}, {"Edição", 2}, {"Emissão", 3}})
        cbCompetencia->addItem(QString::fromUtf8(t), v);
    f->addRow(negrito(FuncoesForm::Rotulo(u"&Competência "_s, cbCompetencia)), cbCompetencia);
    const auto de = RelatoriosFinanceiros::DataHora(pnCampos, u"dpDataInicial"_s, u"dpHoraInicial"_s);
    const auto ate = RelatoriosFinanceiros::DataHora(pnCampos, u"dpDataFinal"_s, u"dpHoraFinal"_s);
    dpDataInicial = de.Data, dpHoraInicial = de.Hora, dpDataFinal = ate.Data, dpHoraFinal = ate.Hora;
    auto *h1 = new QHBoxLayout;
    h1->addWidget(dpDataInicial);
    h1->addWidget(dpHoraInicial);
    auto *h2 = new QHBoxLayout;
    h2->addWidget(dpDataFinal);
    h2->addWidget(dpHoraFinal);
    f->addRow(FuncoesForm::Rotulo(u"&de:"_s, dpDataInicial), h1);
    f->addRow(FuncoesForm::Rotulo(u"&a:"_s, dpDataFinal), h2);
    // Origin and destination share these two sources.
    TDataSource *unidades = lista(u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s);
    TDataSource *setores = lista(u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s);
    const auto nova = [&](const char *nome, const char *campo, TDataSource *ds, const QString &mostra, const QString &vazio,
                          const QString &rot) {
        auto *lc = ControlesDoCaixa::NovaLista(pnCampos, dsDados, QString::fromLatin1(nome), QString::fromUtf8(campo), ds, mostra);
        lc->setPlaceholderText(vazio);
        f->addRow(FuncoesForm::Rotulo(rot, lc), lc);
        return lc;
    };
    f->addRow(negrito(new QLabel(u"Origem:"_s, pnCampos)));
    lcUnidadeOrigem = nova("lcUnidadeOrigem", "UnidadeOrigem", unidades, u"Nome"_s, u"(Todas)"_s, u"&Unidade:"_s);
    lcSetorOrigem = nova("lcSetorOrigem", "SetorOrigem", setores, u"Descrição"_s, u"(Todos)"_s, u"&Setor:"_s);
    f->addRow(negrito(new QLabel(u"Destino:"_s, pnCampos)));
    lcUnidadeDestino = nova("lcUnidadeDestino", "UnidadeDestino", unidades, u"Nome"_s, u"(Todas)"_s, u"U&nidade:"_s);
    lcSetorDestino = nova("lcSetorDestino", "SetorDestino", setores, u"Descrição"_s, u"(Todos)"_s, u"S&etor:"_s);
    cbAgrupar = new QComboBox(pnCampos);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    for (const auto &[t, v] : std::initializer_list<std::pair<const char *, int>>{{"(Não Agrupar)", 0}, {"Categoria", 1}, {"Fornecedor", 2}})
        cbAgrupar->addItem(QString::fromUtf8(t), v);
    f->addRow(FuncoesForm::Rotulo(u"A&grupar por:"_s, cbAgrupar), cbAgrupar);
    // A widget accepts only one layout, so the existing one must go before the new one is
    // installed.
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addLayout(f);
    v->addStretch(1);
    // Connected after the items are added and the date fields exist, since adding the first item
    // already changes the index.
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

void T_fmDITransferencias::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    // The queries must be open before the lookup lists are refreshed from them.
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    for (TDBLookupComboBox *lc : {lcUnidadeOrigem, lcSetorOrigem, lcUnidadeDestino, lcSetorDestino}) lc->RefreshList();
    // A saved number that is no longer in the list falls back to the first item instead of leaving
    // the box without a selection.
    const auto indice = [](QComboBox *c, int valor) {
        const int i = c->findData(valor);
        c->setCurrentIndex(i < 0 ? 0 : i);
    };
    indice(cbCompetencia, ReadControlConfig(cbCompetencia, 3));
    indice(cbAgrupar, ReadControlConfig(cbAgrupar, 1));
    const TDateTime hoje = TDateTime::today();
    // A missing or unreadable saved text parses as an invalid date, and the default is used. The
    // text format must match the one written by buOKClick.
    const auto data = [this](QDateEdit *d, const QDate &padrao) {
        const QDate q = QDate::fromString(ReadControlConfig(d, QString()), u"yyyy-MM-dd"_s);
        d->setDate(q.isValid() ? q : padrao);
    };
    const auto hora = [this](QTimeEdit *h, const QTime &padrao) {
        const QTime q = QTime::fromString(ReadControlConfig(h, QString()), u"HH:mm:ss"_s);
        h->setTime(q.isValid() ? q : padrao);
    };
    // Without saved values the period is the whole current month, from 00:00:00 on its first day
    // to 23:59:59 on its last.
    data(dpDataInicial, Funcoes::BeginOfMonth(hoje).date());
    data(dpDataFinal, Funcoes::EndOfMonth(hoje).date());
    hora(dpHoraInicial, QTime(0, 0));
    hora(dpHoraFinal, QTime(23, 59, 59));
    // With a single branch or sector there is nothing to choose. The disabled state also tells
    // Parametros to ignore the lists.
    const bool unidades = FuncoesGerais::NumeroDeUnidades() > 1, setores = FuncoesGerais::NumeroDeSetores() > 1;
    lcUnidadeOrigem->setEnabled(unidades), lcUnidadeDestino->setEnabled(unidades);
    lcSetorOrigem->setEnabled(setores), lcSetorDestino->setEnabled(setores);
    // Called directly because restoring the same index emits no signal.
    regras();
}

void T_fmDITransferencias::novoRegistro()
{
    const auto numero = [this](const char *campo, const QWidget *c) {
        const int v = ReadControlConfig(c, 0);
        if (v > 0) tbListagem->FieldByName(QString::fromUtf8(campo))->SetAsInteger(v);
    };
    if (FuncoesGerais::NumeroDeUnidades() > 1) {
        numero("UnidadeOrigem", lcUnidadeOrigem);
        numero("UnidadeDestino", lcUnidadeDestino);
    }
    if (FuncoesGerais::NumeroDeSetores() > 1) {
        numero("SetorOrigem", lcSetorOrigem);
        numero("SetorDestino", lcSetorDestino);
    }
}

void T_fmDITransferencias::regras()
{
    const bool periodo = cbCompetencia->currentData().toInt() != 9;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal})
        w->setEnabled(periodo);
}

fmDITransferencias::TParametros T_fmDITransferencias::Parametros() const
{
    using RelatoriosFinanceiros::Escolha;
    fmDITransferencias::TParametros p;
    p.Competencia = cbCompetencia->currentData().toInt();
    p.De = DialogosDeVendas::Inicio(dpDataInicial, dpHoraInicial);
    p.Ate = DialogosDeVendas::Fim(dpDataFinal, dpHoraFinal);
    // a disabled choice keeps its value but does not act
    if (lcUnidadeOrigem->isEnabled()) p.UnidadeOrigem = Escolha(lcUnidadeOrigem), p.UnidadeDestino = Escolha(lcUnidadeDestino);
    // Testing the origin list is enough, since FormCreate enables or disables both sides together.
    if (lcSetorOrigem->isEnabled()) p.SetorOrigem = Escolha(lcSetorOrigem), p.SetorDestino = Escolha(lcSetorDestino);
    p.Agrupar = cbAgrupar->currentData().toInt();
    return p;
}

void T_fmDITransferencias::buOKClick()
{
    T_fmDI::buOKClick();
    const fmDITransferencias::TParametros p = Parametros();
    // The dates are checked only when they limit the report; with "(Todas)" they may hold
    // anything.
    if (p.Competencia >= 1 && p.Competencia <= 3) {
        FuncoesBusca::ValidateDataRelatorio(dpDataInicial, p.De);
        FuncoesBusca::ValidateDataRelatorio(dpDataFinal, p.Ate);
    }
    WriteControlConfig(cbCompetencia, p.Competencia);
    WriteControlConfig(cbAgrupar, p.Agrupar);
    WriteControlConfig(dpDataInicial, dpDataInicial->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpDataFinal, dpDataFinal->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpHoraInicial, dpHoraInicial->time().toString(u"HH:mm:ss"_s));
    WriteControlConfig(dpHoraFinal, dpHoraFinal->time().toString(u"HH:mm:ss"_s));
    // Read from the lists and not from the parameters, which leave out the choices of disabled
    // lists.
    for (TDBLookupComboBox *lc : {lcUnidadeOrigem, lcSetorOrigem, lcUnidadeDestino, lcSetorDestino})
        WriteControlConfig(lc, RelatoriosFinanceiros::Escolha(lc).Codigo.toInt(), true);
    // Computed once, so that the statement, the bound values and the printed criteria all come
    // from the same choices.
    const auto c = fmDITransferencias::Condicoes(p);
    const int tag = Preview ? 0 : 1;
    if (p.Agrupar == 0) {
        T_fmDITransferencias_RL r;
        r.qeRelatorio->SetSQL(fmDITransferencias::Sql(p, c));
        // The values are bound after the SQL is set, because the parameter names come from that
        // text.
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, c.Valores);
        r.qrlbDescricao->Caption = c.CriteriosJuntos();
        RelatoriosFinanceiros::Mostra(r, tag);
    } else {
        T_fmDITransferencias_RL2 r;
        r.qeRelatorio->SetSQL(fmDITransferencias::Sql(p, c));
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, c.Valores);
        r.qrlbDescricao->Caption = c.CriteriosJuntos();
        RelatoriosFinanceiros::Mostra(r, tag);
    }
}
