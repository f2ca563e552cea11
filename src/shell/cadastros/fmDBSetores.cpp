/*
 * Builds the sector form around a key typed by the operator, and refreshes the number of sectors
 * each time the form is hidden.
 */
#include "shell/cadastros/fmDBSetores.h"

#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/fm.h"

T_fmDBSetores::T_fmDBSetores(QWidget *parent) : T_fmDBSimples(parent, u8("Setores"), u8("Setores"), 102)
{
    // Declares Código, which is why no Campo call names it below; edCodigo is bound to it.
    ChaveDigitada();
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Sigla", TFieldType::String, 10);
    Campo("Status", TFieldType::Smallint);

    auto *edCodigo = Linha(u8("&Setor:"), new TDBNumericEdit, "edCodigo");
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(u8("Código"));
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    auto *edSigla = Linha(u8("Si&gla:"), new TDBEdit, "edSigla");
    edSigla->SetDataSource(dsDados);
    edSigla->SetDataField(u8("Sigla"));
    edSigla->SetEditMask(u8(">"));
}

void T_fmDBSetores::FormHide()
{
    T_fmDBSimples::FormHide();
    // The base class has finished its own hiding by now, and a failed recount is handled here
    // instead of escaping from FormHide.
    try {
        FuncoesGerais::NumeroDeSetores(true);
    } catch (...) {
        fm::HandleException();
    }
}
