/*
 * Builds the payment plan form and keeps its controls in step with the row being shown. The
 * constructor declares the fields first and then binds controls to them, since binding goes by
 * field name. From then on the current row of tbDados is the shared state: tbDadosNewRecord
 * presets it, dsDadosDataChange opens or closes dependent controls from its values, and
 * tbDadosBeforePost fills what is still null. Each override runs the base class step before its
 * own.
 */
#include "shell/cadastros/fmDBPlanosDePagamento.h"

#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/cadastros/fmDBFormasDePagamento.h"
#include "shell/dmVendas.h"

#include <QtWidgets/QScrollArea>
#include <QtCore/QEvent>

namespace {

// Fields that tbDadosBeforePost turns from null into false, so a box nobody touched is stored as a
// definite no. Ativo is left out: it is a required field and starts as true on a new row.
const char *const kBooleanos[] = {"Crédito", "Comissionado", "Contas", "Entrada", "TEF"};

} // namespace

using namespace fmDBSimples;

T_fmDBPlanosDePagamento::T_fmDBPlanosDePagamento(QWidget *parent)
    : T_fmDBSimples(parent, u8("PlanosDePagamento"), u8("Planos de Pagamento"), 108)
{
    setObjectName(QStringLiteral("fmDBPlanosDePagamento"));
    // May be null. The form is still built then, but cbFormaDePagamento gets no list and no icons.
    T_dmVendas *dm = T_dmVendas::dmVendas();

    Campo("Código", TFieldType::Smallint)->DisplayFormat = QStringLiteral("000");
    Campo("Descrição", TFieldType::String, 40)->Required = true;
    Campo("Regras", TFieldType::Integer);
    Campo("Ativo", TFieldType::Boolean)->Required = true;
    Campo("Status", TFieldType::Integer);
    TField *natureza = Campo("Natureza", TFieldType::Smallint);
    natureza->Required = true;
    // Without this bit a zero would empty the field, and a required Natureza could not be posted
    // as 0. The bit is added with |= so that others in Tag survive.
    natureza->Tag |= 1;   // 0 ("Todas") is a value
    Campo("Comissionado", TFieldType::Boolean);
    Campo("Crédito", TFieldType::Boolean)->DisplayLabel = u8("Crédito antecipado");
    Campo("Contas", TFieldType::Boolean)->DisplayLabel = u8("Lançamento financeiro");
    Campo("Parcelas", TFieldType::Word);
    Campo("Entrada", TFieldType::Boolean);
    Campo("Dias", TFieldType::Word);
    Campo("Dias2", TFieldType::Word);
    TField *percentual = Campo("PercentualDaEntrada", TFieldType::Float);
    percentual->DisplayLabel = u8("Percentual de Entrada");
    // The quotes make the percent sign plain text, so 25 is shown as 25 with a sign and not
    // multiplied by 100. EditFormat leaves the sign out, so the operator edits a bare number.
    percentual->DisplayFormat = u8("#0.00'%'");
    percentual->EditFormat = u8("#0.00");
    Campo("Juros", TFieldType::BCD)->DisplayFormat = u8("#0.00'%'");
    Campo("ValorMínimo", TFieldType::BCD)->Currency = true;
    Campo("FormaDePagamento", TFieldType::Smallint)->DisplayLabel = u8("Forma de Pagamento");
    Campo("TEF", TFieldType::Boolean);
    Campo("TEF_TipoDeTransação", TFieldType::Word)->DisplayLabel = u8("TEF Tipo de Transação");
    Campo("NFCeEspecie", TFieldType::String, 2);
    Campo("NFCeBandeira", TFieldType::String, 50);
    Campo("NFceCNPJOperadora", TFieldType::String, 50);

    // Boxes made through this helper are watched by eventFilter; one made with Caixa alone would
    // miss the handling of empty fields on focus.
    const auto caixa = [this](const QString &texto, const char *nome, const char *campo) {
        auto *c = Caixa(texto, nome, campo);
        c->installEventFilter(this);
        return c;
    };

    // Each call from here to ckAtivo adds a row to Layout, so the order of the calls is the order
    // on the page.
    edCodigo = Ligado(u8("&Código:"), new TDBEdit, "edCodigo", "Código");
    edDescricao = Ligado(u8("&Descrição:"), new TDBEdit, "edDescricao", "Descrição");
    cbNatureza = Lista(u8("&Natureza:"), "cbNatureza", "Natureza",
                       ListaFixa(this, {{1, u8("Receitas")}, {0, u8("Todas")}, {-1, u8("Despesas")}}));
    ckComissionado = caixa(u8("Co&missionado"), "ckComissionado", "Comissionado");
    ckCredito = caixa(u8("Crédito antecipado"), "ckCredito", "Crédito");
    ckContas = caixa(u8("&Lançamento financeiro "), "ckContas", "Contas");
    edParcelas = Ligado(u8("&Parcelas:"), new TDBNumericEdit, "edParcelas", "Parcelas");
    ckEntrada = caixa(u8("&Entrada"), "ckEntrada", "Entrada");
    edDias = Ligado(u8("D&ias:"), new TDBNumericEdit, "edDias", "Dias");
    edDias2 = Ligado(u8("-"), new TDBNumericEdit, "edDias2", "Dias2");
    edPercentualDaEntrada = Ligado(u8("Entrada %:"), new TDBNumericEdit, "edPercentualDaEntrada", "PercentualDaEntrada");
    cbFormaDePagamento = Lista(u8("&Forma de pagamento:"), "cbFormaDePagamento", "FormaDePagamento",
                               dm ? dm->dsFormasDePagamento : nullptr);
    // Must follow Lista, which sets the list source read here. IconesDaLista also refreshes the
    // list, so rows already loaded get their icons too.
    IconesDaLista(cbFormaDePagamento, cbFormaDePagamento->ListSource(), dmVendas::icFormaDePagamento);
    cbNFCeEspecie = Lista(u8("NFC-e especie:"), "cbNFCeEspecie", "NFCeEspecie",
                          ListaFixa(this,
                                    {{u8("1"), u8("Dinheiro")}, {u8("2"), u8("Cheque")}, {u8("3"), u8("Cartao Credito")},
                                     {u8("4"), u8("CartaoDebito")}, {u8("5"), u8("CreditoLoja")},
                                     {u8("6"), u8("ValeAlimentacao")}, {u8("7"), u8("ValeRefeicao")},
                                     {u8("8"), u8("ValePresente")}, {u8("9"), u8("ValeCombustivel")},
                                     {Funcoes::VarNull(), u8("Outro")}},
                                    TFieldType::String));
    cbNFCeEspecie->setPlaceholderText(u8("Outro"));   // "Outro" is stored as no value
    // The String type is needed for keys such as 01: ListaFixa defaults to Integer, which cannot
    // keep the leading zero.
    cbNFCeBandeira = Lista(u8("NFC-e bandeira:"), "cbNFCeBandeira", "NFCeBandeira",
                           ListaFixa(this,
                                     {{u8("01"), u8("Visa")}, {u8("02"), u8("Mastercard")},
                                      {u8("03"), u8("American Express")}, {u8("04"), u8("Sorocred")},
                                      {u8("99"), u8("Outros")}},
                                     TFieldType::String));
    edNFceCNPJOperadora = Ligado(u8("NFceCNPJOperadora:"), new TDBEdit, "edNFceCNPJOperadora", "NFceCNPJOperadora");
    ckAtivo = caixa(u8("&Ativo"), "ckAtivo", "Ativo");

    // TEF and its transaction kind are kept by the plan but not shown in this layout; they
    // still follow their rules so that a hidden value is never left where it does not apply.
    ckTEF = new TDBCheckBox(sbCampos->widget());
    // Bound by hand because Caixa would add a visible row to Layout. The page widget is the parent
    // and so owns the box.
    ckTEF->setObjectName(QStringLiteral("ckTEF"));
    ckTEF->setText(u8("TE&F"));
    ckTEF->SetDataSource(dsDados);
    ckTEF->SetDataField(u8("TEF"));
    ckTEF->hide();
    cbTEF_TipoDeTransacao = new TDBLookupComboBox(sbCampos->widget());
    cbTEF_TipoDeTransacao->setObjectName(QStringLiteral("cbTEF_TipoDeTransacao"));
    // LigaLista only binds the combo, whereas Lista would also create a caption and a row.
    LigaLista(cbTEF_TipoDeTransacao, dsDados, u8("TEF_TipoDeTransação"),
              ListaFixa(this, {{10, u8("Cartão de crédito à vista")},
                               {11, u8("Cartão de crédito parcelado pelo estabelecimento")},
                               {12, u8("Cartão de crédito parcelado pela administadora")},
                               {20, u8("Cartão de débito à vista")}, {21, u8("Cartão de débito pré-datado")},
                               {22, u8("Cartão de débito parcelado")}, {70, u8("Consulta Cheque")},
                               {71, u8("Garantia de Cheque")}}));
    cbTEF_TipoDeTransacao->hide();
}

bool T_fmDBPlanosDePagamento::eventFilter(QObject *watched, QEvent *event)
{
    // A Boolean box whose field is still empty shows unticked once it is entered.
    if (event->type() == QEvent::FocusIn)
        if (auto *caixa = qobject_cast<TDBCheckBox *>(watched); caixa && caixa->Field() && caixa->Field()->IsNull())
            caixa->setCheckState(Qt::Unchecked);
    // The focus event is not consumed above; the base class still receives it and decides the
    // result.
    return T_fmDBSimples::eventFilter(watched, event);
}

void T_fmDBPlanosDePagamento::tbDadosNewRecord(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosNewRecord(DataSet);
    // A search row stops here, so the presets below do not become search criteria.
    if (SearchMode()) return;
    Field("Ativo")->SetAsBoolean(true);
    Field("Natureza")->SetAsInteger(0);
    Field("Crédito")->SetAsBoolean(false);
    Field("Contas")->SetAsBoolean(true);
    Field("Entrada")->SetAsBoolean(true);
    Field("Comissionado")->SetAsBoolean(true);
    Field("TEF")->SetAsBoolean(false);
}

// A null Field means the change is not tied to one field, so eh answers true for each name and all
// the rules run again. The parameter hides the method of the same name, which is why the campo
// lambda calls this->Field.
void T_fmDBPlanosDePagamento::dsDadosDataChange(TField *Field)
{
    T_fmDBSimples::dsDadosDataChange(Field);
    if (!tbDados->Active()) return;
    const QString nome = Field ? Field->FieldName() : QString();
    const auto eh = [&](const char *campo) { return !Field || nome.compare(u8(campo), Qt::CaseInsensitive) == 0; };
    const auto campo = [this](const char *n) { return this->Field(n); };
    using FuncoesForm::FormCtrlAccess;
    if (eh("Contas")) {
        const bool contas = campo("Contas")->AsBoolean();
        // Both controls follow Contas with caRequired; the down payment percentage follows the
        // same flag without it.
        FormCtrlAccess({edParcelas, cbFormaDePagamento}, contas, FuncoesForm::caRequired);
        FormCtrlAccess({edPercentualDaEntrada}, contas);
    }
    if (eh("Parcelas")) FormCtrlAccess({ckEntrada}, campo("Parcelas")->AsInteger() >= 1);
    if (eh("Parcelas") || eh("Entrada")) {
        // The payments: the instalments, plus the first one when nothing is paid down.
        const int pagamentos = campo("Parcelas")->AsInteger() + (campo("Entrada")->AsBoolean() ? 0 : 1);
        // With Parcelas 2 and Entrada false, pagamentos is 3 and both day boxes open. With
        // Parcelas 2 and Entrada true it is 2 and only edDias opens; with 1 and true, neither
        // does. Either field can change the result, so both trigger this step.
        FormCtrlAccess({edDias}, pagamentos > 1);
        FormCtrlAccess({edDias2}, pagamentos > 2);
    }
    if (eh("FormaDePagamento")) {
        const TField *forma = campo("FormaDePagamento");
        // An empty payment form counts as kind 0, which closes ckTEF without a look-up. The cast
        // matches the Smallint type of the field.
        const int especie = forma->IsNull() ? 0 : FuncoesInfo::Especie(qint16(forma->AsInteger()));
        FormCtrlAccess({ckTEF}, especie == 2 || especie == 3, FuncoesForm::caRequired);
    }
    if (eh("TEF")) FormCtrlAccess({cbTEF_TipoDeTransacao}, campo("TEF")->AsBoolean());
    // The test is inverted: ticking Crédito closes these two boxes, and clearing it opens them.
    if (eh("Crédito")) FormCtrlAccess({ckComissionado, ckContas}, !campo("Crédito")->AsBoolean());
}

void T_fmDBPlanosDePagamento::tbDadosBeforePost(TDataSet *DataSet)
{
    T_fmDBSimples::tbDadosBeforePost(DataSet);
    // Regras has no control on this form, so a null is replaced here by the largest signed 32-bit
    // value. A value already stored is kept.
    if (TField *regras = Field("Regras"); regras->IsNull()) regras->SetAsInteger(2147483647);
    for (const char *nome : kBooleanos)
        if (TField *f = Field(nome); f->IsNull()) f->SetAsBoolean(false);
}
