/*
 * Builds the header over the order lines (service number, attendant, password, customer and memo),
 * checks those values and writes the round to its tab. Typing a number loads InfoAtendimento and
 * InfoLancamento, and the cover product, the memo authorisation, the credit check and Gravar work
 * from those records. Carregando marks values that come from storage, so the field handlers skip
 * the questions and refusals meant for an operator. FormaDeAtendimento and Modo must be set before
 * FormShow, which derives the number's limits, the captions and the open boxes from them. On
 * confirmation tbPedidosBeforePost checks password and credit, while Gravar stores tab, order and
 * lines in one call and then prints.
 */
#include "tabs/fmDSPreVendasProdutos_MS.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/dm.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/dmDefault.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendas.h"

#include <QtCore/QScopedValueRollback>

#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Lançamentos.Status: the tab pays the service charge.
constexpr int TaxaDeServico = 64;
// Atendimentos.Status: the number is inactive.
constexpr int AtendimentoInativo = 1;
// Lançamentos.Tipo: a sale has this bit over its kind's base type.
constexpr int BitDeVenda = 16;

} // namespace

// The fields come first, then the boxes bound to them by name, then the layout. Captions and
// limits that depend on the service kind wait for FormShow, because the kind is not known here.
T_fmDSPreVendasProdutos_MS::T_fmDSPreVendasProdutos_MS(QWidget *parent) : T_fmDSPreVendasProdutos(parent)
{
    const struct {
        const char *nome;
        TFieldType tipo;
        int tamanho;
    } campos[] = {
        {"Atendimento", TFieldType::Integer, 0}, {"Vendedor", TFieldType::Integer, 0},
        {"Senha", TFieldType::String, 16},       {"Cliente", TFieldType::String, 20},
        {"Nome", TFieldType::String, 60},        {"Memorando", TFieldType::String, 250},
    };
    for (const auto &c : campos) {
        // Each entry becomes both a definition and a field object; the FieldByName calls below
        // count on this loop having run.
        tbPedidos->AddFieldDef(QString::fromUtf8(c.nome), c.tipo, c.tamanho);
        tbPedidos->AddField(QString::fromUtf8(c.nome), c.tipo, fkData, c.tamanho);
    }
    TField *atendimento = tbPedidos->FieldByName(u"Atendimento"_s);
    atendimento->EditFormat = u"#0"_s;
    atendimento->OnValidate = [this](TField *f) { atendimentoValidate(f); };
    tbPedidos->FieldByName(u"Vendedor"_s)->DisplayLabel = u"Garçon"_s;
    tbPedidos->FieldByName(u"Cliente"_s)->DisplayLabel = u"Cliente"_s;
    tbPedidos->FieldByName(u"Memorando"_s)->OnSetText = [this](TField *f, const QString &t) { memorandoSetText(f, t); };

    // ---- The header over the lines
    auto *cabecalho = new QGridLayout;
    cabecalho->setContentsMargins(0, 0, 0, 4);
    cabecalho->setHorizontalSpacing(6);
    edAtendimento = Caixa<TDBEdit>(pnCampos, u"edAtendimento"_s, dsPedidos, u"Atendimento"_s);
    edVendedor = Caixa<TDBEdit>(pnCampos, u"edVendedor"_s, dsPedidos, u"Vendedor"_s);
    lcVendedor = new TDBLookupComboBox(pnCampos);
    lcVendedor->setObjectName(u"lcVendedor"_s);
    lcVendedor->SetDataSource(dsPedidos);
    lcVendedor->SetDataField(u"Vendedor"_s);
    lcVendedor->setToolTip(u"Informe um vendedor"_s);
    lcVendedor->setMaxVisibleItems(12);
    edSenha = Caixa<TDBEdit>(pnCampos, u"edSenha"_s, dsPedidos, u"Senha"_s);
    edSenha->setEchoMode(QLineEdit::Password);
    edCliente = Caixa<TDBEdit>(pnCampos, u"edCliente"_s, dsPedidos, u"Cliente"_s);
    edClienteNome = Caixa<TDBEdit>(pnCampos, u"edClienteNome"_s, dsPedidos, u"Nome"_s);
    // The name is an output of the customer lookup in clienteSetText, so its box is closed to
    // typing.
    edClienteNome->setEnabled(false);
    edMemorando = Caixa<TDBEdit>(pnCampos, u"edMemorando"_s, dsPedidos, u"Memorando"_s);

    // This label and the attendant's get their text in FormShow, as the words depend on the
    // service kind. The buddy makes the letter after & in that text jump to the box.
    lbAtendimento_ = new QLabel(pnCampos);
    lbAtendimento_->setBuddy(edAtendimento);
    lbVendedor_ = new QLabel(pnCampos);
    lbVendedor_->setBuddy(edVendedor);
    auto *lbSenha = new QLabel(u"&Senha:"_s, pnCampos);
    lbSenha->setBuddy(edSenha);
    auto *lbCliente = new QLabel(u"&Cliente:"_s, pnCampos);
    lbCliente->setBuddy(edCliente);
    auto *lbMemorando = new QLabel(u"&Memorando:"_s, pnCampos);
    lbMemorando->setBuddy(edMemorando);
    edAtendimento->setFixedWidth(80);
    edVendedor->setFixedWidth(80);
    edSenha->setFixedWidth(110);
    edCliente->setFixedWidth(110);
    cabecalho->addWidget(lbAtendimento_, 0, 0);
    cabecalho->addWidget(edAtendimento, 0, 1);
    cabecalho->addWidget(lbVendedor_, 0, 2);
    cabecalho->addWidget(edVendedor, 0, 3);
    cabecalho->addWidget(lcVendedor, 0, 4);
    cabecalho->addWidget(lbSenha, 0, 5);
    cabecalho->addWidget(edSenha, 0, 6);
    cabecalho->addWidget(lbCliente, 1, 0);
    cabecalho->addWidget(edCliente, 1, 1);
    cabecalho->addWidget(edClienteNome, 1, 2, 1, 5);
    cabecalho->addWidget(lbMemorando, 2, 0);
    cabecalho->addWidget(edMemorando, 2, 1, 1, 6);
    cabecalho->setColumnStretch(4, 1);
    // Index 0 puts the header above what the panel already holds, and the insert passes ownership
    // of the new layout to the panel's one.
    if (auto *raiz = qobject_cast<QBoxLayout *>(pnCampos->layout())) raiz->insertLayout(0, cabecalho);

    cgProdutos->SetRowCount(6);
    cgProdutos->SetPanelHeight(25);
    resize(860, 470);
}

T_fmDSPreVendasProdutos_MS::~T_fmDSPreVendasProdutos_MS()
{
    // These handlers capture this and call methods of this class, while the base part is destroyed
    // after it. Clearing them here keeps a late change of a field from reaching an object already
    // half gone. The customer's handler is set in FormCreate, not in the constructor.
    tbPedidos->FieldByName(u"Atendimento"_s)->OnValidate = nullptr;
    tbPedidos->FieldByName(u"Memorando"_s)->OnSetText = nullptr;
    tbPedidos->FieldByName(u"Cliente"_s)->OnSetText = nullptr;
}

void T_fmDSPreVendasProdutos_MS::FormCreate()
{
    TField *vendedor = tbPedidos->FieldByName(u"Vendedor"_s);
    FuncoesGerais::FindFieldNumeric(vendedor);
    TField *cliente = tbPedidos->FieldByName(u"Cliente"_s);
    cliente->OnSetText = [this](TField *f, const QString &t) { clienteSetText(f, t); };
    FuncoesBusca::SetFieldCliente(cliente);
    T_fmDSPreVendasProdutos::FormCreate();
    // The header is typed before the lines.
    OrdenaTabulacao({edAtendimento, edVendedor, lcVendedor, edSenha, edCliente, edClienteNome, edMemorando});
    // Starting value for every mode; FormShow lowers it to 0 for new orders.
    ExigirProdutos = 1;
    // Added with OR so that the bits already in Tag are kept.
    vendedor->Tag |= ZeroEhValor;
    // The cast gives null when the data module is absent or of another class; the combo then stays
    // without a list, and the attendant can still be typed by code in edVendedor.
    if (auto *dados = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas())) {
        lcVendedor->SetListSource(dados->dsGarcons);
        lcVendedor->SetKeyField(u"Código"_s);
        lcVendedor->SetListField(u"Nome"_s);
    }
}

void T_fmDSPreVendasProdutos_MS::FormShow()
{
    TField *atendimento = tbPedidos->FieldByName(u"Atendimento"_s);
    // Kind 1 may go without a number, so the field is required for the other kinds only. The upper
    // limit keeps service numbers below the first tab code: with a first code of 1000, the highest
    // number accepted is 999.
    const bool balcao = FormaDeAtendimento == 1;
    atendimento->DisplayFormat = balcao ? u"#000"_s : Constantes::FormatoDaMultiunidade;
    atendimento->Required = !balcao;
    atendimento->MinValue = 0;
    atendimento->MaxValue = Funcoes::PrimeiroLancamento() - 1;
    T_fmDSPreVendasProdutos::FormShow();
    // The clamp keeps the index between 0 and 8 whatever kind was set; a kind of 12 would read
    // entry 8.
    const QString nome =
        Funcoes::PrimeiraLetraCaps(Constantes::ATD_DESCRICOES.at(std::clamp(FormaDeAtendimento, 0, 8)));
    atendimento->DisplayLabel = nome;
    // In view mode only closing is left. abreCabecalho returns at once in this mode, so the call
    // further down does not open these boxes again.
    if (Modo == 4) {
        for (QWidget *w : {static_cast<QWidget *>(edAtendimento), static_cast<QWidget *>(edVendedor),
                           static_cast<QWidget *>(lcVendedor), static_cast<QWidget *>(edSenha),
                           static_cast<QWidget *>(edCliente), static_cast<QWidget *>(edClienteNome),
                           static_cast<QWidget *>(edMemorando)})
            w->setEnabled(false);
        buOK->setEnabled(false);
        buCancelar->setText(u"Fechar"_s);
        buCancelar->setFocus(Qt::OtherFocusReason);
    }
    if (Modo == 1) ExigirProdutos = 0;
    lbAtendimento_->setText(u'&' + nome + u':');
    // Kind 2 has its own word for the attendant, passed through Nomenclatura2; the other kinds
    // share one caption.
    lbVendedor_->setText(FormaDeAtendimento == 2 ? u'&' + Funcoes::Nomenclatura2(u"Garçom"_s) + u':'
                                                 : u"&Atendente:"_s);
    abreCabecalho();
    focaOInicio();
}

void T_fmDSPreVendasProdutos_MS::focaOInicio()
{
    // A new order starts at its number; a saved one at its lines.
    if (Modo == 1 && edAtendimento->isEnabled()) edAtendimento->setFocus(Qt::OtherFocusReason);
    else if (Modo == 2) edProduto->setFocus(Qt::OtherFocusReason);
}

void T_fmDSPreVendasProdutos_MS::buOKClick()
{
    // The base confirmation may close the window. Focus moves only if the form is still on screen,
    // ready for the next order or for a correction.
    T_fmDSPreVendasProdutos::buOKClick();
    if (isVisible()) focaOInicio();
}

qint32 T_fmDSPreVendasProdutos_MS::AtendimentoDigitado() const
{
    return tbPedidos->FieldByName(u"Atendimento"_s)->AsInteger();
}

QWidget *T_fmDSPreVendasProdutos_MS::CaixaDoAtendimento() const { return edAtendimento; }

// =============================================================================================
// The header

void T_fmDSPreVendasProdutos_MS::abreCabecalho()
{
    if (Modo == 4) return;
    // The number can be typed for a new order only; a saved order stays on the tab it belongs to.
    edAtendimento->setEnabled(Modo == 1);
    edClienteNome->setEnabled(false);
    edSenha->setEnabled(InfoTipo.SenhaDoDigitador);
    // A field whose box is closed is also emptied, so no earlier value goes on with the record.
    // Fields accept writing only while the record is being edited, hence the isEditing test here
    // and for the attendant.
    if (!InfoTipo.SenhaDoDigitador && tbPedidos->isEditing()) tbPedidos->FieldByName(u"Senha"_s)->Clear();
    TField *vendedor = tbPedidos->FieldByName(u"Vendedor"_s);
    edVendedor->setEnabled(InfoTipo.InformarOAtendente);
    lcVendedor->setEnabled(InfoTipo.InformarOAtendente);
    // Required follows the same setting as the box; a required field behind a closed box would
    // block the post with no way to fill it.
    vendedor->Required = InfoTipo.InformarOAtendente;
    if (!InfoTipo.InformarOAtendente && tbPedidos->isEditing()) vendedor->Clear();
    edCliente->setEnabled(InfoTipo.InformarOCliente);
    tbPedidos->FieldByName(u"Cliente"_s)->Required = InfoTipo.InformarOCliente;
    edMemorando->setEnabled(InfoTipo.Memorando);
}

void T_fmDSPreVendasProdutos_MS::tbPedidosNewRecord(TDataSet *DataSet)
{
    T_fmDSPreVendasProdutos::tbPedidosNewRecord(DataSet);
    // Set before the customer, because clienteSetText may replace it with the level of the
    // customer's type.
    NivelDePreco = InfoTipo.Preco;
    // Outside Modo 1 the values below come from the saved order, so Carregando is raised:
    // atendimentoValidate then stops before its lookups, and a customer deactivated since does not
    // keep the order from opening. The rollback restores the flag on leaving, also after an
    // exception.
    const QScopedValueRollback carregando(Carregando, Carregando || Modo != 1);
    if (Modo == 1) {
        // Goes through clienteSetText, which stores customer 0, empties the name and resets the
        // price level.
        tbPedidos->FieldByName(u"Cliente"_s)->SetText(u"/0"_s);
    } else {
        tbPedidos->FieldByName(u"Atendimento"_s)->SetAsInteger(InfoLancamento.Atendimento);
        tbPedidos->FieldByName(u"Vendedor"_s)->SetAsInteger(InfoPedido.Vendedor);
        tbPedidos->FieldByName(u"Cliente"_s)->SetText(u'/' + InfoLancamento.Cliente);
        tbPedidos->FieldByName(u"Memorando"_s)->SetAsString(InfoLancamento.Memorando);
    }
    abreCabecalho();
}

void T_fmDSPreVendasProdutos_MS::atendimentoValidate(TField *Sender)
{
    const qint32 numero = Sender->AsInteger();
    dm::flValidate(Sender);
    // Zero means no number was typed, and a loaded number was accepted when its order was saved;
    // both need the general validation only.
    if (numero == 0 || Carregando) return;
    const QString exibido = FuncoesGerais::MultID(numero);
    // Focus returns to the number before the message is raised. The checks below count on the
    // raise to end the validation: a number not found must not go on to the test of its type.
    const auto recusa = [this](const QString &texto) {
        edAtendimento->setFocus(Qt::OtherFocusReason);
        Funcoes::MyExcept_Sorry(texto);
    };
    // Emptied first, so that a refused number does not leave the previous one's data behind. For
    // kind 1 it stays empty, which also turns off the check-in test here and the cover product in
    // SubEntrada.
    InfoAtendimento = {};
    if (FormaDeAtendimento != 1) {
        FuncoesInfo::GetInfoAtendimento(numero, false, InfoAtendimento);
        const QString nome = Constantes::ATD_DESCRICOES.at(FormaDeAtendimento);
        if (!InfoAtendimento.Carregado) recusa(u"atendimento "_s + exibido + u" não encontrado."_s);
        // A number belongs to one kind: one registered for kind 3 is refused in the window of kind
        // 2.
        if (Constantes::TipoToFormaDeAtendimento(InfoAtendimento.Tipo) != FormaDeAtendimento)
            recusa(u"o atendimento "_s + exibido + u" não é "_s + nome + u'.');
        if (InfoAtendimento.Status & AtendimentoInativo) recusa(u"o atendimento "_s + exibido + u" está inativo."_s);
    }
    // Read into a local first: InfoLancamento is replaced only after ValidaLancamento has accepted
    // the tab as existing, not deleted and open.
    FuncoesGrava::TInfoLancamento lido;
    T_fmDSPreVendas *tela = T_fmDSPreVendas::Instancia();
    if (FuncoesGrava::GetLancamento(numero, lido, false)) {
        FuncoesCaixa::ValidaLancamento(edAtendimento, lido,
                                       FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
        InfoLancamento = lido;
        if (tela) tela->SubRefreshAtendimentos(lido.Codigo, -2);
    } else {
        // No open tab for this number: the record is reset so that Codigo is 0, which SubEntrada
        // and Gravar take as a new tab.
        InfoLancamento = {};
        if (tela) tela->SubRefreshAtendimentos(-1, -2);
        // Such numbers are opened by the check-in.
        if (InfoAtendimento.CheckIn) recusa(u"o atendimento "_s + exibido + u" não teve check in."_s);
    }
    if (FormaDeAtendimento == 2) {
        // The waiter already serving the tab is proposed; a tab not yet stored has none.
        const qint32 garcom = InfoLancamento.Codigo > 0 ? FuncoesRestaurante::VendedorDoLancamento(InfoLancamento.Codigo) : 0;
        if (garcom > 0) tbPedidos->FieldByName(u"Vendedor"_s)->SetAsInteger(garcom);
        // With one waiter per tab and the waiter known, the Tab key skips both boxes but a click
        // still reaches them. The other branch restores StrongFocus, since the previous number may
        // have changed it.
        const bool pula = InfoTipo.UmAtendente && !tbPedidos->FieldByName(u"Vendedor"_s)->IsNull()
                          && tbPedidos->FieldByName(u"Vendedor"_s)->AsInteger() > 0;
        edVendedor->setFocusPolicy(pula ? Qt::ClickFocus : Qt::StrongFocus);
        lcVendedor->setFocusPolicy(pula ? Qt::ClickFocus : Qt::StrongFocus);
    }
    if (InfoLancamento.Codigo > 0) {
        // Set without raising Carregando, so a deactivated customer is refused even when the tab
        // already carries it.
        if (!InfoLancamento.Cliente.isEmpty()) tbPedidos->FieldByName(u"Cliente"_s)->SetText(u'/' + InfoLancamento.Cliente);
        if (!InfoLancamento.Memorando.isEmpty()) {
            // The memo comes from the tab and is not an operator's change, so it must not ask for
            // authorisation.
            const QScopedValueRollback carregando(Carregando, true);
            tbPedidos->FieldByName(u"Memorando"_s)->SetAsString(InfoLancamento.Memorando);
        }
    }
}

void T_fmDSPreVendasProdutos_MS::clienteSetText(TField *Sender, const QString &Text)
{
    const QString texto = Text.trimmed();
    if (texto == u"0" || texto == u"/0") {
        // Customer 0 is "no customer": nothing to look up, also where the register has no row 0.
        Sender->SetAsString(u"0"_s);
        tbPedidos->FieldByName(u"Nome"_s)->Clear();
    } else {
        QVariant resultado;
        FuncoesBusca::ClienteSetText(edClienteNome, Sender, Text, true, {}, {}, {}, u"Código"_s, resultado);
    }
    // Read back from the field, as the lookup may have turned the typed text into a customer code.
    const QString cliente = Sender->AsString();
    NivelDePreco = InfoTipo.Preco;
    // The customer type's level wins over the kind's, but only when it is above 0 and more than
    // one sale price is in use. With kind level 1, a type of level 3 gives 3 and a type of level 0
    // leaves 1.
    if (Funcoes::PrecosDeVenda() > 1 && !cliente.isEmpty() && cliente != u"0") {
        FuncoesInfo::TInfoFavorecido info;
        FuncoesInfo::GetInfoCliente(cliente, info);
        FuncoesInfo::TInfoTipoDeCliente tipo;
        if (info.TipoDeCliente > 0) FuncoesInfo::GetInfoTipoDeCliente(info.TipoDeCliente, tipo);
        if (tipo.Preco > 0) NivelDePreco = tipo.Preco;
    }
    if (!Carregando && !cliente.isEmpty() && cliente != u"0") {
        FuncoesInfo::TInfoFavorecido info;
        FuncoesInfo::GetInfoCliente(cliente, info);
        // An empty Codigo means the customer was not found, which is not reported here as
        // deactivated.
        if (!info.Codigo.isEmpty() && !info.Ativo) Funcoes::MyExcept(u"Desculpe, este cliente está desativado."_s);
    }
}

void T_fmDSPreVendasProdutos_MS::memorandoSetText(TField *Sender, const QString &Text)
{
    // Only a change to the memo of a stored tab needs authorisation; a new tab, or the stored text
    // typed again, passes straight through. Changing A to B asks with the text: Memorando de: "A"
    // para "B".
    if (!Carregando && InfoLancamento.Codigo > 0 && Text != InfoLancamento.Memorando) {
        const QString texto = u"Memorando de: \""_s + InfoLancamento.Memorando + u"\" para \""_s + Text + u'"';
        fmDLSenha::TAutorizacao autorizacao;
        // The abort comes before flSetText, so a refusal leaves the field as it was.
        if (!fmDLSenha::SabeDaSenha(u"Lançamentos"_s, u"Edição"_s, texto, {}, autorizacao)) throw EAbort();
        // The cuts at 60 and 120 match the sizes TAuditoriaPendente gives for user and reason.
        AuditoriasPendentes.append(
            {u"Lançamentos"_s, u"Edição"_s, texto, autorizacao.Usuario.left(60), autorizacao.Motivo.left(120)});
    }
    dm::flSetText(Sender, Text);
}

void T_fmDSPreVendasProdutos_MS::ControlEnter(QWidget *Sender)
{
    T_fmDSPreVendasProdutos::ControlEnter(Sender);
    // Kinds 3 and 5 leave an empty customer box empty. The others get 0, no customer, selected so
    // that the first key typed replaces it.
    if (Sender != edCliente || !tbPedidos->isEditing() || FormaDeAtendimento == 3 || FormaDeAtendimento == 5) return;
    if (edCliente->text().isEmpty()) {
        edCliente->setText(u"0"_s);
        edCliente->selectAll();
    }
}

// =============================================================================================
// The cover product

void T_fmDSPreVendasProdutos_MS::SubEntrada()
{
    // Adds the product tied to the service number, once, to a new tab. A stored tab is left out,
    // and so is a line still being edited, which the Append would disturb.
    if (tbProdutos->isEditing() || InfoLancamento.Codigo > 0 || InfoAtendimento.Produto <= 0) return;
    TField *produto = tbProdutos->FieldByName(u"Produto"_s);
    // The operator may leave the grid and come back; a line that already has the product stops a
    // second one.
    for (int r = 0; r < tbProdutos->RecordCount(); ++r)
        if (Funcoes::VarAsInteger(tbProdutos->RowValue(r, produto)) == InfoAtendimento.Produto) return;
    {
        // Continuous insertion is off just for this post. The inner block ends before gkInsert, so
        // the setting is back when the operator's own line is opened.
        const QScopedValueRollback continua(InsercaoContinua, false);
        tbProdutos->Append();
        produto->SetText(u'/' + QString::number(InfoAtendimento.Produto));
        tbProdutos->FieldByName(u"QDE"_s)->SetAsFloat(1);
        tbProdutos->Post();
    }
    cgProdutos->DoKey(gkInsert);
}

void T_fmDSPreVendasProdutos_MS::cgProdutosEnter()
{
    // Runs before the base handling, which then finds the cover line already in the grid.
    SubEntrada();
    T_fmDSPreVendasProdutos::cgProdutosEnter();
}

// =============================================================================================
// Confirming and writing

void T_fmDSPreVendasProdutos_MS::tbPedidosBeforePost(TDataSet *DataSet)
{
    // The box is open only when the kind asks for a password, so its state decides whether to
    // check one.
    if (edSenha->isEnabled()) {
        FuncoesInfo::TInfoFavorecido garcom;
        FuncoesInfo::GetInfoFornecedor(tbPedidos->FieldByName(u"Vendedor"_s)->AsInteger(), garcom);
        TField *senha = tbPedidos->FieldByName(u"Senha"_s);
        const QString digitada = senha->AsString();
        // Kept no longer than the check: neither the record nor a message carries it on.
        senha->Clear();
        try {
            // A failed check puts the focus on the attendant and passes the exception on, which
            // stops the post. The field is already empty by then, so the password must be typed
            // again.
            FuncoesBusca::ConfirmPassword(garcom, digitada, true);
        } catch (...) {
            edVendedor->setFocus(Qt::OtherFocusReason);
            throw;
        }
    }
    const QString cliente = tbPedidos->FieldByName(u"Cliente"_s)->AsString();
    // A new order is checked against the tab its number led to, 0 if there is none; a saved one
    // against its own tab.
    const qint32 lancamento = Modo == 1 ? InfoLancamento.Codigo : Lancamento;
    Currency anterior;
    // The stored value of an edited order goes along with the new one: an order saved at 50 and
    // now at 70 passes 70 as subtotal and 50 as the earlier amount. Subitems are left out of the
    // sum.
    if (Modo != 1)
        anterior = Funcoes::VarAsCurrency(DataBase::ResultQuery(
            u"SELECT SUM(PreçoTotal) FROM Pedidos_Produtos WHERE (Pedido = :P) AND (SubItem = 0)"_s, Pedido));
    FuncoesCaixa::ValidaCredito(edAtendimento, cliente, lancamento, tbPedidos->FieldByName(u"SubTotal"_s)->AsCurrency(),
                                anterior);
    // The base step comes last, so it runs only once password and credit have passed.
    T_fmDSPreVendasProdutos::tbPedidosBeforePost(DataSet);
}

void T_fmDSPreVendasProdutos_MS::Gravar()
{
    // Works on copies of the tab and, below, of the order. The members change only after
    // GravaRodada returns, so an exception leaves the form as it was before the attempt.
    FuncoesGrava::TInfoLancamento comanda = InfoLancamento;
    // OR keeps the other status bits: 1 becomes 65, and 65 stays 65.
    if (InfoTipo.TaxaDeServico) comanda.Status = qint16(comanda.Status | TaxaDeServico);
    if (FormaDeAtendimento != 1) comanda.Atendimento = AtendimentoDigitado();
    comanda.Unidade = qint16(Funcoes::UnidadeLocal());
    // The sale bit is added to the kind's base: a base of 3 would give 19.
    comanda.Tipo = quint8(TipoBase() + BitDeVenda);
    FuncoesGerais::TipoToHistorico(BitDeVenda, true, comanda.Historico);
    comanda.Cliente = tbPedidos->FieldByName(u"Cliente"_s)->AsString();
    // An empty customer is stored as 0, the same "no customer" that clienteSetText writes.
    if (comanda.Cliente.isEmpty()) comanda.Cliente = u"0"_s;
    comanda.Memorando = tbPedidos->FieldByName(u"Memorando"_s)->AsString();
    // Set for a new tab only; a stored one keeps its own value.
    if (comanda.Codigo == 0) comanda.Natureza = 1;

    FuncoesGrava::TAInfoPedido_Produto itens;
    Currency total;
    // Must follow the assignment of the number above, because the environment of the lines depends
    // on it.
    GetItensDoPedido(itens, -1, 0, total, Ambiente(comanda.Atendimento));

    FuncoesGrava::TInfoPedido pedido = InfoPedido;
    pedido.Vendedor = tbPedidos->FieldByName(u"Vendedor"_s)->AsInteger();
    // The waiter's commission is taken only when the kind charges service; otherwise the value
    // already in InfoPedido stays.
    if (pedido.Vendedor > 0 && InfoTipo.TaxaDeServico) {
        FuncoesInfo::TInfoFavorecido garcom;
        FuncoesInfo::GetInfoFornecedor(pedido.Vendedor, garcom);
        pedido.Comissao = garcom.Comissao;
    }
    // Last check before anything is written; kind 1 alone may go without a number.
    if (FormaDeAtendimento != 1 && comanda.Atendimento <= 0) Funcoes::MyExcept_Sorry(u"atendimento não informado."_s);

    FuncoesGrava::TOpcoesDaRodada opcoes;
    opcoes.ProcedimentoDoPedido = Modo == 2 ? 2 : 1;
    // What the supervisor authorised for an edit is handed over together with the order it
    // concerns.
    if (Modo == 2) opcoes.Auditorias = Autorizadas;
    FuncoesGrava::GravaRodada(comanda, pedido, itens, opcoes);

    // Copied back with the codes the write has filled in, so Lancamento and Pedido name the stored
    // records from here on.
    InfoLancamento = comanda;
    InfoPedido = pedido;
    Lancamento = comanda.Codigo;
    Pedido = pedido.Codigo;
    // Stored: whatever the printers do now, the round is not saved again.
    Confirmed = true;
    // Printing comes after the write and after Confirmed, so a ticket is printed only for an order
    // already stored.
    ImprimeProducao(comanda);
}
