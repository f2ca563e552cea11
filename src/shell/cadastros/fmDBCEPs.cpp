#include "shell/cadastros/fmDBCEPs.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "shell/DBControls.h"

namespace {

// The states' codes offered for UF (FN: Fernando de Noronha, still found in old addresses).
QStringList UFs()
{
    return {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "FN", "GO", "MA", "MG", "MS", "MT",
            "PA", "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
}

} // namespace

T_fmDBCEPs::T_fmDBCEPs(QWidget *parent) : T_fmDBSimples(parent, QStringLiteral("CEPs"), u8("CEP's"))
{
    EditavelNaFilial = true;

    TField *codigo = Campo("Código", TFieldType::Integer);
    codigo->Tag |= 8;   // the postal code is typed, never numbered
    codigo->DisplayLabel = QStringLiteral("CEP");
    codigo->Required = true;
    codigo->OnGetText = FuncoesBusca::CEPGetText;
    codigo->MinValue = 1;
    codigo->MaxValue = 99999999;
    Campo("Tipo", TFieldType::String, 5);
    Campo("Logradouro", TFieldType::String, 30);
    Campo("Bairro", TFieldType::String, 30);
    Campo("Cidade", TFieldType::String, 30)->Required = true;
    Campo("UF", TFieldType::String, 2)->Required = true;
    Campo("Status", TFieldType::Smallint);

    const auto liga = [this](auto *controle, const char *campo) {
        controle->SetDataSource(dsDados);
        controle->SetDataField(u8(campo));
        return controle;
    };
    liga(Linha(QStringLiteral("&CEP:"), new TDBEdit, "edCodigo"), "Código");
    liga(Linha(QStringLiteral("&Tipo:"), new TDBEdit, "edTipo"), "Tipo");
    liga(Linha(QStringLiteral("&Logradouro:"), new TDBEdit, "edLogradouro"), "Logradouro");
    auto *bairro = liga(Linha(QStringLiteral("&Bairro:"), new TDBComboBox, "cbBairro"), "Bairro");
    bairro->SetDropDown(true);
    auto *cidade = liga(Linha(QStringLiteral("C&idade:"), new TDBComboBox, "cbCidade"), "Cidade");
    cidade->SetDropDown(true);
    auto *uf = liga(Linha(QStringLiteral("&UF:"), new TDBComboBox, "cbUF"), "UF");
    // A list to choose from: the typed drop-downs take their items from the table's own values.
    uf->SetDropDown(false);
    uf->addItems(UFs());
}

void T_fmDBCEPs::tbDadosBeforePost(TDataSet *DataSet)
{
    // A clock far from the server's would stamp the row wrongly: refuse before the stamps.
    DataBase::AssertDateTime();
    T_fmDBSimples::tbDadosBeforePost(DataSet);
}
