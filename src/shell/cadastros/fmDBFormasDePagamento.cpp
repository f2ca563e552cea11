/*
 * Edits the payment forms, where the kind of money decides which data apply. The constructor
 * declares the fields, ties the supplier code to its search and calculated name, and creates the
 * bound controls. While the operator edits, dsDadosDataChange opens or closes controls according
 * to Espécie and Pendente. Before a post, tbDadosBeforePost fills null values, forces change on
 * form 1 and demands a settlement account where one is needed. The access rules and the post check
 * read the same two fields, so they must be changed together.
 */
#include "shell/cadastros/fmDBFormasDePagamento.h"

#include "core/db/Constantes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"

#include <QtWidgets/QScrollArea>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>

namespace {

// The kinds of money that name their administrator and pay its fee.
constexpr int kCheque = 2, kCartao = 3, kTiquete = 7;

} // namespace

using namespace fmDBSimples;

T_fmDBFormasDePagamento::T_fmDBFormasDePagamento(QWidget *parent)
    : T_fmDBSimples(parent, u8("FormasDePagamento"), u8("Formas de Pagamento"), 103)
{
    setObjectName(QStringLiteral("fmDBFormasDePagamento"));
    T_dmVendas *dm = T_dmVendas::dmVendas();

    ChaveDigitada();
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Regras", TFieldType::Integer);
    Campo("Status", TFieldType::Integer);
    Campo("Ativo", TFieldType::Boolean);
    TField *sigla = Campo("Sigla", TFieldType::String, 5);
    sigla->Required = true;
    sigla->EditMask = QStringLiteral(">");
    // A zero typed into the kind or the network stays zero.
    Campo("Espécie", TFieldType::Word)->Tag |= 1;
    Campo("Troco", TFieldType::Boolean)->DisplayLabel = u8("Permitir troco");
    Campo("Pendente", TFieldType::Boolean);
    Campo("ContaCorrente", TFieldType::Smallint)->DisplayLabel = u8("Conta Corrente");
    TField *taxa = Campo("Taxa", TFieldType::BCD);
    // A rate of 2.5 shows as 2.50%; the edit format leaves out the sign, so the text being edited
    // is a plain number.
    taxa->DisplayFormat = u8("#0.00\"%\"");
    taxa->EditFormat = u8("#0.00");
    taxa->MaxValue = 100;
    taxa->DisplayWidth = 7;
    TField *mascara = Campo("Máscara", TFieldType::String, 30);
    mascara->ValidChars = u8(" .09");
    TField *administradora = Campo("Administradora", TFieldType::Word);
    // Zero is a real choice here, listed as "(Outras)", and must stay distinct from null.
    administradora->Tag |= 1;
    TField *fornecedor = Campo("Fornecedor", TFieldType::Integer);
    fornecedor->Alignment = Qt::AlignRight;
    fornecedor->DisplayLabel = u8("Fornecedor correspondente");
    // A code, "/code" or a name: the supplier search fills the code and the name box.
    fornecedor->OnSetText = [this](TField *f, const QString &texto) {
        // The search hands back a result through this argument; nothing here needs it. The name
        // box it also receives is created further down, before any text can be set.
        QVariant resultado;
        FuncoesBusca::FornecedorSetText(edFornecedor_Nome, f, texto, {}, resultado);
    };
    fornecedor->OnGetText = &T_dmVendas::FornecedorGetText;
    FuncoesBusca::SetFieldFornecedor(fornecedor);
    // Calculated, so it is not a column of the table: OnCalcFields below produces it from the
    // supplier code.
    TField *nome = tbDados->AddField(u8("Fornecedor_Nome"), TFieldType::String, fkCalculated, 60);
    nome->DisplayLabel = u8("Nome do fornecedor");
    tbDados->OnCalcFields = [](TDataSet *d) {
        const TField *f = d->FieldByName(u8("Fornecedor"));
        // This text stays when the record has no supplier; otherwise the name looked up by code
        // replaces it.
        QString texto = u8("(Nenhum)");
        if (!f->IsNull()) {
            FuncoesInfo::TInfoFavorecido info;
            FuncoesInfo::GetInfoFornecedor(f->AsString(), info);
            texto = info.Nome;
        }
        d->FieldByName(u8("Fornecedor_Nome"))->SetAsString(texto);
    };

    edCodigo = Ligado(u8("&Código:"), new TDBEdit, "edCodigo", "Código");
    edDescricao = Ligado(u8("&Descrição:"), new TDBEdit, "edDescricao", "Descrição");
    edSigla = Ligado(u8("&Sigla:"), new TDBEdit, "edSigla", "Sigla");
    cbEspecie = Lista(u8("&Espécie:"), "cbEspecie", "Espécie", ListaFixa(this, Constantes::ESPECIES));
    ckTroco = Caixa(u8("Permitir troco"), "ckTroco", "Troco");
    ckPendente = Caixa(u8("Pendente"), "ckPendente", "Pendente");
    cbContaCorrente = Lista(u8("C&onta corrente de baixa:"), "cbContaCorrente", "ContaCorrente",
                            dm ? dm->dsContasCorrentes : nullptr);
    cbContaCorrente->setPlaceholderText(u8("(Não Informada)"));
    edTaxa = Linha(u8("&Taxa:"), new TDBNumericEdit, "edTaxa");
    edTaxa->SetDataSource(dsDados);
    edTaxa->SetDataField(u8("Taxa"));
    edMascara = Ligado(u8("&Máscara de digitação:"), new TDBEdit, "edMascara", "Máscara");
    // Sends the control's key presses through eventFilter, which limits what can be typed in a
    // mask.
    edMascara->installEventFilter(this);
    lbExemploDeMascara = new QLabel(u8("*Exemplo de máscara para digitação: 9999 9999 9999 9999"), sbCampos->widget());
    lbExemploDeMascara->setObjectName(QStringLiteral("lbExemploDeMascara"));
    lbExemploDeMascara->hide();
    cbAdministradora = Lista(u8("&Administradora:"), "cbAdministradora", "Administradora",
                             ListaFixa(this, {{0, u8("(Outras)")}, {1, u8("REDECARD")}, {2, u8("VISANET")},
                                              {3, u8("AMEX")}, {10, u8("HIPERCARD")}}));
    edFornecedor = Ligado(u8("&Fornecedor correspondente:"), new TDBEdit, "edFornecedor", "Fornecedor");
    edFornecedor_Nome = Linha(new TDBEdit, "edFornecedor_Nome");
    edFornecedor_Nome->SetDataSource(dsDados);
    edFornecedor_Nome->SetDataField(u8("Fornecedor_Nome"));
    // The name is derived from the supplier code, so it is shown and not edited.
    edFornecedor_Nome->setEnabled(false);
    ckAtivo = Caixa(u8("&Ativo"), "ckAtivo", "Ativo");
}

// Returning true swallows the key before the mask edit sees it; whatever is not rejected goes on
// to the base filter. Typing 9 or a blank passes, while 5 is dropped.
bool T_fmDBFormasDePagamento::eventFilter(QObject *watched, QEvent *event)
{
    // Card masks are written with blanks and nines only; control keys (erasing, moving) pass.
    if (watched == edMascara && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Shortcuts such as Ctrl+C are let through whatever text they carry.
        const bool atalho = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Delete comes with the text 0x7F: only printable characters are judged.
        if (!atalho && !text.isEmpty() && text.front().isPrint() && text.front() != u' ' && text.front() != u'9') {
            event->accept();
            return true;
        }
    }
    return T_fmDBSimples::eventFilter(watched, event);
}

// Starts a new form as active, without change and not pending; a record opened for searching keeps
// these fields empty.
void T_fmDBFormasDePagamento::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    if (SearchMode()) return;
    Field("Ativo")->SetAsBoolean(true);
    Field("Troco")->SetAsBoolean(false);
    Field("Pendente")->SetAsBoolean(false);
}

// Applies the access rules after the base handler. With a null Field every rule runs, since
// another record may be showing; with a single field, only the rule that depends on it does.
void T_fmDBFormasDePagamento::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    const QString nome = Field ? Field->FieldName() : QString();
    // True for every name when Field is null; otherwise it compares names without regard to case.
    const auto eh = [&](const char *campo) { return !Field || nome.compare(u8(campo), Qt::CaseInsensitive) == 0; };
    using FuncoesForm::FormCtrlAccess;
    // Puts the name box back to disabled when the whole record changes, whatever state it was left
    // in.
    if (!Field) edFornecedor_Nome->setEnabled(false);
    // A pending form has no use for a settlement account: ticking Pendente closes the list,
    // clearing it opens the list again.
    if (eh("Pendente")) FormCtrlAccess({cbContaCorrente}, !this->Field("Pendente")->AsBoolean());
    if (eh("Espécie")) {
        const TField *especie = this->Field("Espécie");
        // A null kind becomes -1, which matches none of the constants; reading it as 0 would
        // confuse it with a zero that was typed.
        const int tipo = especie->IsNull() ? -1 : especie->AsInteger();
        // Kind 3 opens all four controls, kind 7 only the fee and the supplier, kind 2 only the
        // administrator; any other kind, or none, closes them all. Administrator and supplier are
        // required whenever they are open.
        FormCtrlAccess({edTaxa}, tipo == kCartao || tipo == kTiquete);
        FormCtrlAccess({edMascara}, tipo == kCartao);
        FormCtrlAccess({cbAdministradora}, tipo == kCheque || tipo == kCartao, FuncoesForm::caRequired);
        FormCtrlAccess({edFornecedor}, tipo == kCartao || tipo == kTiquete, FuncoesForm::caRequired);
    }
}

void T_fmDBFormasDePagamento::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // A null Regras becomes the largest 32-bit signed value; a stored one is not touched.
    if (TField *regras = Field("Regras"); regras->IsNull()) regras->SetAsInteger(2147483647);
    // Form 1 is cash: it always gives change.
    if (Field("Código")->AsInteger() == 1) Field("Troco")->SetAsBoolean(true);
    // Runs after the rule for form 1, whose true is no longer null and so is kept. Pendente has a
    // definite value by the time the check below reads it.
    for (const char *campo : {"Troco", "Pendente"})
        if (TField *f = Field(campo); f->IsNull()) f->SetAsBoolean(false);
    const int especie = Field("Espécie")->AsInteger();
    // Kinds 3 and 7 need an account unless they are pending: kind 3 with Pendente false and no
    // account is stopped, while the same form with Pendente true goes through.
    if ((especie == kCartao || especie == kTiquete) && !Field("Pendente")->AsBoolean() && Field("ContaCorrente")->IsNull()) {
        // The focus moves before the message, so the operator is already on the list to fill in.
        // Pendente is false here, the case in which dsDadosDataChange opens that list.
        FuncoesForm::MyFocusControl(cbContaCorrente);
        Funcoes::MyExcept_Please(u8("informe a conta corrente para baixa."));
    }
}
