/*
 * Builds the branch register: fields and bound controls for the branch, a grid with its rooms, and
 * the small dialog that edits one room. Moving to another branch raises a data change, which
 * reruns the rooms query for that branch and then decides which buttons are enabled. ambientesDe_
 * remembers the branch the rooms were last read for, and the buttons stay off while it differs
 * from the branch shown. The room dialog works on the register's own rooms table, so new-record
 * defaults, checks and cache refreshing stay in the register's handlers.
 */
#include "security/fmDBUnidades.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "security/fmDBUnidades_Configuracoes.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace {

// The branches' table number of the cached records (FuncoesInfo::Reload).
constexpr int TabelaUnidades = 101;

// After a room was written: the cached branch and room lists are read again when next asked.
void esvaziaListas()
{
    // The lists filled here are thrown away; the calls are made for their effect on the caches,
    // not for their results.
    FuncoesInfo::TAInfoUnidade unidades;
    FuncoesInfo::GetUnidades(true, unidades);
    FuncoesInfo::TAInfoUnidadeAmbiente ambientes;
    FuncoesInfo::GetUnidades_Ambientes(-1, ambientes);
    Constantes::AMB_LIST(-1, true);
}

QPushButton *botao(QWidget *pai, const char *nome, const char *texto)
{
    auto *b = new QPushButton(u8(texto), pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

} // namespace

// These are field names of this register, handed to the postal-code search. Renaming a field below
// means renaming it here too.
const QString T_fmDBUnidades::CamposDoEndereco = QString::fromUtf8("CEP;Endereço;Número;Complemento;Bairro;Cidade;UF");

// The order matters: fields are declared first, then the controls that refer to them by name, then
// the rooms table with its grid and buttons.
T_fmDBUnidades::T_fmDBUnidades(QWidget *parent) : T_fmDBSimples(parent, u8("Unidades"), u8("Unidades"), TabelaUnidades)
{
    setObjectName(QStringLiteral("fmDBUnidades"));
    // A register of its own, not one of the small reference tables: its tool bar shows.
    MostraFerramentas = true;

    // Branch 7 is shown as 007.
    Campo("Código", TFieldType::Smallint)->DisplayFormat = u8("000");
    Campo("Nome", TFieldType::String, 40)->Required = true;
    Campo("Status", TFieldType::Smallint);
    TField *sigla = Campo("Sigla", TFieldType::String, 5);
    sigla->Required = true;
    sigla->EditMask = u8(">");
    Campo("Endereço", TFieldType::String, 30);
    Campo("Número", TFieldType::Smallint)->DisplayFormat = u8("#0000");
    Campo("Complemento", TFieldType::String, 20);
    Campo("Bairro", TFieldType::String, 20);
    Campo("Cidade", TFieldType::String, 20);
    Campo("UF", TFieldType::String, 2);
    TField *cep = Campo("CEP", TFieldType::String, 8);
    // The 0 between the semicolons keeps the punctuation out of the stored text: 12.345-678 is
    // kept as 12345678, which fits the field's eight characters. The shown form needs ten, hence
    // the display width.
    cep->EditMask = u8("99\\.999\\-999;0;_");
    cep->DisplayWidth = 10;
    Campo("Referência", TFieldType::String, 40);
    Campo("Telefones", TFieldType::String, 25);
    Campo("EMail", TFieldType::String, 30)->DisplayLabel = u8("E-mail");
    TField *cnpj = Campo("CNPJ", TFieldType::BCD);
    // The separators exist for display only; while being edited the number is plain digits, as
    // EditFormat says.
    cnpj->DisplayFormat = u8("00'.'000'.'000'/'0000'-'00");
    cnpj->EditFormat = u8("0");
    TField *ie = Campo("IE", TFieldType::BCD);
    ie->DisplayFormat = u8("00'.'000'.'000'-'0");
    ie->EditFormat = u8("0");
    Campo("RazãoSocial", TFieldType::String, 100)->DisplayLabel = u8("Razão social");
    Campo("Replicação", TFieldType::Integer)->Visible = false;

    // The last argument must match a name given to Campo above, accents included, as it is what
    // binds the control to its field.
    edCodigo = Ligado(u8("&Código:"), new TDBNumericEdit, "edCodigo", "Código");
    edNome = Ligado(u8("&Nome:"), new TDBEdit, "edNome", "Nome");
    edSigla = Ligado(u8("&Sigla:"), new TDBEdit, "edSigla", "Sigla");
    edRazaoSocial = Ligado(u8("&Razão social:"), new TDBEdit, "edRazaoSocial", "RazãoSocial");
    edEndereco = Ligado(u8("&Endereço:"), new TDBEdit, "edEndereco", "Endereço");
    edNumero = Ligado(u8("Núme&ro:"), new TDBNumericEdit, "edNumero", "Número");
    edComplemento = Ligado(u8("Co&mplemento:"), new TDBEdit, "edComplemento", "Complemento");
    edBairro = Ligado(u8("&Bairro:"), new TDBEdit, "edBairro", "Bairro");
    edCidade = Ligado(u8("C&idade:"), new TDBEdit, "edCidade", "Cidade");
    cbUF = Ligado(u8("&UF:"), new TDBComboBox, "cbUF", "UF");
    cbUF->SetDropDown(false);
    edCEP = Ligado(u8("CE&P:"), new TDBEdit, "edCEP", "CEP");
    edReferencia = Ligado(u8("Re&ferência:"), new TDBEdit, "edReferencia", "Referência");
    edTelefones = Ligado(u8("&Telefones:"), new TDBEdit, "edTelefones", "Telefones");
    edEMail = Ligado(u8("E-mai&l:"), new TDBEdit, "edEMail", "EMail");
    edEMail->SetEditMask(u8("<"));
    edCNPJ = Ligado(u8("CNP&J:"), new TDBNumericEdit, "edCNPJ", "CNPJ");
    // Room for the formatted number: 14 digits plus 4 separators.
    edCNPJ->setMaxLength(18);
    edIE = Ligado(u8("I&E:"), new TDBNumericEdit, "edIE", "IE");
    edIE->setMaxLength(14);

    // A postal code or a pattern with "*" or "?" typed as the street finds the address in the
    // postal-code register; the code shows as 00.000-000.
    Field("Endereço")->OnSetText = [this](TField *Sender, const QString &Text) {
        FuncoesBusca::CEPEndereco(Sender, Text, edEndereco, CamposDoEndereco);
    };
    cep->OnGetText = FuncoesBusca::CEPGetText;

    // ---- rooms of the branch shown
    tbUnidades_Ambientes = new TQuery(this);
    tbUnidades_Ambientes->setObjectName(QStringLiteral("tbUnidades_Ambientes"));
    // The parameter is set by abreAmbientes before each opening, so the table holds the rooms of
    // one branch at a time.
    tbUnidades_Ambientes->SetSQL(u8("SELECT * FROM Unidades_Ambientes WHERE Unidade = :Unidade ORDER BY Ambiente"));
    tbUnidades_Ambientes->AddField(u8("Ambiente"), TFieldType::Smallint, fkData)->DisplayLabel = u8("Código");
    tbUnidades_Ambientes->AddField(u8("Descrição"), TFieldType::String, fkData, 40)->Required = true;
    // Hidden from the grid but still needed: the new-record handler fills Unidade and Status, and
    // the before-post handler stamps DataDeEdição.
    for (const char *oculto : {"Unidade", "DataDeEdição", "Status"}) {
        // The QByteArray makes this a comparison of contents; comparing the two char pointers
        // directly would test addresses.
        const TFieldType tipo = QByteArray(oculto) == "DataDeEdição" ? TFieldType::DateTime : TFieldType::Smallint;
        tbUnidades_Ambientes->AddField(u8(oculto), tipo, fkData)->Visible = false;
    }
    tbUnidades_Ambientes->FieldByName(u8("Ambiente"))->Required = true;
    tbUnidades_Ambientes->FieldByName(u8("Status"))->Tag = 1;   // a typed 0 stays 0
    tbUnidades_Ambientes->OnNewRecord = [this](TDataSet *d) { tbUnidades_AmbientesNewRecord(d); };
    tbUnidades_Ambientes->BeforePost = [this](TDataSet *d) { tbUnidades_AmbientesBeforePost(d); };
    tbUnidades_Ambientes->AfterPost = [this](TDataSet *d) { tbUnidades_AmbientesAfterPost(d); };
    // Deleting shares the handler of posting, because the cached lists must drop a removed room
    // just as they must learn a new one.
    tbUnidades_Ambientes->AfterDelete = [this](TDataSet *d) { tbUnidades_AmbientesAfterPost(d); };
    dsUnidades_Ambientes = new TDataSource(this);
    dsUnidades_Ambientes->setObjectName(QStringLiteral("dsUnidades_Ambientes"));
    dsUnidades_Ambientes->SetDataSet(tbUnidades_Ambientes);
    dsUnidades_Ambientes->Tag |= 1;   // opened by the register for the branch shown
    // Data and state changes of the rooms both lead to the same method, which works out the state
    // of the buttons from scratch.
    dsUnidades_Ambientes->OnDataChange = [this](TDataSource *, TField *) { dsUnidades_AmbientesDataChange(); };
    dsUnidades_Ambientes->OnStateChange = [this](TDataSource *) { dsUnidades_AmbientesDataChange(); };

    auto *grupo = new QGroupBox(u8("Ambientes"));
    grupo->setObjectName(QStringLiteral("gbAmbientes"));
    auto *linha = new QHBoxLayout(grupo);
    dgAmbientes = new TDBGrid(grupo);
    dgAmbientes->setObjectName(QStringLiteral("dgAmbientes"));
    dgAmbientes->SetDataSource(dsUnidades_Ambientes);
    // Rooms are edited through the three buttons and their dialog, not in the grid cells.
    dgAmbientes->SetReadOnly(true);
    dgAmbientes->setMinimumHeight(120);
    dgAmbientes->horizontalHeader()->setStretchLastSection(true);
    auto *botoes = new QVBoxLayout;
    buAmbiente_Novo = botao(grupo, "buAmbiente_Novo", "Novo");
    buAmbiente_Editar = botao(grupo, "buAmbiente_Editar", "Editar");
    buAmbiente_Excluir = botao(grupo, "buAmbiente_Excluir", "Excluir");
    for (QPushButton *b : {buAmbiente_Novo, buAmbiente_Editar, buAmbiente_Excluir}) {
        botoes->addWidget(b);
        // The button is captured by value, since the loop variable is gone when the click arrives.
        // The shared handler tells by it whether to insert, edit or delete.
        fm::Handle(b, &QPushButton::clicked, this, [this, b] { buAmbiente_NovoClick(b); });
    }
    botoes->addStretch(1);
    linha->addWidget(dgAmbientes, 1);
    linha->addLayout(botoes);
    Linha(grupo, "pnAmbientes");
    buConfiguracoesAdicionais = Linha(new QPushButton(u8("Confi&gurações")), "buConfiguracoesAdicionais");
    fm::Handle(buConfiguracoesAdicionais, &QPushButton::clicked, this, [this] { buConfiguracoesAdicionaisClick(); });
}

void T_fmDBUnidades::FormCreate()
{
    T_fmDBSimples::FormCreate();
    // Emptying the list first keeps the states from appearing twice if the combo already has
    // entries.
    cbUF->clear();
    cbUF->addItems({"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "FN", "GO", "MA", "MG", "MS", "MT",
                    "PA", "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"});
}

void T_fmDBUnidades::FormShow()
{
    // The head office completes the product rows of every branch and room before they are shown.
    if (Funcoes::Local_Matriz()) FuncoesGerais::Update_Ambientes();
    T_fmDBSimples::FormShow();
    // Starts on this installation's own branch, but only while browsing, so that a search or a new
    // record is not disturbed. A local branch of 0 leaves the position as it is.
    if (tbDados->Active() && tbDados->State() == dsBrowse)
        if (const qint16 local = Funcoes::UnidadeLocal(); local > 0) tbDados->Locate(u8("Código"), int(local));
    // Needed here because dsDadosDataChange skips the rooms while the form is not visible. If they
    // are already open for this branch, the call does nothing.
    abreAmbientes();
}

void T_fmDBUnidades::FormHide()
{
    T_fmDBSimples::FormHide();
    // An error while closing the rooms or recounting the branches is reported here and does not
    // leave the method, as the base class has already done its part of hiding.
    try {
        tbUnidades_Ambientes->Close();
        FuncoesGerais::NumeroDeUnidades(true);
    } catch (...) {
        fm::HandleException();
    }
}

// Returns 0 whenever there is no stored branch to work on: table closed or empty, a record being
// inserted, or search mode. The field is read only after these tests, and callers take 0 as a
// reason to do nothing.
qint16 T_fmDBUnidades::UnidadeAtual() const
{
    if (!tbDados->Active() || tbDados->IsEmpty() || tbDados->State() == dsInsert || SearchMode()) return 0;
    return qint16(tbDados->FieldByName(u8("Código"))->AsInteger());
}

void T_fmDBUnidades::abreAmbientes()
{
    const qint16 unidade = UnidadeAtual();
    // Rooms already open for this branch are kept, which also keeps the selected row. A caller
    // that needs a fresh read sets ambientesDe_ to -1 first.
    if (tbUnidades_Ambientes->Active() && unidade == ambientesDe_) return;
    // Closing now would lose the room being edited. ambientesDe_ keeps its old value, so the
    // mismatch holds the buttons off.
    if (tbUnidades_Ambientes->Active() && tbUnidades_Ambientes->isEditing()) return;
    // Set before closing and opening, because both can raise events whose handler compares
    // ambientesDe_ with the branch shown.
    ambientesDe_ = unidade;
    tbUnidades_Ambientes->Close();
    tbUnidades_Ambientes->Parameters().ParamByName(u8("Unidade")).Value = int(unidade);
    tbUnidades_Ambientes->Open();
    // Called once more with the table settled, so the buttons do not depend on which events the
    // opening raised.
    dsUnidades_AmbientesDataChange();
}

void T_fmDBUnidades::atualizaEndereco()
{
    if (!tbDados->Active()) return;
    // A street made of blanks counts as none.
    const bool temEndereco = !Field("Endereço")->AsString().trimmed().isEmpty();
    // The address needs its district, city, state and postal code; without a street none of
    // them, nor the number, complement and reference, has a place.
    FuncoesForm::FormCtrlAccess({edBairro, edCidade, cbUF, edCEP}, temEndereco, FuncoesForm::caRequired, CtrlEnabledRule);
    // These three become available with the street but, unlike the group above, are not required:
    // an address without a complement is valid.
    FuncoesForm::FormCtrlAccess({edNumero, edComplemento, edReferencia}, temEndereco, 0, CtrlEnabledRule);
}

// A null Field means that the whole record changed, as when moving to another branch; otherwise it
// is the single field just edited.
void T_fmDBUnidades::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    if (!Field || Field->FieldName() == u8("Endereço")) atualizaEndereco();
    // Typing in one field does not read the rooms again; a change of record does, and only once
    // the form is on screen.
    if (!Field && isVisible()) abreAmbientes();
    // Repeated here because abreAmbientes may return early without touching the buttons.
    if (!Field) dsUnidades_AmbientesDataChange();
}

void T_fmDBUnidades::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    // Editing the branch takes it out of browse state, which turns the room buttons off until it
    // is posted or cancelled.
    dsUnidades_AmbientesDataChange();
}

void T_fmDBUnidades::dsUnidades_AmbientesDataChange()
{
    // Both tables must be browsing and the rooms must belong to the branch shown: with branch 3 on
    // screen and ambientesDe_ still 2, all four buttons are off.
    const bool navegando = tbDados->Active() && tbDados->State() == dsBrowse && tbUnidades_Ambientes->Active()
                           && tbUnidades_Ambientes->State() == dsBrowse && UnidadeAtual() > 0
                           && UnidadeAtual() == ambientesDe_;
    const bool pode = navegando && !FormReadOnly;
    const bool temAmbiente = pode && !tbUnidades_Ambientes->IsEmpty();
    buAmbiente_Novo->setEnabled(pode);
    buAmbiente_Editar->setEnabled(temAmbiente);
    buAmbiente_Excluir->setEnabled(temAmbiente);
    // Does not look at FormReadOnly, so the configurations can be opened from a read-only register
    // as well.
    buConfiguracoesAdicionais->setEnabled(navegando);
}

void T_fmDBUnidades::tbDadosAfterPost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosAfterPost(DataSet);
    // A new or renamed branch has to show up in the cached lists too, not just a changed room.
    esvaziaListas();
    // A new postal code joins the register with its street, district, state and city.
    const QString cep = Funcoes::VarAsString(DataSet->FieldByName(u8("CEP"))->Value()).trimmed();
    // Without a postal code there is nothing to add to that register, and the conversion below
    // would yield 0.
    if (cep.isEmpty()) return;
    const auto texto = [DataSet](const char *campo) { return DataSet->FieldByName(u8(campo))->AsString(); };
    // The code is passed as a number, so leading zeros go: "01234567" becomes 1234567.
    FuncoesBusca::CEPCadastrado(cep.toInt(), texto("Endereço"), texto("Bairro"), texto("Cidade"), texto("UF"));
}

void T_fmDBUnidades::buAmbiente_NovoClick(QPushButton *Sender)
{
    const qint16 unidade = UnidadeAtual();
    // Checked again although the buttons follow the same conditions, because the code below relies
    // on a real branch number.
    if (unidade <= 0 || FormReadOnly) return;
    // Remembers the room to return to after the table is read again; 0 means none, which suits a
    // cancelled dialog and a deletion.
    int ambiente = 0;
    {
        // The inner block ends the dialog's life before the rooms are reopened, so that its own
        // closing of the table cannot undo that.
        T_fmDBUnidades_Ambientes dialogo(this, tbUnidades_Ambientes);
        if (Sender == buAmbiente_Novo) {
            dialogo.ExecuteInsert(u8("Unidade"), int(unidade), true);
        } else {
            // Editing and deleting need a current row, from which the key is taken next.
            if (tbUnidades_Ambientes->IsEmpty()) return;
            // The values must stand in the order of the names "Unidade;Ambiente" passed with them:
            // room 4 of branch 2 is the pair 2, 4.
            const QVariant chave =
                QVariantList{int(unidade), tbUnidades_Ambientes->FieldByName(u8("Ambiente"))->AsInteger()};
            if (Sender == buAmbiente_Editar) dialogo.ExecuteEdit(u8("Unidade;Ambiente"), chave);
            else dialogo.ExecuteDelete(u8("Unidade;Ambiente"), chave);
        }
        // Read while the dialog still exists and the table is on the confirmed row. The code may
        // differ from the one before, as it can be edited.
        if (dialogo.Confirmed && Sender != buAmbiente_Excluir && tbUnidades_Ambientes->Active())
            ambiente = tbUnidades_Ambientes->FieldByName(u8("Ambiente"))->AsInteger();
    }
    // The dialog's counted opening and closing of the rooms table closed it: it is read again.
    ambientesDe_ = -1;
    // As -1 equals no branch number, the shortcut for rooms already open cannot apply and the
    // query runs again.
    abreAmbientes();
    // Reopening loses the position, so the room just added or edited is selected again.
    if (ambiente > 0) tbUnidades_Ambientes->Locate(u8("Ambiente"), ambiente);
}

void T_fmDBUnidades::buConfiguracoesAdicionaisClick()
{
    const qint16 unidade = UnidadeAtual();
    if (unidade <= 0) return;
    T_fmDBUnidades_Configuracoes dialogo(this, unidade);
    dialogo.exec();
}

// Runs when the dialog starts an insert: the new room gets the branch on screen, and its hidden
// Status starts at 0.
void T_fmDBUnidades::tbUnidades_AmbientesNewRecord(TDataSet *DataSet)
{
    DataSet->FieldByName(u8("Unidade"))->SetAsInteger(UnidadeAtual());
    DataSet->FieldByName(u8("Status"))->SetAsInteger(0);
}

void T_fmDBUnidades::tbUnidades_AmbientesBeforePost(TDataSet *DataSet)
{
    // Room 0 is the branch's default, "(Padrão)": it is never a row of its own.
    TField *ambiente = DataSet->FieldByName(u8("Ambiente"));
    // The date below is stamped only after this check, which is relied on to stop the post for
    // zero and negative codes.
    if (ambiente->AsInteger() <= 0)
        FuncoesForm::FieldValidateError(ambiente, u8("Por favor, informe um código de ambiente maior que zero."));
    // Set on each post, for new and edited rooms alike, replacing any earlier date.
    DataSet->FieldByName(u8("DataDeEdição"))->SetValue(QVariant::fromValue(TDateTime::now()));
}

void T_fmDBUnidades::tbUnidades_AmbientesAfterPost(TDataSet *) { esvaziaListas(); }

// ---------------------------------------------------------------------------------------------

T_fmDBUnidades_Ambientes::T_fmDBUnidades_Ambientes(QWidget *parent, TDataSet *Ambientes) : T_ds(parent)
{
    setObjectName(QStringLiteral("fmDBUnidades_Ambientes"));
    setWindowTitle(u8("Ambientes"));
    // The dialog edits the caller's table, not a copy, so the register's handlers for new records,
    // posting and deleting apply to what is done here.
    SetFormDataSet(Ambientes);
    qeUnidades_ = new TQuery(this);
    // Supplies the names for the branch box, which would otherwise have just the number stored in
    // the room.
    qeUnidades_->SetSQL(u8("SELECT Código, Nome FROM Unidades ORDER BY Código"));
    auto *listaUnidades = new TDataSource(this);
    listaUnidades->SetDataSet(qeUnidades_);

    auto *form = new QFormLayout(pnCampos);
    const auto linha = [&](const char *rotulo, QWidget *controle) {
        auto *l = new QLabel(u8(rotulo), pnCampos);
        l->setBuddy(controle);
        form->addRow(l, controle);
    };
    lcUnidade = new TDBLookupComboBox(pnCampos);
    lcUnidade->setObjectName(QStringLiteral("lcUnidade"));
    // The room's Unidade is matched with Código in the list, and Nome is what the user sees.
    fmDBSimples::LigaLista(lcUnidade, dsDados, u8("Unidade"), listaUnidades, u8("Código"), u8("Nome"));
    fmDBSimples::IconesDaLista(lcUnidade, listaUnidades, dmVendas::icUnidade);
    linha("Unidade:", lcUnidade);
    edAmbiente = new TDBNumericEdit(pnCampos);
    edAmbiente->setObjectName(QStringLiteral("edAmbiente"));
    edAmbiente->SetDataSource(dsDados);
    edAmbiente->SetDataField(u8("Ambiente"));
    linha("&Código:", edAmbiente);
    edDescricao = new TDBEdit(pnCampos);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    linha("&Descrição:", edDescricao);
    // The branch comes from the register: it is shown, never chosen here.
    lcUnidade->setProperty("Tag", -1);
}

void T_fmDBUnidades_Ambientes::FormCreate()
{
    T_ds::FormCreate();
    // The branch is already settled when the dialog opens, by the new-record handler on insert or
    // by the key on edit, and changing it would move the room to another branch.
    lcUnidade->setEnabled(false);
}
