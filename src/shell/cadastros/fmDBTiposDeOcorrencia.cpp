/*
 * Builds the edit form for occurrence kinds, in which three plain check boxes stand for bits of
 * Status. When the row changes, mostraDatas copies the bits into the boxes; before a post,
 * StatusComDatas merges the boxes back into Status. Between those two moments the ticks live only
 * in the boxes, so nothing may reload them while the operator is editing.
 */
#include "shell/cadastros/fmDBTiposDeOcorrencia.h"

#include "core/db/Constantes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"

#include <QtWidgets/QCheckBox>

namespace {
// Each value is a single separate bit, so the three combine freely; together they form the mask
// 224.
constexpr int kRequisicao = 32, kInicio = 64, kConclusao = 128;
} // namespace

T_fmDBTiposDeOcorrencia::T_fmDBTiposDeOcorrencia(QWidget *parent)
    : T_fmDBSimples(parent, u8("TiposDeOcorrência"), u8("Tipos de Ocorrência"), 117)
{
    TField *codigo = Campo("Código", TFieldType::Word);
    // Shorter codes are padded with zeros on display: 7 appears as 007.
    codigo->DisplayFormat = u8("000");
    codigo->MinValue = 1;
    codigo->MaxValue = 65535;
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Sigla", TFieldType::String, 5)->Required = true;
    TField *tipo = Campo("Tipo", TFieldType::Word);
    tipo->Required = true;
    tipo->Tag = 1;   // "(Nenhum)" is a zero that must stay a zero
    Campo("Agendar", TFieldType::Boolean);
    Campo("Status", TFieldType::Smallint);

    // The kinds in the order operators know them, not by value.
    dsTipos = fmDBSimples::ListaFixa(this, Constantes::OCORRENCIA_TIPOS);

    auto *edCodigo = Linha(u8("&Código:"), new TDBNumericEdit, "edCodigo");
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(u8("Código"));
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    auto *edSigla = Linha(u8("&Sigla:"), new TDBEdit, "edSigla");
    edSigla->SetDataSource(dsDados);
    edSigla->SetDataField(u8("Sigla"));
    edSigla->SetEditMask(u8(">"));
    auto *cbTipo = Linha(u8("&Tipo:"), new TDBLookupComboBox, "cbTipo");
    cbTipo->SetDataSource(dsDados);
    cbTipo->SetDataField(u8("Tipo"));
    cbTipo->SetListSource(dsTipos);
    cbTipo->SetKeyField(u8("Código"));
    cbTipo->SetListField(u8("Descrição"));
    auto *ckAgendar = Linha(new TDBCheckBox, "ckAgendar");
    ckAgendar->setText(u8("&Agendar"));
    ckAgendar->SetDataSource(dsDados);
    ckAgendar->SetDataField(u8("Agendar"));
    // These three are plain Qt boxes without a data source, unlike ckAgendar, so the form loads,
    // enables and saves them itself.
    ckRequisicao = Linha(new QCheckBox(u8("&Requisição")), "ckRequisicao");
    ckInicio = Linha(new QCheckBox(u8("Início")), "ckInicio");
    ckConclusao = Linha(new QCheckBox(u8("C&onclusão")), "ckConclusao");
    // Has to come after the three boxes are created, since it uses them all; it gives them a
    // defined state before the first data change.
    mostraDatas();
}

// Clears the three date bits first, so that an unticked box removes its bit, and then sets those
// asked for. Status 37 (32 + 5) with only inicio true becomes 5 + 64 = 69.
int T_fmDBTiposDeOcorrencia::StatusComDatas(int status, bool requisicao, bool inicio, bool conclusao)
{
    return (status & ~(kRequisicao | kInicio | kConclusao)) | (requisicao ? kRequisicao : 0) | (inicio ? kInicio : 0)
        | (conclusao ? kConclusao : 0);
}

void T_fmDBTiposDeOcorrencia::mostraDatas()
{
    const bool editando = Editando();
    TField *status = tbDados->FindField(u8("Status"));
    // Without a Status field or with the table closed, the boxes are shown unticked.
    const int bits = status && tbDados->Active() ? status->AsInteger() : 0;
    const std::pair<QCheckBox *, int> caixas[] = {{ckRequisicao, kRequisicao}, {ckInicio, kInicio}, {ckConclusao, kConclusao}};
    for (const auto &[caixa, bit] : caixas) {
        caixa->setEnabled(editando);
        caixa->setChecked(bits & bit);
    }
}

void T_fmDBTiposDeOcorrencia::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    // Reloads only when the whole row changed. Doing so on a single field's change would throw
    // away ticks that have not reached Status yet.
    if (!Field) mostraDatas();
}

void T_fmDBTiposDeOcorrencia::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    const bool editando = Editando();
    // Only the enabled state follows here; the ticks are left as they are, because Status may
    // still be behind them.
    for (QCheckBox *caixa : {ckRequisicao, ckInicio, ckConclusao}) caixa->setEnabled(editando);
}

void T_fmDBTiposDeOcorrencia::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // Only the date bits belong to the boxes: whatever else Status holds is kept.
    TField *status = DataSet->FieldByName(u8("Status"));
    // This is the only place where the ticks enter the row, so they are saved or lost together
    // with the post.
    status->SetAsInteger(StatusComDatas(status->AsInteger(), ckRequisicao->isChecked(), ckInicio->isChecked(),
                                        ckConclusao->isChecked()));
}
