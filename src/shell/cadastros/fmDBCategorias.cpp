/*
 * Builds the category register on the base form, with two rows bound to the typed code and the
 * required description.
 */
#include "shell/cadastros/fmDBCategorias.h"

#include "core/values/Utf8.h"
#include "shell/DBControls.h"

T_fmDBCategorias::T_fmDBCategorias(QWidget *parent) : T_fmDBSimples(parent, u8("Categorias"), u8("Categorias"))
{
    // Takes the place of a Campo call for Código, the field edCodigo binds to below.
    ChaveDigitada();
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Status", TFieldType::Smallint);

    auto *edCodigo = Linha(u8("&Categoria:"), new TDBNumericEdit, "edCodigo");
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(u8("Código"));
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
}
