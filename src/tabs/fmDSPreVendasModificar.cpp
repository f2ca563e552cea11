/*
 * Changes one line of an order on an open tab, or confirms its quantity, in a modal dialog.
 * EditarProduto sets the three codes, Carrega reads the tab and the line and works out the price
 * level, and tbParametrosNewRecord copies the line into the in-memory record that the controls
 * edit. Field events keep the total, the required fields and the enabled controls in step while
 * the operator types. tbParametrosBeforePost then authorises, rereads the tab, writes everything
 * in one transaction and afterwards prints. InfoPedido_Produto holds the line as loaded and is
 * what the typed values are compared with, so Carrega must come before the record is filled.
 */
#include "tabs/fmDSPreVendasModificar.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"
#include "tabs/DialogosDoAtendimento.h"

#include <QtCore/QLocale>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace fmDSPreVendasModificar {

// Called with the tab's launch code after the checks and the new records are ready, but before the
// transaction opens. It may stay empty: the caller tests it first. An exception thrown from it
// stops the change with nothing of the line written yet.
std::function<void(qint32 Lancamento)> AntesDeGravar;

namespace {

// Produtos.Status: the quantity must be confirmed, the price may be typed, the notes go to
// the printed text. Pedidos_Produtos.Status: the quantity was confirmed.
constexpr int ConfirmarQuantidade = 32;
constexpr int EditarPreco = 128;
constexpr int ComObservacoes = 1024;
// Same value as ConfirmarQuantidade but read from another column: that one is tested on the
// product's status, this one on the order line's. Swapping them would still compile and would
// break the test that fills Confirmar.
constexpr int QuantidadeConfirmada = 32;
// Lançamentos.Status: the bill was printed.
constexpr int ContaDoLancamentoImpressa = 32;

// Columns for the text of the change: those of the current cash printer, but at least 40. No
// printer counts as 0 and gives 40, a 32-column one also gives 40, a 48-column one gives 48. The
// minimum matters because textoDaMudanca subtracts 19 for its numeric columns.
int larguraDaModificacao()
{
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    return std::max(40, caixa ? caixa->Colunas() : 0);
}

} // namespace

// The codes are set before Carrega because it reads the tab and the line through them. A result of
// false means the dialog was not accepted; a tab or line that fails the checks is reported from
// within Carrega instead.
bool EditarProduto(qint32 Lancamento, qint32 Pedido, qint16 Item)
{
    auto dialogo = std::make_unique<T_fmDSPreVendasModificar>();
    dialogo->Lancamento = Lancamento;
    dialogo->Pedido = Pedido;
    dialogo->Item = Item;
    if (!dialogo->Carrega()) return false;
    return dialogo->exec() == QDialog::Accepted;
}

} // namespace fmDSPreVendasModificar


// Defines the record's fields, hooks their events, then builds the controls over them and the rule
// that enables each one. The handlers reach the record and the controls through this, so they
// follow whichever product is in the record at the time.
T_fmDSPreVendasModificar::T_fmDSPreVendasModificar(QWidget *parent) : T_dt(parent)
{
    setObjectName(u"fmDSPreVendasModificar"_s);
    setWindowTitle(u"Modifica Produto"_s);
    TMemTable *t = tbParametros;
    t->AddFieldDef(u"Usuário"_s, TFieldType::String, 60, true);
    t->AddFieldDef(u"Senha"_s, TFieldType::String, 16, true);
    t->AddFieldDef(u"Motivo"_s, TFieldType::String, 120);
    t->AddFieldDef(u"Pedido"_s, TFieldType::Integer);
    t->AddFieldDef(u"Item"_s, TFieldType::Smallint);
    t->AddFieldDef(u"Produto"_s, TFieldType::Integer, 0, true);
    t->AddFieldDef(u"Produtos_Descrição"_s, TFieldType::String, 60);
    t->AddFieldDef(u"UN"_s, TFieldType::String, 2);
    t->AddFieldDef(u"Preço"_s, TFieldType::BCD, 0, true);
    t->AddFieldDef(u"QDE"_s, TFieldType::BCD, 0, true);
    t->AddFieldDef(u"Total"_s, TFieldType::BCD);
    t->AddFieldDef(u"Observações"_s, TFieldType::String, 40);
    t->AddFieldDef(u"Tributação"_s, TFieldType::String, 1);
    t->AddFieldDef(u"Alíquota"_s, TFieldType::Float);
    t->AddFieldDef(u"Status"_s, TFieldType::Integer);
    t->AddFieldDef(u"Estoque"_s, TFieldType::Integer);
    t->AddFieldDef(u"Confirmar"_s, TFieldType::Boolean);
    t->Open();
    t->FieldByName(u"Usuário"_s)->DisplayLabel = u"Usuário"_s;
    t->FieldByName(u"Pedido"_s)->DisplayFormat = Constantes::FormatoDaMultiunidade;
    t->FieldByName(u"Produto"_s)->DisplayWidth = 20;
    t->FieldByName(u"Produto"_s)->EditFormat = u"#0"_s;
    t->FieldByName(u"Produtos_Descrição"_s)->DisplayLabel = u" "_s;
    t->FieldByName(u"Preço"_s)->DisplayLabel = u"Preço"_s;
    t->FieldByName(u"Preço"_s)->DisplayFormat = u",0.00##"_s;
    t->FieldByName(u"Total"_s)->DisplayFormat = u",0.00##"_s;
    // The number of decimals depends on the unit in the same record, so the format is looked up
    // each time the text is asked for. A null quantity shows as blank, not as zero.
    t->FieldByName(u"QDE"_s)->OnGetText = [t](TField *f, QString &Text, bool) {
        Text = f->IsNull() ? QString() : Funcoes::FormatFloat(FuncoesGerais::DF_UN(t->FieldByName(u"UN"_s)->AsString()), f->AsFloat());
    };
    t->FieldByName(u"Produto"_s)->OnSetText = [this](TField *f, const QString &s) { produtoSetText(f, s); };
    t->FieldByName(u"QDE"_s)->OnSetText = [this](TField *f, const QString &s) { qdeSetText(f, s); };
    // These are the fields that ehConfirmacao and the enabling rule depend on: Produto and
    // Confirmar decide whether authorisation is asked, Status decides whether price and notes are
    // open. A new condition on another field needs its own hook here.
    for (const QString &nome : {u"Produto"_s, u"Confirmar"_s, u"Status"_s})
        t->FieldByName(nome)->OnChange = [this](TField *) { atualizaCaixas(); };
    // Total has no handler of its own, so writing it from calculaTotal does not start another
    // round of events.
    for (const QString &nome : {u"Preço"_s, u"QDE"_s})
        t->FieldByName(nome)->OnChange = [this](TField *) { calculaTotal(); };

    auto edita = [this](const char *nome, const QString &campo) {
        auto *e = new TDBEdit(pnCampos);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(dsDados);
        e->SetDataField(campo);
        return e;
    };
    edUsuario = edita("edUsuario", u"Usuário"_s);
    edSenha = edita("edSenha", u"Senha"_s);
    edSenha->setEchoMode(QLineEdit::Password);
    edMotivo = edita("edMotivo", u"Motivo"_s);
    edPedido = edita("edPedido", u"Pedido"_s);
    edItem = edita("edItem", u"Item"_s);
    edProduto = edita("edProduto", u"Produto"_s);
    edProdutos_Descricao = edita("edProdutos_Descricao", u"Produtos_Descrição"_s);
    edUN = edita("edUN", u"UN"_s);
    edPreco = edita("edPreco", u"Preço"_s);
    edQDE = edita("edQDE", u"QDE"_s);
    edPrecoTotal = edita("edPrecoTotal", u"Total"_s);
    edObservacoes = edita("edObservacoes", u"Observações"_s);

    auto *grade = new QGridLayout;
    int linha = 0;
    // Adds one row to the grid. Without junto the control spans two columns; with it, the control
    // takes the first and junto the second. The row counter is captured by reference and advances
    // at each call, so the order of the calls below is the order on screen.
    auto rotulo = [&](const QString &texto, QWidget *controle, QWidget *junto = nullptr) {
        auto *l = new QLabel(texto, pnCampos);
        l->setBuddy(controle);
        grade->addWidget(l, linha, 0);
        grade->addWidget(controle, linha, 1, 1, junto ? 1 : 2);
        if (junto) grade->addWidget(junto, linha, 2);
        ++linha;
    };
    rotulo(u"&Usuário:"_s, edUsuario);
    rotulo(u"&Senha:"_s, edSenha);
    rotulo(u"&Motivo:"_s, edMotivo);
    rotulo(u"Pedido:"_s, edPedido);
    rotulo(u"Item:"_s, edItem);
    rotulo(u"&Produto:"_s, edProduto, edProdutos_Descricao);
    rotulo(u"&Preço:"_s, edPreco, edUN);
    rotulo(u"&QDE:"_s, edQDE);
    rotulo(u"Total:"_s, edPrecoTotal);
    rotulo(u"&Observações:"_s, edObservacoes);
    // A Qt widget takes a new layout only after its old one is gone, so the inherited one is
    // deleted first. Deleting a null pointer does nothing, which covers a panel without a layout.
    delete pnCampos->layout();
    pnCampos->setLayout(grade);
    // The order's and line's identity, the description, unit and total are shown, never typed;
    // the price and notes only for products that allow them; who authorises only for a change.
    CtrlEnabledRule = [this, base = CtrlEnabledRule](QWidget *c, TField *f, bool &decidiu) {
        // The earlier rule was copied into base before this one replaced it, so this call does not
        // come back here. It speaks first, and what follows can only disable a control, never
        // enable one that it left disabled.
        if (base) base(c, f, decidiu);
        if (!decidiu || !tbParametros->Active()) return;
        const int status = tbParametros->FieldByName(u"Status"_s)->AsInteger();
        if (c == edPedido || c == edItem || c == edProdutos_Descricao || c == edUN || c == edPrecoTotal)
            c->setEnabled(false);
        else if (c == edPreco && !(status & fmDSPreVendasModificar::EditarPreco))
            c->setEnabled(false);
        else if (c == edObservacoes && !(status & fmDSPreVendasModificar::ComObservacoes))
            c->setEnabled(false);
        else if ((c == edUsuario || c == edSenha || c == edMotivo) && ehConfirmacao())
            c->setEnabled(false);
    };
    // Chains each control to the one before it, giving six links for the seven that can be typed
    // in. The display-only controls are left out.
    QWidget *ordem[] = {edUsuario, edSenha, edMotivo, edProduto, edPreco, edQDE, edObservacoes};
    for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
}

// Loads what the rest of the dialog relies on: InfoLancamento, InfoPedido_Produto and
// NivelDePreco. The tab must exist, not be deleted and still be open. The same check is repeated
// at saving time, since the tab may change while the dialog is on screen.
bool T_fmDSPreVendasModificar::Carrega()
{
    // A failed read leaves an empty record, so the check below judges that and not leftovers of a
    // partial read.
    if (!FuncoesGrava::GetLancamento(Lancamento, InfoLancamento, false)) InfoLancamento = {};
    FuncoesCaixa::ValidaLancamento(edPedido, InfoLancamento,
                                   FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    if (!FuncoesGrava::GetPedido_Produto(Pedido, Item, 0, InfoPedido_Produto))
        Funcoes::MyExcept_Sorry(u"o pedido/produto informado não pode ser editado."_s);
    // The customer's type has priority in choosing the price level. The form of service is
    // consulted only when that gave 0 and more than one sale price is in use. A customer type with
    // level 2 therefore settles it at 2, whatever the form of service says.
    NivelDePreco = 0;
    const QString cliente = InfoLancamento.Cliente.isEmpty() ? u"0"_s : InfoLancamento.Cliente;
    FuncoesInfo::TInfoFavorecido infoCliente;
    FuncoesInfo::GetInfoCliente(cliente, infoCliente);
    if (infoCliente.TipoDeCliente > 0) {
        FuncoesInfo::TInfoTipoDeCliente tipo;
        FuncoesInfo::GetInfoTipoDeCliente(infoCliente.TipoDeCliente, tipo);
        NivelDePreco = tipo.Preco;
    }
    if (NivelDePreco == 0 && Funcoes::PrecosDeVenda() > 1) {
        FuncoesInfo::TInfoTipoAtendimento tipo;
        FuncoesInfo::GetInfoTipoAtendimento(FuncoesGerais::FormaDeAtendimento(InfoLancamento.Atendimento), tipo);
        NivelDePreco = tipo.Preco;
    }
    return true;
}

// True while the record still holds the loaded product and Confirmar is set. Choosing another
// product makes it false, and authorisation is then demanded; correcting the quantity alone does
// not. The saving code uses the same answer to decide on the permission, the audit row and the
// printing.
bool T_fmDSPreVendasModificar::ehConfirmacao() const
{
    return tbParametros->FieldByName(u"Produto"_s)->AsInteger() == InfoPedido_Produto.Produto
           && tbParametros->FieldByName(u"Confirmar"_s)->AsBoolean();
}

// Fills the record from the loaded line. Carregando stays on meanwhile, so calculaTotal does not
// replace the stored total and qdeSetText asks the operator nothing. Its former value is put back
// on both the normal and the failing path; left on, it would stop the total from following what is
// typed.
void T_fmDSPreVendasModificar::tbParametrosNewRecord(TDataSet *DataSet)
{
    T_dt::tbParametrosNewRecord(DataSet);
    const bool antes = Carregando;
    Carregando = true;
    try {
        DataSet->FieldByName(u"Pedido"_s)->SetAsInteger(Pedido);
        DataSet->FieldByName(u"Item"_s)->SetAsInteger(Item);
        // Given as text, not as a number, so that it takes the route of a typed product through
        // produtoSetText.
        DataSet->FieldByName(u"Produto"_s)->SetText(u"/"_s + QString::number(InfoPedido_Produto.Produto));
        FuncoesInfo::TInfoProduto produto;
        FuncoesInfo::GetInfoProduto(InfoPedido_Produto.Produto, produto);
        // Confirmation is pending when the product asks for it and the line has not had it yet. A
        // product status of 160 (128 + 32) with a line status of 0 gives true; once the line
        // carries 32 it gives false and the dialog works as an ordinary change.
        DataSet->FieldByName(u"Confirmar"_s)->SetAsBoolean((produto.Status & fmDSPreVendasModificar::ConfirmarQuantidade)
                                                            && !(InfoPedido_Produto.Status & fmDSPreVendasModificar::QuantidadeConfirmada));
        // Written after the product, so the line's own price, quantity and total stand over
        // anything the product lookup may have put there.
        DataSet->FieldByName(u"Preço"_s)->SetAsCurrency(InfoPedido_Produto.Preco);
        DataSet->FieldByName(u"QDE"_s)->SetAsFloat(InfoPedido_Produto.Qde);
        DataSet->FieldByName(u"Total"_s)->SetAsCurrency(InfoPedido_Produto.PrecoTotal);
    } catch (...) {
        Carregando = antes;
        throw;
    }
    Carregando = antes;
    // An operator with this right has their own name filled in, and Tab then skips the box, though
    // a click still reaches it. The password is still left to be typed. A pending confirmation
    // gets no name, since it asks nobody.
    if (!DataSet->FieldByName(u"Confirmar"_s)->AsBoolean() && TDireitos::UserAccess(u"opVendasCCa"_s)) {
        DataSet->FieldByName(u"Usuário"_s)->SetAsString(Funcoes::InfoSessao().NomeDoUsuario);
        edUsuario->setFocusPolicy(Qt::ClickFocus);
    }
    atualizaCaixas();
}

// The price level worked out in Carrega goes into the lookup, and so does Carregando, which tells
// a product being loaded from one being typed.
void T_fmDSPreVendasModificar::produtoSetText(TField *Sender, const QString &Text)
{
    FuncoesBusca::ProdutoSetText2(Sender, Text, edProdutos_Descricao, FuncoesBusca::fiVenda, 0, false, NivelDePreco,
                                  Carregando, 0, 0);
}

// For goods sold by the kilo, a whole number above 10 typed without a separator may be a fraction
// missing its separator. If the operator agrees to correct it, 350 becomes ,350, that is 0.35 kg.
// A value of 10 or less, a text with a point or comma, and the loading of the record go through
// untouched, as does a refusal.
void T_fmDSPreVendasModificar::qdeSetText(TField *Sender, const QString &Text)
{
    QString texto = Text.trimmed();
    const bool quilo = tbParametros->FieldByName(u"UN"_s)->AsString().compare(u"KG"_s, Qt::CaseInsensitive) == 0;
    const QChar separador = QLocale().decimalPoint().at(0);
    if (quilo && !Carregando && !texto.contains(separador) && !texto.contains(u'.') && !texto.contains(u',')) {
        bool ok = false;
        // Text that is not a whole number, or is too large for one, leaves ok false and goes on
        // unchanged to the normal conversion.
        const qlonglong inteiro = texto.toLongLong(&ok);
        if (ok && inteiro > 10 && Funcoes::Confirma(u"Você não informou a qde fracionária.\r\n\r\nCorrigir?"_s, true))
            texto = separador + texto;
    }
    dm::flSetText(Sender, texto);
}

// Brings the authorisation fields and the enabled controls into line with ehConfirmacao. User and
// password are required for a change; the reason is not. For a confirmation the three are emptied,
// but only while the record is being edited or inserted, since a field cannot be written in other
// states.
void T_fmDSPreVendasModificar::atualizaCaixas()
{
    if (!tbParametros->Active()) return;
    // A confirmation asks nobody; a change asks who authorises it.
    const bool autoriza = !ehConfirmacao();
    const bool editando = tbParametros->State() == dsEdit || tbParametros->State() == dsInsert;
    for (const QString &campo : {u"Usuário"_s, u"Senha"_s, u"Motivo"_s}) {
        TField *f = tbParametros->FieldByName(campo);
        if (campo != u"Motivo") f->Required = autoriza;
        if (!autoriza && editando && !f->IsNull()) f->Clear();
    }
    if (FormControlsEnabled()) FuncoesForm::WinControlsAccess(pnCampos, CtrlEnabledRule);
}

// Total is price times quantity, rounded by the configured mode: 12.00 at 0.350 gives 4.20. While
// the record is loading it does nothing, so the total stored with the line is shown as it was
// saved.
void T_fmDSPreVendasModificar::calculaTotal()
{
    if (Carregando) return;
    const Currency preco = tbParametros->FieldByName(u"Preço"_s)->AsCurrency();
    const Currency qde = Currency::fromDouble(tbParametros->FieldByName(u"QDE"_s)->AsFloat());
    tbParametros->FieldByName(u"Total"_s)->SetAsCurrency(Funcoes::Rounded(Funcoes::Arredondar2(), -1, qde * preco));
}

// Builds the text used both for the audit row and for the printed document: the stored line, the
// new values, the notes and the reason. The 19 columns taken from the width are a space and 7 for
// the quantity plus a space and 10 for the total. At 40 columns the code and description get 21,
// padded when shorter and cut when longer.
QString T_fmDSPreVendasModificar::textoDaMudanca(int Largura)
{
    TMemTable *t = tbParametros;
    QString texto;
    FuncoesCaixa::DescricaoDoLancamento2(texto, Largura, Lancamento, Pedido, Item);
    const qint32 produto = t->FieldByName(u"Produto"_s)->AsInteger();
    QString linha = Funcoes::PadR(FuncoesGerais::CodigoDoProduto(produto) + u' '
                                      + t->FieldByName(u"Produtos_Descrição"_s)->AsString(),
                                  Largura - 19)
                        .left(Largura - 19);
    linha += u' ' + Funcoes::PadL(Funcoes::FormatFloat(u",0.####;-,0.####;-"_s, t->FieldByName(u"QDE"_s)->AsFloat()), 7);
    linha += u' '
             + Funcoes::PadL(Funcoes::FormatFloat(u",0.00;(,0.00);-"_s, t->FieldByName(u"Total"_s)->AsCurrency().toDouble()), 10);
    texto += u"\r\n"_s + u"Novos valores:"_s + u"\r\n"_s + linha;
    QString notas = t->FieldByName(u"Observações"_s)->AsString();
    // Two columns are kept for the mark before the first piece. At a width of 40, notes of 40
    // characters print as 38 and then 2. The minimum of 1 guarantees that each turn removes
    // something and the loop ends.
    const int pedaco = std::max(1, Largura - 2);
    bool primeiro = true;
    while (!notas.isEmpty()) {
        texto += u"\r\n"_s + (primeiro ? u"*>"_s : u" "_s) + notas.left(pedaco);
        notas.remove(0, pedaco);
        primeiro = false;
    }
    return texto + u"\n"_s + u"Motivo: "_s + t->FieldByName(u"Motivo"_s)->AsString();
}

// Does the whole saving before the record is posted: permission, state of the tab, new records,
// transaction, then printing. An exception up to the commit leaves the dialog's record unposted.
// Once committed, printing failures are collected and shown, not thrown.
void T_fmDSPreVendasModificar::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_dt::tbParametrosBeforePost(DataSet);
    TMemTable *t = tbParametros;
    const qint32 produto = t->FieldByName(u"Produto"_s)->AsInteger();
    const bool mesmoProduto = produto == InfoPedido_Produto.Produto;
    const bool confirmacao = ehConfirmacao();
    const QString usuario = t->FieldByName(u"Usuário"_s)->AsString();
    if (!confirmacao) FuncoesSeguranca::GrantAccess(u"opVendasMod"_s, usuario, t->FieldByName(u"Senha"_s)->AsString());

    // The tab as it is now: what the change is guarded by.
    FuncoesGrava::TInfoLancamento info;
    // Read again because another station may have changed the tab since Carrega. The status found
    // here is also the one the UPDATE below requires.
    if (!FuncoesGrava::GetLancamento(Lancamento, info, false)) info = {};
    FuncoesCaixa::ValidaLancamento(edPedido, info, FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    // A tab with its bill printed has to be reopened before its items change. If the reopening
    // dialog is unavailable or is not completed, the change stops here.
    if (info.Status & fmDSPreVendasModificar::ContaDoLancamentoImpressa) {
        qint32 numero = info.Codigo;
        const bool reabriu = DialogosDoAtendimento::Disponivel(DialogosDoAtendimento::Reabrir)
                             && DialogosDoAtendimento::Reabrir(numero, true);
        if (!reabriu)
            Funcoes::MyExcept(u"Desculpe, "_s + FuncoesGerais::DescricaoDoLancamento(info) + u" teve conta impressa."_s
                              + u"\r\n\r\n"_s + u"Use a opção de reabertura para a liberação do atendimento."_s);
        // The reopening rewrote the tab: the change is guarded by the status it left.
        if (!FuncoesGrava::GetLancamento(Lancamento, info, false))
            DataBase::ImpossivelGravar2(u"Lançamento modificado por outra conexão"_s);
    }
    InfoLancamento = info;

    const int largura = fmDSPreVendasModificar::larguraDaModificacao();
    // Empty for a confirmation, and that emptiness later means no audit row and no edit document.
    // It is built before anything is written, while the stored line still has its old values.
    const QString mudanca = confirmacao ? QString() : textoDaMudanca(largura);

    // Starts as a copy of the loaded line, so whatever the dialog does not edit keeps its stored
    // value.
    FuncoesGrava::TInfoPedido_Produto nova = InfoPedido_Produto;
    if (t->FieldByName(u"Status"_s)->AsInteger() != 0) nova.Status = quint8(nova.Status | fmDSPreVendasModificar::QuantidadeConfirmada);
    FuncoesInfo::TInfoProduto_Ambiente ambiente;
    FuncoesInfo::GetInfoProduto_Ambiente(produto, info.Tipo, info.Atendimento, ambiente);
    nova.Produto = produto;
    nova.Setor = ambiente.SetorEfetivo;
    nova.Preco = t->FieldByName(u"Preço"_s)->AsCurrency();
    nova.Qde = t->FieldByName(u"QDE"_s)->AsFloat();
    nova.PrecoTotal = t->FieldByName(u"Total"_s)->AsCurrency();

    FuncoesGrava::TAInfoPedido_Produto registros;
    // With the same product the line is kept: the first record is replaced and the quantities of
    // the others follow in proportion. Going from 2 to 3 gives a factor of 1.5, so a quantity of
    // 0.5 becomes 0.75.
    if (mesmoProduto) {
        if (!FuncoesGrava::GetPedido_Produto(Pedido, Item, -1, registros) || registros.isEmpty())
            DataBase::ImpossivelGravar2(u"Registro não encontrado."_s);
        const double antiga = InfoPedido_Produto.Qde;
        registros[0] = nova;
        for (qsizetype i = 1; i < registros.size(); ++i) {
            FuncoesGrava::TInfoPedido_Produto &r = registros[i];
            // A former quantity of zero gives no proportion; the factor is then 0, which avoids
            // the division.
            const double fator = antiga != 0 ? nova.Qde / antiga : 0;
            // Four decimals, cut and not rounded (money's ten-thousandths would round first).
            r.Qde = std::trunc(r.Qde * fator * 10000.0 + 1e-7) / 10000.0;
            r.PrecoTotal = Funcoes::Rounded(Funcoes::Arredondar2(), -1, r.Preco * Currency::fromDouble(nova.Qde));
        }
    } else {
        // Another product starts from its main record alone, taking its type from the product's
        // registration. The old item's other records are not carried over; GetProdutos_Produtos
        // works on the new list before it is written.
        nova.SubItem = 0;
        FuncoesInfo::TInfoProduto p;
        FuncoesInfo::GetInfoProduto(produto, p);
        // An empty type has no first character to read, so it becomes a null character.
        nova.TipoDoProduto = p.Tipo.isEmpty() ? QChar() : p.Tipo.at(0);
        registros.append(nova);
        FuncoesGrava::GetProdutos_Produtos(registros, true, info.Tipo, info.Atendimento);
    }

    if (fmDSPreVendasModificar::AntesDeGravar) fmDSPreVendasModificar::AntesDeGravar(Lancamento);
    DataBase::AssertTransaction();
    {
        // The audit row, the tab's edit stamp and the lines share this transaction. Commit is the
        // last step, so an exception from any of them leaves before it.
        DataBase::TTransacao transacao;
        if (!mudanca.isEmpty()) dm::NovaAuditagem(u"Pedidos"_s, u"Edição"_s, mudanca, usuario);
        TConnection *c = TConnection::Default();
        // Stamps the tab and at the same time checks that nobody else moved it. The row matches
        // only if the tab is not issued, no connection holds it for issuing and its status is the
        // one read above. If another station prints the bill in between, the status differs, no
        // row is updated and the exception comes before the lines are touched.
        if (c->Execute(u"UPDATE Lançamentos SET DataDeEdição = "_s + DataBase::SrvNow()
                           + u" WHERE (Código = :L) AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL) AND "
                             "(Status = :S)"_s,
                       {Lancamento, info.Status})
            != 1)
            DataBase::ImpossivelGravar2(u"Lançamento modificado por outra conexão"_s);
        if (mesmoProduto) {
            FuncoesGrava::SetPedidos_Produtos(2, registros, false);
        } else {
            // The condition names no subitem, so the main record and its subitems go together
            // before the new product's records are written under the same order and item.
            c->Execute(u"DELETE FROM Pedidos_Produtos WHERE (Pedido = :P) AND (Item = :I)"_s, {Pedido, Item});
            FuncoesGrava::SetPedidos_Produtos(1, registros, false);
        }
        transacao.Commit();
    }

    // Stored: the printers follow, and a failure there is told without undoing the change.
    QStringList falhas;
    QString erro;
    // Runs one printing step and keeps its failure from stopping the next. Every caught failure
    // adds its name to the list, but only the first message is kept. An EAbort is caught ahead of
    // the others so that it adds no message.
    const auto passo = [&](const QString &oQue, const std::function<void()> &f) {
        try {
            f();
        } catch (const EAbort &) {
            falhas.append(oQue);
        } catch (const Exception &e) {
            falhas.append(oQue);
            if (erro.isEmpty()) erro = e.message();
        } catch (const std::exception &e) {
            falhas.append(oQue);
            if (erro.isEmpty()) erro = QString::fromUtf8(e.what());
        }
    };
    if (!mudanca.isEmpty())
        if (TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual())
            passo(u"o documento de edição"_s, [&] { caixa->ImprimeDocumento(u"EDIÇÃO DE PEDIDO"_s, mudanca, 0, false, 0); });
    // A confirmation that stays in the same sector sends nothing to production. Any other case
    // prints.
    const bool mesmoSetor = nova.Setor == InfoPedido_Produto.Setor;
    if (!(confirmacao && mesmoSetor)) {
        // Each sector with its product's printer: a sector the item left gets its cancellation
        // there when nothing of the order remains in it.
        FuncoesInfo::TInfoProduto_Ambiente anterior;
        FuncoesInfo::GetInfoProduto_Ambiente(InfoPedido_Produto.Produto, info.Tipo, info.Atendimento, anterior);
        const auto producao = [&](qint32 setor, qint32 impressora) {
            passo(u"a produção do setor "_s + QString::number(setor), [&] {
                DialogosDoAtendimento::ImprimaPedido2(2, Lancamento, info.Tipo, info.Atendimento, Pedido, setor, impressora);
            });
        };
        // The sector the line came from goes first, with the former product's printer. From sector
        // 3 to 5 both are printed, 3 and then 5; from 3 to 3 there is a single print.
        producao(InfoPedido_Produto.Setor, anterior.Impressora);
        if (!mesmoSetor) producao(nova.Setor, ambiente.Impressora);
    }
    // The change is already committed here, so the operator is told which prints failed and, when
    // there is one, the first error message.
    if (!falhas.isEmpty())
        Funcoes::Alerta(u"O item foi modificado, mas falhou "_s + falhas.join(u", "_s) + u'.'
                        + (erro.isEmpty() ? QString() : u"\r\n\r\n"_s + erro));
}
