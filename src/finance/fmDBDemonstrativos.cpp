/*
 * Lets the user compose statements line by line and print them for a period. The register shows
 * one statement together with its lines, which live in a second query that is reopened whenever
 * the current statement changes. The line dialog edits that same query, so the defaults, checks
 * and time stamps hooked onto it by the register hold there too. The report dialog gathers unit,
 * date basis and dates into parameters and passes them to the printed layout. The layout walks the
 * lines by Ordem and asks the statement engine for the text, value and style of each one.
 */
#include "finance/fmDBDemonstrativos.h"

#include "cash/ControlesDoCaixa.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "finance/diContas_RL.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/ds.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace Dm = Demonstrativos;

// ---------------------------------------------------------------------------------------------
// The register

T_fmDBDemonstrativos::T_fmDBDemonstrativos(QWidget *parent)
    : T_fmDBSimples(parent, u"Demonstrativos"_s, u"Demonstrativos"_s)
{
    setObjectName(u"fmDBDemonstrativos"_s);
    // the statements are each company's own, kept in every database
    EditavelNaFilial = true;
    Campo("Código", TFieldType::Smallint)->Required = true;
    Campo("Descrição", TFieldType::String, 100)->Required = true;
    Campo("Observações", TFieldType::Memo)->Visible = false;
    edCodigo = Ligado(u"&Código:"_s, new TDBEdit, "edCodigo", "Código");
    edDescricao = Ligado(u"&Descrição:"_s, new TDBEdit, "edDescricao", "Descrição");

    tbDemonstrativos_Detalhes = new TQuery(this);
    tbDemonstrativos_Detalhes->setObjectName(u"tbDemonstrativos_Detalhes"_s);
    // The Demonstrativo parameter is filled by abreLinhas. Ordering by Ordem shows the lines here
    // in the same sequence in which the report evaluates them.
    tbDemonstrativos_Detalhes->SetSQL(
        u"SELECT Demonstrativo, Ordem, DataDaInclusão, DataDeEdição, Operação, Tipo, Descrição, Histórico\n"
        "FROM Demonstrativos_Detalhes\nWHERE Demonstrativo = :Demonstrativo\nORDER BY Ordem"_s);
    // Calculated, so it is not in the SELECT; the underscore keeps its name apart from the stored
    // Descrição, while the label hides the difference from the user.
    TField *texto = tbDemonstrativos_Detalhes->AddField(u"_Descrição"_s, TFieldType::String, fkCalculated, 60);
    texto->DisplayLabel = u"Descrição"_s;
    tbDemonstrativos_Detalhes->OnCalcFields = [](TDataSet *d) {
        const int tipo = d->FieldByName(u"Tipo"_s)->AsInteger();
        QString historico;
        // Only a history line that has its code filled looks up the name; for the other types
        // historico stays empty.
        if (tipo == Dm::tpHistorico && !d->FieldByName(u"Histórico"_s)->IsNull()) {
            FuncoesInfo::TInfoHistorico info;
            FuncoesInfo::GetInfoHistorico(d->FieldByName(u"Histórico"_s)->AsString(), info);
            historico = info.Descricao;
        }
        d->FieldByName(u"_Descrição"_s)
            ->SetAsString(Dm::TextoDaLinha(d->FieldByName(u"Ordem"_s)->AsInteger(), tipo,
                                       d->FieldByName(u"Descrição"_s)->AsString(), historico));
    };
    // These hooks sit on the query and not on the line dialog, so a row gets its number, checks
    // and dates whoever inserts or posts it.
    tbDemonstrativos_Detalhes->OnNewRecord = [this](TDataSet *d) { linhaNova(d); };
    tbDemonstrativos_Detalhes->BeforePost = [this](TDataSet *d) { linhaAntesDeGravar(d); };
    // Runs at each Open, and abreLinhas reopens the query for each statement. Just the operation
    // and the composed text stay visible; the operation shows its name while the field keeps the
    // stored code.
    tbDemonstrativos_Detalhes->AfterOpen = [](TDataSet *d) {
        for (TField *f : d->Fields()) f->Visible = f->FieldName() == u"Operação"_s || f->FieldName() == u"_Descrição"_s;
        TField *operacao = d->FieldByName(u"Operação"_s);
        operacao->OnGetText = [](TField *f, QString &t, bool) { t = Dm::NomeDaOperacao(f->AsString()); };
    };
    dsDemonstrativos_Detalhes = new TDataSource(this);
    dsDemonstrativos_Detalhes->SetDataSet(tbDemonstrativos_Detalhes);
    dsDemonstrativos_Detalhes->Tag = 1;
    // habilita wants the lines in dsBrowse before it enables editing, deleting or printing, so
    // each change of state has to re-evaluate the buttons.
    dsDemonstrativos_Detalhes->OnStateChange = [this](TDataSource *) { habilita(); };

    auto *botoes = new QWidget;
    auto *h = new QHBoxLayout(botoes);
    h->setContentsMargins(0, 0, 0, 0);
    const auto botao = [&](const QString &texto, const char *nome) {
        auto *b = new QPushButton(texto, botoes);
        b->setObjectName(QString::fromLatin1(nome));
        h->addWidget(b);
        return b;
    };
    buNivelNovo = botao(u"&Novo..."_s, "buNivelNovo");
    buNivelEditar = botao(u"&Editar..."_s, "buNivelEditar");
    buNivelExcluir = botao(u"E&xcluir"_s, "buNivelExcluir");
    buRelatorio = botao(u"&Relatório..."_s, "buRelatorio");
    h->addStretch(1);
    Linha(botoes, "pnBotoes");
    connect(buNivelNovo, &QPushButton::clicked, this, [this] { buNivelNovoClick(); });
    connect(buNivelEditar, &QPushButton::clicked, this, [this] { buNivelEditarClick(); });
    connect(buNivelExcluir, &QPushButton::clicked, this, [this] { buNivelExcluirClick(); });
    connect(buRelatorio, &QPushButton::clicked, this, [this] { buRelatorioClick(); });

    dgDemonstratrivos = new TDBGrid;
    dgDemonstratrivos->SetDataSource(dsDemonstrativos_Detalhes);
    // Rows are changed through the line dialog alone, which applies the link between operation,
    // type and text.
    dgDemonstratrivos->SetReadOnly(true);
    dgDemonstratrivos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dgDemonstratrivos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgDemonstratrivos->setShowGrid(false);
    Linha(dgDemonstratrivos, "dgDemonstratrivos");
    // Comes last because habilita touches the four buttons and the lines query, which must exist
    // by then.
    habilita();
}

// Gives 0 when the table is closed, empty or inserting: a record not yet posted cannot own lines.
// Callers take a value above 0 as the sign of a usable statement.
qint16 T_fmDBDemonstrativos::Demonstrativo() const
{
    if (!tbDados->Active() || tbDados->IsEmpty() || tbDados->State() == dsInsert) return 0;
    return qint16(tbDados->FieldByName(u"Código"_s)->AsInteger());
}

void T_fmDBDemonstrativos::FormShow()
{
    T_fmDBSimples::FormShow();
    abreLinhas();
}

// Brings the lines in step with the current statement. aberto_ remembers the code last opened and
// starts at -1, so the first call opens the query even for code 0. In search mode code 0 is used,
// which has no lines of this form's making because buNivelNovoClick refuses codes below 1.
void T_fmDBDemonstrativos::abreLinhas()
{
    const qint16 codigo = SearchMode() ? 0 : Demonstrativo();
    // Several events lead here for one move. Going from statement 3 to 7 reopens the lines once; a
    // further call for 7 returns here and leaves the current row where it was.
    if (codigo == aberto_ && tbDemonstrativos_Detalhes->Active()) return;
    aberto_ = codigo;
    tbDemonstrativos_Detalhes->Close();
    tbDemonstrativos_Detalhes->Parameters().ParamByName(u"Demonstrativo"_s).Value = codigo;
    tbDemonstrativos_Detalhes->Open();
    habilita();
}

void T_fmDBDemonstrativos::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    // A null Field means the record as a whole changed, as when moving to another one; an edit of
    // a single field does not reopen the lines.
    if (!Field) abreLinhas();
}

void T_fmDBDemonstrativos::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    // Covers the end of an insert: Demonstrativo() is 0 until the post, and once code 12 is saved
    // the lines must be opened for 12. Other states leave the lines alone but still need habilita,
    // since the buttons go off during an edit.
    if (tbDados->State() == dsBrowse) abreLinhas();
    habilita();
}

// Two steps: a new line needs just a saved statement that is not being edited or searched;
// editing, deleting and printing also need at least one line, with no line in edit or insert.
void T_fmDBDemonstrativos::habilita()
{
    const bool registro = tbDados && tbDados->Active() && tbDados->State() == dsBrowse && !SearchMode() &&
                          Demonstrativo() > 0;
    const bool linhas = registro && tbDemonstrativos_Detalhes->Active() && !tbDemonstrativos_Detalhes->IsEmpty() &&
                        tbDemonstrativos_Detalhes->State() == dsBrowse;
    buNivelNovo->setEnabled(registro);
    buNivelEditar->setEnabled(linhas);
    buNivelExcluir->setEnabled(linhas);
    buRelatorio->setEnabled(linhas);
}

// Ties the new row to the current statement and proposes the number after the highest one stored,
// so 7 is followed by 8. The number is asked of the database, and the user can still change it in
// the dialog to place the line elsewhere.
void T_fmDBDemonstrativos::linhaNova(TDataSet *d)
{
    const qint16 codigo = Demonstrativo();
    d->FieldByName(u"Demonstrativo"_s)->SetAsInteger(codigo);
    const QVariant maior = DataBase::ResultQuery(
        u"SELECT MAX(Ordem) FROM Demonstrativos_Detalhes WHERE Demonstrativo = :Demonstrativo"_s, codigo);
    d->FieldByName(u"Ordem"_s)->SetAsInteger(Funcoes::VarAsInteger(maior) + 1);
}

// Refuses an incomplete line, then tidies and stamps it. Focus moves to the faulty field before
// each message because MyExcept_Please is relied on to leave by exception, which stops the post.
void T_fmDBDemonstrativos::linhaAntesDeGravar(TDataSet *d)
{
    const int tipo = d->FieldByName(u"Tipo"_s)->AsInteger();
    if (d->FieldByName(u"Operação"_s)->AsString().isEmpty()) {
        d->FieldByName(u"Operação"_s)->FocusControl();
        Funcoes::MyExcept_Please(u"informe a operação."_s);
    }
    // Tested with IsNull because the integer in tipo alone does not tell that the field is empty.
    if (d->FieldByName(u"Tipo"_s)->IsNull()) {
        d->FieldByName(u"Tipo"_s)->FocusControl();
        Funcoes::MyExcept_Please(u"informe o tipo."_s);
    }
    if ((tipo == Dm::tpDescricao || tipo == Dm::tpTotal) && d->FieldByName(u"Descrição"_s)->AsString().trimmed().isEmpty()) {
        d->FieldByName(u"Descrição"_s)->FocusControl();
        Funcoes::MyExcept_Please(u"informe a descrição."_s);
    }
    if (tipo == Dm::tpHistorico && d->FieldByName(u"Histórico"_s)->IsNull()) {
        d->FieldByName(u"Histórico"_s)->FocusControl();
        Funcoes::MyExcept_Please(u"informe o histórico."_s);
    }
    // A line keeps only the data its type uses: one changed from history to total loses the
    // history code. The dialog does the same while typing; here it holds for whatever posts the
    // row.
    if (tipo != Dm::tpHistorico) d->FieldByName(u"Histórico"_s)->Clear();
    if (tipo != Dm::tpDescricao && tipo != Dm::tpTotal) d->FieldByName(u"Descrição"_s)->Clear();
    // The inclusion date is written once, at the insert, and survives later edits; the edit date
    // is renewed at each post.
    if (d->State() == dsInsert) d->FieldByName(u"DataDaInclusão"_s)->SetAsDateTime(TDateTime::now());
    d->FieldByName(u"DataDeEdição"_s)->SetAsDateTime(TDateTime::now());
}

void T_fmDBDemonstrativos::buNivelNovoClick()
{
    if (Demonstrativo() <= 0) return;
    T_fmDBDemonstrativos_Detalhes dialogo(this);
    dialogo.Mode = ds::mdInsert;
    dialogo.exec();
    // Done whether the dialog was confirmed or cancelled, so the grid reflects what is stored,
    // with a line given a lower Ordem in its place.
    tbDemonstrativos_Detalhes->Refresh();
    habilita();
}

void T_fmDBDemonstrativos::buNivelEditarClick()
{
    if (tbDemonstrativos_Detalhes->IsEmpty()) return;
    // The dialog shares the query and therefore its cursor: it opens on the row where the grid
    // stands, and no key has to be passed.
    T_fmDBDemonstrativos_Detalhes dialogo(this);
    dialogo.Mode = ds::mdEdit;
    dialogo.exec();
    habilita();
}

void T_fmDBDemonstrativos::buNivelExcluirClick()
{
    if (tbDemonstrativos_Detalhes->IsEmpty()) return;
    if (!Funcoes::Confirma(u"Você deseja realmente exluir esse registro?"_s)) return;
    tbDemonstrativos_Detalhes->Delete();
    // Removing the last line leaves nothing to edit, delete or print, so the buttons are evaluated
    // again.
    habilita();
}

void T_fmDBDemonstrativos::buRelatorioClick()
{
    const qint16 codigo = Demonstrativo();
    if (codigo <= 0) return;
    // The description serves for the dialog's title, which buOKClick in turn uses as the title of
    // the report.
    T_fmDBDemonstrativos_DL dialogo(codigo, tbDados->FieldByName(u"Descrição"_s)->AsString(), this);
    dialogo.exec();
}

// ---------------------------------------------------------------------------------------------
// One line

T_fmDBDemonstrativos_Detalhes::T_fmDBDemonstrativos_Detalhes(T_fmDBDemonstrativos *Registro) : T_fmDS(Registro)
{
    setObjectName(u"fmDBDemonstrativos_Detalhes"_s);
    setWindowTitle(u"Detalhes"_s);
    // The dialog has its own data source on the register's query, so what is typed here shows in
    // the grid as well.
    dsDados->SetDataSet(Registro->tbDemonstrativos_Detalhes);
    // the lines are the register's: this dialog neither opens nor closes them
    dsDados->Tag |= 1;
    SetFormDataSet(Registro->tbDemonstrativos_Detalhes);

    QList<std::pair<QVariant, QString>> operacoes, tipos;
    // Keys become QVariant so one list type serves both. Operations have text keys, hence the
    // explicit String type when their list is built below; the types use the default of ListaFixa.
    for (const auto &o : Dm::Operacoes()) operacoes << std::pair<QVariant, QString>{o.first, o.second};
    for (const auto &t : Dm::Tipos()) tipos << std::pair<QVariant, QString>{t.first, t.second};
    qeHistoricos = new TQuery(this);
    // Code and name are joined into one column for the combo. Sorting by the level text puts a
    // group right before its subordinates, since a prefix sorts ahead of longer codes that begin
    // with it.
    qeHistoricos->SetSQL(u"SELECT Código, Código || ' ' || Descrição AS Descrição FROM Históricos ORDER BY Nível"_s);
    auto *historicos = new TDataSource(this);
    historicos->SetDataSet(qeHistoricos);
    DataBase::AbreDataSet(qeHistoricos);

    auto *f = new QFormLayout;
    edOrdem = new TDBEdit(pnCampos);
    edOrdem->setObjectName(u"edOrdem"_s);
    edOrdem->SetDataSource(dsDados);
    edOrdem->SetDataField(u"Ordem"_s);
    cbOperacao = new TDBLookupComboBox(pnCampos);
    cbOperacao->setObjectName(u"cbOperacao"_s);
    fmDBSimples::LigaLista(cbOperacao, dsDados, u"Operação"_s, fmDBSimples::ListaFixa(this, operacoes, TFieldType::String));
    cbTipo = new TDBLookupComboBox(pnCampos);
    cbTipo->setObjectName(u"cbTipo"_s);
    fmDBSimples::LigaLista(cbTipo, dsDados, u"Tipo"_s, fmDBSimples::ListaFixa(this, tipos));
    edDescricao = new TDBEdit(pnCampos);
    edDescricao->setObjectName(u"edDescricao"_s);
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u"Descrição"_s);
    lcHistorico = new TDBLookupComboBox(pnCampos);
    lcHistorico->setObjectName(u"lcHistorico"_s);
    fmDBSimples::LigaLista(lcHistorico, dsDados, u"Histórico"_s, historicos);
    lcHistorico->setMaxVisibleItems(16);
    lcHistorico->setMinimumWidth(400);
    f->addRow(u"Ordem:"_s, edOrdem);
    f->addRow(u"&Operação:"_s, cbOperacao);
    f->addRow(u"Tipo:"_s, cbTipo);
    f->addRow(u"&Descrição:"_s, edDescricao);
    f->addRow(u"&Historico:"_s, lcHistorico);
    // A QWidget holds a single layout, so the existing one must go before the new one can be
    // installed. Deleting a layout does not delete the widgets it arranged.
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addLayout(f);
    v->addStretch(1);

    // The previous handler is kept and called first, so its own work goes on. It may be empty, and
    // calling an empty std::function throws, hence the test.
    anterior_ = dsDados->OnDataChange;
    dsDados->OnDataChange = [this](TDataSource *s, TField *Field) {
        if (anterior_) anterior_(s, Field);
        dadosMudaram(Field);
    };
}

// The handler installed by the constructor captures this and reads anterior_, so it must not stay
// on dsDados once the object's members are gone.
T_fmDBDemonstrativos_Detalhes::~T_fmDBDemonstrativos_Detalhes()
{
    // the lines outlive the dialog: leave them as the register had them
    dsDados->OnDataChange = anterior_;
}

// Keeps the inputs consistent in one direction: the operation may force a type, and the type
// decides which of description and history can be filled. A null Field means the whole row
// changed, so both steps run.
void T_fmDBDemonstrativos_Detalhes::dadosMudaram(TField *Field)
{
    TDataSet *d = dsDados->DataSet();
    if (!d || !d->Active()) return;
    TField *tipo = d->FieldByName(u"Tipo"_s), *operacao = d->FieldByName(u"Operação"_s);
    if (!Field || Field == operacao) {
        const int forcado = Dm::TipoForcado(operacao->AsString());
        // The type is overwritten only when the operation itself was changed during an edit.
        // Merely arriving at a row just sets the combo's state; 0 from TipoForcado leaves the
        // choice to the user.
        if (Field == operacao && forcado != 0 && d->isEditing()) tipo->SetAsInteger(forcado);
        cbTipo->setEnabled(forcado == 0);
    }
    // A change of operation comes here too, because it may have set the type a moment ago; tipo is
    // read after that, so the new value counts.
    if (!Field || Field == tipo || Field == operacao) {
        const int t = tipo->AsInteger();
        const bool texto = t == Dm::tpDescricao || t == Dm::tpTotal, historico = t == Dm::tpHistorico;
        edDescricao->setEnabled(texto);
        lcHistorico->setEnabled(historico);
        if (d->isEditing()) {
            // Fields already null are left alone, which avoids a needless change of the record.
            if (!texto && !d->FieldByName(u"Descrição"_s)->IsNull()) d->FieldByName(u"Descrição"_s)->Clear();
            if (!historico && !d->FieldByName(u"Histórico"_s)->IsNull()) d->FieldByName(u"Histórico"_s)->Clear();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The report dialog

T_fmDBDemonstrativos_DL::T_fmDBDemonstrativos_DL(qint16 Demonstrativo, const QString &Descricao, QWidget *parent)
    : T_fmDI(parent), demonstrativo_(Demonstrativo)
{
    setObjectName(u"fmDBDemonstrativos_DL"_s);
    setWindowTitle(u"Demonstrativo: "_s + Descricao);
    // The unit passes through a field because its lookup combo is data-bound; the date basis and
    // the dates are plain Qt controls that Parametros reads directly.
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    qeUnidades = new TQuery(this);
    qeUnidades->SetSQL(u"SELECT Código, Nome AS Descrição FROM Unidades ORDER BY Nome"_s);
    auto *unidades = new TDataSource(this);
    unidades->SetDataSet(qeUnidades);
    lcUnidade = ControlesDoCaixa::NovaLista(pnCampos, dsDados, u"lcUnidade"_s, u"Unidade"_s, unidades);
    // An empty unit stands for all of them; buOKClick then leaves the unit out of the criteria
    // text.
    lcUnidade->setPlaceholderText(u"(Todas)"_s);
    cbCompetencia = new QComboBox(pnCampos);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    // The item data goes into the parameters and the saved settings, while FormCreate selects by
    // index as data minus 1. New items must keep the data at index plus 1.
    cbCompetencia->addItem(u"Emissão"_s, 1);
    cbCompetencia->addItem(u"Vencimento"_s, 2);
    cbCompetencia->addItem(u"Pagamento"_s, 3);
    const auto data = [this](const char *nome) {
        auto *d = new QDateEdit(pnCampos);
        d->setObjectName(QString::fromLatin1(nome));
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
        d->setCalendarPopup(true);
        return d;
    };
    dpDataInicial = data("dpDataInicial");
    dpDataFinal = data("dpDataFinal");
    auto *f = new QFormLayout;
    f->addRow(u"&Unidade:"_s, lcUnidade);
    f->addRow(u"&Competência:"_s, cbCompetencia);
    f->addRow(u"&de:"_s, dpDataInicial);
    f->addRow(u"a&té:"_s, dpDataFinal);
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addLayout(f);
    v->addStretch(1);
}

void T_fmDBDemonstrativos_DL::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    DataBase::AbreDataSet(qeUnidades);
    lcUnidade->RefreshList();
    const TDateTime hoje = TDateTime::now();
    // A saved value out of range is pulled back before it becomes an index: 3 gives index 2, 9 is
    // cut to 3 and gives 2 as well, 0 is raised to 1 and gives 0.
    cbCompetencia->setCurrentIndex(std::clamp(ReadControlConfig(cbCompetencia, 1), 1, 3) - 1);
    // Dates are kept in the settings as Julian day numbers, since the settings are read as
    // integers: 1 January 2000 is 2451545. With nothing saved, the period is the current month.
    dpDataInicial->setDate(
        QDate::fromJulianDay(ReadControlConfig(dpDataInicial, int(Funcoes::BeginOfMonth(hoje).date().toJulianDay()))));
    dpDataFinal->setDate(
        QDate::fromJulianDay(ReadControlConfig(dpDataFinal, int(Funcoes::EndOfMonth(hoje).date().toJulianDay()))));
}

// With several units an empty field receives the unit saved last, or the local one if none was
// saved; a saved 0 keeps the choice of all units. With a single unit the field is emptied and the
// combo disabled.
void T_fmDBDemonstrativos_DL::FormShow()
{
    T_fmDI::FormShow();
    const bool varias = FuncoesGerais::NumeroDeUnidades() > 1;
    if (varias && tbListagem->FieldByName(u"Unidade"_s)->IsNull()) {
        const int unidade = ReadControlConfig(lcUnidade, int(Funcoes::UnidadeLocal()));
        if (unidade > 0) {
            // The record must be in an edit state before a field is assigned; it may already be in
            // one.
            if (!tbListagem->isEditing()) tbListagem->Edit();
            tbListagem->FieldByName(u"Unidade"_s)->SetAsInteger(unidade);
        }
    }
    if (!varias && !tbListagem->FieldByName(u"Unidade"_s)->IsNull()) {
        if (!tbListagem->isEditing()) tbListagem->Edit();
        tbListagem->FieldByName(u"Unidade"_s)->Clear();
    }
    // Parametros reads this state to decide whether the unit counts, so it is more than
    // appearance.
    lcUnidade->setEnabled(varias);
}

Demonstrativos::TParametros T_fmDBDemonstrativos_DL::Parametros() const
{
    Demonstrativos::TParametros p;
    // With the combo disabled, Unidade keeps the default of the parameter structure.
    if (lcUnidade->isEnabled()) p.Unidade = qint16(tbListagem->FieldByName(u"Unidade"_s)->AsInteger());
    p.Competencia = cbCompetencia->currentData().toInt();
    // The period runs from the start of the first day to the end of the last: for 1 to 31 March,
    // something recorded on the afternoon of the 31st is inside.
    p.Inicio = Funcoes::BeginOfDay(TDateTime::fromDate(dpDataInicial->date()));
    p.Fim = Funcoes::EndOfDay(true, TDateTime::fromDate(dpDataFinal->date()));
    return p;
}

void T_fmDBDemonstrativos_DL::buOKClick()
{
    T_fmDI::buOKClick();
    const Demonstrativos::TParametros p = Parametros();
    // Both dates are checked before the choices are saved and the report is built.
    FuncoesBusca::ValidateDataRelatorio(dpDataInicial, p.Inicio);
    FuncoesBusca::ValidateDataRelatorio(dpDataFinal, p.Fim);
    WriteControlConfig(cbCompetencia, p.Competencia, true);
    WriteControlConfig(lcUnidade, int(p.Unidade), true);
    WriteControlConfig(dpDataInicial, int(dpDataInicial->date().toJulianDay()), true);
    WriteControlConfig(dpDataFinal, int(dpDataFinal->date().toJulianDay()), true);

    T_fmDBDemonstrativos_RL relatorio(p);
    relatorio.qrRelatorio->ReportTitle = windowTitle();
    // The four columns are the ones detalhe reads by name, and the order matters because the
    // engine takes the lines one after another.
    relatorio.qeRelatorio->SetSQL(
        u"SELECT Operação, Tipo, Descrição, Histórico\nFROM Demonstrativos_Detalhes\n"
        "WHERE Demonstrativo = :Demonstrativo\nORDER BY Ordem"_s);
    relatorio.qeRelatorio->Parameters().ParamByName(u"Demonstrativo"_s).Value = demonstrativo_;
    // The criteria line starts with the date basis and the period in words; a chosen unit is
    // appended after a semicolon.
    QString criterios = cbCompetencia->currentText() + u' ' + Funcoes::AmaciaPeriodo(1, true, p.Inicio, p.Fim);
    if (p.Unidade > 0) criterios += u";Unidade: "_s + lcUnidade->currentText();
    relatorio.qrlbDescricao->Caption = criterios;
    diContas::Mostra(relatorio, Preview ? 0 : 1);
}

// ---------------------------------------------------------------------------------------------
// The layout

T_fmDBDemonstrativos_RL::T_fmDBDemonstrativos_RL(const Demonstrativos::TParametros &Parametros, QObject *parent)
    : T_RL(parent), motor_(std::make_unique<Dm::TDemonstrativo>(Parametros))
{
    setObjectName(u"fmDBDemonstrativos_RL"_s);
    qrbnDetalhe->Font = Relatorio::ReportFont(10);
    dtDetalhe = qrbnDetalhe->Add<TQRLabel>(u"dtDetalhe"_s);
    // Text runs from 2 to 142 and the value from 145 to 185, so they do not overlap and both stay
    // within the rules, which are 187 wide.
    dtDetalhe->Left = 2, dtDetalhe->Top = 1, dtDetalhe->Width = 140;
    dtSaldo = qrbnDetalhe->Add<TQRLabel>(u"dtSaldo"_s);
    dtSaldo->Left = 145, dtSaldo->Top = 1, dtSaldo->Width = 40, dtSaldo->Alignment = Qt::AlignRight;
    acima_ = qrbnDetalhe->Add<TQRShape>(u"qrshAcima"_s);
    acima_->Left = 0, acima_->Top = 0, acima_->Width = 187, acima_->Height = 0.5;
    abaixo_ = qrbnDetalhe->Add<TQRShape>(u"qrshAbaixo"_s);
    // No Top is given here, since detalhe places this rule according to the height of each line.
    abaixo_->Left = 0, abaixo_->Width = 187, abaixo_->Height = 0.5;
    // The earlier handler is copied into the lambda and runs first, so the styling done by detalhe
    // has the last word.
    auto base = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, base](TQRBand *b, bool &imprime) {
        if (base) base(b, imprime);
        detalhe(b);
    };
}

T_fmDBDemonstrativos_RL::~T_fmDBDemonstrativos_RL() = default;

void T_fmDBDemonstrativos_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL::qrRelatorioBeforePrint(PrintReport);
    qrbnDetalhe->Font = Relatorio::ReportFont(10);
    // The engine lives as long as the layout. Restarting it at each run keeps a second run, such
    // as a print after a preview, from going on with the results of the first.
    motor_->Reinicia();
}

void T_fmDBDemonstrativos_RL::detalhe(TQRBand *Band)
{
    TDataSet *q = qeRelatorio;
    Dm::TLinha linha{q->FieldByName(u"Operação"_s)->AsString(), q->FieldByName(u"Tipo"_s)->AsInteger(),
                 q->FieldByName(u"Descrição"_s)->AsString(), q->FieldByName(u"Histórico"_s)->AsString()};
    // Each row is evaluated as its band is about to print, so text, value and style belong to the
    // same line.
    const Dm::TImpressa r = motor_->Avalia(linha);
    // the band as every line starts, then the style of its kind
    QFont fonte = Relatorio::ReportFont(10);
    QColor cor = Qt::black;
    double altura = 5;
    Band->Color = Qt::white;
    // One band object serves all rows, so both rules are switched off first; otherwise the rule of
    // a title would remain under the lines after it.
    acima_->Enabled = abaixo_->Enabled = false;
    switch (r.Estilo) {
    case Dm::esTitulo: abaixo_->Enabled = true; break;
    case Dm::esSubGrupo:
        acima_->Enabled = true;
        fonte.setBold(true), fonte.setItalic(true);
        altura = 7.5;
        break;
    case Dm::esGrupo:
        acima_->Enabled = true;
        fonte.setBold(true);
        cor = QColor(0, 0, 128);
        altura = 10;
        break;
    case Dm::esGeral:
        acima_->Enabled = true;
        fonte.setBold(true);
        cor = QColor(128, 128, 0);
        break;
    case Dm::esNormal: break;
    }
    Band->Height = altura;
    // The rule is 0.5 high and ends at the band's lower edge: a title has height 5, which puts it
    // at 4.5.
    abaixo_->Top = altura - 0.5;
    for (TQRLabel *l : {dtDetalhe, dtSaldo}) {
        l->Font = fonte;
        l->FontColor = cor;
    }
    dtDetalhe->Caption = r.Texto;
    // Titles and similar lines may carry no value; the label is hidden for them and shown again
    // for the next line that has one.
    dtSaldo->Enabled = r.MostraValor;
    dtSaldo->Caption = Funcoes::MyFormatFloat(false, 2, r.Valor);
}
