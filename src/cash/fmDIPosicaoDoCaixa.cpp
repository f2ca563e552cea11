/*
 * Asks the operator which cash sessions or period, and which segments, a cash position report
 * should cover, then has it generated as text. FormShow opens the lists and tbListagem; novaLinha
 * fills a new line with the remembered choices, and tbListagemBeforePost stores them again.
 * buOKClick gathers options and filters, calls the installed GeraPosicao and shows the text in the
 * cash printer's viewer or, without such a printer, through RelatorioDeTexto. The session and the
 * look-up lists are bound to fields of tbListagem, while the period, check boxes and print combos
 * are read straight from their controls.
 */
#include "cash/fmDIPosicaoDoCaixa.h"
#include "shell/FuncoesForm.h"

#include "cash/ControlesDoCaixa.h"
#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "shell/DBControls.h"
#include "shell/relatorios/RS.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>
#include <memory>

namespace {

// The day's last moment, as the period's end time.
const QTime UltimoMomento(23, 59, 59, 997);

// Returns the query still closed, for FormShow to open, and hands back through fonte the source
// made for it. Both belong to dono.
TQuery *novaConsulta(QObject *dono, const QString &nome, const QString &sql, TDataSource *&fonte)
{
    auto *q = new TQuery(dono);
    q->setObjectName(nome);
    q->SetSQL(sql);
    fonte = new TDataSource(dono);
    fonte->SetDataSet(q);
    return q;
}

// The object name given here is also the key under which tbListagemBeforePost stores the box, and
// novaLinha reads it back by the same text; renaming one side alone loses the remembered choice.
QCheckBox *novaCaixa(QWidget *parent, const char *nome, const char *texto)
{
    auto *ch = new QCheckBox(u8(texto), parent);
    ch->setObjectName(u8(nome));
    return ch;
}

// Subtracting an empty TDateTime turns the time of day into a difference that can be added to the
// date: 5 March with 08:30:00 gives 5 March at 08:30.
TDateTime dataHora(const QDateEdit *data, const QTimeEdit *hora)
{
    return TDateTime::fromDate(data->date()) + (TDateTime::fromTime(hora->time()) - TDateTime());
}

} // namespace

namespace fmDIPosicaoDoCaixa {

// Installed where the program is wired, with the position report's generator.
TGeraPosicao GeraPosicao;

// Kept in a variable so that the output can be replaced. buOKClick passes the opposite of Preview
// as Imprimir.
std::function<void(const QString &, bool)> RelatorioDeTexto = [](const QString &Texto, bool Imprimir) {
    RS::StringReport(Texto, Imprimir);
};

void ViewPosicaoDoCaixa()
{
    auto dialogo = std::make_unique<T_fmDIPosicaoDoCaixa>();
    // An open cash register proposes its own session. It has to be set before exec, because
    // novaLinha reads Sessao while the dialog is being shown; left at 0, the session field starts
    // empty.
    if (const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global(); caixa && caixa->CaixaAberto())
        dialogo->Sessao = caixa->Sessao;
    dialogo->exec();
}

} // namespace fmDIPosicaoDoCaixa

T_fmDIPosicaoDoCaixa::T_fmDIPosicaoDoCaixa(QWidget *parent) : T_di(parent)
{
    setWindowTitle(u8("Posição do Caixa"));
    qeComputadores = novaConsulta(this, QStringLiteral("qeComputadores"),
                                  u8("SELECT Código, Descrição FROM Computadores ORDER BY Descrição"), dsComputadores);
    qeUnidades = novaConsulta(this, QStringLiteral("qeUnidades"), u8("SELECT Código, Nome FROM Unidades ORDER BY Nome"),
                              dsUnidades);
    qeContasCorrentes = novaConsulta(this, QStringLiteral("qeContasCorrentes"),
                                     u8("SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"),
                                     dsContasCorrentes);
    // code and name together, as the list shows them
    qeUsuarios = novaConsulta(this, QStringLiteral("qeUsuarios"),
                              u8("SELECT Código, Código || ' - ' || Nome AS Nome FROM Usuários ORDER BY Nome"), dsUsuarios);

    // Text rather than a number, because the field may hold several sessions separated by commas.
    // The fields are defined here, before FormShow opens the table.
    tbListagem->AddFieldDef(u8("Sessão"), TFieldType::String, 60);
    tbListagem->AddFieldDef(QStringLiteral("Computador"), TFieldType::Integer);
    tbListagem->AddFieldDef(QStringLiteral("Unidade"), TFieldType::Smallint);
    tbListagem->AddFieldDef(QStringLiteral("ContaCorrente"), TFieldType::Integer);
    tbListagem->AddFieldDef(u8("Usuário"), TFieldType::String, 20);
    tbListagem->OnNewRecord = [this](TDataSet *) { novaLinha(); };

    pgPaginas = new QTabWidget(pnCampos);
    pgPaginas->setObjectName(QStringLiteral("pgPaginas"));
    auto *tsFiltro = new QWidget;
    auto *filtro = new QFormLayout(tsFiltro);
    edSessao = new TDBEdit(tsFiltro);
    edSessao->setObjectName(QStringLiteral("edSessao"));
    edSessao->SetDataSource(dsDados);
    edSessao->SetDataField(u8("Sessão"));
    filtro->addRow(u8("&Sessão:"), edSessao);
    lcComputador = ControlesDoCaixa::NovaLista(tsFiltro, dsDados, QStringLiteral("lcComputador"), QStringLiteral("Computador"),
                             dsComputadores, u8("Descrição"));
    lcComputador->setPlaceholderText(QStringLiteral("(Todos)"));
    filtro->addRow(QStringLiteral("&Computador:"), lcComputador);
    lcUnidade = ControlesDoCaixa::NovaLista(tsFiltro, dsDados, QStringLiteral("lcUnidade"), QStringLiteral("Unidade"), dsUnidades,
                          QStringLiteral("Nome"));
    lcUnidade->setPlaceholderText(QStringLiteral("(Todas)"));
    filtro->addRow(QStringLiteral("&Unidade:"), lcUnidade);
    lcContaCorrente = ControlesDoCaixa::NovaLista(tsFiltro, dsDados, QStringLiteral("lcContaCorrente"), QStringLiteral("ContaCorrente"),
                                dsContasCorrentes, u8("Descrição"));
    lcContaCorrente->setPlaceholderText(QStringLiteral("(Todas)"));
    filtro->addRow(QStringLiteral("C&onta corrente:"), lcContaCorrente);
    lcUsuario = ControlesDoCaixa::NovaLista(tsFiltro, dsDados, QStringLiteral("lcUsuario"), u8("Usuário"), dsUsuarios,
                          QStringLiteral("Nome"));
    lcUsuario->setPlaceholderText(QStringLiteral("(Todos)"));
    lcUsuario->setMaxVisibleItems(12);
    filtro->addRow(u8("U&suário:"), lcUsuario);
    // These four editors are bound to no field: novaLinha fills them, tbListagemBeforePost checks
    // the two dates and buOKClick reads them directly.
    auto *periodo = new QGridLayout;
    dpDataInicial = new QDateEdit(tsFiltro);
    dpDataInicial->setObjectName(QStringLiteral("dpDataInicial"));
    dpHoraInicial = new QTimeEdit(tsFiltro);
    dpHoraInicial->setObjectName(QStringLiteral("dpHoraInicial"));
    dpDataFinal = new QDateEdit(tsFiltro);
    dpDataFinal->setObjectName(QStringLiteral("dpDataFinal"));
    dpHoraFinal = new QTimeEdit(tsFiltro);
    dpHoraFinal->setObjectName(QStringLiteral("dpHoraFinal"));
    for (QDateTimeEdit *e : {static_cast<QDateTimeEdit *>(dpDataInicial), static_cast<QDateTimeEdit *>(dpDataFinal)}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    dpHoraInicial->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    dpHoraFinal->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    periodo->addWidget(dpDataInicial, 0, 0);
    periodo->addWidget(dpHoraInicial, 0, 1);
    periodo->addWidget(FuncoesForm::Rotulo(u8("&até:"), dpDataFinal, tsFiltro), 0, 2);
    periodo->addWidget(dpDataFinal, 0, 3);
    periodo->addWidget(dpHoraFinal, 0, 4);
    filtro->addRow(FuncoesForm::Rotulo(QStringLiteral("&Abertura de:"), dpDataInicial, tsFiltro), periodo);
    pgPaginas->addTab(tsFiltro, QStringLiteral("Filtro"));

    auto *tsSegmentos = new QWidget;
    auto *segmentos = new QVBoxLayout(tsSegmentos);
    chDetalhamentoDaSessao = novaCaixa(tsSegmentos, "chDetalhamentoDaSessao", "&Detalhamento da sessão");
    chPosicaoFinanceira = novaCaixa(tsSegmentos, "chPosicaoFinanceira", "&Posição Financeira");
    chResumo = novaCaixa(tsSegmentos, "chResumo", "&Resumo");
    chProdutos = novaCaixa(tsSegmentos, "chProdutos", "P&rodutos");
    chAuditoria = novaCaixa(tsSegmentos, "chAuditoria", "&Auditoria");
    chTabelaDePrecos = novaCaixa(tsSegmentos, "chTabelaDePrecos", "Tabela de &preços");
    for (QCheckBox *ch : {chDetalhamentoDaSessao, chPosicaoFinanceira, chResumo, chProdutos, chAuditoria,
                          chTabelaDePrecos})
        segmentos->addWidget(ch);
    auto *gbPrecos = new QGroupBox(tsSegmentos);
    auto *precos = new QFormLayout(gbPrecos);
    cbAgrupar = new QComboBox(gbPrecos);
    cbAgrupar->setObjectName(QStringLiteral("cbAgrupar"));
    // The position of an item is what gets stored and passed to the generator, so reordering the
    // items would change the meaning of remembered choices.
    cbAgrupar->addItems({QStringLiteral("Por Categoria"), u8("Não Agrupar")});
    cbOrdenar = new QComboBox(gbPrecos);
    cbOrdenar->setObjectName(QStringLiteral("cbOrdenar"));
    cbOrdenar->addItems({u8("Código"), u8("Descrição")});
    precos->addRow(QStringLiteral("&Agrupar:"), cbAgrupar);
    precos->addRow(QStringLiteral("&Ordenar pelo grupo e:"), cbOrdenar);
    segmentos->addWidget(gbPrecos);
    pgPaginas->addTab(tsSegmentos, u8("Segmentos de impressão"));

    // The panel's existing layout has to go first, since Qt does not install a second layout on a
    // widget that has one.
    delete pnCampos->layout();
    auto *campos = new QVBoxLayout(pnCampos);
    campos->addWidget(pgPaginas);

    // clicked comes only from the operator, not from setChecked, which is why novaLinha calls
    // habilitaOpcoes itself after restoring the boxes.
    connect(chPosicaoFinanceira, &QCheckBox::clicked, this, [this] { habilitaOpcoes(); });
    connect(chDetalhamentoDaSessao, &QCheckBox::clicked, this, [this] { habilitaOpcoes(); });
    connect(chTabelaDePrecos, &QCheckBox::clicked, this, [this] { habilitaOpcoes(); });
    // A null field is let through as well as the session. Changes to other fields are ignored, so
    // the fields habilitaFiltros clears do not call it again by name.
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        if (!f || f->FieldName() == u8("Sessão")) habilitaFiltros();
    });
}

void T_fmDIPosicaoDoCaixa::FormCreate()
{
    T_di::FormCreate();
    // the dialog runs again and again with what the operator chose
    CloseAfterOK = false;
}

void T_fmDIPosicaoDoCaixa::FormShow()
{
    for (TQuery *q : {qeComputadores, qeUnidades, qeContasCorrentes, qeUsuarios})
        if (!q->Active()) q->Open();
    // The handlers are installed once, at the first showing, and only after the table is open,
    // when its fields can be walked.
    if (!camposProntos_) {
        camposProntos_ = true;
        if (!tbListagem->Active()) tbListagem->Open();
        for (TField *f : tbListagem->Fields()) {
            f->OnSetText = dm::flSetText;
            f->OnChange = dm::flChange;
        }
        // Has to follow the loop, which gave every field dm::flSetText; the session needs its own
        // reading and writing of text, but keeps dm::flChange.
        TField *sessao = tbListagem->FieldByName(u8("Sessão"));
        sessao->OnGetText = FuncoesBusca::SessaoGetText;
        sessao->OnSetText = FuncoesBusca::SessaoSetText;
    }
    T_di::FormShow();
    habilitaFiltros();
}

// Gives a new line its starting values: the proposed session, today's period and the choices
// stored at the last post. Place fields may be filled beside a session; the closing
// habilitaFiltros settles that. With Sessao 12 and a remembered computer 3, the session stays and
// the computer is emptied.
void T_fmDIPosicaoDoCaixa::novaLinha()
{
    if (Sessao > 0) tbListagem->FieldByName(u8("Sessão"))->SetAsString(QString::number(Sessao));
    const QDate hoje = QDate::currentDate();
    dpDataInicial->setDate(hoje);
    dpHoraInicial->setTime(Funcoes::HoraInicial().toQDateTime().time());
    dpDataFinal->setDate(hoje);
    dpHoraFinal->setTime(UltimoMomento);
    const TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const auto numero = [this](const char *campo, int valor) {
        if (valor != 0) tbListagem->FieldByName(u8(campo))->SetAsInteger(valor);
    };
    // The second argument is the fallback when nothing is remembered: this session's computer, no
    // unit, and the account of the cash printer if there is one.
    numero("Computador", ReadFormConfig(QStringLiteral("lcComputador"), Funcoes::InfoSessao().Computador));
    numero("Unidade", ReadFormConfig(QStringLiteral("lcUnidade"), 0));
    numero("ContaCorrente", ReadFormConfig(QStringLiteral("lcContaCorrente"), caixa ? caixa->ContaCorrente() : 0));
    const QString usuario = ReadFormConfig(QStringLiteral("lcUsuario"), QString());
    if (!usuario.isEmpty()) tbListagem->FieldByName(u8("Usuário"))->SetAsString(usuario);
    chDetalhamentoDaSessao->setChecked(ReadFormConfig(QStringLiteral("chDetalhamentoDaSessao"), true));
    chPosicaoFinanceira->setChecked(ReadFormConfig(QStringLiteral("chPosicaoFinanceira"), true));
    chResumo->setChecked(ReadFormConfig(QStringLiteral("chResumo"), false));
    chAuditoria->setChecked(ReadFormConfig(QStringLiteral("chAuditoria"), false));
    chProdutos->setChecked(ReadFormConfig(QStringLiteral("chProdutos"), false));
    chTabelaDePrecos->setChecked(ReadFormConfig(QStringLiteral("chTabelaDePrecos"), false));
    // The bounds keep a stored index within the two items: 5 becomes 1 and -1 becomes 0.
    cbAgrupar->setCurrentIndex(qBound(0, ReadFormConfig(QStringLiteral("cbAgrupar"), 0), 1));
    cbOrdenar->setCurrentIndex(qBound(0, ReadFormConfig(QStringLiteral("cbOrdenar"), 0), 1));
    habilitaOpcoes();
    habilitaFiltros();
}

// Only enables or disables; ticks and indexes stay as they were, so ticking the parent box again
// brings back the earlier choice. buOKClick therefore tests the parent box too.
void T_fmDIPosicaoDoCaixa::habilitaOpcoes()
{
    chResumo->setEnabled(chPosicaoFinanceira->isChecked());
    cbAgrupar->setEnabled(chTabelaDePrecos->isChecked());
    cbOrdenar->setEnabled(chTabelaDePrecos->isChecked());
}

// A session (or a list of them) stands for the period and the place; the user filter stays.
void T_fmDIPosicaoDoCaixa::habilitaFiltros()
{
    // The data source may signal before FormShow has opened the table, when there is no session
    // field to look up.
    if (!tbListagem->Active() || tbListagem->Fields().isEmpty()) return;
    const bool livre = tbListagem->FieldByName(u8("Sessão"))->IsNull();
    // Fields can be cleared only while the line is in edit; at other times only the enabling below
    // is brought up to date.
    if (!livre && tbListagem->isEditing())
        for (const char *campo : {"Computador", "Unidade", "ContaCorrente"}) {
            TField *f = tbListagem->FieldByName(u8(campo));
            if (!f->IsNull()) f->Clear();
        }
    // The period editors are locked but keep their values, which buOKClick still passes on
    // together with the sessions.
    for (QWidget *w : std::initializer_list<QWidget *>{lcComputador, lcUnidade, lcContaCorrente, dpDataInicial,
                                                       dpHoraInicial, dpDataFinal, dpHoraFinal})
        w->setEnabled(livre);
}

// Turns the typed text into session codes, in the order typed and with repeats kept. An empty
// field gives an empty list.
QList<qint32> T_fmDIPosicaoDoCaixa::SessoesInformadas() const
{
    QList<qint32> sessoes;
    const QString texto = tbListagem->FieldByName(u8("Sessão"))->AsString();
    // Empty parts are skipped, so "12,,15" gives 12 and 15.
    for (QString parte : texto.split(u',', Qt::SkipEmptyParts)) {
        // codes may come in the multi-unit format ("00.012")
        parte = parte.trimmed().remove(u'.');
        // "00.012" has become "00012" by now and reads as 12, since toInt works in base 10 and
        // leading zeros do not matter. One part that is no number, is too large or is not positive
        // empties the whole result: "12,x" gives no sessions, not just 12.
        bool ok = false;
        const qint32 codigo = parte.toInt(&ok);
        if (!ok || codigo <= 0) return {};
        sessoes << codigo;
    }
    return sessoes;
}

void T_fmDIPosicaoDoCaixa::tbListagemBeforePost(TDataSet *d)
{
    T_di::tbListagemBeforePost(d);
    // The dates are checked before the first choice is written, so a check that throws leaves the
    // stored choices untouched. The period itself is not stored: novaLinha starts again from
    // today.
    FuncoesBusca::ValidateDataRelatorio(dpDataInicial, TDateTime::fromDate(dpDataInicial->date()));
    FuncoesBusca::ValidateDataRelatorio(dpDataFinal, TDateTime::fromDate(dpDataFinal->date()));
    WriteFormConfig(QStringLiteral("lcComputador"), d->FieldByName(QStringLiteral("Computador"))->AsInteger(), true);
    WriteFormConfig(QStringLiteral("lcUnidade"), d->FieldByName(QStringLiteral("Unidade"))->AsInteger(), true);
    WriteFormConfig(QStringLiteral("lcContaCorrente"), d->FieldByName(QStringLiteral("ContaCorrente"))->AsInteger(), true);
    WriteFormConfig(QStringLiteral("lcUsuario"), d->FieldByName(u8("Usuário"))->AsString(), true);
    // Stored whether or not the box is enabled, so a disabled Resumo keeps its tick for the next
    // time.
    for (QCheckBox *ch : {chDetalhamentoDaSessao, chPosicaoFinanceira, chResumo, chAuditoria, chProdutos,
                          chTabelaDePrecos})
        WriteFormConfig(ch->objectName(), ch->isChecked());
    WriteFormConfig(QStringLiteral("cbAgrupar"), cbAgrupar->currentIndex(), true);
    WriteFormConfig(QStringLiteral("cbOrdenar"), cbOrdenar->currentIndex(), true);
}

// The base runs first; if it throws, no report is generated. Everything after it works on the
// values the operator left in the dialog, which stays open for another run.
void T_fmDIPosicaoDoCaixa::buOKClick()
{
    T_di::buOKClick();
    TOpcoesDaPosicao opcoes;
    opcoes.DetalhamentoDaSessao = chDetalhamentoDaSessao->isChecked();
    opcoes.PosicaoFinanceira = chPosicaoFinanceira->isChecked();
    // Disabling chResumo does not untick it, so its tick counts only together with the financial
    // position. OutrasEntradas has no box of its own and simply follows that position.
    opcoes.Resumo = opcoes.PosicaoFinanceira && chResumo->isChecked();
    opcoes.OutrasEntradas = opcoes.PosicaoFinanceira;
    opcoes.Produtos = chProdutos->isChecked();
    opcoes.Auditoria = chAuditoria->isChecked();
    opcoes.TabelaDePrecos = chTabelaDePrecos->isChecked();
    // Without the price table both choices are sent as 0, whatever the disabled combos still show.
    opcoes.Agrupar = opcoes.TabelaDePrecos ? quint8(cbAgrupar->currentIndex()) : 0;
    opcoes.Ordenar = opcoes.TabelaDePrecos ? quint8(cbOrdenar->currentIndex()) : 0;

    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Lines are laid out to the cash printer's width, or to 80 columns when there is none.
    const int colunas = caixa ? caixa->Colunas() : 80;
    // Tested before the call, because the generator is empty until the program installs one.
    if (!fmDIPosicaoDoCaixa::GeraPosicao)
        Funcoes::MyExcept_Sorry(u8("a posição do caixa ainda não está disponível nesta versão do sistema."));
    QString texto;
    // Filters left open arrive as 0 or as an empty user, and the text comes back through the last
    // argument.
    fmDIPosicaoDoCaixa::GeraPosicao(colunas, 0, SessoesInformadas(),
                                    tbListagem->FieldByName(QStringLiteral("Computador"))->AsInteger(),
                                    tbListagem->FieldByName(QStringLiteral("Unidade"))->AsInteger(),
                                    tbListagem->FieldByName(QStringLiteral("ContaCorrente"))->AsInteger(),
                                    tbListagem->FieldByName(u8("Usuário"))->AsString(),
                                    dataHora(dpDataInicial, dpHoraInicial), dataHora(dpDataFinal, dpHoraFinal), opcoes,
                                    texto);
    // With a cash printer the text goes to its own viewer, whatever Preview says; only the other
    // way makes use of Preview.
    if (caixa)
        ImpressoraDoCaixa_TLView::View(u8("Posição do Caixa"), texto, false);
    else
        fmDIPosicaoDoCaixa::RelatorioDeTexto(texto, !Preview);
}
