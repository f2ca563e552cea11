/*
 * Builds the window that enters, closes and shows purchases, entries and exits, the module number
 * given to the constructor deciding title, histories and which boxes start ticked. Carrega fills
 * one record of fields, either from the values remembered at the last save or from the stored
 * document, and keeps that document in carregado_. While the user works, changes of the key fields
 * come back through dsLancamentos to Habilita, which decides what may be edited and clears what no
 * longer applies. Grava then builds the new document from the fields and grid rows, starting from
 * carregado_ where the record is kept, and DepoisDeGravar prints it and remembers the choices for
 * the next one.
 */
#include "stock/fmDSMovimento_AD_ES.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "printing/ImpressoraDoCaixa.h"
#include "stock/fmDSMovimento__Funcoes.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace MovimentoES {

} // namespace MovimentoES

using namespace MovimentoES;

T_fmDSMovimento_AD_ES::T_fmDSMovimento_AD_ES(QWidget *parent, quint8 Modulo) : T_fmDSMovimento_AD(parent)
{
    FModulo = Modulo;
    setWindowTitle(Modulo == 1 ? u"Compras"_s : Modulo == 4 ? u"Saídas"_s : u"Entradas"_s);
    // The fourth value of each entry makes the field required. NFSérie starts optional here, but
    // Habilita switches its Required as the invoice number comes and goes.
    CriaCampos({{"Unidade", TFieldType::Smallint, 0, true, "Unidade"},
                {"Setor", TFieldType::Smallint, 0, false, "Setor"},
                {"Histórico", TFieldType::String, 10, true, "Histórico"},
                {"TipoDeFavorecido", TFieldType::Smallint, 0, true, "Favorecido"},
                {"Favorecido", TFieldType::String, 20, true, "Favorecido"},
                {"FavorecidoNome", TFieldType::String, 40, false, ""},
                {"Transportador", TFieldType::Integer, 0, false, "Transportador"},
                {"Itens1", TFieldType::Integer, 0, false, "Itens"},
                {"SubTotal1", TFieldType::BCD, 0, false, "SubTotal"},
                {"Acréscimos", TFieldType::BCD, 0, false, "Acréscimos"},
                {"Descontos", TFieldType::BCD, 0, false, "Descontos"},
                {"Total", TFieldType::BCD, 0, false, "Total"},
                {"DataDaRequisição", TFieldType::DateTime, 0, true, "Data da Requisição"},
                {"DataDeConferência", TFieldType::DateTime, 0, false, "Data de Conferência"},
                {"DataDeEmissão", TFieldType::DateTime, 0, false, "Data de Emissão"},
                {"NF", TFieldType::Integer, 0, false, "NF"},
                {"NFSérie", TFieldType::String, 5, false, "Série da NF"},
                {"Memorando", TFieldType::String, 60, false, "Memorando"}},
               false);
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    for (const char *nome : {"Itens1", "SubTotal1", "Acréscimos", "Descontos", "Total"}) campo(nome)->Tag = 1;
    // Typed text goes through the same FavorecidoSetText that Carrega calls directly, so a typed
    // payee and a loaded one are set by one route.
    campo("Favorecido")->OnSetText = [this](TField *f, const QString &t) { FavorecidoSetText(f, t, edFavorecido); };
    ConfereDataDeEmissao();

    // The list depends on the module. FormShow opens this query and the carriers' one if they are
    // still closed.
    qeHistoricos = ControlesLigados::Lista(this, "qeHistoricos", SqlDosHistoricos(Modulo));
    qeTransportadores = ControlesLigados::Lista(this, "qeTransportadores", u"SELECT Código, Nome FROM Fornecedores WHERE (Transportador = "_s + DataBase::SrvTrue()
                                  + u") ORDER BY Nome"_s);

    // ---- The header, in the order Tab walks it
    auto *painel = new QWidget(this);
    grade_ = new QGridLayout(painel);
    grade_->setContentsMargins(0, 0, 0, 0);
    const auto rotulo = [painel](const char *texto, QWidget *buddy) {
        return FuncoesForm::Rotulo(QString::fromUtf8(texto), buddy, painel);
    };
    // Qt's default Tab chain follows the order of creation, so moving a block below also moves its
    // place in the chain. Grid rows are numbered by hand from 2 to 9: a row put in between means
    // renumbering those under it, including the 9 handed to CriaMemorando.
    CriaCabecalho(painel, grade_, {}, u"(Setor do produto)"_s);

    chHistorico = Caixa("chHistorico", "&Histórico:");
    lcHistorico = ControlesLigados::Consulta(painel, "lcHistorico", dsLancamentos, u"Histórico"_s, qeHistoricos, u"Descrição"_s);
    lcHistorico->setToolTip(u"Selecione o histórico do lançamento."_s);
    grade_->addWidget(chHistorico, 2, 0);
    grade_->addWidget(lcHistorico, 2, 1, 1, 3);

    chTipoDeFavorecido = Caixa("chTipoDeFavorecido", "&Tipo:");
    cbTipoDeFavorecido = new QComboBox(painel);
    cbTipoDeFavorecido->setObjectName(u"cbTipoDeFavorecido"_s);
    // The item data, -1 or 1, is the value kept in TipoDeFavorecido. The combo is not bound to the
    // field: tipoDeFavorecido copies the choice into it and Habilita copies the field back to the
    // combo.
    cbTipoDeFavorecido->addItem(u"Cliente"_s, -1);
    cbTipoDeFavorecido->addItem(u"Fornecedor"_s, 1);
    chFavorecido = Caixa("chFavorecido", "&Favorecido:");
    edFavorecido = ControlesLigados::Ligado<TDBEdit>(painel, "edFavorecido", dsLancamentos, u"Favorecido"_s);
    edFavorecido->setToolTip(u"Informe o código do favorecido.\nPara pesquisar, informe '*' ou sua descrição inicial."_s);
    edFavorecidoNome = ControlesLigados::Ligado<TDBEdit>(painel, "edFavorecidoNome", dsLancamentos, u"FavorecidoNome"_s);
    edFavorecidoNome->setEnabled(false);
    grade_->addWidget(chTipoDeFavorecido, 3, 0);
    grade_->addWidget(cbTipoDeFavorecido, 3, 1);
    grade_->addWidget(chFavorecido, 4, 0);
    grade_->addWidget(edFavorecido, 4, 1);
    grade_->addWidget(edFavorecidoNome, 4, 2, 1, 2);

    chTransportador = Caixa("chTransportador", "&Transportador:");
    lcTransportador = ControlesLigados::Consulta(painel, "lcTransportador", dsLancamentos, u"Transportador"_s, qeTransportadores, u"Nome"_s, u"(Nenhuma)"_s);
    grade_->addWidget(chTransportador, 5, 0);
    grade_->addWidget(lcTransportador, 5, 1, 1, 3);

    edDataDaRequisicao = ControlesLigados::Ligado<TDBEdit>(painel, "edDataDaRequisicao", dsLancamentos, u"DataDaRequisição"_s);
    edDataDeConferencia = ControlesLigados::Ligado<TDBEdit>(painel, "edDataDeConferencia", dsLancamentos, u"DataDeConferência"_s);
    edDataDeEmissao = ControlesLigados::Ligado<TDBEdit>(painel, "edDataDeEmissao", dsLancamentos, u"DataDeEmissão"_s);
    grade_->addWidget(rotulo("&Prev de entrega:", edDataDaRequisicao), 6, 0);
    grade_->addWidget(edDataDaRequisicao, 6, 1);
    grade_->addWidget(rotulo("Con&ferência:", edDataDeConferencia), 6, 2);
    grade_->addWidget(edDataDeConferencia, 6, 3);
    grade_->addWidget(rotulo("&Emissão:", edDataDeEmissao), 7, 0);
    grade_->addWidget(edDataDeEmissao, 7, 1);

    chNF = Caixa("chNF", "&NF:");
    edNF = ControlesLigados::Ligado<TDBEdit>(painel, "edNF", dsLancamentos, u"NF"_s);
    edNFSerie = ControlesLigados::Ligado<TDBEdit>(painel, "edNFSerie", dsLancamentos, u"NFSérie"_s);
    grade_->addWidget(chNF, 8, 0);
    grade_->addWidget(edNF, 8, 1);
    grade_->addWidget(edNFSerie, 8, 2);
    // The invoice's own register is not reached from a stock document: the button stands
    // disabled beside the series, in the Tab chain after it.
    buNF = new QToolButton(painel);
    buNF->setObjectName(u"buNF"_s);
    buNF->setText(u"···"_s);
    buNF->setFocusPolicy(Qt::StrongFocus);
    buNF->setEnabled(false);
    grade_->addWidget(buNF, 8, 3, Qt::AlignLeft);

    CriaMemorando(painel, grade_, 9);
    sbCampos->addWidget(painel);

    CriaLinhas(sbCampos, Modulo == 1 ? 6 : 7);

    // The column boxes over the grid stand after the product in the Tab order.
    TabDoCabecalhoAoProduto({chUnidade, chSetor, chHistorico, chTipoDeFavorecido, chFavorecido, chTransportador, chNF, chMemorando});
    // Alt+P is the expected delivery's: the product's column takes Alt+O, so neither letter
    // goes now to one box, now to the other.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->buddy() == edProduto) l->setText(u"Pr&oduto:"_s);

    CriaRodape();
    resize(760, 560);

    // The activated signal comes only from the user's choice, so the setCurrentIndex in Habilita
    // does not return here and clear the payee. The catch keeps exceptions from escaping into Qt's
    // event loop.
    connect(cbTipoDeFavorecido, &QComboBox::activated, this, [this](int i) {
        try {
            tipoDeFavorecido(i);
        } catch (...) {
            fm::HandleException();
        }
    });
    // A null field means the change concerns the whole record. Of the single fields, only these
    // four alter what is enabled, so typing in the others costs no new pass. Habilita itself
    // clears some of them, and habilitando_ stops those changes from starting it again.
    dsLancamentos->OnDataChange = [this](TDataSource *, TField *f) {
        if (habilitando_) return;
        if (!f || f->FieldName() == u"DataDeConferência" || f->FieldName() == u"DataDeEmissão" || f->FieldName() == u"NF"
            || f->FieldName() == u"TipoDeFavorecido")
            Habilita();
    };
}

// Module 3 also lists the histories of type 209. The two conditions are joined by a bare OR, so a
// further one added with AND would need brackets around both, as AND binds tighter.
QString T_fmDSMovimento_AD_ES::SqlDosHistoricos(int Modulo)
{
    QString sql = u"SELECT Código, Descrição, Nível, Analítico, Natureza, CFOP, CFOPDescrição, ICMS, NF, IPI\n"
                  "FROM Históricos\n"
                  "WHERE (Tipo = "_s
                  + QString::number(MovimentoDeEstoque::TipoDoModulo(Modulo)) + u")"_s;
    if (Modulo == 3) sql += u" OR (Tipo = 209)"_s;
    return sql + u"\nORDER BY Código"_s;
}

// Each box is paired with the state it takes when nothing is remembered for it. Payee type, payee,
// price and IPI start ticked only for purchases. Carrega restores the boxes from this list and
// DepoisDeGravar remembers the same ones, so a box added here gets both.
QList<QPair<QCheckBox *, bool>> T_fmDSMovimento_AD_ES::CaixasLembradas() const
{
    const bool compra = FModulo == 1;
    return {{chUnidade, true},        {chSetor, true},         {chHistorico, true}, {chTipoDeFavorecido, compra},
            {chFavorecido, compra},   {chTransportador, true}, {chNF, true},        {chMemorando, true},
            {chQDE, true},            {chPreco, compra},       {chIPI, compra},     {chTributacao, false},
            {chPrecoTotal, false}};
}

void T_fmDSMovimento_AD_ES::FormCreate()
{
    T_fmDSMovimento_AD::FormCreate();
    // Unticking a box leaves its field as it is: a required one must be filled first.
    const QList<QPair<QCheckBox *, const char *>> caixas = {{chUnidade, "Unidade"},       {chSetor, "Setor"},
                                                           {chHistorico, "Histórico"},   {chTipoDeFavorecido, "TipoDeFavorecido"},
                                                           {chFavorecido, "Favorecido"}, {chTransportador, "Transportador"},
                                                           {chNF, "NF"},                 {chMemorando, "Memorando"}};
    for (const auto &[c, nome] : caixas) {
        TField *f = tbLancamentos->FieldByName(QString::fromUtf8(nome));
        // The clicked signal is not sent by setChecked, so the ticks that Carrega sets while
        // loading never reach this check. A box is refused its untick only if its field is
        // required and empty: Unidade without a value ticks itself again, while an empty
        // Memorando, being optional, may be unticked.
        connect(c, &QCheckBox::clicked, this, [this, c, f](bool marcada) {
            if (marcada || FCarregando || !f->Required || !f->IsNull()) return;
            // With its signals blocked the box goes back silently, so Habilita is called by hand
            // to bring its control into line before the message is given.
            const QSignalBlocker bloqueio(c);
            c->setChecked(true);
            Habilita();
            Funcoes::Erro(u"Por favor, preencha o campo '%1'"_s.arg(f->DisplayName()));
        });
    }
}

void T_fmDSMovimento_AD_ES::FormShow()
{
    // The lists have to be open before a new document is loaded, because Carrega may take its
    // first history from qeHistoricos.
    for (TQuery *q : {qeHistoricos, qeUnidades, qeSetores, qeTransportadores})
        if (!q->Active()) q->Open();
    for (TDBLookupComboBox *lc : {lcUnidade, lcSetor, lcHistorico, lcTransportador}) lc->RefreshList();
    // Rows may be neither added nor removed while viewing (mode 4) or in a mode 2 opened with
    // FConferir, where the lines are those of the stored document.
    cgProdutos->AllowInsert = cgProdutos->AllowDelete = FModo != 4 && !(FModo == 2 && FConferir);
    T_fmDSMovimento_AD::FormShow();
}

// =============================================================================================
// The payee

void T_fmDSMovimento_AD_ES::tipoDeFavorecido(int Indice)
{
    if (!tbLancamentos->isEditing()) return;
    const int tipo = cbTipoDeFavorecido->itemData(Indice).toInt();
    TField *t = tbLancamentos->FieldByName(u"TipoDeFavorecido"_s);
    // Choosing the same kind again must stop here, or the payee already typed would be lost to the
    // clearing below.
    if (t->AsInteger() == tipo) return;
    t->SetAsInteger(tipo);
    // Another kind of payee: the one set is of the other kind.
    tbLancamentos->FieldByName(u"Favorecido"_s)->Clear();
    tbLancamentos->FieldByName(u"FavorecidoNome"_s)->Clear();
}

// =============================================================================================
// Enabling

void T_fmDSMovimento_AD_ES::Habilita()
{
    if (!tbLancamentos->Active() || habilitando_) return;
    // The fields cleared below send their own change notices, and the guard makes those return at
    // once. It is released on leaving by whatever path, an exception included.
    const QScopedValueRollback guarda(habilitando_, true);
    const bool ver = FModo == 4;
    const bool conferir = FModo == 2 && FConferir;
    const bool editavel = !ver && !conferir;
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    const QList<QPair<QCheckBox *, QList<QWidget *>>> pares = {
        {chUnidade, {lcUnidade}},         {chSetor, {lcSetor}},
        {chHistorico, {lcHistorico}},     {chTipoDeFavorecido, {cbTipoDeFavorecido}},
        {chFavorecido, {edFavorecido}},   {chTransportador, {lcTransportador}},
        {chMemorando, {edMemorando}}};
    // The box stays clickable whenever the document is editable, so that it can be ticked again;
    // its control also needs the tick.
    for (const auto &[c, controles] : pares) {
        c->setEnabled(editavel);
        for (QWidget *w : controles) w->setEnabled(editavel && c->isChecked());
    }
    chNF->setEnabled(editavel);
    edDataDaRequisicao->setEnabled(editavel);
    edDataDeConferencia->setEnabled(!ver);
    const bool editando = tbLancamentos->isEditing();
    const bool conferido = !campo("DataDeConferência")->IsNull();
    // From here on each step reads a field that the step before may have cleared, so the order
    // matters. Take a document with conference, emission, NF 1234 and series 1: clearing the
    // conference makes emissao false and clears the emission, which makes nf false and clears the
    // number, which makes serie false and clears the series, all in one pass.
    const bool emissao = conferido && editavel;
    // PodeEmitir only closes the control. An emission already present is not cleared for its sake,
    // since the next line tests emissao alone.
    edDataDeEmissao->setEnabled(emissao && PodeEmitir());
    // Nothing is cleared while FCarregando is set, as the fields are then being filled one after
    // another, nor while the record is not being edited.
    if (!emissao && editando && !FCarregando && !campo("DataDeEmissão")->IsNull()) campo("DataDeEmissão")->Clear();
    // Unticking chNF is enough to make this false, so the number and its series are cleared even
    // where the emission stays.
    const bool nf = chNF->isChecked() && !campo("DataDeEmissão")->IsNull() && !ver;
    edNF->setEnabled(nf);
    if (!nf && editando && !FCarregando && !campo("NF")->IsNull()) campo("NF")->Clear();
    // A number of 0 counts as no invoice: the series is closed, cleared and no longer required.
    // With any other number it becomes required.
    const bool serie = nf && !campo("NF")->IsNull() && campo("NF")->AsInteger() != 0;
    edNFSerie->setEnabled(serie);
    campo("NFSérie")->Required = serie;
    if (!serie && editando && !FCarregando && !campo("NFSérie")->IsNull()) campo("NFSérie")->Clear();
    const int tipo = campo("TipoDeFavorecido")->AsInteger();
    // Only -1 shows as Cliente; any other value shows as Fornecedor.
    const int indice = cbTipoDeFavorecido->findData(tipo == -1 ? -1 : 1);
    if (cbTipoDeFavorecido->currentIndex() != indice) cbTipoDeFavorecido->setCurrentIndex(indice);
    HabilitaColunas();
}

// The base settles the columns first and this narrows the result. When checking a document with
// FConferir, the price, tax and IPI boxes are closed, but the quantity box stays available.
void T_fmDSMovimento_AD_ES::HabilitaColunas()
{
    T_fmDSMovimento_AD::HabilitaColunas();
    const bool editavel = FModo != 4 && !(FModo == 2 && FConferir);
    for (QCheckBox *c : {chPreco, chTributacao, chPrecoTotal, chIPI}) c->setEnabled(editavel);
    chQDE->setEnabled(FModo != 4);
}

void T_fmDSMovimento_AD_ES::ControlEnter(QWidget *Sender)
{
    T_fmDSMovimento_AD::ControlEnter(Sender);
    if (!tbLancamentos->isEditing()) return;
    if (Sender == edFavorecido && edFavorecido->text().trimmed().isEmpty() && edFavorecido->isEnabled()) {
        // Enter then opens the search.
        edFavorecido->setText(u"*"_s);
        edFavorecido->selectAll();
        return;
    }
    TField *requisicao = tbLancamentos->FieldByName(u"DataDaRequisição"_s);
    // Only an empty and enabled date receives a proposal, so a date already typed is never
    // replaced, while one that was cleared is proposed again the next time the field is entered.
    for (TDBEdit *e : {edDataDaRequisicao, edDataDeConferencia, edDataDeEmissao}) {
        if (Sender != e || !e->isEnabled() || !e->Field()->IsNull()) continue;
        // In a new document, conference and emission are proposed with the request's date once
        // that is filled: a request dated yesterday proposes yesterday for both. In the other
        // modes, or with no request date, the proposal is the present moment, as it always is for
        // the request itself.
        const bool agora = e == edDataDaRequisicao || requisicao->IsNull() || FModo != 1;
        const TDateTime valor = agora ? TDateTime::now() : requisicao->AsDateTime();
        {
            // The proposal is no emission to be questioned.
            const QScopedValueRollback carregando(FCarregando, true);
            e->Field()->SetAsDateTime(valor);
        }
        e->selectAll();
    }
}

// =============================================================================================
// Loading

void T_fmDSMovimento_AD_ES::Carrega()
{
    FCodigoPedido = FModo == 1 ? 0 : FCodigoPedido;
    // Emptied first, so that a new document has no lines to add at the end and a failed load
    // leaves nothing of an earlier document for Grava to start from.
    carregado_ = {};
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    QString favorecido;
    int tipo = 1;
    if (FModo == 1) {
        // The names asked for here must match those that DepoisDeGravar stores. A remembered text
        // that is no number becomes 0, which further down counts as no unit and ticks its box.
        campo("Unidade")->SetAsInteger(LembradoTexto(u"lcUnidade"_s, QString::number(Funcoes::UnidadeLocal())).toInt());
        QString historico = LembradoTexto(u"lcHistorico"_s);
        if (historico.isEmpty() && !qeHistoricos->IsEmpty()) {
            qeHistoricos->First();
            historico = qeHistoricos->FieldByName(u"Código"_s)->AsString();
        }
        if (!historico.isEmpty()) campo("Histórico")->SetAsString(historico);
        const int setor = LembradoTexto(u"lcSetor"_s, u"0"_s).toInt();
        if (setor > 0) campo("Setor")->SetAsInteger(setor);
        const int transportador = LembradoTexto(u"lcTransportador"_s, u"0"_s).toInt();
        if (transportador > 0) campo("Transportador")->SetAsInteger(transportador);
        const QString memorando = LembradoTexto(u"edMemorando"_s);
        if (!memorando.isEmpty()) campo("Memorando")->SetAsString(memorando);
        // The last payee is not carried over: a new document starts with code 0. What was
        // remembered only chooses the kind. Code "0" with kind -1 gives a client, while "0" with
        // kind 1, or a real code such as "57" of either kind, gives a supplier.
        favorecido = u"/0"_s;
        if (LembradoTexto(u"edFavorecido"_s) == u"0" && LembradoTexto(u"cbTipoDeFavorecido"_s, u"1"_s).toInt() == -1) tipo = -1;
    } else {
        QString erro;
        // A failed load leaves the reason in FErroDeCarga and returns before any field is filled
        // or any line added.
        if (!MovimentoDeEstoque::Carrega(FCodigoLancamento, carregado_, erro)) {
            FErroDeCarga = erro;
            return;
        }
        const FuncoesGrava::TInfoLancamento &l = carregado_.Lancamento;
        const FuncoesGrava::TInfoPedido &p = carregado_.Pedido;
        campo("Lançamento")->SetAsInteger(l.Codigo);
        campo("Pedido")->SetAsInteger(p.Codigo);
        FCodigoPedido = p.Codigo;
        campo("Unidade")->SetAsInteger(l.Unidade);
        if (p.Setor > 0) campo("Setor")->SetAsInteger(p.Setor);
        if (!l.Historico.isEmpty()) campo("Histórico")->SetAsString(l.Historico);
        // The supplier is looked at first and wins if both are filled, which is why Grava empties
        // the side not in use. With neither, the payee is code 0 of the supplier kind.
        if (!l.Fornecedor.isEmpty()) favorecido = u"/"_s + l.Fornecedor;
        else if (!l.Cliente.isEmpty()) {
            favorecido = u"/"_s + l.Cliente;
            tipo = -1;
        } else
            favorecido = u"/0"_s;
        // An empty TDateTime means no date, and its field is left null. Habilita and Grava test
        // these fields with IsNull, so writing the empty value would make an open document look
        // checked or emitted.
        if (p.DataDaRequisicao != TDateTime()) campo("DataDaRequisição")->SetAsDateTime(p.DataDaRequisicao);
        if (l.DataDeConferencia != TDateTime()) campo("DataDeConferência")->SetAsDateTime(l.DataDeConferencia);
        if (l.DataDeEmissao != TDateTime()) campo("DataDeEmissão")->SetAsDateTime(l.DataDeEmissao);
        if (!l.Transportador.isEmpty() && l.Transportador.toInt() > 0) campo("Transportador")->SetAsInteger(l.Transportador.toInt());
        if (l.NF > 0) {
            campo("NF")->SetAsInteger(l.NF);
            campo("NFSérie")->SetAsString(l.NFSerie);
        }
        if (!l.Memorando.isEmpty()) campo("Memorando")->SetAsString(l.Memorando);
        campo("Acréscimos")->SetAsCurrency(l.Encargos);
        campo("Descontos")->SetAsCurrency(l.Abatimento);
    }
    // The kind is set before the payee because a code only has meaning within its kind.
    campo("TipoDeFavorecido")->SetAsInteger(tipo);
    try {
        FavorecidoSetText(campo("Favorecido"), favorecido, edFavorecido);
    } catch (const Exception &) {
        campo("Favorecido")->Clear();   // a payee no longer found leaves it to be typed
    }
    // The boxes: remembered, and ticked where their field is empty, so it can be filled.
    {
        // The guard holds Habilita back while the boxes change; the call at the end of the method
        // then settles everything once, with fields and lines in place.
        const QScopedValueRollback guarda(habilitando_, true);
        for (const auto &[c, padrao] : CaixasLembradas()) c->setChecked(Lembrado(c->objectName(), padrao));
        const QList<QPair<QCheckBox *, const char *>> vazios = {{chUnidade, "Unidade"}, {chHistorico, "Histórico"},
                                                               {chTipoDeFavorecido, "TipoDeFavorecido"},
                                                               {chFavorecido, "Favorecido"}};
        // This runs after the remembered states and overrides them. If chFavorecido was remembered
        // unticked but the payee was not found above, its field is empty and the box is ticked, so
        // the required field can be typed. A unit of 0 is treated as empty too.
        for (const auto &[c, nome] : vazios)
            if (campo(nome)->IsNull() || (QString::fromUtf8(nome) == u"Unidade" && campo(nome)->AsInteger() == 0))
                c->setChecked(true);
    }
    for (const FuncoesGrava::TInfoPedido_Produto &l : carregado_.Linhas) AcrescentaLinha(1, l);
    Habilita();
}

// =============================================================================================
// Saving

void T_fmDSMovimento_AD_ES::buOKClick()
{
    // A history no longer in the list is cleared, so the required check refuses it.
    TField *historico = tbLancamentos->FieldByName(u"Histórico"_s);
    if (tbLancamentos->isEditing() && !historico->IsNull() && !qeHistoricos->Locate(u"Código"_s, historico->AsString()))
        historico->Clear();
    T_fmDSMovimento_AD::buOKClick();
}

void T_fmDSMovimento_AD_ES::Grava()
{
    using namespace MovimentoDeEstoque;
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    const bool emitido = !campo("DataDeEmissão")->IsNull();
    const qint16 setor = qint16(campo("Setor")->AsInteger());
    TGravacao g;
    g.Modo = FModo;
    // The document as it was loaded travels beside the new one, so the saving has both states at
    // hand.
    g.Carregado = carregado_;

    // A closing that delivers less than was asked: the missing quantities may stay pending.
    if (FModo == 2 && emitido) {
        const FuncoesGrava::TAInfoPedido_Produto faltas = Faltas(carregado_.Linhas, GetInfoProdutos(1, -1, setor));
        if (!faltas.isEmpty()) {
            // Yes saves this delivery and keeps the missing quantities pending, No saves without
            // keeping them, and any other answer aborts. Nothing has been written at this point,
            // so aborting leaves the stored document as it was.
            switch (Funcoes::Questao(PerguntaDasFaltas(faltas), Funcoes::MB_DEFBUTTON3)) {
            case Funcoes::IDYES:
                g.ManterFaltas = true;
                g.FaltasMantidas = faltas;
                break;
            case Funcoes::IDNO: break;
            default: throw EAbort();
            }
        }
    }

    // When shortages are kept, the delivery is built as a new record even in mode 2, and the order
    // below follows the same rule. In a plain mode 2 both start from the loaded records, which
    // preserves their codes and whatever else the form does not set.
    const bool novo = FModo == 1 || g.ManterFaltas;
    FuncoesGrava::TInfoLancamento l = novo ? FuncoesGrava::TInfoLancamento() : carregado_.Lancamento;
    l.Status = 512;
    l.Unidade = qint16(campo("Unidade")->AsInteger());
    l.Historico = campo("Histórico")->AsString();
    l.CentroDeResultado = 0;
    l.Tipo = TipoDoModulo(FModulo);
    const int tipo = campo("TipoDeFavorecido")->AsInteger();
    // The record may have started as the loaded one, so the other side must be emptied. Otherwise
    // a document changed from supplier to client would hold both, and Carrega, which looks at the
    // supplier first, would show the old one again.
    if (tipo == -1) {
        l.Cliente = campo("Favorecido")->AsString();
        l.Fornecedor.clear();
    } else if (tipo == 1) {
        l.Fornecedor = campo("Favorecido")->AsString();
        l.Cliente.clear();
    } else
        Funcoes::Nunca(u"Condição inválida."_s);
    l.Memorando = campo("Memorando")->AsString();
    l.DataDeRequisicao = campo("DataDaRequisição")->AsDateTime();
    l.DataDeConferencia = campo("DataDeConferência")->AsDateTime();
    l.DataDeEmissao = campo("DataDeEmissão")->AsDateTime();
    if (emitido) {
        l.ConexaoDaEmissao = Funcoes::InfoSessao().Sessao;
        l.NF = campo("NF")->AsInteger();
        l.NFSerie = campo("NFSérie")->AsString();
    }
    // The value saved is the subtotal, with surcharges and discounts kept apart: 100 with 10 added
    // and 5 taken off is stored as 100, 10 and 5. Carrega puts the last two back in their fields,
    // and Total is not handed over.
    l.ValorDoLancamento = campo("SubTotal1")->AsCurrency();
    l.Encargos = campo("Acréscimos")->AsCurrency();
    l.Abatimento = campo("Descontos")->AsCurrency();
    // No carrier is saved as an empty text, which Carrega reads back as a field left null.
    l.Transportador = campo("Transportador")->IsNull() ? QString() : campo("Transportador")->AsString();

    FuncoesGrava::TInfoPedido p = FModo == 2 && !g.ManterFaltas ? carregado_.Pedido : FuncoesGrava::TInfoPedido();
    p.Natureza = FNatureza;
    p.Unidade = l.Unidade;
    p.Setor = setor;
    p.DataDaRequisicao = campo("DataDaRequisição")->AsDateTime();
    // The order's delivery date is the emission date, so it is set by emitting and not by the
    // expected date above.
    p.DataDaEntrega = l.DataDeEmissao;

    g.Documento.Lancamento = l;
    g.Documento.Pedido = p;
    // The arguments are the same as in the comparison for shortages, so the question put to the
    // user and the lines saved speak of the same rows.
    g.Documento.Linhas = GetInfoProdutos(1, -1, setor);
    // Completa receives the document when it is otherwise finished, the last step before it is
    // written.
    Completa(g);
    MovimentoDeEstoque::Grava(g);
    // A new record gets no code in this method, so the codes are read back after the saving.
    // DepoisDeGravar prints by FCodigoLancamento. If the saving throws, these members keep their
    // former values.
    FCodigoLancamento = g.Documento.Lancamento.Codigo;
    FCodigoPedido = g.Documento.Pedido.Codigo;
    ultimoGravado_ = g.Documento;
}

void T_fmDSMovimento_AD_ES::DepoisDeGravar()
{
    // The document is already saved by now, so a printing failure is dealt with here and the
    // choices below are still remembered.
    try {
        // Offered on the cash printer, where this workstation has one.
        if (ImpressoraDoCaixa::Global())
            fmDSMovimento__Funcoes::ImprimirLancamento(FCodigoLancamento, 0);
    } catch (...) {
        fm::HandleException();
    }
    for (const auto &[c, padrao] : CaixasLembradas()) {
        Q_UNUSED(padrao);
        Lembra(c);
    }
    const auto valor = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome))->AsString(); };
    // These names are the ones Carrega asks for when the next new document opens; a name changed
    // on one side only would make it fall back to the defaults.
    Lembra(u"lcUnidade"_s, valor("Unidade"));
    Lembra(u"lcSetor"_s, valor("Setor"));
    Lembra(u"lcHistorico"_s, valor("Histórico"));
    Lembra(u"edFavorecido"_s, valor("Favorecido"));
    Lembra(u"cbTipoDeFavorecido"_s, valor("TipoDeFavorecido"));
    Lembra(u"lcTransportador"_s, valor("Transportador"));
    Lembra(u"edMemorando"_s, valor("Memorando"));
}

// =============================================================================================

T_fmDSMovimento_AD_ES_EN::T_fmDSMovimento_AD_ES_EN(QWidget *parent) : T_fmDSMovimento_AD_ES(parent, 3)
{
    // Module 3 gives the title Entradas and adds the type 209 histories to the list.
    setObjectName(u"fmDSMovimento_AD_ES_EN"_s);
}

// The same form as module 4, titled Saídas. As it is no purchase, the payee, price and IPI boxes
// start unticked until the user's own choice has been remembered.
T_fmDSMovimento_AD_ES_SD::T_fmDSMovimento_AD_ES_SD(QWidget *parent) : T_fmDSMovimento_AD_ES(parent, 4)
{
    setObjectName(u"fmDSMovimento_AD_ES_SD"_s);
}
