/*
 * Runs the entry of an order on two in-memory tables: a header record with the totals, and the
 * lines typed in a grid. A typed quantity or price makes the field events work out the line total;
 * posting the line refreshes the header and may open a blank line. OK posts the header, whose
 * BeforePost checks and sorts the lines and calls Gravar; then a new order begins. While
 * Carregando is true, numbering, recalculation and totals stand still, so that code can write
 * rows. UltimoItem, linhaNova_ and inseriuEmBranco_ carry state from one event to the next.
 */
#include "tabs/fmDSL.h"

#include "cash/FuncoesCaixaBalanca.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/Conexao.h"
#include "core/db/DataSet.h"
#include "core/db/dm.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Produtos.Status: the product may be sold in negative quantities (returns).
constexpr int PermiteQuantidadeNegativa = 0x4000;
// TInfoPedido_Produto.Status: the line earns commission.
constexpr quint8 LinhaComissionada = 0x40;


// With a buddy, the letter after "&" in the text becomes a shortcut that moves the focus to that
// box.
QLabel *dslRotulo(QWidget *parent, const QString &texto, QWidget *buddy = nullptr)
{
    auto *l = new QLabel(texto, parent);
    if (buddy) l->setBuddy(buddy);
    return l;
}


const QString DicaDoProduto = u"Informe o código do produto ou seu código de barras.\n"
                              "Para pesquisar, informe '*' ou sua descrição inicial.\n"
                              "Você poderá informar a quantidade x o código do produto, seu código de barras ou a "
                              "descrição inicial.\n\n"
                              "Exemplos:\n"
                              "5*1254\n"
                              "3*7896297806653\n"
                              "REFRIGERANTE\n"
                              "7*CD\n"
                              "*\n"
                              "16*\n"
                              "9788521610144"_s;

} // namespace

// Builds in a fixed order: tables and fields, then the boxes bound to them, and the events last,
// when what they reach exists. The tables stay closed here; FormCreate opens them.
T_fmDSL::T_fmDSL(QWidget *parent) : T_fmDL(parent)
{
    setWindowTitle(u"Pedidos"_s);

    // Holds the one order being typed, as a record in insert state. Posting it is what confirms
    // the order.
    tbPedidos = new TMemTable(this);
    tbPedidos->setObjectName(u"tbPedidos"_s);
    tbPedidos->AddFieldDef(u"Itens"_s, TFieldType::Integer);
    tbPedidos->AddFieldDef(u"SubTotal"_s, TFieldType::BCD);
    dsPedidos = new TDataSource(this);
    dsPedidos->setObjectName(u"dsPedidos"_s);
    dsPedidos->SetDataSet(tbPedidos);

    tbProdutos = new TMemTable(this);
    tbProdutos->setObjectName(u"tbProdutos"_s);
    const struct {
        const char *nome;
        TFieldType tipo;
        int tamanho;
        bool obrigatorio;
    } campos[] = {
        {"Lançamento", TFieldType::Integer, 0, false},   {"Pedido", TFieldType::Integer, 0, false},
        {"Seqüencial", TFieldType::Smallint, 0, true},   {"Produto", TFieldType::Integer, 0, true},
        {"Descrição", TFieldType::String, 60, false},    {"Ativo", TFieldType::Boolean, 0, false},
        {"Disponível", TFieldType::Boolean, 0, false},   {"Tipo", TFieldType::String, 1, false},
        {"CódigoDeBarras", TFieldType::BCD, 0, false},   {"Referência", TFieldType::String, 20, false},
        {"UNA", TFieldType::String, 2, false},           {"UNE", TFieldType::String, 2, false},
        {"UN", TFieldType::String, 2, false},            {"UNFator", TFieldType::BCD, 0, false},
        {"QDE", TFieldType::BCD, 0, true},               {"PercentualDeCusto", TFieldType::BCD, 0, false},
        {"PreçoDeCompra", TFieldType::BCD, 0, false},    {"PreçoDeVenda", TFieldType::BCD, 0, false},
        {"Preço", TFieldType::BCD, 0, true},             {"Tributação", TFieldType::String, 1, false},
        {"Alíquota", TFieldType::BCD, 0, false},         {"IPI", TFieldType::BCD, 0, false},
        {"ValorDoIPI", TFieldType::BCD, 0, false},       {"Total", TFieldType::BCD, 0, false},
        {"Estoque", TFieldType::Word, 0, false},         {"EstoqueAtual", TFieldType::BCD, 0, false},
        {"Comissionado", TFieldType::Boolean, 0, false}, {"Status", TFieldType::Integer, 0, false},
        {"Observações", TFieldType::String, 80, false},
    };
    // Each column is declared both as a table definition and as a field object, so that the
    // properties and events below can be attached before the table is opened.
    for (const auto &c : campos) {
        tbProdutos->AddFieldDef(QString::fromUtf8(c.nome), c.tipo, c.tamanho, c.obrigatorio);
        TField *f = tbProdutos->AddField(QString::fromUtf8(c.nome), c.tipo, fkData, c.tamanho);
        f->Required = c.obrigatorio;
    }
    dsPedidos_Produtos = new TDataSource(this);
    dsPedidos_Produtos->setObjectName(u"dsPedidos_Produtos"_s);
    dsPedidos_Produtos->SetDataSet(tbProdutos);

    TField *itens = tbPedidos->AddField(u"Itens"_s, TFieldType::Integer, fkData);
    TField *subTotal = tbPedidos->AddField(u"SubTotal"_s, TFieldType::BCD, fkData);
    subTotal->DisplayFormat = u",0.00"_s;
    itens->Tag = ZeroEhValor;
    subTotal->Tag = ZeroEhValor;

    const auto campo = [this](const char *nome) { return tbProdutos->FieldByName(QString::fromUtf8(nome)); };
    campo("Produto")->DisplayWidth = 20;
    campo("Descrição")->DisplayLabel = u" "_s;
    campo("Preço")->DisplayFormat = u",0.00##"_s;
    campo("Tributação")->Alignment = Qt::AlignRight;
    campo("Alíquota")->EditFormat = u"#0"_s;
    campo("Alíquota")->MaxValue = 90;
    campo("IPI")->EditFormat = u"#0"_s;
    campo("ValorDoIPI")->DisplayFormat = u",0.00##"_s;
    campo("ValorDoIPI")->DisplayLabel = u"Valor do IPI"_s;
    campo("Total")->DisplayFormat = u",0.00##"_s;
    campo("EstoqueAtual")->DisplayLabel = u"Estoque Atual"_s;
    // Quantities may be negative where the product allows it: the field's own range takes
    // them and QDEValidate decides.
    campo("QDE")->Tag = ComSinal;
    campo("EstoqueAtual")->Tag = ZeroEhValor | ComSinal;
    for (const char *nome : {"Lançamento", "Pedido"}) campo(nome)->Tag = ZeroEhValor;
    // and so may the total of such a line
    campo("Total")->Tag = ZeroEhValor | ComSinal;

    // ---- The controls
    auto *raiz = new QVBoxLayout(pnCampos);
    raiz->setContentsMargins(6, 6, 6, 6);
    raiz->setSpacing(4);

    cgProdutos = new TDBCtrlGrid2(pnCampos);
    cgProdutos->setObjectName(u"cgProdutos"_s);
    cgProdutos->SetDataSource(dsPedidos_Produtos);
    cgProdutos->SetRowCount(8);
    cgProdutos->SetPanelHeight(24);
    cgProdutos->setMinimumWidth(605);
    QWidget *painel = cgProdutos->Panel();
    edSequencial = Caixa<TDBEdit>(painel, u"edSequencial"_s, dsPedidos_Produtos, u"Seqüencial"_s);
    edProduto = Caixa<TDBEdit>(painel, u"edProduto"_s, dsPedidos_Produtos, u"Produto"_s);
    edProdutoDes = Caixa<TDBEdit>(painel, u"edProdutoDes"_s, dsPedidos_Produtos, u"Descrição"_s);
    edQDE = Caixa<TDBNumericEdit>(painel, u"edQDE"_s, dsPedidos_Produtos, u"QDE"_s);
    edUN = Caixa<TDBEdit>(painel, u"edUN"_s, dsPedidos_Produtos, u"UN"_s);
    edPreco = Caixa<TDBNumericEdit>(painel, u"edPreco"_s, dsPedidos_Produtos, u"Preço"_s);
    edPrecoTotal = Caixa<TDBNumericEdit>(painel, u"edPrecoTotal"_s, dsPedidos_Produtos, u"Total"_s);
    edSequencial->setEnabled(false);
    edProduto->setToolTip(DicaDoProduto);

    auto *linha = new QHBoxLayout(painel);
    linha->setContentsMargins(2, 1, 2, 1);
    linha->setSpacing(3);
    // A width of 0 marks the column that stretches over the space left, here the description. The
    // order must match nomes below, which is read with a running index: a column added to one list
    // needs its entry in the other.
    const struct {
        QWidget *caixa;
        int largura;
    } colunas[] = {{edSequencial, 36}, {edProduto, 80}, {edProdutoDes, 0}, {edQDE, 70},
                   {edUN, 30},         {edPreco, 80},   {edPrecoTotal, 90}};
    auto *titulos = titulos_ = new QHBoxLayout;
    titulos->setContentsMargins(4, 0, 20, 0);
    titulos->setSpacing(3);
    const QString nomes[] = {u"Item:"_s, u"&Produto:"_s, QString(), u"&QDE:"_s, u"&UN:"_s, u"P&reço:"_s, u"Preço Total:"_s};
    int i = 0;
    for (const auto &c : colunas) {
        QLabel *t = dslRotulo(pnCampos, nomes[i++], c.caixa);
        if (c.largura) {
            c.caixa->setFixedWidth(c.largura);
            t->setFixedWidth(c.largura);
            linha->addWidget(c.caixa);
            titulos->addWidget(t);
        } else {
            linha->addWidget(c.caixa, 1);
            titulos->addWidget(t, 1);
        }
    }
    raiz->addLayout(titulos);
    raiz->addWidget(cgProdutos, 1);

    edSubTotal = Caixa<TDBNumericEdit>(pnCampos, u"edSubTotal"_s, dsPedidos, u"SubTotal"_s);
    edItens = Caixa<TDBNumericEdit>(pnCampos, u"edItens"_s, dsPedidos, u"Itens"_s);
    edSubTotal->SetReadOnly(true);
    edItens->SetReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(edSubTotal), static_cast<QWidget *>(edItens)}) {
        // Tab goes past the two totals; a click still reaches them.
        w->setFocusPolicy(Qt::ClickFocus);
        w->setFixedWidth(90);
    }
    auto *rodape = new QHBoxLayout;
    rodape->addStretch(1);
    lbItens_ = dslRotulo(pnCampos, u"Itens:"_s, edItens);
    lbTotal_ = dslRotulo(pnCampos, u"Total:"_s, edSubTotal);
    rodape->addWidget(lbItens_);
    rodape->addWidget(edItens);
    rodape->addWidget(lbTotal_);
    rodape->addWidget(edSubTotal);
    raiz->addLayout(rodape);
    resize(720, 330);

    // ---- Events
    tbPedidos->OnNewRecord = [this](TDataSet *d) { tbPedidosNewRecord(d); };
    tbPedidos->BeforePost = [this](TDataSet *d) { tbPedidosBeforePost(d); };
    tbProdutos->OnNewRecord = [this](TDataSet *d) { tbProdutosNewRecord(d); };
    tbProdutos->BeforePost = [this](TDataSet *d) { tbProdutosBeforePost(d); };
    tbProdutos->AfterPost = [this](TDataSet *d) { tbProdutosAfterPost(d); };
    tbProdutos->BeforeCancel = [this](TDataSet *d) { tbProdutosBeforeCancel(d); };
    tbProdutos->AfterEdit = [this](TDataSet *d) { tbProdutosAfterEdit(d); };
    tbProdutos->AfterInsert = [this](TDataSet *d) { tbProdutosAfterInsert(d); };
    tbProdutos->AfterDelete = [this](TDataSet *d) { tbProdutosAfterDelete(d); };
    tbProdutos->AfterScroll = [this](TDataSet *d) { tbProdutosAfterScroll(d); };
    campo("Produto")->OnSetText = [this](TField *f, const QString &t) { ProdutoSetText(f, t); };
    // The quantity has its own check, but shares the change handler with the price, so that either
    // one recalculates the line total. The total has a text handler instead, which works the other
    // way, from total to price.
    campo("QDE")->OnValidate = [this](TField *f) { QDEValidate(f); };
    campo("QDE")->OnChange = [this](TField *f) { PrecoOuQDEChange(f); };
    campo("Preço")->OnChange = [this](TField *f) { PrecoOuQDEChange(f); };
    campo("Total")->OnSetText = [this](TField *f, const QString &t) { TotalSetText(f, t); };
    // Shown with the number format of the line's unit, but edited as the plain number, so that the
    // format does not get into the text being typed.
    campo("QDE")->OnGetText = [this](TField *f, QString &texto, bool exibicao) {
        if (f->IsNull()) texto.clear();
        else if (exibicao)
            texto = Funcoes::FormatFloat(FuncoesGerais::DF_UN(tbProdutos->FieldByName(u"UN"_s)->AsString()), f->AsFloat());
        else
            texto = Funcoes::VarAsString(f->AsFloat());
    };
    // The display joins the first two characters of the taxation's description and the rate: 18
    // adds " 18%", while 0 or null adds nothing. In editing just the number is given.
    campo("Alíquota")->OnGetText = [this](TField *f, QString &texto, bool exibicao) {
        if (!exibicao) {
            texto = f->IsNull() ? QString() : Funcoes::VarAsString(f->AsFloat());
            return;
        }
        texto = FuncoesGerais::DescricaoDaAliquota(tbProdutos->FieldByName(u"Tributação"_s)->AsString()).left(2);
        if (!f->IsNull() && f->AsFloat() != 0) texto += u' ' + Funcoes::VarAsString(f->AsFloat()) + u'%';
    };
    // A rate of 5 is shown as "5%" and edited as "5".
    campo("IPI")->OnGetText = [](TField *f, QString &texto, bool exibicao) {
        if (f->IsNull()) texto.clear();
        else if (exibicao) texto = Funcoes::FormatFloat(u"0.##"_s, f->AsFloat()) + u'%';
        else texto = Funcoes::VarAsString(f->AsFloat());
    };

    cgProdutos->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { cgProdutosKeyDown(s, k, m); };
    cgProdutos->OnEnter = [this](QObject *) { cgProdutosEnter(); };
    // The signal covers the whole application, so the handler first makes sure that the product
    // box of this visible window is what lost the focus. When no widget has the focus afterwards,
    // that still counts as leaving.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        // Another window taking the focus (a box, the product look-up) is no leaving.
        if (antes != edProduto || !isVisible() || (agora && agora->window() != window())) return;
        // Qt does not support exceptions that pass out of a slot into its event loop, so they are
        // dealt with here.
        try {
            edProdutoExit();
        } catch (...) {
            fm::HandleException();
        }
    });
}

T_fmDSL::~T_fmDSL()
{
    // The base form closes the datasets and hides the window after this part is gone: nothing
    // may call back into it then.
    disconnect(qApp, nullptr, this, nullptr);
    // These handlers are lambdas that hold this, and the tables are children of the form,
    // destroyed after this body has run. A handler added in the constructor has to be cleared here
    // as well.
    for (TMemTable *t : {tbPedidos, tbProdutos}) {
        t->OnNewRecord = t->BeforePost = t->AfterPost = t->BeforeCancel = nullptr;
        t->AfterEdit = t->AfterInsert = t->AfterDelete = t->AfterScroll = nullptr;
    }
    // The constructor puts field handlers on tbProdutos alone, so the fields of tbPedidos need no
    // such pass.
    for (TField *f : tbProdutos->Fields()) {
        f->OnSetText = nullptr;
        f->OnValidate = f->OnChange = nullptr;
        f->OnGetText = nullptr;
    }
    cgProdutos->OnKeyDown = nullptr;
    cgProdutos->OnEnter = nullptr;
}

T_fmDSL::TLinhasSuspensas::TLinhasSuspensas(TDataSet *ds, bool mantemALinha) : ds_(ds)
{
    // A bookmark is taken just when the caller asks for it, there are rows and none is being
    // edited; otherwise marca_ stays empty and the destructor leaves the position alone.
    if (mantemALinha && !ds_->IsEmpty() && !ds_->isEditing()) marca_ = ds_->GetBookmark();
    ds_->DisableControls();
}

// Goes back to the marked row before the controls wake up, so that they do not show the rows
// passed in between. The row may be gone by then, hence the validity test. Exceptions are
// swallowed because one leaving a destructor would end the program, and EnableControls has to run
// in any case to match the constructor.
T_fmDSL::TLinhasSuspensas::~TLinhasSuspensas()
{
    try {
        if (marca_ && ds_->BookmarkValid(marca_)) ds_->GotoBookmark(marca_);
    } catch (...) {
    }
    ds_->EnableControls();
}

// =============================================================================================
// Creating and showing

void T_fmDSL::AcrescentaColuna(QWidget *Caixa, const QString &Titulo)
{
    // The box goes to the end of the row panel and its title to the end of the title line, both
    // with stretch 1, so that they share the spare width with the description in the same way.
    if (auto *linha = qobject_cast<QHBoxLayout *>(cgProdutos->Panel()->layout())) linha->addWidget(Caixa, 1);
    auto *titulo = dslRotulo(pnCampos, Titulo, Caixa);
    titulos_->addWidget(titulo, 1);
}

// Opens both tables and sets up the product field before calling the base, which then finds them
// ready. The bold font comes after the base.
void T_fmDSL::FormCreate()
{
    // Order entry moves on with Enter for the rest of the run, as the operators type there.
    Funcoes::InfoSessao().Enter = true;
    // Prepared here, and opened, so that the form's own preparation leaves them as they are.
    for (TMemTable *t : {tbPedidos, tbProdutos}) {
        // A table that is already open is neither prepared nor created a second time.
        if (t->Active()) continue;
        dm::PrepareFields(t);
        t->CreateDataSet();
    }
    TField *produto = tbProdutos->FieldByName(u"Produto"_s);
    FuncoesGerais::FieldPropProdutos(produto);
    // The box takes a quantity with "*", bar codes, references and descriptions: the controls
    // limit a numeric field without a list to digits, so the list names every character.
    QString todos;
    // Takes 0x20 to 0x7E and 0xA0 to 0xFF, 191 characters, and leaves out the control codes from
    // 0x7F to 0x9F.
    for (char16_t c = 0x20; c <= 0xFF; ++c)
        if (c < 0x7F || c >= 0xA0) todos += QChar(c);
    // Set after FieldPropProdutos, so that nothing that call does to the field can replace the
    // list.
    produto->ValidChars = todos;
    T_fmDL::FormCreate();
    for (QWidget *w : {static_cast<QWidget *>(edItens), static_cast<QWidget *>(edSubTotal)}) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    }
}

void T_fmDSL::FormShow()
{
    // Natureza becomes 1 for a purchase or an entry, -1 for a sale or an exit and 0 for any other
    // purpose. It is worked out before the base's FormShow, so that whatever runs from there finds
    // it set.
    switch (Finalidade) {
    case FuncoesBusca::fiCompra:
    case FuncoesBusca::fiEntrada: Natureza = 1; break;
    case FuncoesBusca::fiVenda:
    case FuncoesBusca::fiSaida: Natureza = -1; break;
    default: Natureza = 0; break;
    }
    T_fmDL::FormShow();
    // A tag of -1 after the base's FormShow means the window is not to stay open: it closes and no
    // order is begun.
    if (FuncoesForm::Tag(this) == -1) {
        close();
        return;
    }
    // Outside a sale a price of 0 counts as a price. The bit is added with |= to keep the other
    // flags of the field.
    if (Finalidade != FuncoesBusca::fiVenda) tbProdutos->FieldByName(u"Preço"_s)->Tag |= ZeroEhValor;
    edProdutoDes->setEnabled(false);
    edUN->setEnabled(false);
    // The comparison relies on the order of the purposes in their enumeration: one inserted
    // between these two would lose its price box too.
    if (Finalidade >= FuncoesBusca::fiTransferencia && Finalidade <= FuncoesBusca::fiBalanco) edPreco->setEnabled(false);
    // Typing a line total, and so TotalSetText, is open to purchases alone.
    edPrecoTotal->setEnabled(Finalidade == FuncoesBusca::fiCompra);
    // An order already in progress is kept when the window is shown again.
    if (!tbPedidos->isEditing()) novoPedido();
}

// Drops the order in progress without posting it, so nothing is saved, and starts another. The
// Insert fires tbPedidosNewRecord, which empties the lines and restarts their numbering; callers
// need not do either.
void T_fmDSL::novoPedido()
{
    if (tbPedidos->isEditing()) tbPedidos->Cancel();
    tbPedidos->EmptyTable();
    tbPedidos->Insert();
}

// =============================================================================================
// Keys, focus and closing

void T_fmDSL::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // A control standing right on the grid (not in a row's panel) leaves its keys to the grid.
    if (QWidget *f = QApplication::focusWidget(); f && f->parentWidget() == cgProdutos) return;
    T_fmDL::FormKeyDown(Key, Shift);
}

void T_fmDSL::cgProdutosKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    // Cleared before the key is handled, so that a true value further down means that this very
    // key posted a new line: tbProdutosAfterPost sets it while the calls below are running.
    inseriuEmBranco_ = false;
    cgProdutos->Grid2KeyDown(Sender, Key, Shift);
    // The product is taken before the grid chooses the next box: a quantity typed with it
    // takes the quantity box out of the way.
    if (Key == Qt::Key_Tab && Sender == edProduto && edProduto->IsModified()) edProduto->DataLink()->UpdateRecord();
    // The row was posted and a blank one put on top for the next product: the grid must not
    // cancel that one with the key that ended the row.
    if (inseriuEmBranco_ && Key == Qt::Key_Escape) Key = 0;
}

void T_fmDSL::cgProdutosEnter() { cgProdutos->Grid2Enter(cgProdutos); }

// Entering the quantity box is where the weight or the default quantity is filled in, after the
// base has done its part.
void T_fmDSL::ControlEnter(QWidget *Sender)
{
    T_fmDL::ControlEnter(Sender);
    if (Sender == edQDE) edQDEEnter();
}

void T_fmDSL::closeEvent(QCloseEvent *event)
{
    // The unfinished line is cancelled through the grid before the base handles the closing.
    if (tbProdutos->Active() && tbProdutos->isEditing()) cgProdutos->DoKey(gkCancel);
    T_fmDL::closeEvent(event);
}

// Dropping the focus makes the box being typed in hand over its text before OK or Cancel goes on.
// False means that the box refused and took the focus back; both callers then stop. With the focus
// outside this form there is nothing to hand over and the answer is true.
bool T_fmDSL::soltaOFoco()
{
    QWidget *f = QApplication::focusWidget();
    if (!f || !isAncestorOf(f)) return true;
    f->clearFocus();
    // Only the control that refused its text takes the focus back. On a desktop the window may
    // hand the dropped focus straight to another of its controls: that one was released.
    QWidget *agora = QApplication::focusWidget();
    return agora != f && !(agora && f->isAncestorOf(agora));
}

// =============================================================================================
// The product, the quantity and the line total

void T_fmDSL::ProdutoSetText(TField *Sender, const QString &Text)
{
    // What this field holds once the product is taken decides whether Tab stops at the quantity
    // box: after "5*1254" it is 5 and the box is passed over, after "1254" on a blank line it is 0
    // and the box is a stop.
    TField *qde = tbProdutos->FieldByName(u"QDE"_s);
    if (Text.trimmed().isEmpty()) {
        // A blank product leaves the line blank; leaving the box then drops the line.
        Sender->Clear();
    } else {
        FuncoesBusca::ProdutoSetText2(Sender, Text.trimmed(), edProdutoDes, Finalidade, 1, false, NivelDePreco,
                                      Carregando, 0, 0);
        // With the quantity box disabled the operator could not type one, so a quantity still at 0
        // becomes 1.
        if (!Carregando && !edQDE->isEnabled() && qde->AsFloat() == 0) qde->SetAsFloat(1);
    }
    // A quantity typed with "*" skips the quantity box.
    edQDE->setFocusPolicy(qde->AsFloat() == 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void T_fmDSL::edQDEEnter()
{
    // Walking through lines already posted must not change them: a quantity is filled in just when
    // the line is being edited.
    if (!tbProdutos->isEditing()) return;
    TField *qde = tbProdutos->FieldByName(u"QDE"_s);
    const bool quilo = tbProdutos->FieldByName(u"UN"_s)->AsString().compare(u"KG"_s, Qt::CaseInsensitive) == 0;
    if (quilo) {
        // A line sold by the kilogram takes what the scale weighs, when it weighs something.
        if (Finalidade >= FuncoesBusca::fiVenda && Finalidade <= FuncoesBusca::fiSaida) {
            // The weight replaces a quantity already there, and is selected so that typing
            // replaces it in turn. A reading of 0 or less leaves the field as it was.
            const double peso = FuncoesCaixa::GetPeso();
            if (peso > 0) {
                qde->SetAsFloat(peso);
                edQDE->selectAll();
            }
        }
        // A line by the kilogram leaves here without the default of 1: with no weight it stays
        // empty, and the operator has to type it.
        return;
    }
    if (qde->IsNull()) {
        qde->SetAsFloat(1);
        edQDE->selectAll();
    }
}

// Accepts a negative quantity just in a sale of a product whose status has the 0x4000 bit.
// Otherwise the range check from 0 to the field's maximum fails for it: -2 of an ordinary product
// is refused. Rows written under Carregando are not checked.
void T_fmDSL::QDEValidate(TField *Sender)
{
    if (Carregando) return;
    const double valor = Sender->AsFloat();
    if (valor < 0) {
        const bool permite = Finalidade == FuncoesBusca::fiVenda
                             && (tbProdutos->FieldByName(u"Status"_s)->AsInteger() & PermiteQuantidadeNegativa);
        if (!permite) DataBase::MyCheckRange(Sender, valor, 0, Sender->MaxValue);
    }
    dm::flValidate(Sender);
}

// Shared by price and quantity. Under Carregando the total is left alone, which is what lets
// TotalSetText change the price without losing the typed total.
void T_fmDSL::PrecoOuQDEChange(TField *Sender)
{
    dm::flChange(Sender);
    if (!Carregando) CalculaTotal();
}

// Multiplies as Currency and rounds once, on the product: 3 at 2.50 gives 7.50. A null price or
// quantity counts as 0. The IPI is not part of this total; AtualizarTotais and GetItensDoPedido
// add it.
void T_fmDSL::CalculaTotal()
{
    const Currency preco = tbProdutos->FieldByName(u"Preço"_s)->AsCurrency();
    const Currency qde = Currency::fromDouble(tbProdutos->FieldByName(u"QDE"_s)->AsFloat());
    tbProdutos->FieldByName(u"Total"_s)->SetAsCurrency(Funcoes::Rounded(Funcoes::Arredondar2(), -1, qde * preco));
}

void T_fmDSL::TotalSetText(TField *Sender, const QString &Text)
{
    // The old total is kept before the base handling stores the new one, to tell a real change
    // from the same value typed again.
    const Currency antes = Sender->AsCurrency();
    dm::flSetText(Sender, Text);
    const Currency total = Sender->AsCurrency();
    // A total of 0, or one that differs from the old by no more than 0.01, leaves the unit price
    // as it is.
    if (total == Currency() || std::abs((total - antes).toDouble()) <= 0.01) return;
    // The unit price follows the typed total; computing the total again from the cut price
    // would undo what was typed.
    const QScopedValueRollback carregando(Carregando, true);
    // An empty or zero quantity divides by 1, so the whole total becomes the price. With a
    // quantity of 4, a typed total of 10.00 gives a price of 2.50.
    const double qde = Funcoes::OneIfZero(tbProdutos->FieldByName(u"QDE"_s)->AsFloat());
    tbProdutos->FieldByName(u"Preço"_s)->SetAsCurrency(Funcoes::MyTrunc(-1, total / qde));
}

// =============================================================================================
// Lines

void T_fmDSL::tbProdutosNewRecord(TDataSet *)
{
    // Rows inserted by code under Carregando must bring their own numbers, and do not advance
    // UltimoItem.
    if (Carregando) return;
    // Numbers run 1, 2, 3 within an order, since tbPedidosNewRecord sets the counter back to 0.
    // The cast is needed because the sum of a qint16 and 1 is an int.
    UltimoItem = qint16(UltimoItem + 1);
    tbProdutos->FieldByName(u"Seqüencial"_s)->SetAsInteger(UltimoItem);
    tbProdutos->FieldByName(u"Lançamento"_s)->SetAsInteger(0);
    tbProdutos->FieldByName(u"Pedido"_s)->SetAsInteger(0);
}

// The grid's tag tells how its line came to be open: 2 here, after an edit, and 3 in
// tbProdutosAfterInsert. Rows opened by code leave it alone.
void T_fmDSL::tbProdutosAfterEdit(TDataSet *)
{
    if (!Carregando) FuncoesForm::SetTag(cgProdutos, 2);
}

void T_fmDSL::tbProdutosAfterInsert(TDataSet *)
{
    if (!Carregando) FuncoesForm::SetTag(cgProdutos, 3);
}

void T_fmDSL::tbProdutosBeforeCancel(TDataSet *)
{
    // A line given up gives its number back.
    if (tbProdutos->State() == dsInsert && UltimoItem > 0
        && tbProdutos->FieldByName(u"Seqüencial"_s)->AsInteger() == UltimoItem)
        UltimoItem = qint16(UltimoItem - 1);
}

void T_fmDSL::tbProdutosBeforePost(TDataSet *)
{
    // Both fields are checked before anything else, since the product's code is what the look-up
    // below needs. Leaving the box of a blank product drops the line earlier, through
    // edProdutoExit.
    for (const QString &nome : {u"Produto"_s, u"QDE"_s}) {
        TField *f = tbProdutos->FieldByName(nome);
        if (f->IsNull())
            FuncoesForm::FieldValidateError(f, u"O campo '"_s + f->DisplayName() + u"' deve ser preenchido."_s);
    }
    TField *qde = tbProdutos->FieldByName(u"QDE"_s);
    FuncoesInfo::TInfoProduto produto;
    FuncoesInfo::GetInfoProduto(tbProdutos->FieldByName(u"Produto"_s)->AsInteger(), produto);
    const double quantidade = qde->AsFloat();
    // A quantity equal to its whole part passes for any product: 2 is taken, while 1.5 needs a
    // product marked Fracionado.
    if (!produto.Fracionado && quantidade != std::trunc(quantidade))
        FuncoesForm::FieldValidateError(qde, u"O produto informado não aceita quantidade fracionada."_s);
    // Covers a line whose total has not been worked out by a change of price or quantity. A total
    // already there, perhaps typed, is kept.
    if (tbProdutos->FieldByName(u"Total"_s)->IsNull()) CalculaTotal();
    // Decided here because the insert state is over by the time tbProdutosAfterPost runs. It stays
    // false for edited lines, for rows written by code and when InsercaoContinua is off.
    linhaNova_ = tbProdutos->State() == dsInsert && InsercaoContinua && !Carregando;
}

void T_fmDSL::tbProdutosAfterPost(TDataSet *)
{
    // Read and cleared in one step, before any return, so that the mark cannot pass to a later
    // post.
    const bool nova = std::exchange(linhaNova_, false);
    if (Carregando) return;
    AtualizarTotais();
    if (!nova) return;
    {
        // The newest line on top, under a blank one ready for the next product.
        const TLinhasSuspensas suspensos(tbProdutos, false);
        tbProdutos->SortOnFields(u"Pedido;Seqüencial"_s, true, true);
        tbProdutos->First();
        tbProdutos->Insert();
        // Tells cgProdutosKeyDown, which may still be running further up the call stack, that an
        // Escape must not reach the new blank line.
        inseriuEmBranco_ = true;
    }
    // The product box already holding the focus (a line typed as "quantity*product" in a window
    // whose price is not typed) keeps it: moving the focus away would leave it on the blank
    // line, and leaving a blank product box drops its line.
    if (edProduto->hasFocus()) return;
    // Goes through the usual choice of the next control first; if that does not end in the product
    // box, the box is given the focus directly.
    SelectNextControl(cgProdutos, true);
    if (!edProduto->hasFocus()) edProduto->setFocus(Qt::TabFocusReason);
}

void T_fmDSL::tbProdutosAfterDelete(TDataSet *) { AtualizarTotais(); }

void T_fmDSL::tbProdutosAfterScroll(TDataSet *)
{
    // Another line: its quantity box is a stop again.
    edQDE->setFocusPolicy(Qt::StrongFocus);
}

// Runs when the focus leaves the product box. If the box is blank and a line is being edited, that
// line is cancelled, so an operator who is done with the items leaves the grid without a stray
// row.
void T_fmDSL::edProdutoExit()
{
    if (!edProduto->text().trimmed().isEmpty() || !tbProdutos->isEditing()) return;
    cgProdutos->DoKey(gkCancel);
    // If the focus has already gone outside the grid, it stays where the operator put it.
    if (!cgProdutos->isAncestorOf(QApplication::focusWidget())) return;
    // Out of the grid, to what follows it.
    QWidget *w = cgProdutos;
    // Qt's focus chain is a ring, so the walk ends when it comes back to the grid; the limit of
    // 1000 is a second stop. The control chosen has to be in this form, outside the grid, enabled,
    // visible and reachable by Tab.
    for (int guarda = 0; guarda < 1000; ++guarda) {
        w = w->nextInFocusChain();
        if (!w || w == cgProdutos) return;
        if (!cgProdutos->isAncestorOf(w) && isAncestorOf(w) && w->isEnabled() && w->isVisible()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// =============================================================================================
// Totals

void T_fmDSL::AtualizarTotais()
{
    // The totals are fields of the header record, which can be written just while it is being
    // edited or inserted.
    if (Carregando || !tbPedidos->isEditing()) return;
    // Read row by row without moving, so the line being typed stays as it is.
    Currency subTotal;
    double itens = 0;
    TField *total = tbProdutos->FieldByName(u"Total"_s);
    TField *ipi = tbProdutos->FieldByName(u"ValorDoIPI"_s);
    TField *qde = tbProdutos->FieldByName(u"QDE"_s);
    // RecNo counts from 1 and the rows below from 0, hence the subtraction.
    const int atual = tbProdutos->RecNo() - 1;
    for (int r = 0; r < tbProdutos->RecordCount(); ++r) {
        // The line being edited is read from its fields, because the values typed are not in the
        // stored row until it is posted.
        if (r == atual && tbProdutos->isEditing()) {
            subTotal += total->AsCurrency() + ipi->AsCurrency();
            itens += qde->AsFloat();
        } else {
            subTotal += Funcoes::VarAsCurrency(tbProdutos->RowValue(r, total))
                        + Funcoes::VarAsCurrency(tbProdutos->RowValue(r, ipi));
            itens += Funcoes::VarAsFloat(tbProdutos->RowValue(r, qde));
        }
    }
    tbPedidos->FieldByName(u"SubTotal"_s)->SetAsCurrency(subTotal);
    // Quantities are added up as they are and rounded once at the end: 1.2 and 2 make 3.2, shown
    // as 3. In the default rounding mode a half goes to the even number, so 2.5 is shown as 2.
    tbPedidos->FieldByName(u"Itens"_s)->SetAsInteger(int(std::nearbyint(itens)));
}

// =============================================================================================
// OK, Cancel and the confirmation

void T_fmDSL::buOKClick()
{
    // A box that refuses its text stops the confirmation before anything is posted.
    if (!soltaOFoco()) return;
    {
        // The open line is settled before the order is posted, with the grid held still. Each of
        // these blocks ends its suspension before the next step begins.
        const TLinhasSuspensas suspensos(tbProdutos, false);
        DBControls::CheckBrowseMode(tbProdutos);
    }
    {
        const TLinhasSuspensas suspensos(tbProdutos, false);
        // Runs tbPedidosBeforePost, and with it the checks and Gravar. An exception there skips
        // the lines below, so the order stays on screen with its lines and Confirmed is not set.
        tbPedidos->Post();
    }
    novoPedido();
    Confirmed = true;
    SelectNextControl(nullptr, true);
}

void T_fmDSL::buCancelarClick()
{
    if (!soltaOFoco()) return;
    // Cancel works in two stages: an order already changed is thrown away and a blank one takes
    // its place with the window still open; with nothing changed, the base handles the button.
    if (tbPedidos->Modified()) {
        if (tbProdutos->isEditing()) tbProdutos->Cancel();
        novoPedido();
        SelectNextControl(nullptr, true);
        return;
    }
    T_fmDL::buCancelarClick();
}

void T_fmDSL::tbPedidosNewRecord(TDataSet *)
{
    UltimoItem = 0;
    tbProdutos->EmptyTable();
}

// Does the whole confirmation before the header is posted: an exception from any step, such as a
// missing item, a refused question or a failure in Gravar, stops the post. The questions to the
// operator come before the lines are sorted and saved.
void T_fmDSL::tbPedidosBeforePost(TDataSet *)
{
    DataBase::CheckRequiredFields(tbPedidos);

    if (tbProdutos->IsEmpty()) {
        // ExigirProdutos decides what an order without lines does: 1 refuses it, 0 asks, and a yes
        // goes back to typing by a silent abort. With any other value, or a no, the empty order
        // goes on.
        if (ExigirProdutos == 1) {
            edProduto->setFocus(Qt::OtherFocusReason);   // into the grid, which starts a line
            Funcoes::MyExcept(u"Por favor, informe os produtos/serviços."_s);
        }
        if (ExigirProdutos == 0 && Funcoes::Confirma(u"Você deseja informar os produtos?"_s, true, true))
            throw EAbort();
    }

    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    const bool fiscal = caixa && caixa->EhFiscal();
    // The question is put just when PerguntarImpressao is on and this is not a sale with a fiscal
    // printer; in the other cases the note is marked for printing without asking.
    if (!PerguntarImpressao)
        ImprimirNota = true;
    else if (Finalidade == FuncoesBusca::fiVenda && fiscal)
        ImprimirNota = true;
    else
        ImprimirNota = Funcoes::Confirma(u"Você deseja imprimir a nota de pedido?"_s);

    if (TConnection *c = TConnection::Default(); c && c->InTransaction())
        throw EAssertionFailed(u"Transação aberta na confirmação do pedido (tabs/fmDSL.cpp)."_s);

    const TLinhasSuspensas suspensos(tbProdutos, false);
    // A negative value means not read yet. The setting is read at the first confirmation and kept
    // as 0 or 1, so a later change of it does not reach this form.
    if (renumerarPorCodigo_ < 0)
        renumerarPorCodigo_ = Funcoes::ReadSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"RenumerarPorCodigo"_s, 0) == 1;
    // With a fiscal printer the lines keep the numbers they were typed under.
    if (renumerarPorCodigo_ == 1 && !fiscal) SubOrdemPorCodigo();
    // Puts the lines in the order in which Gravar will find them: by product for a balance,
    // otherwise by line number, rising, which undoes the newest-first order of the grid.
    tbProdutos->SortOnFields(Finalidade == FuncoesBusca::fiBalanco ? u"Pedido;Produto"_s : u"Pedido;Seqüencial"_s, true,
                             false);
    Gravar();
}

// Gives the lines new numbers in product order: products 500, 120 and 300, typed as 1, 2 and 3,
// become 3, 1 and 2. Carregando keeps totals and grid tag out of it, but the checks of
// tbProdutosBeforePost still run on each Post.
void T_fmDSL::SubOrdemPorCodigo()
{
    const QScopedValueRollback carregando(Carregando, true);
    const TLinhasSuspensas suspensos(tbProdutos);
    tbProdutos->SortOnFields(u"Pedido;Produto"_s, true, false);
    int item = 0;
    // The walk is steady because the table is sorted by order and product, and the loop changes
    // neither: writing the number does not move the row.
    for (tbProdutos->First(); !tbProdutos->Eof(); tbProdutos->Next()) {
        tbProdutos->Edit();
        tbProdutos->FieldByName(u"Seqüencial"_s)->SetAsInteger(++item);
        tbProdutos->Post();
    }
}

// =============================================================================================
// The order-line records

void T_fmDSL::GetItensDoPedido(FuncoesGrava::TAInfoPedido_Produto &Itens, qint32 Pedido, qint16 Setor,
                               Currency &Total, qint32 Ambiente)
{
    // Both results start from nothing, so what the caller had in them is lost.
    Itens.clear();
    Total = Currency();
    const auto campo = [this](const char *nome) { return tbProdutos->FieldByName(QString::fromUtf8(nome)); };
    // Asked once, before the walk, and consulted for each line below.
    const QSet<qint32> comComponentes = produtosComComponentes();
    // This moves the current row and does not put it back. The caller should have no line open and
    // the controls suspended, as tbPedidosBeforePost has when it calls Gravar.
    for (tbProdutos->First(); !tbProdutos->Eof(); tbProdutos->Next()) {
        // An order number of -1 takes the lines of every order in the table.
        if (Pedido != -1 && campo("Pedido")->AsInteger() != Pedido) continue;
        FuncoesGrava::TInfoPedido_Produto r;
        r.Pedido = Pedido;
        r.Item = qint16(campo("Seqüencial")->AsInteger());
        r.SubItem = 0;
        r.Produto = campo("Produto")->AsInteger();
        r.Qde = campo("QDE")->AsFloat();
        r.Fator = campo("UNFator")->AsFloat();
        r.Preco = campo("Preço")->AsCurrency();
        r.IPI = campo("ValorDoIPI")->AsCurrency();
        r.PrecoTotal = campo("Total")->AsCurrency();
        // The record's total includes the IPI, which the line's own total does not: 20.00 with an
        // IPI of 1.00 becomes 21.00.
        if (r.IPI > Currency()) r.PrecoTotal += r.IPI;
        const QString tipo = campo("Tipo")->AsString();
        r.TipoDoProduto = tipo.isEmpty() ? QChar() : tipo.at(0);
        // With UsarAmbiente the sector is looked up for each product in the given Ambiente, and
        // the Setor parameter goes unused.
        if (UsarAmbiente) {
            FuncoesInfo::TInfoProduto_Ambiente ambiente;
            FuncoesInfo::GetInfoProduto_Ambiente(r.Produto, Ambiente, ambiente);
            r.Setor = ambiente.SetorEfetivo;
        } else {
            r.Setor = Setor;
        }
        r.Status = campo("Comissionado")->AsBoolean() ? LinhaComissionada : 0;
        const QString tributacao = campo("Tributação")->AsString();
        // The single rate of the line goes to one of two taxes by its taxation: "C" fills ICMS,
        // "S" fills ISS, and any other letter leaves both at 0.
        r.ICMS = tributacao == u"C" ? campo("Alíquota")->AsFloat() : 0;
        r.ISS = tributacao == u"S" ? campo("Alíquota")->AsFloat() : 0;
        r.Observacoes = campo("Observações")->AsString().left(250);
        Itens.append(r);
        // Added up from the order's own lines: the records that SubItens appends below do not
        // enter this sum.
        Total += r.PrecoTotal;
        // The same rule picks the codes in produtosComComponentes. If the two differ, a product
        // that qualifies here may be absent from the set and lose its components without any
        // error.
        const bool composto = tipo == u"C" || (tipo == u"P" && Finalidade == FuncoesBusca::fiVenda);
        if (composto && comComponentes.contains(r.Produto)) {
            // Starts again for each line. The line itself is SubItem 0, and its components share
            // its Item number.
            qint16 subItem = 0;
            FuncoesPedidos::SubItens(Itens, Pedido, r.Item, subItem, r.Produto, qint16(r.Setor), r.Qde, Ambiente);
        }
    }
}

QSet<qint32> T_fmDSL::produtosComComponentes()
{
    // One question for the whole order instead of one per line: most lines are of products
    // that leave no component.
    QSet<qint32> produtos;
    // With this setting off the set is empty, no query is made and GetItensDoPedido adds no
    // components.
    if (!Funcoes::BaixaComposicoes()) return produtos;
    TField *produto = tbProdutos->FieldByName(u"Produto"_s);
    TField *tipo = tbProdutos->FieldByName(u"Tipo"_s);
    QVariantList codigos;
    for (int r = 0; r < tbProdutos->RecordCount(); ++r) {
        const QString t = Funcoes::VarAsString(tbProdutos->RowValue(r, tipo));
        if (t != u"C" && !(t == u"P" && Finalidade == FuncoesBusca::fiVenda)) continue;
        const QVariant codigo = tbProdutos->RowValue(r, produto);
        // A product on several lines is asked for once. The place of a code in this list is also
        // the number of its parameter.
        if (!codigos.contains(codigo)) codigos.append(codigo);
    }
    TConnection *conexao = TConnection::Default();
    // Without codes the query would end in an empty IN list, which is not valid SQL, so the empty
    // set is returned first.
    if (codigos.isEmpty() || !conexao) return produtos;
    QStringList marcas;
    // Builds one placeholder per code, in the order of the list: two codes give ":P0,:P1". The
    // codes travel as parameters and are not written into the SQL text.
    for (qsizetype i = 0; i < codigos.size(); ++i) marcas << u":P"_s + QString::number(i);
    const auto linhas = conexao->Select(u"SELECT DISTINCT Produto FROM Produtos_Composições WHERE (Baixar = "_s
                                            + DataBase::SrvTrue() + u") AND (Produto IN ("_s + marcas.join(u',')
                                            + u"))"_s,
                                        codigos)
                            .rows;
    for (const auto &l : linhas) produtos.insert(Funcoes::VarAsInteger(l.value(0)));
    return produtos;
}
