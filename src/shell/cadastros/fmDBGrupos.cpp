/*
 * Builds the form for customer groups. The constructor declares the fields and binds a control to
 * each one shown, while the base class does the stamping and the clearing of other favourites.
 */
#include "shell/cadastros/fmDBGrupos.h"

#include "core/values/Utf8.h"
#include "shell/DBControls.h"

T_fmDBGrupos::T_fmDBGrupos(QWidget *parent) : T_fmDBSimples(parent, u8("Grupos"), u8("Grupos de Clientes"), 114)
{
    Favoritos = true;
    Campo("Código", TFieldType::String, 10);
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Favorito", TFieldType::Boolean);
    Campo("Status", TFieldType::Smallint);

    auto *edCodigo = Linha(u8("&Código:"), new TDBEdit, "edCodigo");
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(u8("Código"));
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    auto *ckFavorito = Linha(new TDBCheckBox, "ckFavorito");
    ckFavorito->setText(u8("&Favorito"));
    ckFavorito->SetDataSource(dsDados);
    ckFavorito->SetDataField(u8("Favorito"));
}

void T_fmDBGrupos::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // A new group starts unmarked, so posting it does not displace the current favourite; a search
    // row keeps the field empty.
    if (!SearchMode()) Field("Favorito")->SetAsBoolean(false);
}
