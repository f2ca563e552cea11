/*
 * Builds the edit form for customer types: the constructor declares the fields and ties controls
 * to them, and FormCreate fills the in-memory list behind the price combo. The two option boxes
 * are not bound to a field: a row change loads them from bits of Status, and a click or a post
 * writes them back through statusDasOpcoes. Data changes also decide whether the fixed discount
 * can be entered, and state changes switch the boxes on or off. Each overridden handler runs the
 * inherited one first.
 */
#include "shell/cadastros/fmDBTiposDeCliente.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/fm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

namespace {
// The bits of Status that the two boxes own, 8192 + 16384 = 24576. statusDasOpcoes clears exactly
// these before setting them again, so a further option box needs its bit here too, or unticking it
// would leave the bit set.
constexpr int OpcoesDeDesconto =
    T_fmDBTiposDeCliente::ValidoAposOVencimento | T_fmDBTiposDeCliente::DescontoPorAntecipacao;
} // namespace

T_fmDBTiposDeCliente::T_fmDBTiposDeCliente(QWidget *parent)
    // The customer register reads the types through cache 116: a changed type reaches it on
    // every workstation at once.
    : T_fmDBSimples(parent, u8("TiposDeCliente"), u8("Tipos de cliente"), 116)
{
    setObjectName(QStringLiteral("fmDBTiposDeCliente"));
    Favoritos = true;

    ChaveDigitada();
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Status", TFieldType::Integer);
    Campo("Favorito", TFieldType::Boolean);
    TField *desconto = Campo("Desconto", TFieldType::BCD);
    // The percent sign belongs to the display format alone, so it is not part of the text while
    // the value is being edited.
    desconto->DisplayFormat = u8("#0.0000'%'");
    desconto->EditFormat = u8("#0.0000");
    desconto->MinValue = 0;
    desconto->MaxValue = 100;
    desconto->DisplayWidth = 7;
    Campo("ValorDoDesconto", TFieldType::Currency)->DisplayLabel = u8("Valor do desconto");
    TField *preco = Campo("Preço", TFieldType::Word);
    preco->DisplayLabel = u8("Preço de Venda");
    // Zero is a real price number here: FormCreate lists it and new rows start with it. The bit is
    // or-ed in so that whatever else Tag holds stays.
    preco->Tag |= 1;

    auto *edCodigo = Linha(u8("&Código:"), new TDBEdit, "edCodigo");
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(u8("Código"));
    edCodigo->setToolTip(u8("Identidade do registro de Tipo de Cliente."));
    auto *edDescricao = Linha(u8("&Descrição:"), new TDBEdit, "edDescricao");
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(u8("Descrição"));
    edDescricao->setToolTip(u8("Descrição do registro de Tipo de Cliente."));
    auto *ckFavorito = Linha(new TDBCheckBox, "ckFavorito");
    ckFavorito->setText(u8("&Favorito"));
    ckFavorito->SetDataSource(dsDados);
    ckFavorito->SetDataField(u8("Favorito"));
    ckFavorito->setToolTip(u8("Se marcado, será sugerido sempre este Tipo de Cliente aos novos registros de Cliente."));

    auto *gbDesconto = Linha(new QGroupBox(u8("Desconto ")), "gbDesconto");
    auto *grade = new QFormLayout(gbDesconto);
    auto *edDesconto = new TDBNumericEdit;
    edDesconto->setObjectName(QStringLiteral("edDesconto"));
    edDesconto->SetDataSource(dsDados);
    edDesconto->SetDataField(u8("Desconto"));
    edDesconto->setToolTip(u8("Desconto preferencial para os Clientes relacionados."));
    auto *edValor = new TDBNumericEdit;
    edValor->setObjectName(QStringLiteral("edValorDoDesconto"));
    edValor->SetDataSource(dsDados);
    edValor->SetDataField(u8("ValorDoDesconto"));
    // Kept as a plain QWidget because dsDadosDataChange only enables and disables it.
    edValorDoDesconto = edValor;
    ckValidoAposOVencimento = new QCheckBox(u8("Válido após o vencimento"));
    ckValidoAposOVencimento->setObjectName(QStringLiteral("ckValidoAposOVencimento"));
    ckDescontoPorAntecipacao = new QCheckBox(u8("Aceitar desconto por antecipação"));
    ckDescontoPorAntecipacao->setObjectName(QStringLiteral("ckDescontoPorAntecipacao"));
    // These two controls sit in the group's own layout, so their labels are made here. The label
    // takes the control's name with its first two letters replaced: edValorDoDesconto gives
    // lbValorDoDesconto. The buddy makes the label's shortcut letter focus the control.
    for (auto [rotulo, controle] : {std::pair{u8("&Percentual:"), static_cast<QWidget *>(edDesconto)},
                                    std::pair{u8("&Valor fixo:"), static_cast<QWidget *>(edValor)}}) {
        auto *label = new QLabel(rotulo);
        label->setObjectName(QStringLiteral("lb") + controle->objectName().mid(2));
        label->setBuddy(controle);
        grade->addRow(label, controle);
    }
    grade->addRow(ckValidoAposOVencimento);
    grade->addRow(ckDescontoPorAntecipacao);
    // A tick is written into Status at once, so that the row counts as changed.
    for (QCheckBox *box : {ckValidoAposOVencimento, ckDescontoPorAntecipacao})
        fm::Handle(box, &QCheckBox::clicked, this, [this] {
            // The clicked signal comes from the operator's action and not from setChecked, so
            // loading the boxes in dsDadosDataChange does not write back to the row. Outside
            // editing Status is left alone.
            if (Editando()) Field("Status")->SetAsInteger(statusDasOpcoes());
        });

    // The price tables as a list of their numbers and names.
    tbPrecos = new TMemTable(this);
    tbPrecos->setObjectName(QStringLiteral("tbPrecos"));
    tbPrecos->AddFieldDef(u8("Código"), TFieldType::Integer);
    tbPrecos->AddFieldDef(u8("Nome"), TFieldType::String, 40);
    auto *dsPrecos = new TDataSource(this);
    dsPrecos->SetDataSet(tbPrecos);
    // The combo shows Nome but stores Código, the price number, in the field Preço.
    cbPreco = Linha(u8("&Preço:"), new TDBLookupComboBox, "cbPreco");
    cbPreco->SetListSource(dsPrecos);
    cbPreco->SetKeyField(u8("Código"));
    cbPreco->SetListField(u8("Nome"));
    cbPreco->SetDataSource(dsDados);
    cbPreco->SetDataField(u8("Preço"));
    cbPreco->setToolTip(u8("Especifica qual dos Preços de Venda será praticado para os Clientes relacionados."));
}

void T_fmDBTiposDeCliente::FormCreate()
{
    T_fmDBSimples::FormCreate();
    tbPrecos->CreateDataSet();
    tbPrecos->EmptyTable();
    // The upper bound is included because number 0 is listed besides the counted prices: a count
    // of 3 gives the rows 0, 1, 2 and 3, and a count of 0 still gives row 0, the default of new
    // records.
    for (int n = 0; n <= Funcoes::PrecosDeVenda(); ++n) {
        tbPrecos->Append();
        tbPrecos->FieldByName(u8("Código"))->SetAsInteger(n);
        tbPrecos->FieldByName(u8("Nome"))->SetAsString(Funcoes::PrecoDeVendaDescricao(n));
        tbPrecos->Post();
    }
    // Appending leaves the list on its last row, so it is put back on the first.
    tbPrecos->First();
}

// The result comes from the row and the boxes together, and a null Status counts as 0. For
// example, Status 8197 (8192 + 5) with only the early payment box ticked keeps 5 and gives 5 +
// 16384 = 16389.
int T_fmDBTiposDeCliente::statusDasOpcoes() const
{
    const TField *status = Field("Status");
    const int outros = status->IsNull() ? 0 : status->AsInteger() & ~OpcoesDeDesconto;
    return outros | (ckValidoAposOVencimento->isChecked() ? ValidoAposOVencimento : 0) |
           (ckDescontoPorAntecipacao->isChecked() ? DescontoPorAntecipacao : 0);
}

// The option boxes are not data-aware, so their enabled state has to follow the editing state by
// hand. The price combo depends only on the number of prices: with one or none it stays disabled.
void T_fmDBTiposDeCliente::atualizaOpcoes()
{
    const bool editando = Editando();
    ckValidoAposOVencimento->setEnabled(editando);
    ckDescontoPorAntecipacao->setEnabled(editando);
    cbPreco->setEnabled(Funcoes::PrecosDeVenda() > 1);
}

// A null Field means that the row as a whole changed, and both parts below run. With a field
// given, only a change of Desconto matters. The parameter hides the method Field, hence the
// explicit this.
void T_fmDBTiposDeCliente::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    if (!Field) {
        const TField *status = this->Field("Status");
        const int bits = status->IsNull() ? 0 : status->AsInteger();
        ckValidoAposOVencimento->setChecked(bits & ValidoAposOVencimento);
        ckDescontoPorAntecipacao->setChecked(bits & DescontoPorAntecipacao);
        atualizaOpcoes();
    }
    if (!Field || Field->FieldName() == u8("Desconto")) {
        // A fixed value stands only for a type without a percentage.
        const bool semPercentual = this->Field("Desconto")->IsNull();
        edValorDoDesconto->setEnabled(semPercentual);
        TField *valor = this->Field("ValorDoDesconto");
        // The test is for null, so a percentage of 0 also rules out the fixed value. The clearing
        // is limited to editing so that merely browsing to a row does not modify it. A change
        // notice for ValorDoDesconto itself matches neither branch above, so the clearing does not
        // repeat.
        if (!semPercentual && Editando() && !valor->IsNull()) valor->Clear();
    }
}

void T_fmDBTiposDeCliente::dsDadosStateChange()
{
    T_fmDBSimples::dsDadosStateChange();
    atualizaOpcoes();
}

void T_fmDBTiposDeCliente::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // In search mode the new row gets no defaults, so Favorito and Preço stay free of values the
    // operator did not enter.
    if (SearchMode()) return;
    DataSet->FieldByName(u8("Favorito"))->SetAsBoolean(false);
    DataSet->FieldByName(u8("Preço"))->SetAsInteger(0);
}

// Status is written again here even when no box was clicked, which also turns a null Status into 0
// when both boxes are clear. A null price is stored as 0, the same number a new record starts
// with.
void T_fmDBTiposDeCliente::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // Only the two option bits are the boxes'; whatever else Status holds stays.
    DataSet->FieldByName(u8("Status"))->SetAsInteger(statusDasOpcoes());
    TField *preco = DataSet->FieldByName(u8("Preço"));
    if (preco->IsNull()) preco->SetAsInteger(0);
}
