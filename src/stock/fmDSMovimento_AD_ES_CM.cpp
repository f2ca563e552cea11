/*
 * Turns the stock entry dialog into a purchase: charges, a discount and a total are added to the
 * header, and the total is split over seven payment slots. A change in one of the fields involved
 * reaches the data source's handler, which runs totais() to recompute and clear, then Habilita()
 * to open or close the controls by the same slot-by-slot chain. A typed value or the slot's button
 * goes through definePagamento(), which hands the slot to Pagamento. The flag calculando_ is
 * shared by these steps and keeps their own writes from starting them again. On saving, the
 * payments must match the total, Completa() adds plans, accounts and authorisations to the record,
 * and prices are updated afterwards.
 */
#include "stock/fmDSMovimento_AD_ES_CM.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

using namespace Qt::StringLiterals;

namespace MovimentoCM {

// Builds the field name of a slot, counted from 1: plano(3) gives "PlanoDePagamento3". The data
// source's handler recognises these fields by the same prefix, so the two must change together.
QString plano(int n) { return u"PlanoDePagamento"_s + QString::number(n); }
QString valorPago(int n) { return u"ValorPago"_s + QString::number(n); }

} // namespace MovimentoCM

using namespace MovimentoCM;

// The header fields come first because the controls built further down bind to them by name. The
// plan query is only created here; FormShow gives it its SQL and opens it.
T_fmDSMovimento_AD_ES_CM::T_fmDSMovimento_AD_ES_CM(QWidget *parent) : T_fmDSMovimento_AD_ES(parent, 1)
{
    setObjectName(u"fmDSMovimento_AD_ES_CM"_s);
    Pagamento = new T_UNPagamento(this);
    for (int n = 1; n <= 7; ++n) {
        TField *p = CampoDoCabecalho(plano(n), TFieldType::Smallint);
        p->DisplayLabel = u"Plano de pagamento %1"_s.arg(n);
        TField *v = CampoDoCabecalho(valorPago(n), TFieldType::BCD);
        v->DisplayLabel = u"Valor pago %1"_s.arg(n);
        v->DisplayFormat = u",0.00"_s;
        // Null and 0 both mean "no plan" and pass. Any other code must be in the opened plan list.
        // The check is skipped during loading, so a stored plan that has since left the list does
        // not block its document.
        p->OnValidate = [this](TField *f) {
            if (calculando_ || FCarregando || f->IsNull() || f->AsInteger() == 0) return;
            if (!qePlanosDePagamento->Locate(u"Código"_s, f->AsInteger()))
                Funcoes::Nunca(u"Desculpe, plano de pagamento não encontrado."_s);
        };
        p->OnChange = [this, n](TField *) {
            if (calculando_ || FCarregando) return;
            // Another plan: the value was of the plan before.
            const QScopedValueRollback guarda(calculando_, true);
            // The guard above keeps this Clear from reaching the value's own OnChange, which would
            // call definePagamento for a slot just emptied.
            tbLancamentos->FieldByName(valorPago(n))->Clear();
        };
        v->OnChange = [this, n](TField *) {
            if (calculando_ || FCarregando) return;
            // A typed value passes false, so Detalhar stays off; the slot's "..." button makes the
            // same call with true.
            definePagamento(n, false);
        };
    }
    TField *totalPago = CampoDoCabecalho(u"TotalPago"_s, TFieldType::BCD);
    totalPago->DisplayLabel = u"Total pago"_s;
    totalPago->DisplayFormat = u",0.00"_s;
    CampoDoCabecalho(u"DescontoPercentual"_s, TFieldType::BCD)->DisplayLabel = u"Desconto percentual"_s;
    // A purchase may leave the header's sector empty, but each product line must have a price.
    tbLancamentos->FieldByName(u"Setor"_s)->Required = false;
    tbProdutos->FieldByName(u"Preço"_s)->Required = true;

    qePlanosDePagamento = new TQuery(this);
    qePlanosDePagamento->setObjectName(u"qePlanosDePagamento"_s);
    qePlanosDePagamento->LockType = ltReadOnly;
    auto *fontePlanos = new TDataSource(this);
    fontePlanos->SetDataSet(qePlanosDePagamento);

    // ---- Charges, discount and total, then the payment vagas
    auto *painel = new QWidget(this);
    auto *g = new QGridLayout(painel);
    g->setContentsMargins(0, 0, 0, 0);
    chAcrescimos = Caixa("chAcrescimos", "&Acréscimos:");
    edAcrescimos = ControlesLigados::Ligado<TDBNumericEdit>(painel, u"edAcrescimos"_s, dsLancamentos, u"Acréscimos"_s);
    edAcrescimos->setToolTip(u"Informe os acréscimos ao subtotal do lançamento."_s);
    chDescontos = Caixa("chDescontos", "&Descontos:");
    edDescontos = ControlesLigados::Ligado<TDBNumericEdit>(painel, u"edDescontos"_s, dsLancamentos, u"Descontos"_s);
    edDescontos->setToolTip(u"Confirme ou informe o valor do desconto."_s);
    // Like the header's lock boxes: reached by their letter, Tab going from field to field.
    chAcrescimos->setFocusPolicy(Qt::ClickFocus);
    chDescontos->setFocusPolicy(Qt::ClickFocus);
    edTotal = ControlesLigados::Ligado<TDBNumericEdit>(painel, u"edTotal"_s, dsLancamentos, u"Total"_s);
    // The total is the result of totais() and is not typed. Click focus keeps it out of the Tab
    // order while its text can still be selected with the mouse.
    edTotal->SetReadOnly(true);
    edTotal->setFocusPolicy(Qt::ClickFocus);
    g->addWidget(chAcrescimos, 0, 0);
    g->addWidget(edAcrescimos, 0, 1);
    g->addWidget(chDescontos, 0, 2);
    g->addWidget(edDescontos, 0, 3);
    g->addWidget(new QLabel(u"Total:"_s, painel), 0, 4);
    g->addWidget(edTotal, 0, 5);

    auto *rolagem = new QScrollArea(painel);
    rolagem->setObjectName(u"sbPlanosDePagamento"_s);
    // Tab goes from the discount straight to the first plan: the frame is no stop.
    rolagem->setFocusPolicy(Qt::NoFocus);
    rolagem->setWidgetResizable(true);
    auto *vagas = new QWidget(rolagem);
    auto *gs = new QGridLayout(vagas);
    auto *rotuloDosPlanos = new QLabel(u"Plano de pa&gamento:"_s, vagas);
    gs->addWidget(rotuloDosPlanos, 0, 0, 1, 2);
    gs->addWidget(new QLabel(u"Valor:"_s, vagas), 0, 2);
    for (int n = 1; n <= 7; ++n) {
        // Slots count from 1 in field names, object names and grid rows, but from 0 in the arrays:
        // slot 3 is index 2 on row 3. Row 0 holds the headings and row 8 the amount paid.
        const int i = n - 1;
        edPlanoDePagamento[size_t(i)] = ControlesLigados::Ligado<TDBEdit>(vagas, u"edPlanoDePagamento%1"_s.arg(n), dsLancamentos, plano(n));
        if (n == 1) rotuloDosPlanos->setBuddy(edPlanoDePagamento[0]);
        auto *lc = new TDBLookupComboBox(vagas);
        lc->setObjectName(u"lcPlanoDePagamento%1"_s.arg(n));
        lc->SetDataSource(dsLancamentos);
        // The combo is bound to the same field as the code edit beside it, so a plan can be typed
        // by code or picked by description and both show the same choice.
        lc->SetDataField(plano(n));
        lc->SetListSource(fontePlanos);
        lc->SetKeyField(u"Código"_s);
        lc->SetListField(u"Descrição"_s);
        lc->setToolTip(u"Selecione o plano de pagamento %1."_s.arg(n));
        if (n > 1) lc->setPlaceholderText(u"(Nenhum)"_s);
        lcPlanoDePagamento[size_t(i)] = lc;
        edValorPago[size_t(i)] = ControlesLigados::Ligado<TDBNumericEdit>(vagas, u"edValorPago%1"_s.arg(n), dsLancamentos, valorPago(n));
        auto *bu = new QPushButton(u"..."_s, vagas);
        bu->setObjectName(u"buValorPago%1"_s.arg(n));
        bu->setToolTip(u"Clique aqui para ver os valores informados."_s);
        bu->setFocusPolicy(Qt::NoFocus);
        buValorPago[size_t(i)] = bu;
        connect(bu, &QPushButton::clicked, this, [this, n] {
            // The exception is handled inside the slot because Qt does not support one passing
            // through its signal delivery.
            try {
                definePagamento(n, true);
            } catch (...) {
                fm::HandleException();
            }
        });
        edPlanoDePagamento[size_t(i)]->setFixedWidth(50);
        gs->addWidget(edPlanoDePagamento[size_t(i)], n, 0);
        gs->addWidget(lc, n, 1);
        gs->addWidget(edValorPago[size_t(i)], n, 2);
        gs->addWidget(bu, n, 3);
    }
    edTotalPago = ControlesLigados::Ligado<TDBNumericEdit>(vagas, u"edTotalPago"_s, dsLancamentos, u"TotalPago"_s);
    edTotalPago->SetReadOnly(true);
    edTotalPago->setFocusPolicy(Qt::ClickFocus);
    gs->addWidget(new QLabel(u"Valor pago:"_s, vagas), 8, 1);
    gs->addWidget(edTotalPago, 8, 2);
    rolagem->setWidget(vagas);
    rolagem->setMinimumHeight(120);
    g->addWidget(rolagem, 1, 0, 1, 6);
    sbCampos->addWidget(painel);
    resize(780, 720);

    // The handler already installed is kept and called first; replacing it outright would lose the
    // reactions it provides.
    const auto antes = dsLancamentos->OnDataChange;
    dsLancamentos->OnDataChange = [this, antes](TDataSource *s, TField *f) {
        if (antes) antes(s, f);
        // Both flags mean that the dialog itself is changing things. Going on would make totais()
        // and Habilita() call themselves through their own writes.
        if (habilitando_ || calculando_) return;
        const QString nome = f ? f->FieldName() : QString();
        // A null field means the record as a whole changed, so everything is recomputed. The
        // emission date is in the list because a purchase without one has its payment plans
        // cleared.
        if (!f || nome.startsWith(u"PlanoDePagamento") || nome.startsWith(u"ValorPago") || nome == u"SubTotal1"
            || nome == u"Acréscimos" || nome == u"Descontos" || nome == u"DataDeEmissão") {
            totais();
            Habilita();
        }
    };
}

// The handler captures this object. It is removed before the base classes are destroyed, since a
// data change during their teardown would otherwise call into a purchase part that no longer
// exists.
T_fmDSMovimento_AD_ES_CM::~T_fmDSMovimento_AD_ES_CM() { dsLancamentos->OnDataChange = nullptr; }

// Offers active plans within the user's rules whose Natureza is 0 or -1, the latter being the
// value written on the purchase. The sort key is 0 for plan 1 and 1 for the rest, which then
// follow by description.
QString T_fmDSMovimento_AD_ES_CM::SqlDosPlanos()
{
    return u"SELECT Código, Descrição, Ativo, FormaDePagamento\nFROM PlanosDePagamento\nWHERE "_s
           + T_dmVendas::FiltroDeRegras() + u" AND (Ativo = "_s + DataBase::SrvTrue()
           + u") AND (Natureza IN (0, -1))\nORDER BY "_s + DataBase::SrvIIf(u"Código = 1"_s, u"0"_s, u"1"_s)
           + u", Descrição"_s;
}

QList<QPair<QCheckBox *, bool>> T_fmDSMovimento_AD_ES_CM::CaixasLembradas() const
{
    auto r = T_fmDSMovimento_AD_ES::CaixasLembradas();
    // Both boxes default to checked, and Habilita() opens the charges and discount fields only
    // while their box is checked.
    r << qMakePair(chAcrescimos, true) << qMakePair(chDescontos, true);
    return r;
}

void T_fmDSMovimento_AD_ES_CM::FormShow()
{
    // The plans are opened before the base's FormShow, so the combos are filled by the time it
    // runs. A query that is still open is not read again when the form is shown once more.
    if (!qePlanosDePagamento->Active()) {
        qePlanosDePagamento->SetSQL(SqlDosPlanos());
        qePlanosDePagamento->Open();
    }
    for (TDBLookupComboBox *lc : lcPlanoDePagamento) lc->RefreshList();
    T_fmDSMovimento_AD_ES::FormShow();
}

bool T_fmDSMovimento_AD_ES_CM::PodeEmitir() const
{
    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    // With no cash interface at all the answer is no, the same as with a closed cash.
    return caixa && caixa->CaixaAberto();
}

QString T_fmDSMovimento_AD_ES_CM::fornecedor() const
{
    // Only payee type 1 counts as a supplier here. Another type, an empty code and "0" all give an
    // empty string, so callers need a single isEmpty() test.
    if (tbLancamentos->FieldByName(u"TipoDeFavorecido"_s)->AsInteger() != 1) return {};
    const QString f = tbLancamentos->FieldByName(u"Favorecido"_s)->AsString().trimmed();
    return f == u"0" ? QString() : f;
}

// =============================================================================================
// Totals and the payment vagas

void T_fmDSMovimento_AD_ES_CM::totais()
{
    // Outside edit mode the fields cannot be written, so a document being viewed keeps the values
    // it was loaded with.
    if (!tbLancamentos->isEditing()) return;
    const QScopedValueRollback guarda(calculando_, true);
    const auto moeda = [this](const QString &nome) { return tbLancamentos->FieldByName(nome)->AsCurrency(); };
    // Subtotal plus charges minus discount, rounded to two places: 100.00 + 5.00 - 3.00 gives
    // 102.00.
    const Currency total = Funcoes::Rounded(Funcoes::Arredondar2(), 2,
                                            moeda(u"SubTotal1"_s) + moeda(u"Acréscimos"_s) - moeda(u"Descontos"_s));
    // Only a total that differs is written: a new purchase's zero, written, would count as a
    // change of the operator's and "Fechar" would clear the form again instead of closing.
    TField *t = tbLancamentos->FieldByName(u"Total"_s);
    if (t->AsCurrency() != total) t->SetAsCurrency(total);
    const bool emitido = !tbLancamentos->FieldByName(u"DataDeEmissão"_s)->IsNull();
    // A pending purchase carries no plans; each next slot opens while some is left to pay.
    Currency pago;
    bool aberto = emitido && total > Currency();
    // Walks the slots in order, carrying what is paid so far. With a total of 100.00 and 60.00 in
    // slot 1, slot 2 stays open; 40.00 there brings the sum to 100.00, so slot 3 closes and loses
    // any plan it held. Lowering an early value can reopen the next slot, but what was cleared
    // does not come back.
    for (int n = 1; n <= 7; ++n) {
        TField *p = tbLancamentos->FieldByName(plano(n));
        TField *v = tbLancamentos->FieldByName(valorPago(n));
        // Only the first plan is compulsory, and only when there is an emitted total above zero to
        // pay.
        p->Required = n == 1 && aberto;
        if (!aberto && !p->IsNull()) p->Clear();
        // A value cannot stay without its plan. This comes after the plan may have been cleared
        // and before the sum, so a dropped value is not counted as paid.
        if ((p->IsNull() || p->AsInteger() == 0) && !v->IsNull()) v->Clear();
        pago += v->AsCurrency();
        aberto = aberto && !p->IsNull() && p->AsInteger() != 0 && v->AsCurrency() > Currency() && total > pago;
    }
    TField *tp = tbLancamentos->FieldByName(u"TotalPago"_s);
    // Compared first for the same reason as the total: an unneeded write would mark an untouched
    // form as changed.
    if (tp->AsCurrency() != pago) tp->SetAsCurrency(pago);
}

void T_fmDSMovimento_AD_ES_CM::Habilita()
{
    // Enabling controls can itself cause changes that lead back here; the flag ends that loop at
    // the first step.
    if (habilitando_) return;
    T_fmDSMovimento_AD_ES::Habilita();
    if (!tbLancamentos->Active()) return;
    const bool ver = FModo == 4;
    // While a document is being checked, the charges and discount are locked as they are in view
    // mode. The payment slots do not look at this flag and follow only the date and the total.
    const bool conferir = FModo == 2 && FConferir;
    chAcrescimos->setEnabled(!ver && !conferir);
    chDescontos->setEnabled(!ver && !conferir);
    edAcrescimos->setEnabled(!ver && !conferir && chAcrescimos->isChecked());
    edDescontos->setEnabled(!ver && !conferir && chDescontos->isChecked());
    const Currency total = tbLancamentos->FieldByName(u"Total"_s)->AsCurrency();
    // Repeats the chain of totais() for the controls, without touching the data, so it also works
    // in view mode, where all slots are closed. A change to the rule in one method has to be made
    // in the other, or a field could be open while its content is being cleared.
    bool aberto = !ver && !tbLancamentos->FieldByName(u"DataDeEmissão"_s)->IsNull() && total > Currency();
    Currency pago;
    for (int n = 1; n <= 7; ++n) {
        const size_t i = size_t(n - 1);
        TField *p = tbLancamentos->FieldByName(plano(n));
        TField *v = tbLancamentos->FieldByName(valorPago(n));
        edPlanoDePagamento[i]->setEnabled(aberto);
        lcPlanoDePagamento[i]->setEnabled(aberto);
        // Within a slot the plan comes first: the value and its button open once a plan other than
        // 0 is chosen, and the next slot opens once that value is above zero and the total is not
        // yet covered.
        const bool comPlano = aberto && !p->IsNull() && p->AsInteger() != 0;
        edValorPago[i]->setEnabled(comPlano);
        buValorPago[i]->setEnabled(comPlano);
        pago += v->AsCurrency();
        aberto = comPlano && v->AsCurrency() > Currency() && total > pago;
    }
}

void T_fmDSMovimento_AD_ES_CM::definePagamento(int N, bool DoBotao)
{
    const qint32 p = tbLancamentos->FieldByName(plano(N))->AsInteger();
    if (p <= 0) return;
    TInfoPagamento &i = infos_[size_t(N - 1)];
    // The slot's record is reset before being filled, so nothing from an earlier plan is carried
    // over. It lives in the member array and not on the stack, so it stays valid after this method
    // returns.
    i = TInfoPagamento();
    i.Form = this;
    i.Campo = tbLancamentos->FieldByName(valorPago(N));
    i.SP = quint8(N);
    i.Valor = i.Campo->AsCurrency();
    i.Natureza = -1;
    i.Detalhar = DoBotao;
    i.Titular = tbLancamentos->FieldByName(u"FavorecidoNome"_s)->AsString().left(100);
    FuncoesInfo::GetInfoPlanoDePagamento(qint16(p), i.Plano);
    {
        // The record carries the value field itself. With the flag set, a write to that field
        // during the call does not come back here through its OnChange.
        const QScopedValueRollback guarda(calculando_, true);
        Pagamento->DefinePagamento(i);
    }
    // The handler was silent during the call above, so totals and controls are brought up to date
    // by hand, in this order because Habilita() reads the total just computed.
    totais();
    Habilita();
}

void T_fmDSMovimento_AD_ES_CM::ControlEnter(QWidget *Sender)
{
    T_fmDSMovimento_AD_ES::ControlEnter(Sender);
    if (!tbLancamentos->isEditing()) return;
    for (int n = 1; n <= 7; ++n) {
        const size_t i = size_t(n - 1);
        if (Sender == edValorPago[i] && tbLancamentos->FieldByName(valorPago(n))->IsNull()) {
            // What the other vagas leave of the total.
            Currency resto = tbLancamentos->FieldByName(u"Total"_s)->AsCurrency();
            // Total 100.00 with 60.00 in slot 1 proposes 40.00 on entering an empty slot 2. If
            // nothing is left, or the others already exceed the total, the field stays empty.
            for (int m = 1; m <= 7; ++m)
                if (m != n) resto -= tbLancamentos->FieldByName(valorPago(m))->AsCurrency();
            if (resto > Currency()) {
                edValorPago[i]->setText(Funcoes::FormatFloat(u"0.00"_s, resto.toDouble()));
                // Typed for the operator: Tab or Enter takes it as it stands.
                edValorPago[i]->DataLink()->Modified();
                edValorPago[i]->selectAll();
            }
        }
    }
    // A plan is proposed only while the first one is empty, so a choice already made is not
    // replaced.
    if (Sender == edPlanoDePagamento[0] && tbLancamentos->FieldByName(plano(1))->IsNull()) {
        // The supplier's plan, else the installation's plan of expenses.
        qint16 proposto = 0;
        if (const QString f = fornecedor(); !f.isEmpty()) {
            FuncoesInfo::TInfoFavorecido info;
            FuncoesInfo::GetInfoFornecedor(f, info);
            proposto = info.PlanoDePagamento;
        }
        // Being static, the setting is read once for the life of the program; a change to it takes
        // effect after a restart. Zero means no plan is configured, and then nothing is proposed.
        static const int despesas = Funcoes::ReadSystemConfig(0, u"Despesas"_s, u"PlanoDePagamento"_s, 0);
        if (proposto <= 0) proposto = qint16(despesas);
        if (proposto > 0) {
            edPlanoDePagamento[0]->setText(QString::number(proposto));
            // Marked as modified, the proposal is taken like typed text, so it still goes through
            // the field's OnValidate and a code outside the plan list is refused.
            edPlanoDePagamento[0]->DataLink()->Modified();
            edPlanoDePagamento[0]->selectAll();
        }
    }
}

// =============================================================================================
// Lines: the supplier's last price and the tolerated rise

void T_fmDSMovimento_AD_ES_CM::ProdutoSetText(int n, TField *Sender, const QString &Text)
{
    // The base runs first because the product code is read from the field afterwards; the
    // supplier's price then replaces whatever price the line was given. Without a supplier, a
    // valid product or a price above zero, the line is left as the base made it.
    T_fmDSMovimento_AD_ES::ProdutoSetText(n, Sender, Text);
    const QString f = fornecedor();
    if (FCarregando || f.isEmpty() || !tbProdutos->isEditing() || Sender->AsInteger() <= 0) return;
    const Currency preco = Funcoes::VarAsCurrency(DataBase::ResultQuery(
        u"SELECT Preço FROM Produtos_Fornecedores WHERE (Produto = :Produto) AND (Fornecedor = :Fornecedor)"_s,
        QVariantList{Sender->AsInteger(), f}));
    if (preco > Currency()) tbProdutos->FieldByName(u"Preço"_s)->SetAsCurrency(preco);
}

void T_fmDSMovimento_AD_ES_CM::ProdutosBeforePost(int n)
{
    T_fmDSMovimento_AD_ES::ProdutosBeforePost(n);
    const double tolerancia = Funcoes::ReajusteDeDespesaToleravel();
    // A tolerance of zero or less turns the price check off, and lines being loaded are not judged
    // again.
    if (FCarregando || tolerancia <= 0) return;
    const auto avaliacao = MovimentoDeEstoque::AvaliaPreco(
        tbProdutos->FieldByName(u"Produto"_s)->AsInteger(), tbProdutos->FieldByName(u"Descrição"_s)->AsString(),
        tbProdutos->FieldByName(u"Preço"_s)->AsCurrency(), tbProdutos->FieldByName(u"PreçoDeCompra"_s)->AsCurrency(),
        tolerancia);
    // A rise beyond the tolerance needs a password. If it is refused, EAbort stops the post
    // without an error message and nothing joins the list of authorisations. A reduction only
    // shows its message and the line goes through.
    if (avaliacao.Reajuste == MovimentoDeEstoque::TReajuste::Aumento) {
        fmDLSenha::TAutorizacao a;
        if (!fmDLSenha::SabeDaSenha(u"Pedidos_Produtos"_s, u"Reajuste"_s, avaliacao.Mensagem, u"opEstoqueRat"_s, a))
            throw EAbort();
        // Audited with the purchase, when it is saved.
        Autorizacoes << a;
    } else if (avaliacao.Reajuste == MovimentoDeEstoque::TReajuste::Reducao) {
        Funcoes::Alerta(avaliacao.Mensagem);
    }
}

// =============================================================================================
// Loading and saving

void T_fmDSMovimento_AD_ES_CM::Carrega()
{
    // Authorisations and payment details belong to one document; both are emptied before the next
    // is loaded, so they cannot be saved with it.
    Autorizacoes.clear();
    Pagamento->Limpa();
    T_fmDSMovimento_AD_ES::Carrega();
}

void T_fmDSMovimento_AD_ES_CM::Grava()
{
    // Only an emitted purchase has to be paid in full, as a pending one has no plans. With a total
    // of 100.00 and 60.00 paid, the save stops with a difference of 40.00, reported on the first
    // plan; a negligible difference passes.
    if (!tbLancamentos->FieldByName(u"DataDeEmissão"_s)->IsNull()) {
        const Currency diferenca =
            tbLancamentos->FieldByName(u"Total"_s)->AsCurrency() - tbLancamentos->FieldByName(u"TotalPago"_s)->AsCurrency();
        if (!Funcoes::DiferencaIrrisoria(diferenca))
            FuncoesForm::FieldValidateError(tbLancamentos->FieldByName(plano(1)),
                                            u"Perdão, o valor informado "_s + Funcoes::MyFormatFloat2(false, 2, diferenca)
                                                + u" não corresponde ao valor total do lançamento."_s);
    }
    T_fmDSMovimento_AD_ES::Grava();
    // Cleared only once the base has saved. If the save throws, the authorisations remain for the
    // next try and the supervisor need not be asked again.
    Autorizacoes.clear();
}

void T_fmDSMovimento_AD_ES_CM::Completa(MovimentoDeEstoque::TGravacao &G)
{
    FuncoesGrava::TInfoLancamento &l = G.Documento.Lancamento;
    l.Natureza = -1;
    l.Status = 512 + 256;
    // All seven slots are copied, with plan 0 and value 0 for the empty ones, so a slot emptied
    // since the last save does not keep its old content in the record.
    for (int n = 1; n <= 7; ++n) {
        FuncoesGrava::TInfoLancamento_Plano &p = l.Planos[size_t(n - 1)];
        p.PlanoDePagamento = qint16(tbLancamentos->FieldByName(plano(n))->AsInteger());
        p.ValorPago = tbLancamentos->FieldByName(valorPago(n))->AsCurrency();
    }
    l.RegravarPlanos = true;
    // Accounts are collected only when there is an emission date; a pending purchase is saved
    // without them.
    if (l.DataDeEmissao != TDateTime()) Pagamento->GetContas(G.Contas, -1, Currency(), Currency());
    G.Autorizacoes = Autorizacoes;
}

void T_fmDSMovimento_AD_ES_CM::DepoisDeGravar()
{
    // Copied before the base runs, so the price update below works on what was saved, whatever the
    // base then does to the form.
    linhasGravadas_ = ultimoGravado_.Linhas;
    fornecedorGravado_ = ultimoGravado_.Lancamento.Fornecedor;
    T_fmDSMovimento_AD_ES::DepoisDeGravar();
    if (!fornecedorGravado_.isEmpty()) {
        try {
            MovimentoDeEstoque::AtualizaPrecos(fornecedorGravado_, linhasGravadas_);
        } catch (...) {
            // The purchase itself is saved: the prices are told and left.
            fm::HandleException();
        }
    }
    // Outside the supplier test and after the catch, so it also runs for a purchase without a
    // supplier or when the price update failed.
    FuncoesGerais::PrecoDeCusto(0);
}
