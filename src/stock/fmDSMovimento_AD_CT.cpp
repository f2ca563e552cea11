/*
 * Enters a supplier's quote into a stock quotation. When Carrega finds an open quotation for the
 * local branch, an added document becomes one more quote under it; with none open, a new quotation
 * is started without a supplier. That state, read from the header's Lançamento, decides in
 * habilita which controls are open and in Grava which values are written. Carrega keeps what it
 * read in carregado_, Grava builds the document from it and leaves the result in gravado_, and
 * DepoisDeGravar relies on that copy, so the three must run in this order.
 */
#include "stock/fmDSMovimento_AD_CT.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGravaLancamentos.h"
#include "shell/ControlesLigados.h"
#include "shell/FuncoesForm.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "printing/ImpressoraDoCaixa.h"
#include "stock/fmDSMovimento__Funcoes.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace MovimentoCT {

} // namespace MovimentoCT

using namespace MovimentoCT;

T_fmDSMovimento_AD_CT::T_fmDSMovimento_AD_CT(QWidget *parent) : T_fmDSMovimento_AD(parent)
{
    // FinalidadeDoConjunto returns this value unless overridden, so it also decides which products
    // the lines accept.
    FModulo = 9;
    setObjectName(u"fmDSMovimento_AD_CT"_s);
    setWindowTitle(u"Cotação"_s);
    struct TCampo {
        const char *nome;
        TFieldType tipo;
        int tamanho;
        bool obrigatorio;
        const char *rotulo;
    };
    // Fornecedor is declared optional because habilita switches its Required with the state of the
    // document. An empty label, as for FornecedorNome, leaves the field's own name in the
    // messages.
    for (const TCampo &c : {TCampo{"Unidade", TFieldType::Smallint, 0, true, "Unidade"},
                            {"Setor", TFieldType::Smallint, 0, true, "Setor"},
                            {"Fornecedor", TFieldType::String, 20, false, "Fornecedor"},
                            {"FornecedorNome", TFieldType::String, 40, false, ""},
                            {"Itens1", TFieldType::Integer, 0, false, "Itens"},
                            {"SubTotal1", TFieldType::BCD, 0, false, "SubTotal"},
                            {"DataDaRequisição", TFieldType::DateTime, 0, true, "Data da Requisição"},
                            {"Memorando", TFieldType::String, 60, false, "Memorando"}}) {
        TField *f = CampoDoCabecalho(QString::fromUtf8(c.nome), c.tipo, c.tamanho, c.obrigatorio);
        if (*c.rotulo) f->DisplayLabel = QString::fromUtf8(c.rotulo);
        if (c.tipo == TFieldType::BCD) f->DisplayFormat = u",0.00"_s;
        if (c.tipo == TFieldType::DateTime) {
            f->DisplayFormat = u"dd/mm/yyyy hh:nn"_s;
            f->EditMask = Funcoes::DateTimeEditMask();
        }
    }
    tbLancamentos->FieldByName(u"Itens1"_s)->Tag = 1;
    tbLancamentos->FieldByName(u"SubTotal1"_s)->Tag = 1;
    // Blank text clears the code and the name together, so no name is left behind without its
    // supplier. Otherwise the search hands back a list in r whose second value is the name; if the
    // search throws, the name is not touched.
    tbLancamentos->FieldByName(u"Fornecedor"_s)->OnSetText = [this](TField *f, const QString &t) {
        TField *nome = tbLancamentos->FieldByName(u"FornecedorNome"_s);
        if (t.trimmed().isEmpty()) {
            f->Clear();
            nome->Clear();
            return;
        }
        QVariant r;
        FuncoesBusca::FornecedorSetText(edFornecedor, f, t.trimmed(), {}, r);
        nome->SetAsString(Funcoes::VarAsString(r.toList().value(1)));
    };

    auto *painel = new QWidget(this);
    auto *g = new QGridLayout(painel);
    g->setContentsMargins(0, 0, 0, 0);
    // Passed to CriaCabecalho in place of its default Caixa, so the branch and sector boxes call
    // this class's habilita, as the memo box below does.
    const auto caixa = [this](const char *nome, const char *texto) {
        auto *c = new QCheckBox(QString::fromUtf8(texto), this);
        c->setObjectName(QString::fromLatin1(nome));
        connect(c, &QCheckBox::toggled, this, [this] { habilita(); });
        return c;
    };
    const auto rotulo = [painel](const char *texto, QWidget *buddy) {
        return FuncoesForm::Rotulo(QString::fromUtf8(texto), buddy, painel);
    };
    // Takes grid rows 0 and 1, which is why the rows below start at 2, and creates lcSetor, so it
    // must come before the hint is set.
    CriaCabecalho(painel, g, caixa);
    lcSetor->setToolTip(u"Selecione o setor do pedido."_s);
    edFornecedor = ControlesLigados::Ligado<TDBEdit>(painel, "edFornecedor", dsLancamentos, u"Fornecedor"_s);
    edFornecedor->setToolTip(u"Informe o código do fornecedor.\nPara pesquisar, informe '*' ou sua descrição inicial."_s);
    edFornecedorNome = ControlesLigados::Ligado<TDBEdit>(painel, "edFornecedorNome", dsLancamentos, u"FornecedorNome"_s);
    edFornecedorNome->setEnabled(false);
    g->addWidget(rotulo("&Fornecedor:", edFornecedor), 2, 0);
    g->addWidget(edFornecedor, 2, 1);
    g->addWidget(edFornecedorNome, 2, 2, 1, 2);
    // The screen calls this date the expected delivery, but it is the order's DataDaRequisicao
    // that Carrega reads and Grava writes.
    edDataDaRequisicao = ControlesLigados::Ligado<TDBEdit>(painel, "edDataDaRequisicao", dsLancamentos, u"DataDaRequisição"_s);
    edDataDaRequisicao->setToolTip(u"Informe e data de requisição do pedido."_s);
    g->addWidget(rotulo("&Prev de entrega:", edDataDaRequisicao), 3, 0);
    g->addWidget(edDataDaRequisicao, 3, 1);
    chMemorando = caixa("chMemorando", "&Memorando:");
    edMemorando = ControlesLigados::Ligado<TDBEdit>(painel, "edMemorando", dsLancamentos, u"Memorando"_s);
    edMemorando->setToolTip(u"Informe o memorando do movimento."_s);
    g->addWidget(chMemorando, 4, 0);
    g->addWidget(edMemorando, 4, 1, 1, 3);
    sbCampos->addWidget(painel);

    // Creates tbProdutos and the column boxes, which HabilitaColunas, Carrega and ProdutoSetText
    // use without testing for null.
    CriaLinhas(sbCampos, 9);

    CriaRodape();
    resize(760, 520);
    // Only a change reported without a field runs habilita; an edit to a single field, such as
    // typing the memo, does not.
    dsLancamentos->OnDataChange = [this](TDataSource *, TField *f) {
        if (!f) habilita();
    };
}

void T_fmDSMovimento_AD_CT::FormShow()
{
    // The lists are read before the base class shows the dialog, so whatever it does with the
    // branch and sector finds them open.
    AbreListasDoCabecalho();
    T_fmDSMovimento_AD::FormShow();
}

// A code of "0" counts as no supplier, so callers need only test for an empty string.
QString T_fmDSMovimento_AD_CT::fornecedor() const
{
    const QString f = tbLancamentos->FieldByName(u"Fornecedor"_s)->AsString().trimmed();
    return f == u"0" ? QString() : f;
}

// With Lançamento 0 in mode 1, the lock boxes are open and the supplier is closed; with Lançamento
// 57, the supplier is open and required while branch, sector and memo are fixed. Mode 4 closes
// both groups and the date.
void T_fmDSMovimento_AD_CT::habilita()
{
    if (habilitando_ || !tbLancamentos->Active()) return;
    const QScopedValueRollback guarda(habilitando_, true);
    const bool ver = FModo == 4;
    const bool nova = tbLancamentos->FieldByName(u"Lançamento"_s)->AsInteger() <= 0;
    // A quote added to the open quotation names its supplier; the quotation's own fields stay.
    const bool comFornecedor = !nova && !ver;
    edFornecedor->setEnabled(comFornecedor);
    // Required follows the enabled state: a supplier the operator cannot reach must not stop the
    // header from being posted.
    tbLancamentos->FieldByName(u"Fornecedor"_s)->Required = comFornecedor;
    const QList<QPair<QCheckBox *, QWidget *>> pares = {{chUnidade, lcUnidade}, {chSetor, lcSetor}, {chMemorando, edMemorando}};
    for (const auto &[c, w] : pares) {
        c->setEnabled(nova && !ver);
        // The control also needs its own box ticked, so unticking a box locks the value it holds.
        w->setEnabled(nova && !ver && c->isChecked());
    }
    edDataDaRequisicao->setEnabled(!ver);
    HabilitaColunas();
}

// The base class runs first; here the column boxes themselves are closed in view mode, so a column
// cannot be reopened there.
void T_fmDSMovimento_AD_CT::HabilitaColunas()
{
    T_fmDSMovimento_AD::HabilitaColunas();
    for (QCheckBox *c : {chQDE, chPreco, chTributacao, chPrecoTotal, chIPI}) c->setEnabled(FModo != 4);
}

void T_fmDSMovimento_AD_CT::ControlEnter(QWidget *Sender)
{
    T_fmDSMovimento_AD::ControlEnter(Sender);
    // The current time is offered only when the field is empty, so a loaded or typed date survives
    // a second visit. It is selected so that typing replaces it.
    if (Sender == edDataDaRequisicao && tbLancamentos->isEditing() && edDataDaRequisicao->isEnabled()
        && tbLancamentos->FieldByName(u"DataDaRequisição"_s)->IsNull()) {
        tbLancamentos->FieldByName(u"DataDaRequisição"_s)->SetAsDateTime(TDateTime::now());
        edDataDaRequisicao->selectAll();
    }
}

// =============================================================================================

void T_fmDSMovimento_AD_CT::ProdutoSetText(int n, TField *Sender, const QString &Text)
{
    // The base must resolve the typed text first: the code it leaves in Sender is what the price
    // query uses.
    T_fmDSMovimento_AD::ProdutoSetText(n, Sender, Text);
    const QString f = fornecedor();
    // While loading, the stored price of a line must stand, and without a supplier there is no
    // price to look up.
    if (FCarregando || f.isEmpty() || !tbProdutos->isEditing() || Sender->AsInteger() <= 0) return;
    const Currency preco = Funcoes::VarAsCurrency(DataBase::ResultQuery(
        u"SELECT Preço FROM Produtos_Fornecedores WHERE (Produto = :Produto) AND (Fornecedor = :Fornecedor)"_s,
        QVariantList{Sender->AsInteger(), f}));
    // A supplier price of zero leaves the line's price as the base left it.
    if (preco > Currency()) tbProdutos->FieldByName(u"Preço"_s)->SetAsCurrency(preco);
}

// Fills the header, then the supplier, the boxes and the lines. A document that cannot be read
// leaves its message in FErroDeCarga and returns before the later steps.
void T_fmDSMovimento_AD_CT::Carrega()
{
    carregado_ = {};
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    const qint32 aberta = MovimentoDeEstoque::CotacaoAberta(Funcoes::UnidadeLocal());
    // Set in every mode, but modes 2 and 4 replace it below with the code of the document they
    // load.
    if (aberta > 0) campo("Lançamento")->SetAsInteger(aberta);
    QString fornecedorInicial;
    if (FModo == 1) {
        // Mode 1 keeps the dialog open after a save, and Grava leaves the saved order's code here;
        // the next document must start without it.
        FCodigoPedido = 0;
        qint16 unidade = qint16(LembradoTexto(u"lcUnidade"_s, QString::number(Funcoes::UnidadeLocal())).toInt());
        QString memorando = LembradoTexto(u"edMemorando"_s);
        if (aberta > 0) {
            if (!FuncoesGrava::GetLancamento(aberta, carregado_.Lancamento, false)) {
                FErroDeCarga = u"Lançamento não encontrado"_s;
                return;
            }
            // An open quotation's branch and memo win over the remembered ones, since the new
            // quote belongs to it.
            unidade = carregado_.Lancamento.Unidade;
            memorando = carregado_.Lancamento.Memorando;
        } else
            fornecedorInicial = u"/0"_s;
        campo("Unidade")->SetAsInteger(unidade);
        const int setor = LembradoTexto(u"lcSetor"_s, QString::number(Funcoes::SetorLocal())).toInt();
        if (setor > 0) campo("Setor")->SetAsInteger(setor);
        if (!memorando.isEmpty()) campo("Memorando")->SetAsString(memorando);
    } else {
        QString erro;
        if (!MovimentoDeEstoque::CarregaCotacao(FCodigoLancamento, FCodigoPedido, carregado_, erro)) {
            FErroDeCarga = erro;
            return;
        }
        campo("Lançamento")->SetAsInteger(carregado_.Lancamento.Codigo);
        campo("Pedido")->SetAsInteger(carregado_.Pedido.Codigo);
        campo("Unidade")->SetAsInteger(carregado_.Lancamento.Unidade);
        if (carregado_.Pedido.Setor > 0) campo("Setor")->SetAsInteger(carregado_.Pedido.Setor);
        // A missing date leaves the field null, which lets ControlEnter offer the current time.
        if (carregado_.Pedido.DataDaRequisicao != TDateTime())
            campo("DataDaRequisição")->SetAsDateTime(carregado_.Pedido.DataDaRequisicao);
        if (!carregado_.Lancamento.Memorando.isEmpty()) campo("Memorando")->SetAsString(carregado_.Lancamento.Memorando);
        // Vendedor holds the supplier's code: 35 becomes the text "/35".
        if (FModo == 2) fornecedorInicial = u"/"_s + QString::number(carregado_.Pedido.Vendedor);
    }
    if (!fornecedorInicial.isEmpty()) {
        // SetText goes through the field's OnSetText, which also fills the name. A supplier that
        // is not accepted is cleared and the rest of the document still loads.
        try {
            campo("Fornecedor")->SetText(fornecedorInicial);
        } catch (const Exception &) {
            campo("Fornecedor")->Clear();
        }
    }
    {
        // Holding the flag keeps each toggled signal from running habilita while the boxes are
        // only partly set.
        const QScopedValueRollback guarda(habilitando_, true);
        // The branch and sector boxes are ticked despite a remembered untick when their field has
        // no value; otherwise a required field would be both empty and locked.
        chUnidade->setChecked(Lembrado(u"chUnidade"_s, true) || campo("Unidade")->AsInteger() == 0);
        chSetor->setChecked(Lembrado(u"chSetor"_s, true) || campo("Setor")->IsNull());
        chMemorando->setChecked(Lembrado(u"chMemorando"_s, true));
        chQDE->setChecked(Lembrado(u"chQDE"_s, true));
        chPreco->setChecked(Lembrado(u"chPreco"_s, true));
        chTributacao->setChecked(Lembrado(u"chTributacao"_s, false));
        chPrecoTotal->setChecked(Lembrado(u"chPrecoTotal"_s, false));
        chIPI->setChecked(Lembrado(u"chIPI"_s, false));
    }
    // In mode 1 carregado_ was reset and received at most the launch, so this adds nothing and the
    // quote starts without lines.
    for (const FuncoesGrava::TInfoPedido_Produto &l : carregado_.Linhas) AcrescentaLinha(1, l);
}

void T_fmDSMovimento_AD_CT::Grava()
{
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    const qint32 lancamento = campo("Lançamento")->AsInteger();
    if (lancamento > 0 && FModo == 1 && campo("Fornecedor")->IsNull())
        DataBase::CheckRequiredFields({campo("Fornecedor")}, true);
    MovimentoDeEstoque::TDocumento d;
    // Modifying starts from the whole loaded document, so values the dialog does not show are
    // kept. Adding takes at most the open quotation's launch, with a fresh order.
    if (FModo == 2) d = carregado_;
    else {
        d.Lancamento = lancamento > 0 ? carregado_.Lancamento : FuncoesGrava::TInfoLancamento();
        d.Lancamento.Codigo = lancamento;
    }
    // Skipped when a quote is added to an open quotation: with Lançamento 57 in mode 1, its branch
    // and memo stay as loaded.
    if (FModo == 2 || lancamento <= 0) {
        d.Lancamento.Unidade = qint16(campo("Unidade")->AsInteger());
        d.Lancamento.Memorando = campo("Memorando")->AsString();
    }
    FuncoesGrava::TInfoPedido &p = d.Pedido;
    p.Setor = qint16(campo("Setor")->AsInteger());
    p.DataDaRequisicao = campo("DataDaRequisição")->AsDateTime();
    // A new quotation leaves Vendedor at its default, whatever the supplier field holds.
    if (lancamento > 0) p.Vendedor = campo("Fornecedor")->AsInteger();
    // The -1 takes the lines of every order in the set, and they replace those loaded. The sector
    // must already be read, because each line receives it.
    d.Linhas = GetInfoProdutos(1, -1, p.Setor);
    // EdicaoLida comes from the load, not from a fresh read. The codes kept below are taken from d
    // after this call.
    MovimentoDeEstoque::GravaCotacao(FModo, d, carregado_.EdicaoLida);
    gravado_ = d;
    FCodigoLancamento = d.Lancamento.Codigo;
    FCodigoPedido = d.Pedido.Codigo;
}

void T_fmDSMovimento_AD_CT::DepoisDeGravar()
{
    // The document is already saved here, so a printing failure is reported and the steps below
    // still run.
    try {
        // Offered on the cash printer, where this workstation has one.
        if (ImpressoraDoCaixa::Global())
            fmDSMovimento__Funcoes::ImprimirLancamento(FCodigoLancamento, FCodigoPedido);
    } catch (...) {
        fm::HandleException();
    }
    if (const QString f = fornecedor(); !f.isEmpty()) {
        try {
            MovimentoDeEstoque::AtualizaPrecosDoFornecedor(f, gravado_.Linhas);
        } catch (...) {
            // The quote is saved: the prices are told and left.
            fm::HandleException();
        }
    }
    if (tbLancamentos->FieldByName(u"Lançamento"_s)->AsInteger() > 0) {
        for (QCheckBox *c : {chUnidade, chSetor, chMemorando}) Lembra(c);
        Lembra(u"lcUnidade"_s, tbLancamentos->FieldByName(u"Unidade"_s)->AsString());
        Lembra(u"lcSetor"_s, tbLancamentos->FieldByName(u"Setor"_s)->AsString());
        Lembra(u"edMemorando"_s, tbLancamentos->FieldByName(u"Memorando"_s)->AsString());
    }
    // Column choices are remembered after each save, whatever the header's Lançamento.
    for (QCheckBox *c : {chQDE, chPreco, chTributacao, chPrecoTotal, chIPI}) Lembra(c);
}
