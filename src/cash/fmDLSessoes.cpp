/*
 * Lists the cash sessions of the registers, narrowed by filters, and from the current row shows a
 * session's cash position or closes the session. Each opening of the list rebuilds its SQL from
 * the filter controls in the query's BeforeOpen, so a refresh means closing the query and calling
 * abreSessoes again. The computer and account choices live in a one-row memory table, the rest in
 * the check boxes and date editors. The filters are kept in the configuration and read back when
 * the form is created. Moving through the rows recomputes the buttons from the rights and the
 * row's closing date.
 */
#include "cash/fmDLSessoes.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/ImpressoraDoCaixa_TLMovimento2.h"
#include "cash/ImpressoraDoCaixa_TLView.h"
#include "cash/PosicaoDoCaixa.h"
#include "cash/SessoesDoCaixa.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmVendas.h"
#include "shell/relatorios/RS.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace fmDLSessoes {

// A "Posicao" click calls this without testing it, so a replacement must be a real function: an
// empty std::function would throw there.
std::function<void(const QString &)> RelatorioDeTexto = [](const QString &Texto) { RS::StringReport(Texto, false); };

} // namespace fmDLSessoes

namespace {

// The day's last moment that the list counts as within the final date.
const QTime UltimoMomento(23, 59, 59, 500);
// One format both saves the filter dates and reads them back: changed on one side only, the saved
// date would not parse and FormCreate would fall back to its default.
const QString FormatoDeData = u"yyyy-MM-dd"_s;

TQuery *novaConsulta(QObject *dono, const QString &nome, const QString &sql, TDataSource *&fonte)
{
    auto *q = new TQuery(dono);
    q->setObjectName(nome);
    q->SetSQL(sql);
    fonte = new TDataSource(dono);
    fonte->SetDataSet(q);
    return q;
}

// The buddy is what makes the "&" letter of the caption work: with "&Computador:" Alt+C moves the
// focus to the computer look-up.
QLabel *rotulo(QWidget *parent, const QString &texto, QWidget *controle)
{
    auto *l = new QLabel(texto, parent);
    l->setBuddy(controle);
    return l;
}

} // namespace

T_fmDLSessoes::T_fmDLSessoes(QWidget *parent) : T_fm(parent)
{
    setWindowTitle(u"Sessões"_s);
    SetBorderStyle(bsSizeable);

    qeComputadores = novaConsulta(this, u"qeComputadores"_s,
                                  u"SELECT Código, Descrição FROM Computadores WHERE Código > 0 ORDER BY Descrição"_s,
                                  dsComputadores);
    qeContasCorrentes = novaConsulta(this, u"qeContasCorrentes"_s,
                                     u"SELECT Código, Descrição FROM ContasCorrentes WHERE Tipo = 'C' ORDER BY Descrição"_s,
                                     dsContasCorrentes);
    qeSessoes = new TQuery(this);
    qeSessoes->setObjectName(u"qeSessoes"_s);
    // The statement has no fixed text: it is put together at each opening, so a filter changed
    // later takes effect only when the list is closed and opened again.
    qeSessoes->BeforeOpen = [this](TDataSet *) { qeSessoesBeforeOpen(); };
    dsSessoes = new TDataSource(this);
    dsSessoes->setObjectName(u"dsSessoes"_s);
    dsSessoes->SetDataSet(qeSessoes);
    // The list opens when the window shows and at "Consultar >>", not with the look-ups.
    dsSessoes->Tag = 1;

    // The look-ups' values live in a row of their own, never written anywhere.
    tbFiltros = new TMemTable(this);
    tbFiltros->setObjectName(u"tbFiltros"_s);
    tbFiltros->AddFieldDef(u"Computador"_s, TFieldType::Integer);
    tbFiltros->AddFieldDef(u"ContaCorrente"_s, TFieldType::Integer);
    dsFiltros = new TDataSource(this);
    dsFiltros->SetDataSet(tbFiltros);
    dsFiltros->Tag = 1;

    auto *pnFiltros = new QWidget(this);
    pnFiltros->setObjectName(u"pnFiltros"_s);
    auto *grade = new QGridLayout(pnFiltros);
    chDataInicial = new QCheckBox(u"&Abertura de:"_s, pnFiltros);
    chDataInicial->setObjectName(u"chDataInicial"_s);
    dpDataInicial = new QDateEdit(pnFiltros);
    dpDataInicial->setObjectName(u"dpDataInicial"_s);
    dpDataFinal = new QDateEdit(pnFiltros);
    dpDataFinal->setObjectName(u"dpDataFinal"_s);
    for (QDateEdit *d : {dpDataInicial, dpDataFinal}) {
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
        d->setCalendarPopup(true);
    }
    chPendentes = new QCheckBox(u"Pendentes"_s, pnFiltros);
    chPendentes->setObjectName(u"chPendentes"_s);
    lcComputador = ControlesDoCaixa::NovaLista(pnFiltros, dsFiltros, u"lcComputador"_s, u"Computador"_s, dsComputadores);
    lcComputador->setPlaceholderText(u"(Todos)"_s);
    lcContaCorrente =
        ControlesDoCaixa::NovaLista(pnFiltros, dsFiltros, u"lcContaCorrente"_s, u"ContaCorrente"_s, dsContasCorrentes);
    lcContaCorrente->setPlaceholderText(u"(Todas)"_s);
    // each computer and account with its kind's picture, as every look-up shows them
    fmDBSimples::IconesDaLista(lcComputador, dsComputadores, dmVendas::icComputador);
    fmDBSimples::IconesDaLista(lcContaCorrente, dsContasCorrentes, dmVendas::icContaCorrente);
    buConsultar = new QPushButton(u"Consultar >>"_s, pnFiltros);
    buConsultar->setObjectName(u"buConsultar"_s);
    buPosicao = new QPushButton(u"Posicao"_s, pnFiltros);
    buPosicao->setObjectName(u"buPosicao"_s);
    buEncerrar = new QPushButton(u"Encerrar"_s, pnFiltros);
    buEncerrar->setObjectName(u"buEncerrar"_s);
    grade->addWidget(chDataInicial, 0, 0);
    grade->addWidget(dpDataInicial, 0, 1);
    grade->addWidget(rotulo(pnFiltros, u"&a:"_s, dpDataFinal), 0, 2);
    grade->addWidget(dpDataFinal, 0, 3);
    grade->addWidget(chPendentes, 0, 4);
    grade->addWidget(rotulo(pnFiltros, u"&Computador:"_s, lcComputador), 1, 0);
    grade->addWidget(lcComputador, 1, 1, 1, 4);
    grade->addWidget(rotulo(pnFiltros, u"C&onta corrente:"_s, lcContaCorrente), 2, 0);
    grade->addWidget(lcContaCorrente, 2, 1, 1, 4);
    grade->addWidget(buConsultar, 0, 5);
    grade->addWidget(buPosicao, 1, 5);
    grade->addWidget(buEncerrar, 2, 5);
    grade->setColumnStretch(1, 1);
    grade->setColumnStretch(3, 1);

    gvSessoes = new TDBGrid(this);
    gvSessoes->setObjectName(u"gvSessoes"_s);
    gvSessoes->SetReadOnly(true);
    gvSessoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    gvSessoes->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *coluna = new QVBoxLayout(this);
    coluna->addWidget(pnFiltros);
    coluna->addWidget(gvSessoes, 1);
    resize(760, 420);

    fm::Handle(buConsultar, &QPushButton::clicked, this, [this] { buConsultarClick(); });
    fm::Handle(buPosicao, &QPushButton::clicked, this, [this] { buPosicaoClick(); });
    fm::Handle(buEncerrar, &QPushButton::clicked, this, [this] { buEncerrarClick(); });
    fm::Handle(chPendentes, &QCheckBox::clicked, this, [this] { chPendentesClick(); });
    fm::Handle(chDataInicial, &QCheckBox::clicked, this, [this] { chDataInicialClick(); });
    // A change with no field stands for the record as a whole, such as a move to another row;
    // changes in a single field do not touch the buttons.
    connect(dsSessoes, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f) dsSessoesDataChange();
    });
    connect(dsSessoes, &TDataSource::recordsReset, this, [this] { dsSessoesDataChange(); });
}

T_fmDLSessoes::~T_fmDLSessoes() = default;

void T_fmDLSessoes::FormCreate()
{
    T_fm::FormCreate();
    direitoDeEncerrar_ = TDireitos::MenuAccess(u"meArqCxaFecharOCaixa"_s) > 0;
    direitoDePosicao_ = TDireitos::MenuAccess(u"meArqCxaPosicaoDoCaixa"_s) > 0;

    // With nothing saved both boxes start ticked, so the first list shows the pending sessions and
    // the dates are disabled.
    chPendentes->setChecked(ReadControlConfig(chPendentes, true));
    chDataInicial->setChecked(ReadControlConfig(chDataInicial, true));
    const QDate hoje = QDate::currentDate();
    const QDate inicial = QDate::fromString(ReadControlConfig(dpDataInicial, QString()), FormatoDeData);
    const QDate final = QDate::fromString(ReadControlConfig(dpDataFinal, QString()), FormatoDeData);
    // A missing or unreadable date gives the first day of the current month here and today below:
    // on 17 May the range is 1 to 17 May.
    dpDataInicial->setDate(inicial.isValid() ? inicial : QDate(hoje.year(), hoje.month(), 1));
    dpDataFinal->setDate(final.isValid() ? final : hoje);

    if (!tbFiltros->Active()) tbFiltros->Open();
    tbFiltros->Append();
    const int computador = ReadControlConfig(lcComputador, 0);
    const int conta = ReadControlConfig(lcContaCorrente, 0);
    if (computador > 0) tbFiltros->FieldByName(u"Computador"_s)->SetAsInteger(computador);
    if (conta > 0) tbFiltros->FieldByName(u"ContaCorrente"_s)->SetAsInteger(conta);
    // setChecked does not emit clicked, so the handler is called by hand to bring the enabled
    // state into line with the restored boxes.
    chPendentesClick();
}

void T_fmDLSessoes::FormShow()
{
    T_fm::FormShow();
    if (!qeSessoes->Active()) abreSessoes();
    dsSessoesDataChange();
}

void T_fmDLSessoes::FormCloseDataSets()
{
    T_fm::FormCloseDataSets();
    if (qeSessoes->Active()) DataBase::FechaDataSet(qeSessoes);
}

void T_fmDLSessoes::qeSessoesBeforeOpen()
{
    QStringList sql{
        u"SELECT S.Código, S.DataDaInclusão, S.Computador, C.Descrição Computador_Nome, U.Nome AS Unidade, "
        "C.ContaCorrente, Cr.Descrição ContaCorrente_Nome, S.DataDoEncerramento"_s,
        u"FROM ((Sessões S INNER JOIN Computadores C ON S.Computador = C.Código) INNER JOIN Unidades U ON C.Unidade = "
        "U.Código) INNER JOIN ContasCorrentes Cr ON C.ContaCorrente = Cr.Código"_s,
        u"WHERE"_s};
    QVariantMap valores;
    // Pending sessions are listed whatever their date, computer or account. This single condition
    // ends the WHERE by itself, so it has no "AND" after it.
    if (chPendentes->isChecked()) {
        sql << u"(S.DataDoEncerramento IS NULL)"_s;
    } else {
        if (chDataInicial->isChecked()) {
            sql << u"(S.DataDaInclusão BETWEEN :DataInicial AND :DataFinal) AND"_s;
            // The range covers both days: with 1 to 17 May, a session opened on the 17th at 18:00
            // is in, whereas a bare final date would stop at that day's midnight.
            valores.insert(u"DataInicial"_s, QVariant::fromValue(TDateTime::fromDate(dpDataInicial->date())));
            valores.insert(u"DataFinal"_s, QVariant::fromValue(TDateTime::fromQDateTime(
                                               QDateTime(dpDataFinal->date(), UltimoMomento))));
        }
        const int computador = tbFiltros->FieldByName(u"Computador"_s)->AsInteger();
        if (computador > 0) {
            sql << u"(S.Computador = :Computador) AND"_s;
            valores.insert(u"Computador"_s, computador);
        }
        const int conta = tbFiltros->FieldByName(u"ContaCorrente"_s)->AsInteger();
        if (conta > 0) {
            sql << u"(C.ContaCorrente = :ContaCorrente) AND"_s;
            valores.insert(u"ContaCorrente"_s, conta);
        }
        // Each condition above ends in "AND", so a last one must follow to complete the WHERE,
        // even when no filter is set. A new filter goes before this line and keeps the trailing
        // "AND".
        sql << DataBase::SrvEverCond();
    }
    sql << u"ORDER BY S.DataDaInclusão, S.Código"_s;
    qeSessoes->SetSQL(sql.join(u'\n'));
    // The parameters come from the new SQL, so only those of the filters in use are here. Their
    // names must match the keys in valores: a name missing there would be given an empty value
    // without an error.
    for (int i = 0; i < qeSessoes->Parameters().Count(); ++i) {
        TParameter &p = qeSessoes->Parameters().Items(i);
        p.Value = valores.value(p.Name);
    }
}

void T_fmDLSessoes::abreSessoes()
{
    DataBase::AbreDataSet(qeSessoes);
    // No title means the field is hidden: the codes of the computer and account are not shown, but
    // buEncerrarClick reads them from the row. A width of 0 leaves the field's own width.
    const struct {
        const char *campo;
        const char *titulo;
        int largura;
    } campos[] = {{"Código", "Sessão", 0},
                  {"DataDaInclusão", "Abertura", 0},
                  {"Computador", nullptr, 0},
                  {"Computador_Nome", "Computador", 40},
                  {"Unidade", "Unidade", 60},
                  {"ContaCorrente", nullptr, 0},
                  {"ContaCorrente_Nome", "Conta corrente", 60},
                  {"DataDoEncerramento", "Encerramento", 0}};
    for (const auto &c : campos) {
        TField *f = qeSessoes->FindField(QString::fromUtf8(c.campo));
        if (!f) continue;
        f->Visible = c.titulo != nullptr;
        if (c.titulo) f->DisplayLabel = QString::fromUtf8(c.titulo);
        if (c.largura > 0) f->DisplayWidth = c.largura;
    }
    TField *codigo = qeSessoes->FieldByName(u"Código"_s);
    codigo->OnGetText = FuncoesBusca::SessaoGetText;
    codigo->Alignment = Qt::AlignRight;
    for (const QString &nome : {u"DataDaInclusão"_s, u"DataDoEncerramento"_s})
        qeSessoes->FieldByName(nome)->DisplayFormat = u"dd/mm/yyyy hh:nn"_s;
    // The columns in the order the list shows them.
    int indice = 0;
    // Given in rising positions from 0, so each field lands after those already placed, with the
    // two hidden codes last. Unlike the first loop, this one does not tolerate a name that the
    // SELECT lacks.
    for (const char *nome : {"Código", "Computador_Nome", "ContaCorrente_Nome", "DataDaInclusão", "DataDoEncerramento",
                             "Unidade", "Computador", "ContaCorrente"})
        qeSessoes->FieldByName(QString::fromUtf8(nome))->SetIndex(indice++);
    gvSessoes->SetDataSource(nullptr);
    gvSessoes->SetDataSource(dsSessoes);
    gvSessoes->ApplyFieldWidths();
    dsSessoesDataChange();
}

// Runs at "Consultar >>" only, so filters changed but never consulted are not remembered. With
// nothing chosen in a look-up 0 is saved, which FormCreate takes as no choice.
void T_fmDLSessoes::guardaFiltros()
{
    WriteControlConfig(chPendentes, chPendentes->isChecked());
    WriteControlConfig(chDataInicial, chDataInicial->isChecked());
    WriteControlConfig(dpDataInicial, dpDataInicial->date().toString(FormatoDeData));
    WriteControlConfig(dpDataFinal, dpDataFinal->date().toString(FormatoDeData));
    WriteControlConfig(lcComputador, tbFiltros->FieldByName(u"Computador"_s)->AsInteger(), true);
    WriteControlConfig(lcContaCorrente, tbFiltros->FieldByName(u"ContaCorrente"_s)->AsInteger(), true);
}

// The query must be closed first: only a fresh opening runs qeSessoesBeforeOpen and so picks up
// the filters.
void T_fmDLSessoes::buConsultarClick()
{
    guardaFiltros();
    if (qeSessoes->Active()) DataBase::FechaDataSet(qeSessoes);
    abreSessoes();
}

// Ticks and values stay as they are; only the filters that the pending list ignores are disabled,
// so unticking "Pendentes" brings them back. The dates depend on both boxes, hence the call at the
// end.
void T_fmDLSessoes::chPendentesClick()
{
    const bool filtros = !chPendentes->isChecked();
    chDataInicial->setEnabled(filtros);
    lcComputador->setEnabled(filtros);
    lcContaCorrente->setEnabled(filtros);
    chDataInicialClick();
}

void T_fmDLSessoes::chDataInicialClick()
{
    const bool datas = !chPendentes->isChecked() && chDataInicial->isChecked();
    dpDataInicial->setEnabled(datas);
    dpDataFinal->setEnabled(datas);
}

// Also runs with the query closed or empty, when there is no row to read: "aberta" looks at the
// closing date only once "linhas" is true. A closed session still allows its position, but not
// another closing.
void T_fmDLSessoes::dsSessoesDataChange()
{
    const bool linhas = qeSessoes->Active() && !qeSessoes->IsEmpty();
    const bool aberta = linhas && qeSessoes->FieldByName(u"DataDoEncerramento"_s)->IsNull();
    buEncerrar->setEnabled(direitoDeEncerrar_ && aberta);
    buPosicao->setEnabled(direitoDePosicao_ && linhas);
}

void T_fmDLSessoes::buPosicaoClick()
{
    if (!qeSessoes->Active() || qeSessoes->IsEmpty()) return;
    const qint32 sessao = qeSessoes->FieldByName(u"Código"_s)->AsInteger();
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    TOpcoesDaPosicao opcoes;
    opcoes.DetalhamentoDaSessao = opcoes.PosicaoFinanceira = opcoes.OutrasEntradas = opcoes.Auditoria =
        opcoes.Produtos = true;
    QString texto;
    // The text is laid out to the cash printer's width, or to 80 columns without one; the same
    // test then picks the viewer.
    ImpressoraDoCaixa::GetPosicaoDoCaixa(caixa ? caixa->Colunas() : 80, 0, sessao, 0, 0, 0, QString(), TDateTime(),
                                         TDateTime(), opcoes, texto);
    if (caixa)
        ImpressoraDoCaixa_TLView::View(u"Posição do Caixa"_s, texto);
    else
        fmDLSessoes::RelatorioDeTexto(texto);
}

// The right is tested again because the handler is public and can be reached without the button.
// The codes are copied from the row before the dialog and the refresh, which can leave another row
// current.
void T_fmDLSessoes::buEncerrarClick()
{
    if (!direitoDeEncerrar_ || !qeSessoes->Active() || qeSessoes->IsEmpty()) return;
    const qint32 sessao = qeSessoes->FieldByName(u"Código"_s)->AsInteger();
    const qint32 computador = qeSessoes->FieldByName(u"Computador"_s)->AsInteger();
    const qint32 conta = qeSessoes->FieldByName(u"ContaCorrente"_s)->AsInteger();
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // The session number must match too: this register may be open while the current row belongs
    // to another one, and then the ordinary closing would end the wrong session.
    if (caixa && caixa->CaixaAberto() && caixa->Sessao == sessao) {
        // This register's own session: the ordinary closing, which ends the program once done.
        caixa->FechaOCaixa(true);
        return;
    }
    // Another register's session, with or without a cash printer here: the takings leave the
    // account of the session's computer; a voucher and the report print only on a cash
    // printer of this workstation.
    qint32 destino = 0;
    TAImpPagamento valores;
    bool imprimir = false, reiniciar = false;
    if (!ImpressoraDoCaixa_TLMovimento2::MovimentaCaixa2(1, sessao, computador, conta, destino, valores, imprimir,
                                                         reiniciar))
        return;
    SessoesDoCaixa::EncerraSessao(sessao, destino, imprimir, valores);
    // The list is read again under the filters as they stand: with "Pendentes" ticked, the session
    // just closed drops out.
    DataBase::FechaDataSet(qeSessoes);
    abreSessoes();
}
