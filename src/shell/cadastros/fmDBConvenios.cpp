/*
 * Edits the partner agreements, with an address that depends on the postal code. Setting CEP goes
 * through the postal-code search, which can fill the other address fields. The change of CEP then
 * reaches dsDadosDataChange, and atualizaEndereco opens, requires or empties those fields. After a
 * successful post the address is handed to the postal-code register.
 */
#include "shell/cadastros/fmDBConvenios.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "shell/DBControls.h"

#include <QtWidgets/QScrollArea>

namespace {

// The address fields that only a postal code allows; the first four are then required.
const char *const Endereco[] = {"Endereço", "Bairro", "Cidade", "UF", "Número", "Complemento"};
// Counted from the front of Endereco, so the order of that array decides what is required: Número
// and Complemento, at the end, stay optional.
constexpr int Obrigatorios = 4;
} // namespace

// Not in the order of Endereco above, and it starts with CEP itself; the two lists cannot replace
// each other.
const QString T_fmDBConvenios::CamposDoEndereco = QString::fromUtf8("CEP;Endereço;Número;Complemento;Bairro;Cidade;UF");

T_fmDBConvenios::T_fmDBConvenios(QWidget *parent)
    : T_fmDBSimples(parent, u8("Convênios"), u8("Convênios"))
{
    setObjectName(QStringLiteral("fmDBConvenios"));

    Campo("Código", TFieldType::Smallint)->DisplayFormat = u8("000");
    Campo("Nome", TFieldType::String, 40)->Required = true;
    Campo("Status", TFieldType::Smallint);
    TField *cep = Campo("CEP", TFieldType::String, 8);
    // The 0 in the mask keeps the punctuation out of the value: 01310100 fits the eight stored
    // characters and takes ten on screen as 01.310-100.
    cep->EditMask = u8("99\\.999\\-999;0;_");
    cep->DisplayWidth = 10;
    Campo("Endereço", TFieldType::String, 30);
    Campo("Número", TFieldType::Smallint)->DisplayFormat = u8("0000");
    Campo("Complemento", TFieldType::String, 20);
    Campo("Bairro", TFieldType::String, 20);
    Campo("Cidade", TFieldType::String, 20);
    Campo("UF", TFieldType::String, 2);
    Campo("Telefones", TFieldType::String, 25);
    Campo("EMail", TFieldType::String, 30)->DisplayLabel = u8("E-mail");
    TField *cnpj = Campo("CNPJ", TFieldType::BCD);
    // Pads to fourteen digits: 1234567000100 shows as 01.234.567/0001-00. That is 18 characters,
    // the length limit set on edCNPJ; editing uses the bare digits.
    cnpj->DisplayFormat = u8("00'.'000'.'000'/'0000'-'00");
    cnpj->EditFormat = u8("0");

    Ligado(u8("&Código:"), new TDBEdit, "edCodigo", "Código");
    Ligado(u8("&Nome:"), new TDBEdit, "edNome", "Nome");
    edCEP = Ligado(u8("CE&P:"), new TDBEdit, "edCEP", "CEP");
    Ligado(u8("&Logradouro:"), new TDBEdit, "edEndereco", "Endereço");
    Ligado(u8("Núme&ro:"), new TDBNumericEdit, "edNumero", "Número");
    Ligado(u8("Co&mplemento:"), new TDBEdit, "edComplemento", "Complemento");
    Ligado(u8("&Bairro:"), new TDBEdit, "edBairro", "Bairro");
    Ligado(u8("C&idade:"), new TDBEdit, "edCidade", "Cidade");
    cbUF = Ligado(u8("&UF:"), new TDBComboBox, "cbUF", "UF");
    cbUF->SetDropDown(false);
    Ligado(u8("Tele&fones:"), new TDBEdit, "edTelefones", "Telefones");
    Ligado(u8("E-mai&l:"), new TDBEdit, "edEMail", "EMail")->SetEditMask(u8("<"));
    Ligado(u8("CNP&J:"), new TDBNumericEdit, "edCNPJ", "CNPJ")->setMaxLength(18);

    // The postal code fills the address from the postal-code register and shows as 00.000-000.
    cep->OnSetText = [this](TField *Sender, const QString &Text) {
        // edCEP is read through this when a text is set, not when the handler is assigned.
        FuncoesBusca::CEPSetText(Sender, Text, edCEP, CamposDoEndereco);
    };
    cep->OnGetText = FuncoesBusca::CEPGetText;
}

void T_fmDBConvenios::FormCreate()
{
    T_fmDBSimples::FormCreate();
    QStringList ufs = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "FN", "GO", "MA", "MG", "MS", "MT",
                       "PA", "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    ufs.sort();
    // Emptied first, so that filling the list again would not double the states.
    cbUF->clear();
    cbUF->addItems(ufs);
}

// Brings the address fields and their controls in line with the postal code. It runs while
// browsing too, but values are cleared only during editing, so merely showing a record never
// changes it.
void T_fmDBConvenios::atualizaEndereco()
{
    // A code made only of blanks counts as none.
    const bool temCEP = !Funcoes::VarAsString(Field("CEP")->Value()).trimmed().isEmpty();
    const bool editando = Editando();
    for (int i = 0; i < int(std::size(Endereco)); ++i) {
        TField *f = Field(Endereco[i]);
        if (i < Obrigatorios) f->Required = temCEP;
        // Controls are found by their data link because most of them are not kept in members; a
        // control added later for one of these fields is covered as well.
        for (QWidget *w : sbCampos->widget()->findChildren<QWidget *>())
            if (const TFieldDataLink *link = TFieldDataLink::Of(w); link && link->Field() == f)
                w->setEnabled(temCEP);
        // Without a postal code there is no address to keep.
        if (!temCEP && editando && !f->IsNull()) f->Clear();
    }
}

void T_fmDBConvenios::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    // Runs for the whole record or for CEP alone. Changes of the address fields are passed over,
    // so the clearing done in atualizaEndereco does not start it again.
    if (!Field || Field->FieldName() == u8("CEP")) atualizaEndereco();
}

void T_fmDBConvenios::tbDadosAfterPost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosAfterPost(DataSet);
    const QString cep = Funcoes::VarAsString(DataSet->FieldByName(u8("CEP"))->Value()).trimmed();
    if (cep.isEmpty()) return;
    const auto texto = [DataSet](const char *campo) { return DataSet->FieldByName(u8(campo))->AsString(); };
    // The register's key is an integer, so the leading zero goes: "01310100" is passed as 1310100.
    FuncoesBusca::CEPCadastrado(cep.toInt(), texto("Endereço"), texto("Bairro"), texto("Cidade"), texto("UF"));
}
