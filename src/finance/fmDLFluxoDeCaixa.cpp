/*
 * Works out a cash flow by day and shows it in a window, a spreadsheet and a printed report.
 * Calcula sums paid accounts under their payment date and open ones under their due date, then
 * carries two running balances from line to line. A search in the window saves the options, keeps
 * the result in linhas_ and copies it to the memory table behind the grid. The selection sum, the
 * drill-down, the export and the report all read linhas_, so a search has to come first and grid
 * rows must stay in the order of that list. Detalhe turns a cell back into conditions on the
 * accounts, and these have to follow the same date rules as Calcula.
 */
#include "finance/fmDLFluxoDeCaixa.h"

#include "cash/ControlesDoCaixa.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/fmDLEdicaoDeContas_VW.h"
#include "records/FuncoesFinanceiras.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"

#include <QtCore/QMap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace fmDLFluxoDeCaixa {

// The window takes the current day from here for the period, the default dates, the red date cell
// and the drill-down, so replacing this function moves them all together.
std::function<TDateTime()> Hoje = [] { return TDateTime::now(); };
// Detalha opens the accounts browser through this variable, so the window can run with another
// receiver for the conditions.
std::function<void(const fmDLEdicaoDeContas_LC::TCondicoes &)> MostraContas = fmDLEdicaoDeContas_VW::ViewContas;

namespace {

// The inner join drops accounts that have no launch row. The aliases C and L are used by the WHERE
// lines below and are passed to ContasQueryValor, so they cannot change here alone.
const QString kDeDoFluxo = u"FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código"_s;
// The order matters: the arrays of amounts and titles in the grid, the export and the report are
// matched to these names by index.
const char *const kColunasDoFluxo[] = {"ER", "ED", "ET", "AR", "AD", "TT"};

// A date of a result row: engines give a date, SQLite's unions give its text.
TDateTime dataDoFluxo(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        // Formats run from the most to the least detailed, and fromString accepts only a text that
        // fits the whole format. A plain "2024-03-05" therefore fails the first four and is read
        // by the last one as midnight. Text that fits none goes on to the general conversion.
        for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                              "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
            if (d.isValid()) return TDateTime::fromQDateTime(d);
        }
    }
    return Funcoes::VarAsDateTime(v);
}

// The common conditions and their values (after :Inicio and :Fim).
QString comumDoFluxo(const TOpcoes &o)
{
    // The text begins with a line break and AND, so it can only follow a WHERE that already has a
    // condition. Both halves of a UNION get the same text.
    QString s;
    if (o.ContaCorrente > 0) s += u"\nAND (C.ContaCorrente = :ContaCorrente)"_s;
    if (!o.Transferencias) s += u"\nAND (L.Histórico NOT IN (SELECT Código FROM Históricos WHERE Tipo = 210))"_s;
    return s;
}

QVariantList valoresDoFluxo(const TOpcoes &o, const QVariantList &datas)
{
    // Values go one per parameter name, in the order the names first appear, even though the UNION
    // repeats them. The account number is added under the same test as its condition in
    // comumDoFluxo; if the two tests differed, the values would no longer match the statement.
    QVariantList v = datas;
    if (o.ContaCorrente > 0) v << int(o.ContaCorrente);
    return v;
}

Currency &campoDoFluxo(TDia &l, QChar competencia, int natureza)
{
    // Returns a reference so the caller can add straight into the line: 'A' picks the open amounts
    // and anything else the paid ones. A nature of zero would land among the expenses, but the
    // queries filter it out.
    if (competencia == u'A') return natureza > 0 ? l.AR : l.AD;
    return natureza > 0 ? l.ER : l.ED;
}

} // namespace

void Periodo(const TOpcoes &o, TDateTime Hoje, TDateTime &Inicio, TDateTime &Fim)
{
    // Both ends belong to the period, because the queries use BETWEEN. A value other than 0 or 2
    // means the current month, so on 15 March it runs from the 1st to the end of the 31st.
    switch (o.Periodo) {
    case 0:
        Inicio = Funcoes::BeginOfWeek(Hoje);
        Fim = Funcoes::EndOfWeek(Hoje);
        break;
    case 2:
        // The chosen dates are stretched to whole days; otherwise payments made during the last
        // day would be left out. If De is later than Ate, BETWEEN matches nothing and no day lines
        // result.
        Inicio = Funcoes::BeginOfDay(o.De);
        Fim = Funcoes::EndOfDay(true, o.Ate);
        break;
    default:
        Inicio = Funcoes::BeginOfMonth(Hoje);
        Fim = Funcoes::EndOfMonth(Hoje);
        break;
    }
}

QList<TDia> Calcula(const TOpcoes &o, TDateTime Hoje)
{
    TDateTime inicio, fim;
    Periodo(o, Hoje, inicio, fim);
    // Open accounts are summed with this expression, since they have no payment yet; paid ones use
    // ValorPago.
    const QString valor = FuncoesFinanceiras::ContasQueryValor(u"L"_s, u"C"_s);
    TConnection *c = TConnection::Default();
    QList<TDia> linhas;
    TDia anterior;
    if (o.Acumulado) {
        // The opening balance takes what came strictly before the period, so no account is counted
        // both here and in the day lines. The 'A' and 'E' marks and the grouping make the rows of
        // the UNION distinct, so it drops none of them.
        const QString sql =
            QStringList{u"SELECT 'A' AS Competência, C.Natureza, SUM("_s + valor + u") AS Valor"_s, kDeDoFluxo,
                        u"WHERE (C.DataDeVencimento < :Inicio) AND (C.DataDePagamento IS NULL) AND (C.Natureza <> 0)"_s +
                            comumDoFluxo(o),
                        u"GROUP BY C.Natureza"_s, u"UNION"_s,
                        u"SELECT 'E', C.Natureza, SUM(C.ValorPago)"_s, kDeDoFluxo,
                        u"WHERE (C.DataDePagamento < :Inicio) AND (C.DataDePagamento IS NOT NULL) AND (C.Natureza <> 0)"_s +
                            comumDoFluxo(o),
                        u"GROUP BY C.Natureza"_s}
                .join(u'\n');
        // Data stays unset on this line. DiaDaLinha and Detalhe recognise the opening balance by a
        // date value of zero or less.
        TDia saldo;
        for (const auto &r : c->Select(sql, valoresDoFluxo(o, {QVariant::fromValue(inicio)})).rows)
            campoDoFluxo(saldo, Funcoes::VarAsString(r.value(0)).at(0), Funcoes::VarAsInteger(r.value(1))) +=
                Funcoes::VarAsCurrency(r.value(2));
        // ET holds only paid money, while TT adds the open amounts. With ER 500, ED 200, AR 300
        // and AD 100, ET is 300 and TT is 500.
        saldo.ET = saldo.ER - saldo.ED;
        saldo.TT = (saldo.AR - saldo.AD) + (saldo.ER - saldo.ED);
        linhas << saldo;
        // The day lines continue from these balances. Without Acumulado, anterior keeps its
        // initial state and the balances count only the period.
        anterior = saldo;
    }
    const QString sql =
        QStringList{u"SELECT C.DataDeVencimento AS Data, 'A' AS Competência, C.Natureza, SUM("_s + valor + u") AS Valor"_s,
                    kDeDoFluxo,
                    u"WHERE (C.DataDePagamento IS NULL) AND (C.DataDeVencimento BETWEEN :Inicio AND :Fim) AND "
                    "(C.Natureza <> 0)"_s + comumDoFluxo(o),
                    u"GROUP BY C.DataDeVencimento, C.Natureza"_s, u"UNION"_s,
                    u"SELECT C.DataDePagamento, 'E', C.Natureza, SUM(C.ValorPago)"_s, kDeDoFluxo,
                    u"WHERE (C.DataDePagamento IS NOT NULL) AND (C.DataDePagamento BETWEEN :Inicio AND :Fim) AND "
                    "(C.Natureza <> 0)"_s + comumDoFluxo(o),
                    u"GROUP BY C.DataDePagamento, C.Natureza"_s}
            .join(u'\n');
    // The map keeps its keys sorted, which the running balances below depend on. A day without
    // movement gets no line.
    QMap<qint64, TDia> dias;
    for (const auto &r : c->Select(sql, valoresDoFluxo(o, {QVariant::fromValue(inicio), QVariant::fromValue(fim)})).rows) {
        // The SQL groups by the full date and time, so one day can come back as several rows.
        // Dropping the fraction, for example 45000.75 to 45000, puts them under one key, where the
        // amounts add up.
        const qint64 dia = qint64(std::floor(dataDoFluxo(r.value(0)).value()));
        TDia &l = dias[dia];
        l.Data = TDateTime(double(dia));
        campoDoFluxo(l, Funcoes::VarAsString(r.value(1)).at(0), Funcoes::VarAsInteger(r.value(2))) +=
            Funcoes::VarAsCurrency(r.value(3));
    }
    const double hoje = std::floor(Hoje.value());
    for (TDia l : dias) {
        // Suppose the previous ET is 100 and the day has ER 50, ED 20, AR 40 and AD 10. Up to
        // today ET becomes 130; on a later day it becomes 160, because the open amounts join in.
        l.ET = anterior.ET + l.ER - l.ED;
        // what is still open counts as effected only from tomorrow on
        if (l.Data.value() > hoje) l.ET += l.AR - l.AD;
        // Open amounts enter TT on whatever day they fall due. An account that is overdue within
        // the period therefore stays as a difference between TT and ET on the lines that follow.
        l.TT = anterior.TT + (l.ER - l.ED) + (l.AR - l.AD);
        linhas << l;
        // The next day builds on this finished line, so it must be stored after both balances are
        // set.
        anterior = l;
    }
    return linhas;
}

fmDLEdicaoDeContas_LC::TCondicoes Detalhe(const TOpcoes &o, TDateTime Hoje, TDateTime Dia, const QString &Coluna)
{
    fmDLEdicaoDeContas_LC::TCondicoes r;
    TDateTime inicio, fim;
    // Only the opening balance needs the period, for its start. A day line takes its limits from
    // Dia alone.
    Periodo(o, Hoje, inicio, fim);
    if (Dia.value() > 0) {
        // The OR repeats the two halves of the query in Calcula: paid accounts belong to their
        // payment day and open ones to their due day. Change one place and the list no longer
        // explains the figure.
        r.Linhas << u"(((C.DataDePagamento BETWEEN :DiaDe AND :DiaAte) AND (C.DataDePagamento IS NOT NULL)) OR "
                    "((C.DataDeVencimento BETWEEN :DiaDe AND :DiaAte) AND (C.DataDePagamento IS NULL)))"_s;
        // Parametros and Valores run in parallel, with one entry per name although the line uses
        // both names twice.
        r.Parametros << u"DiaDe"_s << u"DiaAte"_s;
        r.Valores << QVariant::fromValue(Funcoes::BeginOfDay(Dia)) << QVariant::fromValue(Funcoes::EndOfDay(true, Dia));
    } else {
        // The same strict comparison as in the opening balance query, so an account dated exactly
        // at the start is left to its day line.
        r.Linhas << u"(((C.DataDePagamento < :Inicio) AND (C.DataDePagamento IS NOT NULL)) OR "
                    "((C.DataDeVencimento < :Inicio) AND (C.DataDePagamento IS NULL)))"_s;
        r.Parametros << u"Inicio"_s;
        r.Valores << QVariant::fromValue(inicio);
    }
    if (Coluna == u"ER"_s || Coluna == u"ED"_s || Coluna == u"ET"_s) r.Linhas << u"AND (C.DataDePagamento IS NOT NULL)"_s;
    else r.Linhas << u"AND (C.DataDePagamento IS NULL)"_s;
    // The sign of the nature separates receipts from expenses. Column ER on 10 March thus lists
    // accounts paid that day with nature +1.
    if (Coluna == u"ER"_s || Coluna == u"AR"_s) r.Linhas << u"AND (C.Natureza = +1)"_s;
    else if (Coluna == u"ED"_s || Coluna == u"AD"_s) r.Linhas << u"AND (C.Natureza = -1)"_s;
    else r.Linhas << u"AND (C.Natureza <> 0)"_s;
    if (o.ContaCorrente > 0) {
        r.Linhas << u"AND (C.ContaCorrente = :ContaCorrente)"_s;
        r.Parametros << u"ContaCorrente"_s;
        r.Valores << int(o.ContaCorrente);
    }
    if (!o.Transferencias) r.Linhas << u"AND (L.Histórico NOT IN (SELECT Código FROM Históricos WHERE Tipo = 210))"_s;
    return r;
}

QString DiaDaLinha(TDateTime Data)
{
    // The grid, the export and the report all take the text of the first column from here, so the
    // opening balance reads the same in each.
    if (Data.value() <= 0) return u"Saldo inicial"_s;
    return Funcoes::FormatDateTime(u"dd/mm/yyyy, ddd"_s, Data);
}

} // namespace fmDLFluxoDeCaixa

using namespace fmDLFluxoDeCaixa;

T_fmDLFluxoDeCaixa::T_fmDLFluxoDeCaixa(QWidget *parent) : T_fm(parent)
{
    // The constructor only builds controls and connects handlers. Saved options arrive in
    // FormCreate, and the grid gets its data source at the first search, once the table has been
    // opened and its fields set up.
    setObjectName(u"fmDLFluxoDeCaixa"_s);
    setWindowTitle(u"Fluxo de Caixa"_s);
    SetBorderStyle(bsSizeable);

    qeContasCorrentes = new TQuery(this);
    qeContasCorrentes->SetSQL(u"SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"_s);
    dsContasCorrentes = new TDataSource(this);
    dsContasCorrentes->SetDataSet(qeContasCorrentes);
    // A one-row table that holds the account chosen in the lookup, which needs a field to edit.
    // FormCreate adds the row.
    tbOpcoes = new TMemTable(this);
    tbOpcoes->AddFieldDef(u"ContaCorrente"_s, TFieldType::Integer);
    dsOpcoes = new TDataSource(this);
    dsOpcoes->SetDataSet(tbOpcoes);
    dsOpcoes->Tag = 1;

    tbFluxo = new TMemTable(this);
    tbFluxo->setObjectName(u"tbFluxo"_s);
    tbFluxo->AddFieldDef(u"Data"_s, TFieldType::DateTime);
    // The field names equal the column codes, which is how SomaDaSelecao and Detalhe know what a
    // cell stands for.
    for (const char *c : kColunasDoFluxo) tbFluxo->AddFieldDef(QString::fromLatin1(c), TFieldType::Currency);
    dsFluxo = new TDataSource(this);
    dsFluxo->SetDataSet(tbFluxo);
    dsFluxo->Tag = 1;

    auto *pnOpcoes = new QWidget(this);
    pnOpcoes->setObjectName(u"pnOpcoes"_s);
    auto *grade = new QGridLayout(pnOpcoes);
    rbSemana = new QRadioButton(u"Esta semana"_s, pnOpcoes);
    rbSemana->setObjectName(u"rbSemana"_s);
    rbMes = new QRadioButton(u"Este mês"_s, pnOpcoes);
    rbMes->setObjectName(u"rbMes"_s);
    rbEspecificar = new QRadioButton(u"Especificar"_s, pnOpcoes);
    rbEspecificar->setObjectName(u"rbEspecificar"_s);
    edDe = new QDateEdit(pnOpcoes);
    edDe->setObjectName(u"edDe"_s);
    edAte = new QDateEdit(pnOpcoes);
    edAte->setObjectName(u"edAte"_s);
    for (QDateEdit *d : {edDe, edAte}) {
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
        d->setCalendarPopup(true);
    }
    lcContaCorrente = ControlesDoCaixa::NovaLista(pnOpcoes, dsOpcoes, u"lcContaCorrente"_s, u"ContaCorrente"_s, dsContasCorrentes);
    lcContaCorrente->setPlaceholderText(u"(Todas)"_s);
    fmDBSimples::IconesDaLista(lcContaCorrente, dsContasCorrentes, dmVendas::icContaCorrente);
    chAcumulado = new QCheckBox(u"&Acumulado"_s, pnOpcoes);
    chAcumulado->setObjectName(u"chAcumulado"_s);
    chTransferencias = new QCheckBox(u"&Transferências"_s, pnOpcoes);
    chTransferencias->setObjectName(u"chTransferencias"_s);
    buBuscar = new QPushButton(u"&Buscar"_s, pnOpcoes);
    buBuscar->setObjectName(u"buBuscar"_s);
    buVisualizar = new QPushButton(u"&Visualizar"_s, pnOpcoes);
    buVisualizar->setObjectName(u"buVisualizar"_s);
    buImprimir = new QPushButton(u"Im&primir"_s, pnOpcoes);
    buImprimir->setObjectName(u"buImprimir"_s);
    buExportar = new QPushButton(u"E&xportar"_s, pnOpcoes);
    buExportar->setObjectName(u"buExportar"_s);
    // Like every report dialog, the window closes by its "Fechar" button, which Esc presses.
    buFechar = new QPushButton(u"Fecha&r"_s, pnOpcoes);
    buFechar->setObjectName(u"buFechar"_s);
    CancelButton = buFechar;
    auto *lbDe = new QLabel(u"de:"_s, pnOpcoes);
    lbDe->setBuddy(edDe);
    auto *lbAte = new QLabel(u"até:"_s, pnOpcoes);
    lbAte->setBuddy(edAte);
    auto *lbConta = new QLabel(u"&Conta corrente:"_s, pnOpcoes);
    lbConta->setBuddy(lcContaCorrente);
    grade->addWidget(rbSemana, 0, 0);
    grade->addWidget(rbMes, 0, 1);
    grade->addWidget(rbEspecificar, 0, 2);
    grade->addWidget(lbDe, 0, 3);
    grade->addWidget(edDe, 0, 4);
    grade->addWidget(lbAte, 0, 5);
    grade->addWidget(edAte, 0, 6);
    grade->addWidget(lbConta, 1, 0);
    grade->addWidget(lcContaCorrente, 1, 1, 1, 2);
    grade->addWidget(chAcumulado, 1, 3, 1, 2);
    grade->addWidget(chTransferencias, 1, 5, 1, 2);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {buBuscar, buVisualizar, buImprimir, buExportar, buFechar}) botoes->addWidget(b);
    grade->addLayout(botoes, 2, 0, 1, 7);

    gvFluxo = new TDBGrid(this);
    gvFluxo->setObjectName(u"gvFluxo"_s);
    gvFluxo->SetReadOnly(true);
    gvFluxo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Single cells are selected instead of rows, so the operator can pick exactly the amounts to
    // be summed.
    gvFluxo->setSelectionBehavior(QAbstractItemView::SelectItems);
    lbSomaDaSelecao = new QLabel(this);
    lbSomaDaSelecao->setObjectName(u"lbSomaDaSelecao"_s);
    lbSomaDaSelecao->setAutoFillBackground(true);
    lbRodape = new QLabel(this);
    lbRodape->setObjectName(u"lbRodape"_s);
    auto *coluna = new QVBoxLayout(this);
    coluna->addWidget(pnOpcoes);
    coluna->addWidget(gvFluxo, 1);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(lbRodape, 1);
    rodape->addWidget(lbSomaDaSelecao);
    coluna->addLayout(rodape);
    resize(900, 560);

    fm::Handle(buBuscar, &QPushButton::clicked, this, [this] { buBuscarClick(); });
    fm::Handle(buExportar, &QPushButton::clicked, this, [this] { Exporta(); });
    fm::Handle(buFechar, &QPushButton::clicked, this, [this] { close(); });
    // A new report for each run, because its row position and totals move forward while it is
    // produced. It shows the last search, even if the options were changed since.
    fm::Handle(buVisualizar, &QPushButton::clicked, this, [this] {
        T_fmDLFluxoDeCaixa_RL r(linhas_);
        r.Preview();
    });
    fm::Handle(buImprimir, &QPushButton::clicked, this, [this] {
        T_fmDLFluxoDeCaixa_RL r(linhas_);
        r.Print();
    });
    // A change of choice toggles two buttons and so runs the handler twice. That does no harm,
    // since it only sets states from what is checked.
    for (QRadioButton *r : {rbSemana, rbMes, rbEspecificar})
        fm::Handle(r, &QRadioButton::toggled, this, [this] { periodoMudou(); });
    fm::Handle(gvFluxo, &QAbstractItemView::doubleClicked, this,
               [this](const QModelIndex &i) { Detalha(i.row(), i.column()); });
}

T_fmDLFluxoDeCaixa::~T_fmDLFluxoDeCaixa() = default;

void T_fmDLFluxoDeCaixa::FormCreate()
{
    T_fm::FormCreate();
    // The number is the same code as TOpcoes::Periodo: 0 for the week, 1 for the month, 2 for
    // chosen dates. Any other stored value selects the month.
    const int periodo = ReadControlConfig(rbMes, 1);
    (periodo == 0 ? rbSemana : periodo == 2 ? rbEspecificar : rbMes)->setChecked(true);
    const TDateTime hoje = fmDLFluxoDeCaixa::Hoje();
    // Dates are stored as whole day numbers. Zero means nothing was stored, and the limits of the
    // current month are used instead.
    const int de = ReadControlConfig(edDe, 0), ate = ReadControlConfig(edAte, 0);
    edDe->setDate(de > 0 ? TDateTime(de).date() : Funcoes::BeginOfMonth(hoje).date());
    edAte->setDate(ate > 0 ? TDateTime(ate).date() : Funcoes::EndOfMonth(hoje).date());
    chAcumulado->setChecked(ReadControlConfig(chAcumulado, false));
    chTransferencias->setChecked(ReadControlConfig(chTransferencias, false));
    if (!tbOpcoes->Active()) tbOpcoes->Open();
    // The row is left unposted: the lookup edits it and Opcoes reads the account from it.
    tbOpcoes->Append();
    const int conta = ReadControlConfig(lcContaCorrente, 0);
    if (conta > 0) tbOpcoes->FieldByName(u"ContaCorrente"_s)->SetAsInteger(conta);
    // Called directly as well, so the date boxes are right even if checking the button above
    // raised no signal.
    periodoMudou();
}

void T_fmDLFluxoDeCaixa::FormShow()
{
    T_fm::FormShow();
    // The window opens with results already in place. This first search also writes the restored
    // options back.
    buBuscarClick();
}

void T_fmDLFluxoDeCaixa::periodoMudou()
{
    edDe->setEnabled(rbEspecificar->isChecked());
    edAte->setEnabled(rbEspecificar->isChecked());
}

TOpcoes T_fmDLFluxoDeCaixa::Opcoes() const
{
    TOpcoes o;
    o.Periodo = rbSemana->isChecked() ? 0 : rbEspecificar->isChecked() ? 2 : 1;
    // Both dates are taken at midnight here; Periodo moves the last one to the end of its day.
    o.De = TDateTime::fromDate(edDe->date());
    o.Ate = TDateTime::fromDate(edAte->date());
    if (tbOpcoes->Active()) o.ContaCorrente = qint16(tbOpcoes->FieldByName(u"ContaCorrente"_s)->AsInteger());
    o.Acumulado = chAcumulado->isChecked();
    o.Transferencias = chTransferencias->isChecked();
    return o;
}

void T_fmDLFluxoDeCaixa::buBuscarClick()
{
    // One copy of the options serves both the saving and the calculation, so the stored settings
    // are those behind the figures shown.
    const TOpcoes o = Opcoes();
    WriteControlConfig(rbMes, o.Periodo);
    WriteControlConfig(edDe, int(o.De.value()));
    WriteControlConfig(edAte, int(o.Ate.value()));
    WriteControlConfig(chAcumulado, o.Acumulado);
    WriteControlConfig(chTransferencias, o.Transferencias);
    WriteControlConfig(lcContaCorrente, int(o.ContaCorrente), true);
    linhas_ = fmDLFluxoDeCaixa::Calcula(o, fmDLFluxoDeCaixa::Hoje());

    // The grid is cut off while the table is emptied and refilled, so it does not follow every
    // single row. EnableControls must be reached afterwards to connect it again.
    tbFluxo->DisableControls();
    if (!tbFluxo->Active()) tbFluxo->Open();
    tbFluxo->EmptyTable();
    // These add up the amounts of all lines, so with Acumulado the footer also contains what came
    // before the period.
    Currency er, ed, ar, ad;
    for (const TDia &l : linhas_) {
        tbFluxo->Append();
        tbFluxo->FieldByName(u"Data"_s)->SetAsDateTime(l.Data);
        const Currency valores[] = {l.ER, l.ED, l.ET, l.AR, l.AD, l.TT};
        for (int i = 0; i < 6; ++i) tbFluxo->FieldByName(QString::fromLatin1(kColunasDoFluxo[i]))->SetAsCurrency(valores[i]);
        tbFluxo->Post();
        er += l.ER, ed += l.ED, ar += l.AR, ad += l.AD;
    }
    const char *titulos[] = {"Receitas (EF)", "Despesas (EF)", "Tt Efetivado", "Receitas (PR)", "Despesas (PR)", "Tt Previsto"};
    for (int i = 0; i < 6; ++i) {
        TField *f = tbFluxo->FieldByName(QString::fromLatin1(kColunasDoFluxo[i]));
        f->DisplayLabel = QString::fromUtf8(titulos[i]);
        // The three parts serve positive, negative and zero amounts: -50 appears in parentheses
        // and 0 as a dash.
        f->DisplayFormat = u",0.00;(,0.00);-"_s;
        // room for the bold caption and for "(999.999,99)"
        f->DisplayWidth = 16;
    }
    TField *data = tbFluxo->FieldByName(u"Data"_s);
    data->DisplayLabel = u"Data"_s;
    data->DisplayWidth = 17;   // "dd/mm/yyyy, ddd" and "Saldo inicial" whole
    // Only the displayed text changes. The field keeps its date value, which the colouring below
    // compares with today.
    data->OnGetText = [](TField *f, QString &t, bool) { t = DiaDaLinha(f->AsDateTime()); };
    tbFluxo->First();
    tbFluxo->EnableControls();
    // True only at the first search. Later ones skip the block, so the selection signal is not
    // connected a second time.
    if (gvFluxo->Model()->DataSource() != dsFluxo) {
        gvFluxo->SetDataSource(dsFluxo);
        connect(gvFluxo->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selecaoMudou(); });
        // Today's date in red with white text; a negative amount in red.
        gvFluxo->Model()->CellColor = [this](int row, const TField *f, int role) -> QVariant {
            const QVariant v = tbFluxo->RowValue(row, f);
            if (v.isNull()) return {};
            if (f->FieldName() == u"Data"_s) {
                if (Funcoes::VarAsDateTime(v).date() != Hoje().date()) return {};
                return role == Qt::BackgroundRole ? QVariant(FuncoesForm::MyMoneyRed()) : QVariant(QColor(Qt::white));
            }
            if (role == Qt::ForegroundRole && Funcoes::VarAsCurrency(v) < Currency()) return FuncoesForm::MyMoneyRed();
            return {};
        };
    }
    // Has to follow the DisplayWidth settings above, since it applies them to the grid columns.
    gvFluxo->ApplyFieldWidths();
    const auto moeda = [](Currency v) { return Funcoes::FormatFloat(u",0.00"_s, v.toDouble()); };
    lbRodape->setText(u"Receitas (EF): "_s + moeda(er) + u"   Despesas (EF): "_s + moeda(ed) + u"   Receitas (PR): "_s +
                      moeda(ar) + u"   Despesas (PR): "_s + moeda(ad));
    // New figures can stand under an unchanged selection, which raises no signal, so the sum is
    // renewed here.
    selecaoMudou();
}

Currency T_fmDLFluxoDeCaixa::SomaDaSelecao() const
{
    Currency soma;
    // Before the grid has a model there may be no selection model, and the sum is zero.
    if (!gvFluxo->selectionModel()) return soma;
    for (const QModelIndex &i : gvFluxo->selectionModel()->selectedIndexes()) {
        const TField *f = gvFluxo->Model()->FieldAt(i.column());
        // A search replaces linhas_ before it refills the table, so the grid can for a moment hold
        // more rows than the list.
        if (!f || i.row() >= linhas_.size()) continue;
        const TDia &l = linhas_.at(i.row());
        const QString n = f->FieldName();
        // Receipts add and expenses subtract. Selecting ER 100, ED 30 and ET 70 gives 70: ET and
        // TT are balances that already contain the other amounts, so they are passed over, as is
        // the date.
        if (n == u"ER"_s) soma += l.ER;
        else if (n == u"AR"_s) soma += l.AR;
        else if (n == u"ED"_s) soma -= l.ED;
        else if (n == u"AD"_s) soma -= l.AD;
    }
    return soma;
}

void T_fmDLFluxoDeCaixa::selecaoMudou()
{
    const Currency soma = SomaDaSelecao();
    lbSomaDaSelecao->setText(u"Soma da seleção: "_s + Funcoes::FormatFloat(u",0.00"_s, soma.toDouble()));
    QPalette p = lbSomaDaSelecao->palette();
    // The colour shows because the constructor turned on autoFillBackground for the label. A zero
    // sum takes the colours of the window, which also undoes an earlier green or red.
    p.setColor(QPalette::Window, soma > Currency()   ? FuncoesForm::MyMoneyGreen()
                                 : soma < Currency() ? FuncoesForm::MyMoneyRed()
                                                     : palette().color(QPalette::Window));
    p.setColor(QPalette::WindowText, soma == Currency() ? palette().color(QPalette::WindowText) : QColor(Qt::white));
    lbSomaDaSelecao->setPalette(p);
}

void T_fmDLFluxoDeCaixa::Detalha(int Linha, int Coluna)
{
    if (Linha < 0 || Linha >= linhas_.size()) return;
    const TField *f = gvFluxo->Model()->FieldAt(Coluna);
    const QString coluna = f ? f->FieldName() : QString();
    // Passing the date of the line is enough to tell a day from the opening balance, whose date is
    // unset.
    fmDLFluxoDeCaixa::MostraContas(Detalhe(Opcoes(), fmDLFluxoDeCaixa::Hoje(), linhas_.at(Linha).Data, coluna));
}

QString T_fmDLFluxoDeCaixa::Exporta()
{
    // a sheet of what the grid shows: the day as text and the six amounts
    TMemTable planilha;
    // A text column, because the opening balance line has words where the others have a date.
    planilha.AddFieldDef(u"Data"_s, TFieldType::String, 30);
    const char *titulos[] = {"Receitas (EF)", "Despesas (EF)", "Tt Efetivado", "Receitas (PR)", "Despesas (PR)", "Tt Previsto"};
    for (const char *t : titulos) planilha.AddFieldDef(QString::fromUtf8(t), TFieldType::Currency);
    planilha.Open();
    for (const TDia &l : linhas_) {
        planilha.Append();
        // Fields are reached by position: the day is 0 and the amounts follow at i + 1, in the
        // order of titulos.
        planilha.Fields().at(0)->SetAsString(DiaDaLinha(l.Data));
        const Currency valores[] = {l.ER, l.ED, l.ET, l.AR, l.AD, l.TT};
        for (int i = 0; i < 6; ++i) planilha.Fields().at(i + 1)->SetAsCurrency(valores[i]);
        planilha.Post();
    }
    const QString arquivo = DataBaseForm::ExportFolder() + DataBaseForm::ExportBaseName(windowTitle()) + u".xlsx"_s;
    DataBaseForm::WriteSpreadsheet(&planilha, arquivo, windowTitle());
    // The opener may be unset. The file is written either way and its path is returned.
    if (DataBaseForm::OpenSpreadsheet) DataBaseForm::OpenSpreadsheet(arquivo);
    return arquivo;
}

// ---------------------------------------------------------------------------------------------

T_fmDLFluxoDeCaixa_RL::T_fmDLFluxoDeCaixa_RL(const QList<TDia> &Linhas, QObject *parent) : T_RL(parent), linhas_(Linhas)
{
    setObjectName(u"_fmDLFluxoDeCaixa_RL"_s);
    qrRelatorio->ReportTitle = u"Fluxo de Caixa"_s;
    // No data set drives the report; OnNeedData below supplies the rows from the list.
    qrRelatorio->DataSet = nullptr;
    Shading = true;
    // Moves to the next line and reports whether there is one. The detail expressions read linhas_
    // at atual_, so they are valid only while mais is true. The totals grow with the rows and are
    // complete when the last one has been delivered.
    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) {
        ++atual_;
        mais = atual_ < linhas_.size();
        if (mais) {
            const TDia &l = linhas_.at(atual_);
            er_ += l.ER, ed_ += l.ED, ar_ += l.AR, ad_ += l.AD;
        }
    };
    // The date column is 40 wide and the six amounts 25 each, so the columns end at 190. The
    // headings "Efetivado" and "Em aberto" cover three columns each, from 40 and from 115, and
    // must move with these positions.
    const double esquerdas[] = {0, 40, 65, 90, 115, 140, 165};
    const char *titulos[] = {"Data", "Receitas", "Despesas", "Tt efetivo", "Receitas", "Despesas", "Tt previsto"};
    qrbnCabecalho->Height = 9;
    auto *efetivado = qrbnCabecalho->Add<TQRLabel>(u"qrlbEfetivado"_s);
    efetivado->Caption = u"Efetivado"_s;
    efetivado->Left = 40, efetivado->Width = 75, efetivado->Alignment = Qt::AlignHCenter;
    auto *aberto = qrbnCabecalho->Add<TQRLabel>(u"qrlbEmAberto"_s);
    aberto->Caption = u"Em aberto"_s;
    aberto->Left = 115, aberto->Width = 75, aberto->Alignment = Qt::AlignHCenter;
    for (int i = 0; i < 7; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i));
        l->Caption = QString::fromUtf8(titulos[i]);
        l->Top = 4, l->Left = esquerdas[i], l->Width = i == 0 ? 40 : 25;
        l->Alignment = i == 0 ? Qt::AlignLeft : Qt::AlignRight;
    }
    const auto valor = [this](int i) {
        const TDia &l = linhas_.at(atual_);
        const Currency v[] = {l.ER, l.ED, l.ET, l.AR, l.AD, l.TT};
        return v[i].toDouble();
    };
    auto *dia = qrbnDetalhe->Add<TQRExpr>(u"qrexData"_s);
    dia->Width = 40;
    dia->Expression = [this] { return DiaDaLinha(linhas_.at(atual_).Data); };
    for (int i = 0; i < 6; ++i) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(u"qrex"_s + QString::fromLatin1(kColunasDoFluxo[i]));
        e->Left = esquerdas[i + 1], e->Width = 25, e->Alignment = Qt::AlignRight;
        e->Mask = u",0.00;-,0.00"_s;
        // The index is captured by value, so each column keeps its own. The amount is looked up
        // when the row is printed.
        e->Expression = [valor, i] { return valor(i); };
    }
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *total = qrbnSumario->Add<TQRLabel>(u"qrlbTotal"_s);
    total->Caption = u"Total:"_s;
    total->Top = 1, total->Width = 40;
    // Only the four plain amounts get a total; adding up running balances would give a meaningless
    // figure. The number is the index into esquerdas, so 3 and 6, the balance columns, are absent.
    const struct {
        int coluna;
        Currency T_fmDLFluxoDeCaixa_RL::*soma;
    } somas[] = {{1, &T_fmDLFluxoDeCaixa_RL::er_}, {2, &T_fmDLFluxoDeCaixa_RL::ed_}, {4, &T_fmDLFluxoDeCaixa_RL::ar_},
                 {5, &T_fmDLFluxoDeCaixa_RL::ad_}};
    for (const auto &s : somas) {
        auto *e = qrbnSumario->Add<TQRExpr>(u"qrexTotal"_s + QString::number(s.coluna));
        e->Top = 1, e->Left = esquerdas[s.coluna], e->Width = 25, e->Alignment = Qt::AlignRight;
        e->Mask = u",0.00;-,0.00"_s;
        // The member pointer is followed when the summary is printed. Reading the sum here in the
        // constructor would fix it before any row had been added.
        e->Expression = [this, m = s.soma] { return (this->*m).toDouble(); };
    }
}
