/*
 * Records inventory counts, each an order under an inventory entry that may hold several.
 * Carrega() fills the form from the branch's open inventory and remembered values for a new count,
 * or from the stored order otherwise, and keeps what it read in carregado_. Grava() starts from
 * that copy, lays the form's fields over it and saves entry and order together. DepoisDeGravar()
 * then prints the count and remembers the choices for the next one. Habilita() decides what may be
 * edited, and habilitando_ keeps it quiet while Carrega() sets the boxes.
 */
#include "stock/fmDSMovimento_AD_IN.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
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

T_fmDSMovimento_AD_IN::T_fmDSMovimento_AD_IN(QWidget *parent) : T_fmDSMovimento_AD(parent)
{
    FModulo = 8;
    setObjectName(u"fmDSMovimento_AD_IN"_s);
    setWindowTitle(u"Inventário"_s);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    // The fields must exist before the header, memo and date controls are built, since those bind
    // to them by name. Unit, sector and closing date are compulsory.
    CriaCampos({{"Unidade", TFieldType::Smallint, 0, true, "Unidade"},
                {"Setor", TFieldType::Smallint, 0, true, "Setor"},
                {"TipoDeContagem", TFieldType::Word, 0, false, "Tipo de Contagem"},
                {"DataDaRequisição", TFieldType::DateTime, 0, true, "Data da Requisição"},
                {"Itens1", TFieldType::Integer, 0, false, "Itens"},
                {"SubTotal1", TFieldType::BCD, 0, false, "SubTotal"},
                {"Memorando", TFieldType::String, 60, false, "Memorando"}});

    auto *painel = new QWidget(this);
    auto *g = new QGridLayout(painel);
    g->setContentsMargins(0, 0, 0, 0);
    CriaCabecalho(painel, g);
    chTipoDeContagem = Caixa("chTipoDeContagem", "Tipo de contagem:");
    cbTipoDeContagem = new QComboBox(painel);
    cbTipoDeContagem->setObjectName(u"cbTipoDeContagem"_s);
    // The item data, 1 or 2, is what the TipoDeContagem field stores; the position in the list is
    // not used as the value.
    cbTipoDeContagem->addItem(u"Todos os produtos"_s, 1);
    cbTipoDeContagem->addItem(u"Alguns produtos"_s, 2);
    chDataDaRequisicao = Caixa("chDataDaRequisicao", "&Encerramento:");
    edDataDaRequisicao = ControlesLigados::Ligado<TDBEdit>(painel, "edDataDaRequisicao", dsLancamentos, u"DataDaRequisição"_s);
    g->addWidget(chTipoDeContagem, 2, 0);
    g->addWidget(cbTipoDeContagem, 2, 1);
    g->addWidget(chDataDaRequisicao, 2, 2);
    g->addWidget(edDataDaRequisicao, 2, 3);
    CriaMemorando(painel, g, 3);
    sbCampos->addWidget(painel);

    CriaLinhas(sbCampos, 11);
    TabDoCabecalhoAoProduto({chUnidade, chSetor, chTipoDeContagem, chDataDaRequisicao, chMemorando});
    CriaRodape();
    resize(760, 600);

    // This combo is not bound to the dataset, so the choice is written here and read back in
    // Habilita(). The activated signal comes only from the user, so the index set by Habilita()
    // does not write to the field.
    connect(cbTipoDeContagem, &QComboBox::activated, this, [this](int i) {
        if (tbLancamentos->isEditing())
            tbLancamentos->FieldByName(u"TipoDeContagem"_s)->SetAsInteger(cbTipoDeContagem->itemData(i).toInt());
    });
    dsLancamentos->OnDataChange = [this](TDataSource *, TField *f) {
        if (!f || f->FieldName() == u"TipoDeContagem") Habilita();
    };
}

void T_fmDSMovimento_AD_IN::FormShow()
{
    // The header's lists are opened before the base shows the form, so unit and sector have their
    // entries by then.
    AbreListasDoCabecalho();
    T_fmDSMovimento_AD::FormShow();
}

void T_fmDSMovimento_AD_IN::Habilita()
{
    // Changes made below can trigger the data source's handler, which calls this method again; the
    // flag makes that second call return.
    if (habilitando_ || !tbLancamentos->Active()) return;
    const QScopedValueRollback guarda(habilitando_, true);
    const bool editavel = FModo != 4;
    // The unit, sector and memo belong to the inventory: fixed once it exists.
    const bool semNumero = tbLancamentos->FieldByName(u"Lançamento"_s)->AsInteger() <= 0;
    const QList<QPair<QCheckBox *, QWidget *>> pares = {{chUnidade, lcUnidade},
                                                       {chSetor, lcSetor},
                                                       {chMemorando, edMemorando},
                                                       {chTipoDeContagem, cbTipoDeContagem},
                                                       {chDataDaRequisicao, edDataDaRequisicao}};
    for (const auto &[c, w] : pares) {
        // With no entry number every box is free. Once there is one, say 57, the boxes for unit,
        // sector and memo are locked, while those for count type and closing date still answer.
        const bool caixaLivre = editavel && (semNumero || (c != chUnidade && c != chSetor && c != chMemorando));
        c->setEnabled(caixaLivre);
        // The field follows the state of its box, even a locked one. If Carrega() checked the box
        // because the inventory had no value there, the field can still be filled in.
        w->setEnabled(editavel && c->isChecked());
    }
    const int tipo = tbLancamentos->FieldByName(u"TipoDeContagem"_s)->AsInteger();
    // Only 2 selects "some products"; an empty or other value shows as 1, the same rule used when
    // loading and saving.
    const int indice = cbTipoDeContagem->findData(tipo == 2 ? 2 : 1);
    if (cbTipoDeContagem->currentIndex() != indice) cbTipoDeContagem->setCurrentIndex(indice);
    HabilitaColunas();
}

void T_fmDSMovimento_AD_IN::ControlEnter(QWidget *Sender)
{
    T_fmDSMovimento_AD::ControlEnter(Sender);
    // An empty closing date is filled with the current moment on entry and selected, so typing
    // replaces it. A date already given is left alone.
    if (Sender == edDataDaRequisicao && tbLancamentos->isEditing() && edDataDaRequisicao->isEnabled()
        && tbLancamentos->FieldByName(u"DataDaRequisição"_s)->IsNull()) {
        tbLancamentos->FieldByName(u"DataDaRequisição"_s)->SetAsDateTime(TDateTime::now());
        edDataDaRequisicao->selectAll();
    }
}

void T_fmDSMovimento_AD_IN::Carrega()
{
    carregado_ = {};
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    const qint32 aberto = MovimentoDeEstoque::InventarioAberto(Funcoes::UnidadeLocal());
    // For a new count this joins it to the open inventory. When an existing one is loaded, the
    // number is replaced further down by that of its own entry.
    if (aberto > 0) campo("Lançamento")->SetAsInteger(aberto);
    bool novo = true;
    qint16 setor = 0;
    TDateTime data;
    if (FModo == 1) {
        FCodigoPedido = 0;
        // Starts from the unit remembered from the last save, or the local one; if an open
        // inventory is found, its own unit takes over below.
        campo("Unidade")->SetAsInteger(LembradoTexto(u"lcUnidade"_s, QString::number(Funcoes::UnidadeLocal())).toInt());
        const QString memorando = LembradoTexto(u"edMemorando"_s);
        if (!memorando.isEmpty()) campo("Memorando")->SetAsString(memorando);
        campo("TipoDeContagem")->SetAsInteger(LembradoTexto(u"cbTipoDeContagem"_s, u"1"_s).toInt() == 2 ? 2 : 1);
        if (aberto > 0) {
            // The count joins the branch's open inventory.
            FuncoesGrava::TInfoLancamento &l = carregado_.Lancamento;
            // The code read must also be the one asked for. Otherwise the load stops with a
            // message in FErroDeCarga, before anything is taken from the entry.
            if (!FuncoesGrava::GetLancamento(aberto, l, true) || l.Codigo != aberto) {
                FErroDeCarga = u"Lançamento não encontrado"_s;
                return;
            }
            // Keeps the entry's edit time as it was read, or an empty string if it has none.
            // Grava() passes it back with the document.
            carregado_.EdicaoLida = Funcoes::VarIsNullOrEmpty(DataBase::ResultQuery(u"SELECT DataDeEdição FROM Lançamentos WHERE Código = :C"_s, aberto))
                                        ? QString()
                                        : DataBase::SrvFDateTime(Funcoes::VarAsDateTime(
                                              DataBase::ResultQuery(u"SELECT DataDeEdição FROM Lançamentos WHERE Código = :C"_s, aberto)));
            campo("Unidade")->SetAsInteger(l.Unidade);
            if (!l.Memorando.isEmpty()) campo("Memorando")->SetAsString(l.Memorando);
            else campo("Memorando")->Clear();
            if (l.Inventario_Tipo == 1 || l.Inventario_Tipo == 2) campo("TipoDeContagem")->SetAsInteger(l.Inventario_Tipo);
            // Joining an inventory does not count as new, so the boxes below are checked only
            // where a value is missing and not from memory.
            novo = false;
        }
        // The sector belongs to the count, so the remembered or local one is proposed even when
        // the count joins an open inventory.
        setor = qint16(LembradoTexto(u"lcSetor"_s, QString::number(Funcoes::SetorLocal())).toInt());
        // The date is remembered as a number of days. Empty or 0 means there is none, and the
        // field is left blank.
        const double lembrada = LembradoTexto(u"edDataDaRequisicao"_s, u"0"_s).toDouble();
        if (lembrada > 0) data = TDateTime(lembrada);
    } else {
        QString erro;
        MovimentoDeEstoque::TDocumentoDePedidos todos;
        if (!MovimentoDeEstoque::CarregaPedidos(FCodigoLancamento, todos, erro)) {
            FErroDeCarga = erro;
            return;
        }
        carregado_.Lancamento = todos.Lancamento;
        carregado_.EdicaoLida = todos.EdicaoLida;
        // Keeps a single order of the entry: the one asked for, or the first if none was. With
        // FCodigoPedido at 0 and orders 10 and 11, order 10 is taken and 11 is passed over because
        // the list is no longer empty.
        for (const auto &pl : std::as_const(todos.Pedidos))
            if (pl.Pedido.Codigo == FCodigoPedido || (FCodigoPedido <= 0 && carregado_.Pedidos.isEmpty())) carregado_.Pedidos = {pl};
        if (carregado_.Pedidos.isEmpty()) {
            FErroDeCarga = u"Pedido não encontrado"_s;
            return;
        }
        const auto &pl = carregado_.Pedidos.first();
        campo("Lançamento")->SetAsInteger(carregado_.Lancamento.Codigo);
        campo("Pedido")->SetAsInteger(pl.Pedido.Codigo);
        // Stores the order actually chosen, which matters when the caller gave none.
        FCodigoPedido = pl.Pedido.Codigo;
        campo("Unidade")->SetAsInteger(carregado_.Lancamento.Unidade);
        if (!carregado_.Lancamento.Memorando.isEmpty()) campo("Memorando")->SetAsString(carregado_.Lancamento.Memorando);
        campo("TipoDeContagem")->SetAsInteger(carregado_.Lancamento.Inventario_Tipo == 2 ? 2 : 1);
        setor = pl.Pedido.Setor;
        data = pl.Pedido.DataDaRequisicao;
        novo = false;
        for (const FuncoesGrava::TInfoPedido_Produto &l : pl.Linhas) AcrescentaLinha(1, l);
    }
    // A sector of 0 leaves the field null, so its box is checked below and the operator can fill
    // it in.
    if (setor > 0) campo("Setor")->SetAsInteger(setor);
    if (data != TDateTime()) campo("DataDaRequisição")->SetAsDateTime(data);
    {
        // Holds Habilita() back while the boxes change one by one; the single call at the end then
        // sees them all in their final state.
        const QScopedValueRollback guarda(habilitando_, true);
        const QList<QPair<QCheckBox *, const char *>> caixas = {{chUnidade, "Unidade"},
                                                               {chSetor, "Setor"},
                                                               {chDataDaRequisicao, "DataDaRequisição"},
                                                               {chTipoDeContagem, "TipoDeContagem"}};
        for (const auto &[c, nome] : caixas) {
            TField *f = campo(nome);
            const bool vazio = f->IsNull() || f->AsInteger() == 0;
            // A new inventory uses the remembered state, but an empty field is opened whatever was
            // remembered, as the operator could not otherwise complete it. In an existing one only
            // the empty fields are opened.
            c->setChecked(novo ? Lembrado(c->objectName(), true) || vazio : vazio);
        }
        chMemorando->setChecked(novo ? Lembrado(u"chMemorando"_s, true) : false);
        chQDE->setChecked(true);
        chPreco->setChecked(Lembrado(u"chPreco"_s, false));
    }
    Habilita();
}

void T_fmDSMovimento_AD_IN::Grava()
{
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    MovimentoDeEstoque::TDocumentoDePedidos d;
    d.EdicaoLida = carregado_.EdicaoLida;
    const qint32 lancamento = campo("Lançamento")->AsInteger();
    // Starting from the loaded entry preserves the data this form does not show. Without a number
    // the entry starts blank.
    if (lancamento > 0) d.Lancamento = carregado_.Lancamento;
    FuncoesGrava::TInfoLancamento &l = d.Lancamento;
    l.Status = 512;
    l.Unidade = qint16(campo("Unidade")->AsInteger());
    l.Tipo = MovimentoDeEstoque::TipoDoModulo(8);
    FuncoesGerais::TipoToHistorico(l.Tipo, true, l.Historico);
    l.CentroDeResultado = 0;
    // An inventory has no supplier or customer: "0" stands for no supplier and the customer is
    // emptied, even over a loaded entry.
    l.Fornecedor = u"0"_s;
    l.Cliente.clear();
    l.Natureza = 0;
    l.Memorando = campo("Memorando")->AsString();
    l.Inventario_Tipo = quint8(campo("TipoDeContagem")->AsInteger() == 2 ? 2 : 1);
    l.Inventario_Setor = qint16(campo("Setor")->AsInteger());
    l.Inventario_DataDoEncerramento = campo("DataDaRequisição")->AsDateTime();
    MovimentoDeEstoque::TPedidoComLinhas pl;
    // A modified count keeps its order's code and remaining data; a new one starts from a blank
    // order.
    if (FModo == 2 && !carregado_.Pedidos.isEmpty()) pl.Pedido = carregado_.Pedidos.first().Pedido;
    FuncoesGrava::TInfoPedido &p = pl.Pedido;
    p.Natureza = 0;
    p.Unidade = l.Unidade;
    p.Setor = qint16(campo("Setor")->AsInteger());
    // Only a new count receives its request time and status here; modifying one leaves both as
    // they were loaded.
    if (FModo == 1) {
        p.DataDaRequisicao = TDateTime::now();
        // The first count of a new inventory is marked as its opening.
        p.Status = lancamento > 0 ? 0 : 4096;
    }
    // Read after the order's sector is set, since the lines are gathered with it.
    pl.Linhas = GetInfoProdutos(1, -1, p.Setor);
    d.Pedidos = {pl};
    MovimentoDeEstoque::GravaPedidos(d);
    // The codes are read back from the document after saving. DepoisDeGravar() prints by them, and
    // the number put in the field is what it tests before remembering the header.
    FCodigoLancamento = d.Lancamento.Codigo;
    FCodigoPedido = d.Pedidos.first().Pedido.Codigo;
    campo("Lançamento")->SetAsInteger(FCodigoLancamento);
}

void T_fmDSMovimento_AD_IN::DepoisDeGravar()
{
    // The count is already saved at this point, so a printing error is shown and the remaining
    // steps still run. Without a cash printer object nothing is printed.
    try {
        if (ImpressoraDoCaixa::Global()) fmDSMovimento__Funcoes::ImprimirLancamento(FCodigoLancamento, FCodigoPedido);
    } catch (...) {
        fm::HandleException();
    }
    const auto valor = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome))->AsString(); };
    if (tbLancamentos->FieldByName(u"Lançamento"_s)->AsInteger() > 0) {
        for (QCheckBox *c : {chUnidade, chSetor, chTipoDeContagem, chMemorando}) Lembra(c);
        Lembra(u"lcUnidade"_s, valor("Unidade"));
        Lembra(u"lcSetor"_s, valor("Setor"));
        Lembra(u"cbTipoDeContagem"_s, valor("TipoDeContagem"));
        Lembra(u"edMemorando"_s, valor("Memorando"));
    }
    Lembra(chDataDaRequisicao);
    TField *data = tbLancamentos->FieldByName(u"DataDaRequisição"_s);
    // Written as days with eight decimals, fine enough to keep the time of day to about a
    // millisecond. A null date is stored as an empty text, which the next load reads as 0 and
    // ignores.
    Lembra(u"edDataDaRequisicao"_s, data->IsNull() ? QString() : QString::number(data->AsDateTime().value(), 'f', 8));
    Lembra(chPreco);
}
