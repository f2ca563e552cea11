/*
 * Builds the result-centre register on the base form: fields first, then the rows bound to them,
 * and a default for new records.
 */
#include "shell/cadastros/fmDBCentrosDeResultado.h"

#include "core/values/Utf8.h"
#include "shell/DBControls.h"

T_fmDBCentrosDeResultado::T_fmDBCentrosDeResultado(QWidget *parent)
    : T_fmDBSimples(parent, u8("CentrosDeResultado"), u8("Centros de Resultado"), 120)
{
    MostraFerramentas = true;
    MostraIndice = true;
    TField *codigo = Campo("Código", TFieldType::Smallint);
    codigo->DisplayFormat = u8("000");
    codigo->MinValue = 1;
    // The upper limit is the largest value a Smallint holds.
    codigo->MaxValue = 32767;
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Ativo", TFieldType::Boolean);
    Campo("Status", TFieldType::Smallint);

    auto *edCodigo = Linha(u8("&Centro:"), new TDBNumericEdit, "edCodigo");
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(u8("Código"));
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    auto *ckAtivo = Linha(new TDBCheckBox, "ckAtivo");
    ckAtivo->setText(u8("&Ativo"));
    ckAtivo->SetDataSource(dsDados);
    ckAtivo->SetDataField(u8("Ativo"));
}

void T_fmDBCentrosDeResultado::tbDadosNewRecord(TDataSet *DataSet)
{
    // The base prepares the new record first. In search mode Ativo is left alone, since a preset
    // value would act as a criterion nobody chose.
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    if (!SearchMode()) Field("Ativo")->SetAsBoolean(true);
}
