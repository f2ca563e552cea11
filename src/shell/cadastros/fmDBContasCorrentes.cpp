/*
 * Edits the accounts where money is settled, on top of the base form. The constructor declares the
 * fields and binds a control to nearly all of them. From then on Tipo drives the form:
 * dsDadosDataChange opens the bank controls for kind B and closes them for the others. A new
 * record starts active and unclassified, and the post fills in Regras when it is null. Each
 * override calls the base handler before adding its own step.
 */
#include "shell/cadastros/fmDBContasCorrentes.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBFormasDePagamento.h"
#include "shell/dmVendas.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollArea>

using namespace fmDBSimples;

// The accounts are read by every station (cash sessions, settlements): the cached look-up of
// table 104 is emptied after each post, here and on the others.
T_fmDBContasCorrentes::T_fmDBContasCorrentes(QWidget *parent)
    : T_fmDBSimples(parent, u8("ContasCorrentes"), u8("Contas Correntes"), 104)
{
    setObjectName(QStringLiteral("fmDBContasCorrentes"));
    // May be null: the bank and owner lists below are then linked without a source instead of
    // dereferencing it.
    T_dmVendas *dm = T_dmVendas::dmVendas();

    Campo("Código", TFieldType::Smallint)->DisplayFormat = QStringLiteral("000");
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Regras", TFieldType::Integer);
    Campo("Status", TFieldType::Integer);
    Campo("Ativo", TFieldType::Boolean);
    Campo("Sigla", TFieldType::String, 5)->EditMask = QStringLiteral(">");
    Campo("Tipo", TFieldType::String, 1)->Required = true;
    Campo("Banco", TFieldType::Smallint)->DisplayFormat = QStringLiteral("000");
    Campo("Agência", TFieldType::Smallint)->DisplayFormat = QStringLiteral("0000");
    TField *dvAgencia = Campo("DVAgência", TFieldType::String, 1);
    dvAgencia->DisplayLabel = u8("D.V. Agência");
    // One letter or digit, put in upper case, because a check digit can be a letter such as X.
    dvAgencia->EditMask = u8(">A;0;_");
    // The dots are quoted so that they print as they stand: 1234567 shows as 01.234.567.
    Campo("Conta", TFieldType::Integer)->DisplayFormat = u8("00\".\"000\".\"000");
    TField *dvConta = Campo("DVConta", TFieldType::String, 1);
    dvConta->DisplayLabel = u8("D.V. Conta");
    dvConta->EditMask = u8(">A;0;_");
    Campo("Gerente", TFieldType::String, 30);
    Campo("Telefones", TFieldType::String, 25);
    Campo("Parâmetros", TFieldType::Memo)->Visible = false;   // bank parameters: not in this layout
    Campo("Proprietário", TFieldType::Integer);

    edCodigo = Ligado(u8("&Código:"), new TDBEdit, "edCodigo", "Código");
    edDescricao = Ligado(u8("&Descrição:"), new TDBEdit, "edDescricao", "Descrição");
    edSigla = Ligado(u8("&Sigla:"), new TDBEdit, "edSigla", "Sigla");
    cbTipo = Linha(u8("&Tipo:"), new TDBLookupComboBox, "cbTipo");
    // The letter is stored and the text beside it is shown. The N given to new records is not
    // among these choices.
    LigaLista(cbTipo, dsDados, u8("Tipo"),
              ListaFixa(this, {{u8("O"), u8("(Outras)")}, {u8("C"), u8("Caixa")}, {u8("B"), u8("Banco")}},
                        TFieldType::String));

    // The bank: its number typed, or chosen by name beside it.
    auto *banco = new QWidget;
    // Both controls in this row are bound to Banco, so a number typed in one and a name chosen in
    // the other write the same field.
    auto *linha = new QHBoxLayout(banco);
    linha->setContentsMargins(0, 0, 0, 0);
    edBanco = new TDBNumericEdit(banco);
    edBanco->setObjectName(QStringLiteral("edBanco"));
    edBanco->SetDataSource(dsDados);
    edBanco->SetDataField(u8("Banco"));
    edBanco->setMaximumWidth(edBanco->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    cbBanco = new TDBLookupComboBox(banco);
    cbBanco->setObjectName(QStringLiteral("cbBanco"));
    LigaLista(cbBanco, dsDados, u8("Banco"), dm ? dm->dsBancos : nullptr);
    IconesDaLista(cbBanco, cbBanco->ListSource(), dmVendas::icBanco);
    cbBanco->setPlaceholderText(u8("(Nenhum)"));
    linha->addWidget(edBanco);
    linha->addWidget(cbBanco, 1);
    // The container has no use for the focus itself: whatever focuses it lands in the number edit.
    banco->setFocusProxy(edBanco);
    Linha(u8("&Banco:"), banco, "pnBanco");

    edAgencia = Ligado(u8("&Agência:"), new TDBNumericEdit, "edAgencia", "Agência");
    edDVAgencia = Ligado(u8("D.V. Agência:"), new TDBEdit, "edDVAgencia", "DVAgência");
    edConta = Ligado(u8("&N° conta"), new TDBNumericEdit, "edConta", "Conta");
    edDVConta = Ligado(u8("D.V. Conta:"), new TDBEdit, "edDVConta", "DVConta");
    edGerente = Ligado(u8("&Gerente:"), new TDBEdit, "edGerente", "Gerente");
    edTelefones = Ligado(u8("&Telefones:"), new TDBEdit, "edTelefones", "Telefones");
    cbProprietario = Linha(u8("&Proprietário:"), new TDBLookupComboBox, "cbProprietario");
    LigaLista(cbProprietario, dsDados, u8("Proprietário"), dm ? dm->dsUsuarios : nullptr, u8("Código"), u8("Nome"));
    cbProprietario->setMaxVisibleItems(12);
    cbProprietario->setPlaceholderText(u8("(Sem proprietário)"));
    ckAtivo = Linha(new TDBCheckBox, "ckAtivo");
    ckAtivo->setText(u8("&Ativo"));
    ckAtivo->SetDataSource(dsDados);
    ckAtivo->SetDataField(u8("Ativo"));
}

// Gives a new account its starting values. A record opened for searching returns early, so that N
// and the active flag do not become search criteria.
void T_fmDBContasCorrentes::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    if (SearchMode()) return;
    // "N": not yet classified, until the operator chooses a kind.
    Field("Tipo")->SetAsString(QStringLiteral("N"));
    Field("Ativo")->SetAsBoolean(true);
}

// Sets which bank controls are open. A null Field means the record as a whole may have changed, so
// the rule runs; a change of one field matters only when it is Tipo. For example, editing Sigla
// returns early, while choosing Banco stores B and opens the controls.
void T_fmDBContasCorrentes::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active() || (Field && Field->FieldName().compare(QStringLiteral("Tipo"), Qt::CaseInsensitive) != 0))
        return;
    // The parameter hides the Field method, hence the explicit this.
    const bool banco = this->Field("Tipo")->AsString() == QStringLiteral("B");
    // Bank, branch, account number and its check digit are mandatory for kind B; the three
    // controls of the next call are opened without being required.
    FuncoesForm::FormCtrlAccess({edBanco, cbBanco, edAgencia, edConta, edDVConta}, banco, FuncoesForm::caRequired);
    FuncoesForm::FormCtrlAccess({edDVAgencia, edGerente, edTelefones}, banco);
}

void T_fmDBContasCorrentes::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // Only a null Regras gets the largest 32-bit signed value; rules already stored are kept.
    if (TField *regras = Field("Regras"); regras->IsNull()) regras->SetAsInteger(2147483647);
}
