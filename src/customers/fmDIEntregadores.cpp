/*
 * Builds and prints a report of delivery fees, with one row per courier name and day, a subtotal
 * per courier and a grand total. The dialog restores its last choices when created; on OK it saves
 * them, packs them into an options record and turns that into SQL plus bound values. The report
 * object receives both, and its bands read the current row while two running sums feed the
 * footers. The query's sort by name is what keeps a courier's rows together, so the group breaks
 * and subtotals depend on it.
 */
#include "customers/fmDIEntregadores.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesGerais.h"

#include <QtGui/QFont>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;

namespace Entregadores {

// Returns the statement text and leaves the filter values in C, so the caller must bind C to the
// query that receives this text. Rows are grouped by name rather than code, so two couriers with
// the same name share their rows.
QString Consulta(const TOpcoes &O, TCondicoes &C)
{
    const QString dia = DataBase::SrvForceDate(u"L.DataDeEmissão"_s);
    // the commission view summed per launch: a delivery with two sellers is one launch
    const QString lv = FuncoesGerais::ViewComissao(true);
    // The fee column has the same alias in both modes, so the report doesn't need to know where
    // the fee came from.
    QStringList s{u"SELECT E.Nome AS Vendedor, "_s + dia + u" AS DataDeEmissão, COUNT(*) AS QDE, SUM(LV.PreçoTotal) AS ValorVendido, "_s +
                  (O.FreteEServico ? u"SUM(TX.ValorDoFrete)"_s : u"SUM(L.ValorDoFrete)"_s) + u" AS ValorDaComissão"_s};
    // The inner join drops launches whose carrier, with null read as 0, matches no Fornecedores
    // row. The left join keeps a launch without commission rows: it still counts in QDE but adds
    // nothing to the value sold.
    const QString base = u"(Lançamentos L INNER JOIN Fornecedores E ON "_s + DataBase::SrvIsNull(u"L.Transportador"_s, u"0"_s) +
                         u" = E.Código) LEFT JOIN ("_s + lv + u") LV ON L.Código = LV.Lançamento"_s;
    // Here the fee is the sum of the order lines whose product has Tipo G. They are summed per
    // launch before the join; joined line by line, a launch with two such lines would count twice
    // in QDE and double its value sold.
    if (O.FreteEServico)
        s << u"FROM ("_s + base +
                 u") LEFT JOIN (SELECT P.Lançamento, SUM(R.Preço) AS ValorDoFrete FROM (Pedidos P INNER JOIN Pedidos_Produtos R ON "
                 "P.Código = R.Pedido) INNER JOIN Produtos D ON R.Produto = D.Código WHERE (D.Tipo = "_s +
                 DataBase::SrvQuotedStr(u"G"_s) + u") GROUP BY P.Lançamento) TX ON TX.Lançamento = L.Código"_s;
    else
        s << u"FROM "_s + base;
    // Any other Competencia leaves the period out altogether, even though Inicio and Fim are
    // filled in. Both limits are inclusive.
    if (O.Competencia == 1)
        C.Adiciona(u"(L.DataDeEmissão BETWEEN "_s + C.Valor(u"Inicio"_s, QVariant::fromValue(O.Inicio)) + u" AND "_s +
                   C.Valor(u"Fim"_s, QVariant::fromValue(O.Fim)) + u')');
    // An invalid, null or empty value means no filter on that field.
    const auto set = [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); };
    if (set(O.Vendedor)) C.Adiciona(u"(L.Transportador = "_s + C.Valor(u"Vendedor"_s, O.Vendedor.toInt()) + u')');
    if (set(O.Unidade)) C.Adiciona(u"(L.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u')');
    if (!O.Historico.isEmpty()) C.Adiciona(FuncoesGerais::FiltraHistorico(u"L.Histórico"_s, O.Historico));
    // EXISTS rather than a join: a launch with several rows for the chosen plan must not be
    // counted or summed more than once.
    if (set(O.PlanoDePagamento))
        C.Adiciona(u"EXISTS(SELECT * FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = L.Código) AND (PlanoDePagamento = "_s +
                   C.Valor(u"Plano"_s, O.PlanoDePagamento.toInt()) + u"))"_s);
    if (set(O.TaxaDeEntrega)) C.Adiciona(u"(L.Frete = "_s + C.Valor(u"Frete"_s, O.TaxaDeEntrega.toInt()) + u')');
    // emitted delivery and pre-order launches only
    C.Adiciona(u"(L.DataDeEmissão IS NOT NULL) AND "_s + DataBase::SrvTiposDeVenda() + u" AND ("_s +
               DataBase::SrvBwXor(u"L.Tipo"_s, u"16"_s) + u" IN (6, 7))"_s);
    // C.Sql() is read only after the last Adiciona. The conditions added unconditionally above
    // ensure that WHERE is never left without a body. The day expression has to be the same in the
    // select list, GROUP BY and ORDER BY.
    s << u"WHERE"_s << C.Sql() << u"GROUP BY E.Nome, "_s + dia << u"ORDER BY E.Nome, "_s + dia;
    return s.join(u'\n');
}

} // namespace Entregadores

T_fmDIEntregadores_RL::T_fmDIEntregadores_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"fmDIEntregadores_RL"_s);
    qrRelatorio->ReportTitle = u"Taxas de Entrega"_s;
    UsaPapel(QPageSize(QPageSize::A4));
    Shading = true;
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    // Left edges and widths by column index, shared by the header, detail and footer bands so that
    // they line up: column 3 starts at 120 and ends at 148, just before column 4 at 150. Columns
    // from 2 on are numbers, aligned right.
    const double xs[] = {0, 30, 100, 120, 150};
    const double ws[] = {28, 68, 18, 28, 28};
    const QStringList cab{u"Emissão"_s, u"Vendedor"_s, u"QDE"_s, u"Venda"_s, u"Tx Entrega"_s};
    for (int i = 0; i < 5; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i + 1));
        l->Caption = cab[i], l->Left = xs[i], l->Width = ws[i];
        if (i >= 2) l->Alignment = Qt::AlignRight;
    }
    const QString mascara = u"#,##0.00;;-"_s;
    // Captures by reference, which is fine because it is called only inside this constructor. The
    // expression it stores runs later, while printing, so that one holds its own copy of v.
    const auto expr = [&](const char *nome, int i, std::function<QString()> v) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(QString::fromLatin1(nome));
        e->Left = xs[i], e->Width = ws[i];
        if (i >= 2) e->Alignment = Qt::AlignRight;
        e->Expression = [v] { return v(); };
    };
    expr("exEmissao", 0, [campo] {
        return campo("DataDeEmissão")->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy, ddd"_s, campo("DataDeEmissão")->AsDateTime());
    });
    // The name is printed only on the first row of each group; the rows below it leave the column
    // blank.
    expr("exVendedor", 1, [this, campo] { return primeiraDoGrupo_ ? campo("Vendedor")->AsString() : QString(); });
    expr("exQde", 2, [campo] { return Funcoes::FormatFloat(u",0"_s, campo("QDE")->AsFloat()); });
    expr("exVenda", 3, [campo, mascara] { return Funcoes::FormatFloat(mascara, campo("ValorVendido")->AsFloat()); });
    expr("exTaxa", 4, [campo, mascara] { return Funcoes::FormatFloat(mascara, campo("ValorDaComissão")->AsFloat()); });
    qrgrGrupo->Expression = [campo] { return campo("Vendedor")->AsString(); };
    qrgrGrupo->Height = 1;
    // Runs when a new courier starts: clears the subtotal and lets the next detail row show the
    // name. The grand total is left alone.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) {
        grupo_ = TSomas();
        primeiraDoGrupo_ = true;
    };
    // The handler already on the band is kept and called first, since the assignment below would
    // otherwise discard it.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta, campo](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        if (!impresso) return;
        primeiraDoGrupo_ = false;
        // Each printed row goes into both sums. Two rows with QDE 3 and 5 give 2 days and a QDE of
        // 8. In the grand total Dias counts rows, so two couriers working on the same day add 2.
        for (TSomas *s : {&grupo_, &geral_}) {
            ++s->Dias;
            s->Qde += campo("QDE")->AsFloat();
            s->Venda += campo("ValorVendido")->AsCurrency();
            s->Taxa += campo("ValorDaComissão")->AsCurrency();
        }
    };
    // Fills a footer band from the sums behind s. The pointer is kept and read at print time, so
    // it must point to a member of the report and not to a local copy.
    const auto rodape = [&](TQRBand *banda, std::function<QString()> rotulo, TSomas *s) {
        banda->Font = Relatorio::ReportFont(8, true);
        auto *r = banda->Add<TQRExpr>(banda->objectName() + u"Rotulo"_s);
        r->Width = 70;
        r->Expression = [rotulo] { return rotulo(); };
        auto *d = banda->Add<TQRExpr>(banda->objectName() + u"Dias"_s);
        d->Left = 72, d->Width = 26;
        d->Expression = [s] { return Funcoes::Concorda(u"%c dia*s"_s, u'*', s->Dias); };
        const auto soma = [&](const QString &n, int i, std::function<QString()> v) {
            auto *e = banda->Add<TQRExpr>(banda->objectName() + n);
            e->Left = xs[i], e->Width = ws[i], e->Alignment = Qt::AlignRight;
            e->Expression = [v] { return v(); };
        };
        soma(u"Qde"_s, 2, [s] { return Funcoes::FormatFloat(u",0"_s, s->Qde); });
        soma(u"Venda"_s, 3, [s, mascara] { return Funcoes::FormatFloat(mascara, s->Venda.toDouble()); });
        soma(u"Taxa"_s, 4, [s, mascara] { return Funcoes::FormatFloat(mascara, s->Taxa.toDouble()); });
    };
    // the footer comes after the group's last row: the name is the previous row's
    rodape(qrbnGrupoRodape, [campo] { return u"Total de "_s + campo("Vendedor")->AsString() + u':'; }, &grupo_);
    rodape(qrbnSumario, [] { return u"Total Geral:"_s; }, &geral_);
}

void T_fmDIEntregadores_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Cleared before each run, so that printing the same report object again doesn't add to the
    // previous totals.
    grupo_ = geral_ = TSomas();
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------

T_fmDIEntregadores::T_fmDIEntregadores(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDIEntregadores"_s);
    setWindowTitle(u"Entregadores"_s);
    tbListagem->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    namespace E = EscolhasDosRelatorios;
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    cbCompetencia = new QComboBox(pagina);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    // The item data drives the logic: 9 means no period, which regras() tests, and 1 means the
    // emission date, which Consulta tests. A new entry has to be handled in both places.
    cbCompetencia->addItem(u"(Todas)"_s, 9);
    cbCompetencia->addItem(u"Emissão"_s, 1);
    auto *lb = new QLabel(u"&Competência: "_s, pagina);
    QFont negrito = lb->font();
    negrito.setBold(true);
    lb->setFont(negrito);
    lb->setBuddy(cbCompetencia);
    f->addRow(lb, cbCompetencia);
    dpDataInicial = E::Data(pagina, u"dpDataInicial"_s);
    dpHoraInicial = E::Hora(pagina, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(pagina, u"dpDataFinal"_s);
    dpHoraFinal = E::Hora(pagina, u"dpHoraFinal"_s);
    const auto par = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        return h;
    };
    f->addRow(u"de:"_s, par(dpDataInicial, dpHoraInicial));
    f->addRow(u"a:"_s, par(dpDataFinal, dpHoraFinal));
    const auto lista = [&](const char *nome, const QString &sql, const QString &vazio, const QString &rotulo) {
        auto *c = E::Lista(pagina, QString::fromLatin1(nome), sql, vazio);
        auto *l = new QLabel(rotulo, pagina);
        l->setBuddy(c);
        f->addRow(l, c);
        return c;
    };
    lcVendedor = lista("lcVendedor", u"SELECT Código, Nome FROM Vendedores WHERE Entregador = 1 AND Ativo = 1 ORDER BY Nome"_s,
                       u"(Todos)"_s, u"&Entregador:"_s);
    lcUnidade = lista("lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"&Unidade:"_s);
    lcHistorico = lista("lcHistorico", u"SELECT Código, Descrição FROM Históricos WHERE Natureza = 1 ORDER BY Nível"_s, u"(Todos)"_s,
                        u"&Histórico:"_s);
    lcPlanoDePagamento = lista("lcPlanoDePagamento", u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY Descrição"_s,
                               u"(Todos)"_s, u"&Plano de pagamento:"_s);
    lcTaxaDeEntrega = lista("lcTaxaDeEntrega", u"SELECT Código, Descrição FROM TaxasDeEntrega ORDER BY Descrição"_s, u"(Todas)"_s,
                            u"&Taxa de entrega:"_s);
    // A widget can hold only one layout, so one of another kind is deleted before the vertical one
    // is installed. If there is none, deleting the null pointer does nothing.
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

void T_fmDIEntregadores::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    // A stored value that is no longer in the list makes findData return -1, which max turns into
    // index 0, "(Todas)". With nothing stored the default is 1, the emission date.
    cbCompetencia->setCurrentIndex(std::max(0, int(cbCompetencia->findData(ReadControlConfig(cbCompetencia, 1)))));
    EscolhasDosRelatorios::LePeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    for (QComboBox *c : {lcVendedor, lcUnidade, lcHistorico, lcPlanoDePagamento, lcTaxaDeEntrega}) EscolhasDosRelatorios::Le(this, c);
    // Called explicitly because setting the index it already has emits no change signal, and the
    // date fields would keep the wrong state.
    regras();
}

void T_fmDIEntregadores::regras()
{
    const bool periodo = cbCompetencia->currentData().toInt() != 9;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal}) w->setEnabled(periodo);
}

// Reads the controls into plain values so that the query builder never touches the form.
// FreteEServico comes from a global setting, not from a control.
Entregadores::TOpcoes T_fmDIEntregadores::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    Entregadores::TOpcoes o;
    o.Competencia = cbCompetencia->currentData().toInt();
    o.Inicio = E::Limite(dpDataInicial, dpHoraInicial);
    o.Fim = E::Limite(dpDataFinal, dpHoraFinal);
    o.Vendedor = E::Valor(lcVendedor), o.Unidade = E::Valor(lcUnidade), o.PlanoDePagamento = E::Valor(lcPlanoDePagamento);
    o.TaxaDeEntrega = E::Valor(lcTaxaDeEntrega);
    o.Historico = E::Valor(lcHistorico).toString();
    o.FreteEServico = Funcoes::FreteEServico();
    return o;
}

// The choices are saved before the report is built. The criteria text is written separately from
// the SQL, so a filter added to Consulta also needs its line here, or the printed heading won't
// mention it.
void T_fmDIEntregadores::buOKClick()
{
    T_fmDI::buOKClick();
    namespace E = EscolhasDosRelatorios;
    WriteControlConfig(cbCompetencia, cbCompetencia->currentData().toInt());
    E::GravaPeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    for (QComboBox *c : {lcVendedor, lcUnidade, lcHistorico, lcPlanoDePagamento, lcTaxaDeEntrega}) E::Grava(this, c);
    const Entregadores::TOpcoes o = Opcoes();
    DialogosDeVendas::TCriterios c;
    // The heading names the period only when the query really filters by it.
    if (o.Competencia == 1) c.AdicionaPeriodo(cbCompetencia->currentText(), o.Inicio, o.Fim, 1);
    c.Adiciona(u"Entregador: "_s, E::Texto(lcVendedor));
    c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
    c.Adiciona(u"Histórico: "_s, E::Texto(lcHistorico));
    c.Adiciona(u"Plano de Pagamento: "_s, E::Texto(lcPlanoDePagamento));
    c.Adiciona(Funcoes::Nomenclatura2(u"Taxa de Entrega"_s) + u": "_s, E::Texto(lcTaxaDeEntrega));
    T_fmDIEntregadores_RL r;
    DialogosDeVendas::TCondicoes cond;
    r.qeRelatorio->SetSQL(Entregadores::Consulta(o, cond));
    // Binding comes after Consulta has filled cond and after the query has its SQL, since the
    // values belong to the parameters named in that text.
    cond.LigaEm(r.qeRelatorio);
    r.qrlbDescricao->Caption = c.Texto();
    DialogosDeVendas::Mostra(r, Preview ? 0 : 1);
}
