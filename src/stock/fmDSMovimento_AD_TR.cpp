/*
 * Edits and saves a transfer between two places, each a unit with a sector. There is one set of
 * lines on the form but two orders in the document: the source with sign -1 and the destination
 * with sign 1, both written from the same lines. Carrega therefore reads the lines back from the
 * source order alone, and takes just the unit and sector from the other. The header fields have
 * tick boxes that lock or free their controls; caixas() pairs box and field for checking, loading
 * and remembering, while Habilita puts the resulting state on screen.
 */
#include "stock/fmDSMovimento_AD_TR.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "stock/fmDSMovimento__Funcoes.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

T_fmDSMovimento_AD_TR::T_fmDSMovimento_AD_TR(QWidget *parent) : T_fmDSMovimento_AD(parent)
{
    FModulo = 5;
    setObjectName(u"fmDSMovimento_AD_TR"_s);
    setWindowTitle(u"Transferências"_s);
    CriaCampos({{"TipoDeFavorecido", TFieldType::Smallint, 0, true, "Favorecido"},
                {"Favorecido", TFieldType::String, 20, true, "Favorecido"},
                {"FavorecidoNome", TFieldType::String, 40, false, ""},
                {"Unidade", TFieldType::Smallint, 0, true, "Unidade"},
                {"Setor", TFieldType::Smallint, 0, true, "Setor"},
                {"UnidadeDestino", TFieldType::Smallint, 0, true, "Unidade de destino"},
                {"SetorDestino", TFieldType::Smallint, 0, true, "Setor de destino"},
                {"Itens1", TFieldType::Integer, 0, false, "Itens"},
                {"SubTotal1", TFieldType::BCD, 0, false, "SubTotal"},
                {"DataDaRequisição", TFieldType::DateTime, 0, true, "Data da Requisição"},
                {"DataDeEmissão", TFieldType::DateTime, 0, false, "Data de Emissão"},
                {"Memorando", TFieldType::String, 60, false, "Memorando"}});
    // The payee's kind is a sign, not a code.
    TField *tipo = tbLancamentos->FieldByName(u"TipoDeFavorecido"_s);
    tipo->DisplayFormat.clear();
    tipo->EditFormat.clear();
    // Typed text goes through the same payee lookup that Carrega calls directly, so a code is
    // resolved the same way in both cases.
    tbLancamentos->FieldByName(u"Favorecido"_s)->OnSetText = [this](TField *f, const QString &t) {
        FavorecidoSetText(f, t, edFavorecido);
    };
    ConfereDataDeEmissao();

    auto *painel = new QWidget(this);
    auto *g = new QGridLayout(painel);
    g->setContentsMargins(0, 0, 0, 0);
    CriaCabecalho(painel, g);
    chUnidadeDestino = Caixa("chUnidadeDestino", "Unidade &destino:");
    lcUnidadeDestino = ControlesLigados::Consulta(painel, "lcUnidadeDestino", dsLancamentos, u"UnidadeDestino"_s, qeUnidades, u"Nome"_s);
    chSetorDestino = Caixa("chSetorDestino", "Set&or destino:");
    lcSetorDestino = ControlesLigados::Consulta(painel, "lcSetorDestino", dsLancamentos, u"SetorDestino"_s, qeSetores, u"Descrição"_s);
    g->addWidget(chUnidadeDestino, 2, 0);
    g->addWidget(lcUnidadeDestino, 2, 1);
    g->addWidget(chSetorDestino, 2, 2);
    g->addWidget(lcSetorDestino, 2, 3);

    chTipoDeFavorecido = Caixa("chTipoDeFavorecido", "&Tipo:");
    cbTipoDeFavorecido = new QComboBox(painel);
    cbTipoDeFavorecido->setObjectName(u"cbTipoDeFavorecido"_s);
    // The item's data, not its position, is what the record stores: position 0 is -1 and position
    // 1 is 1. The items can be reordered without touching saved documents.
    cbTipoDeFavorecido->addItem(u"Cliente"_s, -1);
    cbTipoDeFavorecido->addItem(u"Fornecedor"_s, 1);
    chFavorecido = Caixa("chFavorecido", "&Favorecido:");
    edFavorecido = ControlesLigados::Ligado<TDBEdit>(painel, "edFavorecido", dsLancamentos, u"Favorecido"_s);
    edFavorecido->setToolTip(u"Informe o código do favorecido.\nPara pesquisar, informe '*' ou sua descrição inicial."_s);
    edFavorecidoNome = ControlesLigados::Ligado<TDBEdit>(painel, "edFavorecidoNome", dsLancamentos, u"FavorecidoNome"_s);
    // Stays disabled because the name is not typed; it is cleared together with the payee when the
    // kind changes.
    edFavorecidoNome->setEnabled(false);
    g->addWidget(chTipoDeFavorecido, 3, 0);
    g->addWidget(cbTipoDeFavorecido, 3, 1);
    g->addWidget(chFavorecido, 4, 0);
    g->addWidget(edFavorecido, 4, 1);
    g->addWidget(edFavorecidoNome, 4, 2, 1, 2);

    CriaDatas(painel, g, 5);
    CriaMemorando(painel, g, 6);
    sbCampos->addWidget(painel);

    CriaLinhas(sbCampos, 7);
    // The lines show the source's stock and take no taxes.
    EscondeImpostos();
    TabDoCabecalhoAoProduto({chUnidade, chSetor, chUnidadeDestino, chSetorDestino, chTipoDeFavorecido, chFavorecido, chMemorando});

    CriaRodape();
    resize(760, 560);

    // The activated signal comes from a choice by the user, not from setCurrentIndex, so the
    // update in Habilita does not come back here. Exceptions are caught because they must not pass
    // through Qt's signal delivery.
    connect(cbTipoDeFavorecido, &QComboBox::activated, this, [this](int i) {
        try {
            tipoDeFavorecido(i);
        } catch (...) {
            fm::HandleException();
        }
    });
    // The kind's combo box is not bound to the record, so a change in that field has to run
    // Habilita for the box to follow it.
    dsLancamentos->OnDataChange = [this](TDataSource *, TField *f) {
        if (!f || f->FieldName() == u"TipoDeFavorecido") Habilita();
    };
}

// A box listed here is guarded against unticking while its required field is empty, set on loading
// and remembered after saving. The control it enables is listed separately in Habilita, so a new
// box needs an entry in both.
QList<QPair<QCheckBox *, QString>> T_fmDSMovimento_AD_TR::caixas() const
{
    return {{chUnidade, u"Unidade"_s},
            {chSetor, u"Setor"_s},
            {chUnidadeDestino, u"UnidadeDestino"_s},
            {chSetorDestino, u"SetorDestino"_s},
            {chTipoDeFavorecido, u"TipoDeFavorecido"_s},
            {chFavorecido, u"Favorecido"_s},
            {chMemorando, u"Memorando"_s}};
}

void T_fmDSMovimento_AD_TR::FormCreate()
{
    T_fmDSMovimento_AD::FormCreate();
    // Unticking a box keeps its field as it is: a required one must be filled first.
    for (const auto &[c, nome] : caixas()) {
        TField *f = tbLancamentos->FieldByName(nome);
        // A plain copy for the lambda, since structured bindings cannot be captured before C++20.
        QCheckBox *caixa = c;
        connect(caixa, &QCheckBox::clicked, this, [this, caixa, f](bool marcada) {
            // Unticking is refused when the field is required and empty, and a Smallint of 0
            // counts as empty. A destination unit of 0 gets its box ticked again, while the memo,
            // not being required, can be left out. The kind of payee is exempt from the zero test.
            if (marcada || FCarregando || !f->Required || !(f->IsNull() || (f->DataType() == TFieldType::Smallint && f->AsInteger() == 0 && f->FieldName() != u"TipoDeFavorecido")))
                return;
            // With signals blocked, ticking the box again notifies nobody, so Habilita is called
            // by hand. The error comes last, when the form is consistent again.
            const QSignalBlocker bloqueio(caixa);
            caixa->setChecked(true);
            Habilita();
            Funcoes::Erro(u"Por favor, preencha o campo '%1'"_s.arg(f->DisplayName()));
        });
    }
}

void T_fmDSMovimento_AD_TR::FormShow()
{
    AbreListasDoCabecalho();
    // The destination boxes use the same unit and sector queries as the source boxes, so they are
    // refreshed once those lists have been opened.
    lcUnidadeDestino->RefreshList();
    lcSetorDestino->RefreshList();
    T_fmDSMovimento_AD::FormShow();
    // Nothing can be changed in mode 4, so the button has nothing to cancel. The caption is set
    // after the base class has run, so it has the last word.
    if (FModo == 4) buCancelar->setText(u"Fechar"_s);
}

// Brings the controls in line with the mode, the boxes and the record, changing no field. The flag
// breaks the circle in which a control's change would call the method again.
void T_fmDSMovimento_AD_TR::Habilita()
{
    if (habilitando_ || !tbLancamentos->Active()) return;
    const QScopedValueRollback guarda(habilitando_, true);
    const bool editavel = FModo != 4;
    edLancamento->setEnabled(false);
    const QList<QPair<QCheckBox *, QWidget *>> pares = {
        {chUnidade, lcUnidade},         {chSetor, lcSetor},
        {chUnidadeDestino, lcUnidadeDestino}, {chSetorDestino, lcSetorDestino},
        {chTipoDeFavorecido, cbTipoDeFavorecido}, {chFavorecido, edFavorecido},
        {chMemorando, edMemorando}};
    for (const auto &[c, w] : pares) {
        c->setEnabled(editavel);
        w->setEnabled(editavel && c->isChecked());
    }
    edDataDaRequisicao->setEnabled(editavel);
    edDataDeEmissao->setEnabled(editavel);
    const int tipo = tbLancamentos->FieldByName(u"TipoDeFavorecido"_s)->AsInteger();
    // Everything except -1, an empty field included, is shown as a supplier, so the combo box is
    // not left without a selection.
    const int indice = cbTipoDeFavorecido->findData(tipo == -1 ? -1 : 1);
    if (cbTipoDeFavorecido->currentIndex() != indice) cbTipoDeFavorecido->setCurrentIndex(indice);
    HabilitaColunas();
}

void T_fmDSMovimento_AD_TR::tipoDeFavorecido(int Indice)
{
    if (!tbLancamentos->isEditing()) return;
    const int tipo = cbTipoDeFavorecido->itemData(Indice).toInt();
    TField *t = tbLancamentos->FieldByName(u"TipoDeFavorecido"_s);
    // Choosing the kind already set leaves the payee in place.
    if (t->AsInteger() == tipo) return;
    // Read before the kind is written, so the answer describes the record as it was when the user
    // made the choice.
    const bool tinha = !tbLancamentos->FieldByName(u"Favorecido"_s)->IsNull();
    t->SetAsInteger(tipo);
    // A payee of the other kind no longer fits.
    if (tinha) {
        tbLancamentos->FieldByName(u"Favorecido"_s)->Clear();
        tbLancamentos->FieldByName(u"FavorecidoNome"_s)->Clear();
    }
}

void T_fmDSMovimento_AD_TR::ControlEnter(QWidget *Sender)
{
    T_fmDSMovimento_AD::ControlEnter(Sender);
    if (!tbLancamentos->isEditing()) return;
    // An empty payee field is offered the asterisk that starts a search. It is selected, so typing
    // a code simply replaces it.
    if (Sender == edFavorecido && edFavorecido->isEnabled() && edFavorecido->text().trimmed().isEmpty()) {
        edFavorecido->setText(u"*"_s);
        edFavorecido->selectAll();
        return;
    }
    TField *requisicao = tbLancamentos->FieldByName(u"DataDaRequisição"_s);
    for (TDBEdit *e : {edDataDaRequisicao, edDataDeEmissao}) {
        if (Sender != e || !e->isEnabled() || !e->Field()->IsNull()) continue;
        // The requisition date is copied in a new document alone; when an existing one is changed,
        // an empty issue date gets the current moment.
        const bool daRequisicao = e == edDataDeEmissao && !requisicao->IsNull() && FModo == 1;
        {
            const QScopedValueRollback carregando(FCarregando, true);
            e->Field()->SetAsDateTime(daRequisicao ? requisicao->AsDateTime() : TDateTime::now());
        }
        e->selectAll();
    }
}

// Fills the record from remembered choices in mode 1 and from the saved document otherwise. Both
// ways leave a kind and a payee text behind, which are resolved together further down. A failed
// load puts its message in FErroDeCarga and returns early.
void T_fmDSMovimento_AD_TR::Carrega()
{
    carregado_ = {};
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    QString favorecido;
    int tipo = 1;
    if (FModo == 1) {
        FCodigoPedido = 0;
        const QString local = QString::number(Funcoes::UnidadeLocal());
        campo("Unidade")->SetAsInteger(LembradoTexto(u"lcUnidade"_s, local).toInt());
        campo("Setor")->SetAsInteger(LembradoTexto(u"lcSetor"_s, QString::number(Funcoes::SetorLocal())).toInt());
        // Unlike the source, the destination has no local default. Its fallback of 0 counts as
        // empty, so its box will be ticked and the user has to choose.
        campo("UnidadeDestino")->SetAsInteger(LembradoTexto(u"lcUnidadeDestino"_s, u"0"_s).toInt());
        campo("SetorDestino")->SetAsInteger(LembradoTexto(u"lcSetorDestino"_s, u"0"_s).toInt());
        tipo = LembradoTexto(u"cbTipoDeFavorecido"_s, u"1"_s).toInt() == -1 ? -1 : 1;
        favorecido = u"/"_s + LembradoTexto(u"edFavorecido"_s, u"0"_s);
        const QString memorando = LembradoTexto(u"edMemorando"_s);
        if (!memorando.isEmpty()) campo("Memorando")->SetAsString(memorando);
    } else {
        QString erro;
        if (!MovimentoDeEstoque::CarregaPedidos(FCodigoLancamento, carregado_, erro, 2)) {
            FErroDeCarga = erro;
            return;
        }
        const MovimentoDeEstoque::TPedidoComLinhas *origem = nullptr, *destino = nullptr;
        for (const auto &pl : carregado_.Pedidos) {
            // The orders are told apart by sign and not by position, so the sequence in which they
            // were loaded does not matter.
            if (pl.Pedido.Natureza == -1) origem = &pl;
            else if (pl.Pedido.Natureza == 1) destino = &pl;
        }
        if (!origem || !destino) {
            FErroDeCarga = u"Pedidos não encontrados"_s;
            return;
        }
        const FuncoesGrava::TInfoLancamento &l = carregado_.Lancamento;
        campo("Lançamento")->SetAsInteger(l.Codigo);
        campo("Pedido")->SetAsInteger(origem->Pedido.Codigo);
        FCodigoPedido = origem->Pedido.Codigo;
        campo("Unidade")->SetAsInteger(origem->Pedido.Unidade);
        campo("Setor")->SetAsInteger(origem->Pedido.Setor);
        campo("UnidadeDestino")->SetAsInteger(destino->Pedido.Unidade);
        campo("SetorDestino")->SetAsInteger(destino->Pedido.Setor);
        // The supplier is looked at first; a client is used when there is no supplier, and turns
        // the kind to -1. With neither, the text becomes "/0".
        if (!l.Fornecedor.isEmpty()) favorecido = u"/"_s + l.Fornecedor;
        else if (!l.Cliente.isEmpty()) {
            favorecido = u"/"_s + l.Cliente;
            tipo = -1;
        } else
            favorecido = u"/0"_s;
        if (origem->Pedido.DataDaRequisicao != TDateTime()) campo("DataDaRequisição")->SetAsDateTime(origem->Pedido.DataDaRequisicao);
        if (l.DataDeEmissao != TDateTime()) campo("DataDeEmissão")->SetAsDateTime(l.DataDeEmissao);
        if (!l.Memorando.isEmpty()) campo("Memorando")->SetAsString(l.Memorando);
        // The destination order carries the same lines, so loading it as well would double them.
        for (const FuncoesGrava::TInfoPedido_Produto &linha : origem->Linhas) AcrescentaLinha(1, linha);
    }
    // Written before the payee, because a code alone does not tell whether it belongs to a client
    // or a supplier.
    campo("TipoDeFavorecido")->SetAsInteger(tipo);
    try {
        FavorecidoSetText(campo("Favorecido"), favorecido, edFavorecido);
    } catch (const Exception &) {
        // A payee that cannot be resolved leaves the field empty and does not stop the load. The
        // box is then ticked below, since the field is required.
        campo("Favorecido")->Clear();
    }
    {
        const QScopedValueRollback guarda(habilitando_, true);
        for (const auto &[c, nome] : caixas()) {
            // With nothing remembered, the boxes start ticked except the two for the payee.
            const bool padrao = c != chTipoDeFavorecido && c != chFavorecido;
            TField *f = tbLancamentos->FieldByName(nome);
            const bool vazio = f->IsNull() || (f->DataType() == TFieldType::Smallint && nome != u"TipoDeFavorecido" && f->AsInteger() == 0);
            // An empty required field overrules a remembered untick: its control would be locked
            // and the document could not be completed.
            c->setChecked(Lembrado(c->objectName(), padrao) || (vazio && f->Required));
        }
        chQDE->setChecked(true);
        chPreco->setChecked(Lembrado(u"chPreco"_s, false));
        chPrecoTotal->setChecked(Lembrado(u"chPrecoTotal"_s, false));
    }
    Habilita();
}

void T_fmDSMovimento_AD_TR::Grava()
{
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    const qint16 unidade = qint16(campo("Unidade")->AsInteger()), setor = qint16(campo("Setor")->AsInteger());
    const qint16 unidadeDestino = qint16(campo("UnidadeDestino")->AsInteger()),
                 setorDestino = qint16(campo("SetorDestino")->AsInteger());
    // Unit and sector are compared as a pair: from unit 1, sector 2 to unit 1, sector 3 is a
    // transfer, but to unit 1, sector 2 is not. The check stands before anything is built or
    // written.
    if (unidade == unidadeDestino && setor == setorDestino) {
        // With its box unticked the control is disabled and could not take the focus.
        if (lcUnidade->isEnabled()) lcUnidade->setFocus(Qt::OtherFocusReason);
        Funcoes::MyExcept(u"Por favor, escolha unidades/setores distintos para transferência."_s);
    }
    MovimentoDeEstoque::TDocumentoDePedidos d;
    // Starting from the loaded document keeps the values that the form does not show.
    if (FModo == 2) d = carregado_;
    FuncoesGrava::TInfoLancamento &l = d.Lancamento;
    l.Status = 512;
    l.Unidade = unidade;
    l.Tipo = MovimentoDeEstoque::TipoDoModulo(5);
    FuncoesGerais::TipoToHistorico(210, true, l.Historico);
    l.CentroDeResultado = 0;
    const int tipo = campo("TipoDeFavorecido")->AsInteger();
    // Exactly one of client and supplier is kept and the other emptied, because Carrega reads the
    // kind back from which of them is filled. Changing a document from supplier to client would
    // otherwise load as a supplier again.
    if (tipo == -1) {
        l.Cliente = campo("Favorecido")->AsString();
        l.Fornecedor.clear();
    } else if (tipo == 1) {
        l.Fornecedor = campo("Favorecido")->AsString();
        l.Cliente.clear();
    } else
        Funcoes::Nunca(u"Condição inválida."_s);
    l.Memorando = campo("Memorando")->AsString();
    l.DataDeEmissao = campo("DataDeEmissão")->AsDateTime();
    // Without an issue date no session is recorded as having issued the document.
    l.ConexaoDaEmissao = campo("DataDeEmissão")->IsNull() ? 0 : Funcoes::InfoSessao().Sessao;
    l.ValorDoLancamento = campo("SubTotal1")->AsCurrency();

    // The source order first, then the destination's with the same lines.
    QList<MovimentoDeEstoque::TPedidoComLinhas> pedidos(2);
    const qint16 naturezas[2] = {-1, 1};
    for (int i = 0; i < 2; ++i) {
        // In a changed document each order starts from the loaded one with the same sign, and the
        // fields on the form are then written over it.
        for (const auto &pl : std::as_const(carregado_.Pedidos))
            if (FModo == 2 && pl.Pedido.Natureza == naturezas[i]) pedidos[i].Pedido = pl.Pedido;
        FuncoesGrava::TInfoPedido &p = pedidos[i].Pedido;
        p.Natureza = naturezas[i];
        p.Unidade = i == 0 ? unidade : unidadeDestino;
        p.Setor = i == 0 ? setor : setorDestino;
        p.DataDaRequisicao = campo("DataDaRequisição")->AsDateTime();
        p.DataDaEntrega = l.DataDeEmissao;
        // Set 1 is read for both orders; what differs is the sector passed in, the source's first
        // and then the destination's.
        pedidos[i].Linhas = GetInfoProdutos(1, -1, p.Setor);
    }
    d.Pedidos = pedidos;
    MovimentoDeEstoque::GravaPedidos(d);
    // Read back after saving, so that DepoisDeGravar prints the right document. The source is
    // first in the list, which makes its code the one kept, as on loading.
    FCodigoLancamento = d.Lancamento.Codigo;
    FCodigoPedido = d.Pedidos.first().Pedido.Codigo;
}

void T_fmDSMovimento_AD_TR::DepoisDeGravar()
{
    // The saved document must not seem to have failed because of the printer: the error is shown,
    // and the choices below are still remembered.
    try {
        if (ImpressoraDoCaixa::Global()) fmDSMovimento__Funcoes::ImprimirLancamento(FCodigoLancamento, 0);
    } catch (...) {
        fm::HandleException();
    }
    for (const auto &[c, nome] : caixas()) {
        Q_UNUSED(nome);
        Lembra(c);
    }
    // The quantity box is not remembered, since Carrega ticks it whatever was used before.
    for (QCheckBox *c : {chPreco, chPrecoTotal}) Lembra(c);
    const auto valor = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome))->AsString(); };
    Lembra(u"lcUnidade"_s, valor("Unidade"));
    Lembra(u"lcSetor"_s, valor("Setor"));
    Lembra(u"lcUnidadeDestino"_s, valor("UnidadeDestino"));
    Lembra(u"lcSetorDestino"_s, valor("SetorDestino"));
    // Stored as the field's value, -1 or 1, and not as the position in the combo box; Carrega
    // turns the text back into that number.
    Lembra(u"cbTipoDeFavorecido"_s, valor("TipoDeFavorecido"));
    Lembra(u"edFavorecido"_s, valor("Favorecido"));
    Lembra(u"edMemorando"_s, valor("Memorando"));
}
