/*
 * Edits the workstation profiles on a one-record form built from field definitions and bound
 * controls. The constructor declares the fields, lookup lists and buttons; FormCreate then narrows
 * the rows to a branch, and FormShow picks the row to start on. From there the data source events
 * keep the controls in step: a change of row or of Caixa re-evaluates the account, kind and model
 * combos, and a change of Tipo only the model. Saving queues the settings dialog and the cache
 * reload for after the post, using values copied from the saved row.
 */
#include "security/fmDBComputadores.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesReplicacao.h"
#include "security/MensageiroDaEstacao.h"
#include "security/fmDBComputadores_CA.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/cadastros/dbImpressoras.h"
#include "shell/dmVendas.h"
#include "shell/fmDLMyInputBox.h"

#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace {

// The computers' table number of the cached records (FuncoesInfo::Reload).
constexpr int TabelaComputadores = 211;

// An edit with a "..." button at its right, on one row of the form.
QPushButton *botaoAoLado(T_fmDBSimples *form, const QString &rotulo, TDBEdit *edit, const char *nomeEdit,
                         const char *nomeBotao, const char *campo, const char *nomeLinha)
{
    auto *linha = new QWidget;
    auto *layout = new QHBoxLayout(linha);
    layout->setContentsMargins(0, 0, 0, 0);
    // The caller creates the edit without a parent; the row widget takes ownership here.
    edit->setParent(linha);
    edit->setObjectName(QString::fromLatin1(nomeEdit));
    edit->SetDataSource(form->dsDados);
    edit->SetDataField(QString::fromUtf8(campo));
    auto *botao = new QPushButton(QStringLiteral("..."), linha);
    botao->setObjectName(QString::fromLatin1(nomeBotao));
    // The width is measured from four dots plus 16 pixels, so the button follows the font in use.
    botao->setFixedWidth(botao->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    layout->addWidget(edit, 1);
    layout->addWidget(botao);
    // Focus given to the row widget lands in the edit, since the row is what the form receives as
    // the control.
    linha->setFocusProxy(edit);
    form->Linha(rotulo, linha, nomeLinha);
    return botao;
}

// Creates the query and sets its text without opening it; dono owns it and so controls its
// lifetime.
TQuery *lista(QObject *dono, const QString &sql)
{
    auto *query = new TQuery(dono);
    query->SetSQL(sql);
    return query;
}

// Turns the integer keys into QVariant, the key type ListaFixa takes, keeping the order of the
// items.
TDataSource *fixa(QObject *dono, const QList<std::pair<int, QString>> &itens)
{
    QList<std::pair<QVariant, QString>> lista;
    for (const auto &[valor, texto] : itens) lista.append({valor, texto});
    return fmDBSimples::ListaFixa(dono, lista);
}

TDataSource *fonte(QObject *dono, TDataSet *dados)
{
    auto *ds = new TDataSource(dono);
    ds->SetDataSet(dados);
    return ds;
}

} // namespace

namespace fmDBComputadores {

// The numbers are stored in the rows and tested in code: atualizaCaixa writes 1 as the default and
// atualizaTipo looks for 3. Renumbering an entry would change the meaning of saved profiles. The
// static list lives until the program ends, so the returned reference stays valid.
const QList<std::pair<int, QString>> &Tipos()
{
    static const QList<std::pair<int, QString>> tipos = {
        {1, u8("(Sem controle fiscal)")}, {2, u8("Nota Fiscal")}, {3, u8("Impressora Fiscal")}};
    return tipos;
}

// The order is the one offered in the combo, not a numeric one, so entries may be moved but not
// renumbered. As for 250, it fits the Smallint column as it stands; the same byte read as signed
// gives 250 - 256 = -6.
const QList<std::pair<int, QString>> &Modelos()
{
    // The numbers the cash-printer factory builds its drivers from; 250 reaches it as -6.
    static const QList<std::pair<int, QString>> modelos = {
        {1, u8("BEMATECH")}, {3, u8("PROCOMP")},   {20, u8("DARUMA")},
        {30, u8("URANO")},   {250, u8("AFRAC")},   {2, u8("BEMATECH Restaurante")},
        {21, u8("DARUMA Restaurante")}};
    return modelos;
}

} // namespace fmDBComputadores

using namespace fmDBSimples;

T_fmDBComputadores::T_fmDBComputadores(QWidget *parent)
    : T_fmDBSimples(parent, u8("Computadores"), u8("Computadores"))
{
    setObjectName(QStringLiteral("fmDBComputadores"));
    // A register of its own, not one of the small reference tables: its tool bar shows.
    MostraFerramentas = true;
    // Every branch keeps its own workstations.
    EditavelNaFilial = true;

    TField *codigo = Campo("Código", TFieldType::Integer);
    codigo->DisplayFormat = u8("000");
    codigo->Required = true;
    codigo->Tag |= 8;   // typed: the profiles' codes are claimed at start-up or chosen here
    // Code 0 is the general profile, a row like the others.
    codigo->MinValue = 0;
    codigo->MaxValue = 2147483647;
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Status", TFieldType::Smallint);
    Campo("Ativo", TFieldType::Boolean);
    TField *computador = Campo("Computador", TFieldType::String, 30);
    computador->Required = true;
    computador->DisplayLabel = u8("Nome do computador");
    // In Delphi mask notation ">" turns typed letters to upper case. buComputadorClick does the
    // same by hand for names it sets in code.
    computador->EditMask = u8(">");
    Campo("Impressora", TFieldType::String, 240)->Required = true;
    Campo("DriverNFCe", TFieldType::String, 80);
    Campo("Unidade", TFieldType::Smallint)->Required = true;
    Campo("Setor", TFieldType::Smallint)->Required = true;
    Campo("Caixa", TFieldType::Boolean)->DisplayLabel = u8("Computador caixa");
    Campo("ContaCorrente", TFieldType::Smallint)->DisplayLabel = u8("Conta corrente");
    Campo("Tipo", TFieldType::Smallint);
    Campo("ImpressoraFiscal", TFieldType::Smallint)->DisplayLabel = u8("Fabricante");
    TField *turnos = Campo("Turnos", TFieldType::Smallint);
    // A null Turnos means no limit and is shown in words, while a stored 0 is shown as "0". The
    // unnamed last argument is ignored, so the text is the same whatever the caller asks for.
    turnos->OnGetText = [](TField *Sender, QString &Text, bool) {
        Text = Sender->IsNull() ? u8("(Ilimitado)") : QString::number(Sender->AsInteger());
    };

    qeUnidades_ = lista(this, u8("SELECT Código, Nome FROM Unidades ORDER BY Código"));
    qeSetores_ = lista(this, u8("SELECT Código, Descrição FROM Setores ORDER BY Código"));
    qeContas_ = lista(this, u8("SELECT Código, Descrição FROM ContasCorrentes ORDER BY Código"));

    edCodigo = Ligado(u8("&Código:"), new TDBNumericEdit, "edCodigo", "Código");
    edDescricao = Ligado(u8("&Descrição:"), new TDBEdit, "edDescricao", "Descrição");
    ckAtivo = Caixa(u8("&Ativo"), "ckAtivo", "Ativo");
    edComputador = new TDBEdit;
    buComputador = botaoAoLado(this, u8("&Nome do computador:"), edComputador, "edComputador", "buComputador",
                               "Computador", "pnComputador");
    edImpressora = new TDBEdit;
    buImpressora = botaoAoLado(this, u8("&Impressora:"), edImpressora, "edImpressora", "buImpressora", "Impressora",
                               "pnImpressora");
    edDriverNFCe = Ligado(u8("Driver&NFCe:"), new TDBEdit, "edDriverNFCe", "DriverNFCe");
    cbUnidade = Lista(u8("&Unidade:"), "cbUnidade", "Unidade", fonte(this, qeUnidades_));
    // This list needs its display field named: its query returns Nome where the sector and account
    // queries return Descrição.
    cbUnidade->SetListField(u8("Nome"));
    IconesDaLista(cbUnidade, cbUnidade->ListSource(), dmVendas::icUnidade);
    cbSetor = Lista(u8("&Setor:"), "cbSetor", "Setor", fonte(this, qeSetores_));
    IconesDaLista(cbSetor, cbSetor->ListSource(), dmVendas::icSetor);
    ckCaixa = Caixa(u8("Computador ca&ixa"), "ckCaixa", "Caixa");
    cbContaCorrente = Lista(u8("C&onta corrente:"), "cbContaCorrente", "ContaCorrente", fonte(this, qeContas_));
    IconesDaLista(cbContaCorrente, cbContaCorrente->ListSource(), dmVendas::icContaCorrente);
    cbTipo = Lista(u8("&Tipo:"), "cbTipo", "Tipo", fixa(this, fmDBComputadores::Tipos()));
    // The model is needed by every fiscal printer (kind 3): its combo stays on the form, or no
    // fiscal cash register could ever be saved.
    cbImpressoraFiscal = Lista(u8("&Fabricante:"), "cbImpressoraFiscal", "ImpressoraFiscal",
                               fixa(this, fmDBComputadores::Modelos()));
    edTurnos = Ligado(u8("T&urnos:"), new TDBNumericEdit, "edTurnos", "Turnos");
    // The edit stays bound to Turnos but is hidden together with its label, if it has one.
    edTurnos->setVisible(false);
    if (QLabel *rotulo = Rotulo(edTurnos)) rotulo->setVisible(false);
    buConfiguracoesAdicionais = Linha(new QPushButton(u8("Confi&gurações")), "buConfiguracoesAdicionais");

    fm::Handle(buComputador, &QPushButton::clicked, this, [this] { buComputadorClick(); });
    fm::Handle(buImpressora, &QPushButton::clicked, this, [this] { buImpressoraClick(); });
    fm::Handle(buConfiguracoesAdicionais, &QPushButton::clicked, this, [this] { AbreConfiguracoes(); });
    // Qt emits clicked for a user's action and not when code sets the box, so passing true here
    // stands for a real tick or untick.
    fm::Handle(ckCaixa, &QCheckBox::clicked, this, [this] { atualizaCaixa(true); });
}

void T_fmDBComputadores::FormCreate()
{
    T_fmDBSimples::FormCreate();
    // The code is typed unless the table numbers its rows itself.
    if (DataBase::SrvIsSequenced(u8("Computadores"))) Field("Código")->ReadOnly = true;
    // A branch replica sees its own workstations only.
    if (const int unidade = Funcoes::Unidade_Exclusiva2(); unidade > 0) {
        // A filter the opener chose (this computer's profile) stays, narrowed to the branch.
        const QString filtro = u8("(Unidade = %1)").arg(unidade);
        // A filter text that is set but not switched on is ignored, so it cannot start restricting
        // rows once filtering is enabled below.
        const QString anterior = tbDados->Filtered() ? tbDados->Filter().trimmed() : QString();
        // The parentheses keep an OR in the earlier filter from escaping the branch condition. For
        // example "Código = 5" at branch 2 becomes "(Código = 5) AND (Unidade = 2)".
        tbDados->SetFilter(anterior.isEmpty() ? filtro : u8("(") + anterior + u8(") AND ") + filtro);
        tbDados->SetFiltered(true);
    }
}

void T_fmDBComputadores::FormShow()
{
    T_fmDBSimples::FormShow();
    if (!tbDados->Active() || tbDados->State() != dsBrowse) return;
    // Key fields or an active filter mean the form was opened for particular rows. At a branch,
    // FormCreate has already switched a filter on, so this holds there too.
    const bool porChave = !FormKeyFields.isEmpty() || tbDados->Filtered();
    if (porChave && tbDados->IsEmpty()) {
        // No matching profile exists yet, so the form goes straight to a new record, unless it is
        // read-only.
        if (!FormReadOnly) acAdicionar->trigger();
    } else if (TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual(); caixa && caixa->Computador > 0) {
        // Otherwise the form starts on the profile of the current cash printer's computer. Code 0,
        // the general profile, is excluded by the test above, and the result of the search is not
        // checked.
        tbDados->Locate(u8("Código"), caixa->Computador);
    }
}

// The settings are tied to a saved row's code, so a record still being inserted does not qualify,
// nor do an empty table or a search. Both the button's state and AbreConfiguracoes rely on this
// test.
bool T_fmDBComputadores::PodeConfigurar() const
{
    if (!tbDados->Active() || tbDados->IsEmpty() || SearchMode()) return false;
    const TDataSetState s = tbDados->State();
    return s == dsBrowse || s == dsEdit;
}

void T_fmDBComputadores::atualizaBotoes()
{
    const bool busca = SearchMode();
    buComputador->setEnabled(!busca && !FormReadOnly);
    buImpressora->setEnabled(!busca && !FormReadOnly);
    buConfiguracoesAdicionais->setEnabled(PodeConfigurar());
    // The code is typed unless the table numbers itself; a search types it always.
    if (Field("Código")->ReadOnly) edCodigo->setEnabled(busca);
    // With one branch there is nothing to choose.
    if (!busca && FuncoesGerais::NumeroDeUnidades() == 1) cbUnidade->setEnabled(false);
}

// ticou tells a change of Caixa from the mere display of a row. Only a change may fill in Tipo,
// and only if the box is now ticked, the record is being edited and Tipo is null; browsing must
// not modify data. The account and kind combos follow Caixa in both cases.
void T_fmDBComputadores::atualizaCaixa(bool ticou)
{
    if (!tbDados->Active()) return;
    const bool caixa = Field("Caixa")->AsBoolean();
    if (ticou && caixa && Editando() && Field("Tipo")->IsNull()) Field("Tipo")->SetAsInteger(1);
    FuncoesForm::FormCtrlAccess({cbContaCorrente, cbTipo}, caixa, FuncoesForm::caRequired, CtrlEnabledRule);
}

// The model depends on both fields: Caixa ticked with Tipo 3 requires it, Tipo 2 does not, and a
// leftover Tipo 3 on a computer that is not a cash register does not count either.
void T_fmDBComputadores::atualizaTipo()
{
    if (!tbDados->Active()) return;
    const bool fiscal = Field("Caixa")->AsBoolean() && Field("Tipo")->AsInteger() == 3;
    FuncoesForm::FormCtrlAccess({cbImpressoraFiscal}, fiscal, FuncoesForm::caRequired, CtrlEnabledRule);
}

// A null Field means the whole record changed, for instance on moving to another row. The
// parameter hides the form's Field() lookup inside this method, so fields cannot be fetched by
// name here.
void T_fmDBComputadores::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    const QString nome = Field ? Field->FieldName() : QString();
    if (!Field || nome == u8("Caixa")) {
        // Runs before atualizaTipo because it may fill in Tipo, which the model combo's rule then
        // reads.
        atualizaCaixa(Field != nullptr);
        atualizaTipo();
    } else if (nome == u8("Tipo")) {
        atualizaTipo();
    }
    if (!Field) atualizaBotoes();
}

void T_fmDBComputadores::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    if (!tbDados->Active()) return;
    // A profile saved before branches existed gets this installation's branch when edited.
    if (tbDados->State() == dsEdit && !SearchMode() && Field("Unidade")->IsNull()) {
        // The branch stored is at least 1: a local branch of 0 gives 1, and 3 stays 3.
        // tbDadosNewRecord applies the same rule.
        Field("Unidade")->SetAsInteger(std::max<int>(1, Funcoes::UnidadeLocal()));
        Field("Caixa")->SetAsBoolean(false);
    }
    atualizaBotoes();
}

void T_fmDBComputadores::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // In a search the record holds criteria, so defaults written here would narrow the search
    // without the user asking.
    if (SearchMode()) return;
    Field("Ativo")->SetAsBoolean(true);
    Field("Unidade")->SetAsInteger(std::max<int>(1, Funcoes::UnidadeLocal()));
    Field("Caixa")->SetAsBoolean(false);
}

void T_fmDBComputadores::tbDadosAfterPost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosAfterPost(DataSet);
    // The settings belong to the row just saved: they are asked for as soon as the save is
    // over (the register then moves on to its next record), and only then are the cached
    // computer records emptied, here and on every running copy.
    const int codigo = Field("Código")->AsInteger();
    const qint16 unidade = qint16(Field("Unidade")->AsInteger());
    // Decided now, while the saved row is still current. isVisibleTo asks whether the button
    // itself is hidden within the form, so it can be true even when the form is not on screen.
    const bool configurar = PodeConfigurar() && buConfiguracoesAdicionais->isVisibleTo(this);
    // A zero timer runs once control is back in the event loop, after the post has finished. Code
    // and branch are captured by value because the current row may differ by then. With this as
    // context, Qt drops the call if the form is destroyed first.
    QTimer::singleShot(0, this, [this, codigo, unidade, configurar] {
        try {
            if (configurar) configura(codigo, unidade);
            // configura is modal, so the reload waits until the dialog closes and covers what was
            // changed in it. It also runs when no dialog was opened, since the profile itself was
            // saved.
            FuncoesInfo::Reload(TabelaComputadores, true);
        } catch (...) {
            // Handled here because an exception must not pass through Qt's event loop.
            fm::HandleException();
        }
    });
}

bool T_fmDBComputadores::AbreConfiguracoes()
{
    if (!PodeConfigurar()) return false;
    return configura(Field("Código")->AsInteger(), qint16(Field("Unidade")->AsInteger()));
}

// Blocks until the dialog closes and returns its Confirmed flag rather than the result of exec().
// The code and branch come from the caller, so it does not depend on the form's current row.
bool T_fmDBComputadores::configura(int Codigo, qint16 Unidade)
{
    T_fmDBComputadores_CA dialogo(this, Codigo, Unidade);
    dialogo.exec();
    return dialogo.Confirmed;
}

void T_fmDBComputadores::buComputadorClick()
{
    TField *campo = Field("Computador");
    if (!tbDados->Active() || !campo->CanModify() || SearchMode()) return;
    // The replaceable hook takes precedence over the messenger's list. With neither, the list is
    // empty and a name can still be typed.
    QStringList conhecidos;
    if (fmDBComputadores::ComputadoresConhecidos) conhecidos = fmDBComputadores::ComputadoresConhecidos();
    else if (TMessenger *m = MensageiroDaEstacao::Atual()) conhecidos = m->UserList();
    conhecidos.sort(Qt::CaseInsensitive);
    QString nome = campo->AsString();
    if (!fmDLMyInputBox::MyInputBox(u8("Computador"), u8("Nome do computador:"), QString(), nome, true,
                                    conhecidos.join(u'\n')))
        return;
    // Trimmed and raised to upper case so that typed and picked names are stored alike: " caixa01
    // " becomes "CAIXA01". A blank answer leaves the field as it was.
    nome = nome.trimmed().toUpper();
    if (nome.isEmpty()) return;
    // Editing starts only once there is a value to store, so a cancelled prompt leaves the row in
    // browse state. A record already being edited or inserted is used as it is.
    if (tbDados->State() == dsBrowse) tbDados->Edit();
    campo->SetAsString(nome);
}

void T_fmDBComputadores::buImpressoraClick()
{
    TField *campo = Field("Impressora");
    if (!tbDados->Active() || !campo->CanModify() || SearchMode()) return;
    // The printer chooser is a hook installed elsewhere; while it is unset, the user gets a
    // message instead of a call to an empty function, which would throw.
    if (!dbImpressoras::ConfigImpressora)
        Funcoes::MyExcept_Sorry(u8("a configuração de impressoras ainda não está disponível."));
    const QString descricao = dbImpressoras::ConfigImpressora(campo->AsString(), false);
    // An empty description means nothing was chosen, so the stored printer is kept and the row
    // does not enter edit state.
    if (descricao.isEmpty()) return;
    if (tbDados->State() == dsBrowse) tbDados->Edit();
    campo->SetAsString(descricao);
    edImpressora->setFocus();
    edImpressora->selectAll();
}
