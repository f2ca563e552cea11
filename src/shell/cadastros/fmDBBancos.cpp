/*
 * Builds the bank register on the base form: the constructor declares the table's fields, then
 * adds one data-bound row each for the number, the description and the site.
 */
#include "shell/cadastros/fmDBBancos.h"

#include "core/values/Utf8.h"
#include "shell/DBControls.h"

T_fmDBBancos::T_fmDBBancos(QWidget *parent) : T_fmDBSimples(parent, u8("Bancos"), u8("Bancos"), 107)
{
    // Banks go by their clearing numbers, typed; 0 is the general row.
    TField *codigo = Campo("Código", TFieldType::Smallint);
    // Pads to three digits: bank 1 shows as 001.
    codigo->DisplayFormat = u8("000");
    codigo->MinValue = 0;
    codigo->MaxValue = 999;
    // Bit 8 marks a key the operator types, as in the postal-code register.
    codigo->Tag |= 8;
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Site", TFieldType::String, 30);
    Campo("Status", TFieldType::Smallint);

    auto *edCodigo = Linha(u8("&Banco:"), new TDBNumericEdit, "edCodigo");
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(u8("Código"));
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    auto *edSite = Linha(u8("&Site:"), new TDBEdit, "edSite");
    edSite->SetDataSource(dsDados);
    edSite->SetDataField(u8("Site"));
}
