/*
 * Gives stock-document entry windows their common part: one header record and up to two sets of
 * lines, held in memory tables until OK. Showing the window inserts a blank header, and that
 * insertion runs Carrega, so adding, changing and viewing share one path. Lines feed the header's
 * totals; OK settles the lines and posts the header, whose BeforePost calls Grava. A derived
 * window has to declare its fields and register its line sets before FormCreate creates the
 * tables. FCarregando, recalculando_ and movendo_ keep handlers quiet while the code itself makes
 * the changes.
 */
#include "stock/fmDSMovimento_AD.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/db/dm.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "stock/MovimentoDeEstoque.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace MovimentoAD {

const QString DicaDoProduto = u"Informe o código do produto ou seu código de barras.\n"
                              "Para pesquisar, informe '*' ou sua descrição inicial.\n"
                              "Você poderá informar a quantidade x o código do produto, seu código de barras ou a "
                              "descrição inicial.\n\n"
                              "Exemplos:\n"
                              "5*1254\n"
                              "REFRIGERANTE\n"
                              "*"_s;

// Keeps a dataset's controls still for a scope, the current line kept.
class TSuspensos {
public:
    explicit TSuspensos(TDataSet *ds, bool mantem = true) : ds_(ds)
    {
        // No bookmark is taken on an empty table or on one being edited, so marca_ stays 0 and the
        // destructor moves nowhere. Callers that empty, sort or reposition the table on purpose
        // pass mantem false and get just the stilled controls.
        if (mantem && !ds_->IsEmpty() && !ds_->isEditing()) marca_ = ds_->GetBookmark();
        ds_->DisableControls();
    }
    ~TSuspensos()
    {
        // An exception leaving a destructor would end the program, and it would also skip
        // EnableControls below, leaving the controls dead. Losing the old position is the lesser
        // harm.
        try {
            if (marca_ && ds_->BookmarkValid(marca_)) ds_->GotoBookmark(marca_);
        } catch (...) {
        }
        ds_->EnableControls();
    }
    // A copy would enable the controls a second time for a single DisableControls.
    TSuspensos(const TSuspensos &) = delete;
    TSuspensos &operator=(const TSuspensos &) = delete;

private:
    TDataSet *ds_;
    qint64 marca_ = 0;
};

// Whether no box of the grid's line after Caixa takes the focus by Tab: the boxes of a line
// stand left to right, so the last is the rightmost that is shown, enabled and a stop.
bool UltimaCaixaDaLinha(TDBCtrlGrid2 *Grade, QWidget *Caixa)
{
    QWidget *painel = Grade->Panel();
    // A box outside the line's panel has no place in the line, so it is never its last one.
    if (!painel->isAncestorOf(Caixa)) return false;
    const int x = Caixa->mapTo(painel, QPoint(0, 0)).x();
    const QList<QWidget *> caixas = painel->findChildren<QWidget *>();
    // Hidden, disabled and click-only boxes do not count, so the answer changes with the check
    // boxes and with what was typed. With just QDE unlocked, edQDE is the last box; once "5*1254"
    // has filled the quantity and made edQDE click-only, edProduto itself is the last. A box with
    // a focus proxy is passed over because it hands its focus to another widget.
    return std::none_of(caixas.begin(), caixas.end(), [&](QWidget *w) {
        return w != Caixa && w->isVisibleTo(painel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
               && !w->focusProxy() && w->mapTo(painel, QPoint(0, 0)).x() > x;
    });
}

} // namespace MovimentoAD

using MovimentoAD::TSuspensos;

// Makes what each stock document shares: the header table, its two number fields and the scrolling
// area whose layout, sbCampos, receives the rest. The line sets and the other header fields come
// later from the Cria and Registra helpers.
T_fmDSMovimento_AD::T_fmDSMovimento_AD(QWidget *parent) : T_fmDL(parent)
{
    setWindowTitle(u"Pedidos"_s);
    tbLancamentos = new TMemTable(this);
    tbLancamentos->setObjectName(u"tbLancamentos"_s);
    dsLancamentos = new TDataSource(this);
    dsLancamentos->setObjectName(u"dsLancamentos"_s);
    dsLancamentos->SetDataSet(tbLancamentos);
    for (const QString &nome : {u"Lançamento"_s, u"Pedido"_s}) {
        TField *f = CampoDoCabecalho(nome, TFieldType::Integer);
        // Null, zero and negative numbers all stand for a document not yet saved, and show as
        // "(Novo)".
        f->OnGetText = [](TField *c, QString &texto, bool) {
            texto = c->IsNull() || c->AsInteger() <= 0 ? u"(Novo)"_s : Funcoes::MultID(c->AsInteger());
        };
    }

    auto *raiz = new QVBoxLayout(pnCampos);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *rolagem = new QScrollArea(pnCampos);
    rolagem->setObjectName(u"sbCampos"_s);
    rolagem->setFocusPolicy(Qt::NoFocus);   // a frame, no stop of Tab
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto *conteudo = new QWidget(rolagem);
    sbCampos = new QVBoxLayout(conteudo);
    sbCampos->setContentsMargins(6, 6, 6, 6);
    sbCampos->setSpacing(4);
    rolagem->setWidget(conteudo);
    raiz->addWidget(rolagem);
    buOK->setText(u"OK"_s);
    buCancelar->setText(u"Fechar"_s);

    // The header's events carry the whole cycle: inserting its record loads the document and its
    // lines, and posting it saves them. Code that inserts into or posts this table therefore does
    // far more than touch one row.
    tbLancamentos->OnNewRecord = [this](TDataSet *) { tbLancamentosNewRecord(); };
    tbLancamentos->BeforePost = [this](TDataSet *) { tbLancamentosBeforePost(); };
    tbLancamentos->AfterPost = [this](TDataSet *) { DepoisDeGravar(); };
}

T_fmDSMovimento_AD::~T_fmDSMovimento_AD()
{
    // focusChanged belongs to the application and goes on firing while the window is torn down;
    // its handler would reach boxes and tables already on their way out.
    disconnect(qApp, nullptr, this, nullptr);
    // The base form closes the datasets after this part is gone: nothing may call back then.
    dsLancamentos->OnDataChange = nullptr;
    tbLancamentos->OnNewRecord = tbLancamentos->BeforePost = tbLancamentos->AfterPost = nullptr;
    // These handlers hold this, and the tables and fields outlive this destructor's body, so each
    // one is dropped here. A handler added in RegistraProdutos, RegistraGrade or
    // ConfereDataDeEmissao needs its line here too. A set that was not registered has no table and
    // is passed over.
    for (TConjunto &c : conjuntos_) {
        if (!c.Tabela) continue;
        TMemTable *t = c.Tabela;
        t->OnNewRecord = t->BeforePost = t->AfterPost = t->BeforeCancel = t->BeforeInsert = nullptr;
        t->AfterEdit = t->AfterInsert = t->AfterDelete = t->AfterScroll = nullptr;
        for (TField *f : t->Fields()) {
            f->OnSetText = nullptr;
            f->OnChange = nullptr;
            f->OnGetText = nullptr;
        }
        if (c.Grade) c.Grade->OnKeyDown = nullptr, c.Grade->OnEnter = nullptr;
    }
    for (TField *f : tbLancamentos->Fields()) {
        f->OnSetText = nullptr;
        f->OnChange = nullptr;
        f->OnGetText = nullptr;
        f->OnValidate = nullptr;
    }
}

// Fills rows 0 and 1 of Grade, so a derived window goes on from row 2. FazCaixa lets that window
// make the two check boxes its own way; left empty, they come from Caixa and call Habilita when
// toggled. The lists behind the combos are opened by AbreListasDoCabecalho, which relies on this
// method having run.
void T_fmDSMovimento_AD::CriaCabecalho(QWidget *Painel, QGridLayout *Grade,
                                       const std::function<QCheckBox *(const char *, const char *)> &FazCaixa,
                                       const QString &SetorVazio)
{
    qeUnidades = ControlesLigados::Lista(this, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s);
    qeSetores = ControlesLigados::Lista(this, "qeSetores", u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s);
    edLancamento = ControlesLigados::Ligado<TDBEdit>(Painel, "edLancamento", dsLancamentos, u"Lançamento"_s);
    edPedido = ControlesLigados::Ligado<TDBEdit>(Painel, "edPedido", dsLancamentos, u"Pedido"_s);
    // The document and order numbers are shown but not typed.
    edLancamento->setEnabled(false);
    edPedido->setEnabled(false);
    Grade->addWidget(FuncoesForm::Rotulo(u"Lançamento:"_s, edLancamento, Painel), 0, 0);
    Grade->addWidget(edLancamento, 0, 1);
    Grade->addWidget(FuncoesForm::Rotulo(u"Pedido:"_s, edPedido, Painel), 0, 2);
    Grade->addWidget(edPedido, 0, 3);
    chUnidade = FazCaixa ? FazCaixa("chUnidade", "&Unidade:") : Caixa("chUnidade", "&Unidade:");
    lcUnidade = ControlesLigados::Consulta(Painel, "lcUnidade", dsLancamentos, u"Unidade"_s, qeUnidades, u"Nome"_s);
    lcUnidade->setToolTip(u"Selecione a unidade do movimento."_s);
    chSetor = FazCaixa ? FazCaixa("chSetor", "&Setor:") : Caixa("chSetor", "&Setor:");
    lcSetor = ControlesLigados::Consulta(Painel, "lcSetor", dsLancamentos, u"Setor"_s, qeSetores, u"Descrição"_s, SetorVazio);
    Grade->addWidget(chUnidade, 1, 0);
    Grade->addWidget(lcUnidade, 1, 1);
    Grade->addWidget(chSetor, 1, 2);
    Grade->addWidget(lcSetor, 1, 3);
}

TField *T_fmDSMovimento_AD::CampoDoCabecalho(const QString &Nome, TFieldType Tipo, int Tamanho, bool Obrigatorio)
{
    // The definition and the field get the same name, type and size so that they stay in step. It
    // has to happen before FormCreate, which creates the dataset from them and skips a table
    // already active.
    tbLancamentos->AddFieldDef(Nome, Tipo, Tamanho, Obrigatorio);
    TField *f = tbLancamentos->AddField(Nome, Tipo, fkData, Tamanho);
    f->Required = Obrigatorio;
    return f;
}

// Declares a run of header fields and gives them formats by type. Rotulo is read through its
// pointer, so it must not be null; an empty one leaves the field's own name as its label.
void T_fmDSMovimento_AD::CriaCampos(std::initializer_list<TCampoDoCabecalho> Campos, bool Codigos)
{
    for (const TCampoDoCabecalho &c : Campos) {
        TField *f = CampoDoCabecalho(QString::fromUtf8(c.Nome), c.Tipo, c.Tamanho, c.Obrigatorio);
        if (*c.Rotulo) f->DisplayLabel = QString::fromUtf8(c.Rotulo);
        if (c.Tipo == TFieldType::BCD) f->DisplayFormat = u",0.00"_s;
        // With Codigos, small integers are treated as codes: 7 shows as 007 and is edited as 7.
        // Windows whose Smallint fields are plain numbers pass false.
        if (Codigos && c.Tipo == TFieldType::Smallint) {
            f->DisplayFormat = u"#000"_s;
            f->EditFormat = u"#0"_s;
        }
        if (c.Tipo == TFieldType::DateTime) {
            f->DisplayFormat = u"dd/mm/yyyy hh:nn"_s;
            f->EditMask = Funcoes::DateTimeEditMask();
        }
    }
}

void T_fmDSMovimento_AD::ConfereDataDeEmissao()
{
    // The comparison includes the time, so at 10:00 an issue time of 10:30 the same day already
    // asks. Yes means that another date will be typed, and EAbort refuses this one; No keeps it.
    // Dates coming from a stored document are not questioned, since FCarregando is on while
    // Carrega runs. The field must have been declared before this is called.
    tbLancamentos->FieldByName(u"DataDeEmissão"_s)->OnValidate = [this](TField *f) {
        if (FCarregando || f->IsNull()) return;
        const TDateTime agora = TDateTime::now();
        if (f->AsDateTime() <= agora) return;
        if (Funcoes::Confirma(u"Desculpe, não é recomendável lançamentos posteriores a data atual "_s
                                  + Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, agora)
                                  + u".\r\n\r\nVocê deseja informar outra data?"_s,
                              true, true))
            throw EAbort();
    };
}

// Makes a check box that unlocks a header control: each toggle runs Habilita. Nome becomes the
// object name, which is also the key under which Lembra stores the box's state, so renaming it
// loses the remembered choice.
QCheckBox *T_fmDSMovimento_AD::Caixa(const char *Nome, const char *Texto)
{
    auto *c = new QCheckBox(QString::fromUtf8(Texto), this);
    c->setObjectName(QString::fromLatin1(Nome));
    connect(c, &QCheckBox::toggled, this, [this] { Habilita(); });
    return c;
}

void T_fmDSMovimento_AD::CriaDatas(QWidget *Painel, QGridLayout *Grade, int Linha)
{
    edDataDaRequisicao = ControlesLigados::Ligado<TDBEdit>(Painel, "edDataDaRequisicao", dsLancamentos, u"DataDaRequisição"_s);
    edDataDeEmissao = ControlesLigados::Ligado<TDBEdit>(Painel, "edDataDeEmissao", dsLancamentos, u"DataDeEmissão"_s);
    Grade->addWidget(FuncoesForm::Rotulo(u"&Prev de entrega:"_s, edDataDaRequisicao, Painel), Linha, 0);
    Grade->addWidget(edDataDaRequisicao, Linha, 1);
    Grade->addWidget(FuncoesForm::Rotulo(u"&Emissão:"_s, edDataDeEmissao, Painel), Linha, 2);
    Grade->addWidget(edDataDeEmissao, Linha, 3);
}

void T_fmDSMovimento_AD::CriaMemorando(QWidget *Painel, QGridLayout *Grade, int Linha)
{
    chMemorando = Caixa("chMemorando", "&Memorando:");
    edMemorando = ControlesLigados::Ligado<TDBEdit>(Painel, "edMemorando", dsLancamentos, u"Memorando"_s);
    Grade->addWidget(chMemorando, Linha, 0);
    Grade->addWidget(edMemorando, Linha, 1, 1, 3);
}

// Shows the totals of line set 1, which AtualizaTotais writes into the header. Itens1 and
// SubTotal1 must already be declared.
void T_fmDSMovimento_AD::CriaRodape()
{
    tbLancamentos->FieldByName(u"Itens1"_s)->Tag = 1;
    tbLancamentos->FieldByName(u"SubTotal1"_s)->Tag = 1;
    auto *rodape = new QHBoxLayout;
    rodape->addStretch(1);
    edItens = ControlesLigados::Ligado<TDBNumericEdit>(this, "edItens", dsLancamentos, u"Itens1"_s);
    edSubTotal = ControlesLigados::Ligado<TDBNumericEdit>(this, "edSubTotal", dsLancamentos, u"SubTotal1"_s);
    for (TDBEdit *e : {static_cast<TDBEdit *>(edItens), static_cast<TDBEdit *>(edSubTotal)}) {
        // The totals are computed, so they cannot be typed over. Tab passes them by, while a click
        // still gets in, for instance to copy a value.
        e->SetReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);
        e->setFixedWidth(90);
    }
    rodape->addWidget(new QLabel(u"Itens:"_s, this));
    rodape->addWidget(edItens);
    rodape->addWidget(new QLabel(u"SubTotal:"_s, this));
    rodape->addWidget(edSubTotal);
    sbCampos->addLayout(rodape);
}

// Carries Tab from the memo straight to the product box, with the check boxes left to the mouse
// and their shortcut keys. Both CriaMemorando and CriaLinhas must have run, as the two boxes are
// used without a test.
void T_fmDSMovimento_AD::TabDoCabecalhoAoProduto(const QList<QCheckBox *> &Travas)
{
    for (QCheckBox *c : Travas) c->setFocusPolicy(Qt::ClickFocus);
    QWidget::setTabOrder(edMemorando, edProduto);
}

// Takes the tax boxes off the screen but leaves their fields in the table, so a tax loaded with a
// line still reaches GetInfoProdutos. Hidden boxes are also left out by UltimaCaixaDaLinha, so
// Enter ends the line without them.
void T_fmDSMovimento_AD::EscondeImpostos()
{
    for (QWidget *w : {static_cast<QWidget *>(edTributacao), static_cast<QWidget *>(edIPI),
                       static_cast<QWidget *>(chTributacao), static_cast<QWidget *>(chIPI)})
        w->hide();
}

// Needs the header and the lines built and FModo set. The queries open once and stay open, and the
// combos are refreshed on each call.
void T_fmDSMovimento_AD::AbreListasDoCabecalho()
{
    for (TQuery *q : {qeUnidades, qeSetores})
        if (!q->Active()) q->Open();
    lcUnidade->RefreshList();
    lcSetor->RefreshList();
    // In view mode the grid neither takes new lines nor deletes the ones shown.
    cgProdutos->AllowInsert = cgProdutos->AllowDelete = FModo != 4;
}

// A document without one of these fields answers 0 for it, so callers need not know which header
// they are in.
void T_fmDSMovimento_AD::UnidadeESetor(qint16 &Unidade, qint16 &Setor) const
{
    const TField *u = tbLancamentos->FindField(u"Unidade"_s), *s = tbLancamentos->FindField(u"Setor"_s);
    Unidade = u ? qint16(u->AsInteger()) : qint16(0);
    Setor = s ? qint16(s->AsInteger()) : qint16(0);
}

// Turns what was typed for the payee into its code and name. TipoDeFavorecido chooses the look-up:
// -1 searches the clients, anything else the suppliers. In both cases element 1 of the result is
// the name; the client's code is element 0 and is stored here, while the supplier look-up is
// handed the field itself. Empty text clears code and name together, so an old name cannot stay
// beside a missing code.
void T_fmDSMovimento_AD::FavorecidoSetText(TField *Sender, const QString &Text, TDBEdit *Controle)
{
    TField *nome = tbLancamentos->FieldByName(u"FavorecidoNome"_s);
    if (Text.trimmed().isEmpty()) {
        Sender->Clear();
        nome->Clear();
        return;
    }
    QVariant r;
    if (tbLancamentos->FieldByName(u"TipoDeFavorecido"_s)->AsInteger() == -1) {
        FuncoesBusca::ClienteSetText(Controle, nullptr, Text.trimmed(), false, {}, {}, {}, u"Código"_s, r);
        const QVariantList v = r.toList();
        // With no client found, both fields are emptied and the focus goes back before the error,
        // so soltaOFoco can see that the value was refused.
        if (Funcoes::VarIsNullOrEmpty(v.value(0))) {
            Sender->Clear();
            nome->Clear();
            Sender->FocusControl();
            Funcoes::MyExcept(u"Cliente '"_s + Text + u"' não encontrado."_s);
        }
        Sender->SetAsString(Funcoes::VarAsString(v.value(0)));
        nome->SetAsString(Funcoes::VarAsString(v.value(1)));
    } else {
        FuncoesBusca::FornecedorSetText(Controle, Sender, Text.trimmed(), {}, r);
        nome->SetAsString(Funcoes::VarAsString(r.toList().value(1)));
    }
}

// Mode 1 ignores the flags and numbers it is given. exec does not return until the window closes;
// in mode 1 that may be after several documents, as each OK starts another. A document that could
// not be loaded answers 0 even though Confirmed is true, because FormShow zeroes the code.
qint32 T_fmDSMovimento_AD::Executa(quint8 Modo, bool Conferir, bool Encerrar, qint32 Lancamento, qint32 Pedido)
{
    FModo = Modo;
    if (Modo > 1) {
        FConferir = Conferir;
        FEncerrar = Encerrar;
        FCodigoLancamento = Lancamento;
        FCodigoPedido = Pedido;
    }
    exec();
    return Confirmed ? FCodigoLancamento : 0;
}

// =============================================================================================
// Line sets

void T_fmDSMovimento_AD::VerificaConjunto(int n) const
{
    // Line sets are numbered from 1 and conjuntos_ from 0, so this check stands between a wrong n
    // and an index outside the array.
    if (n != 1 && n != 2) Funcoes::MyExcept(u"Índice de referência inválido."_s);
}

// Null for a valid number whose set this window did not register; code that runs over both sets
// has to test for it.
TMemTable *T_fmDSMovimento_AD::Produtos(int n) const
{
    VerificaConjunto(n);
    return conjuntos_[size_t(n - 1)].Tabela;
}

// Ties a table to set n. The field handlers are attached to the fields that exist at this moment,
// so the fields have to be added first; one that is absent is simply left without its handler.
// Each lambda keeps n, which is how the shared methods know which set they serve.
void T_fmDSMovimento_AD::RegistraProdutos(int n, TMemTable *t)
{
    VerificaConjunto(n);
    conjuntos_[size_t(n - 1)].Tabela = t;
    t->OnNewRecord = [this, n](TDataSet *) { produtosNewRecord(n); };
    t->BeforeInsert = [this, n](TDataSet *) { produtosBeforeInsert(n); };
    t->AfterInsert = [this, n](TDataSet *) {
        if (!FCarregando) FuncoesForm::SetTag(conjuntos_[size_t(n - 1)].Grade, 3);
    };
    t->AfterEdit = [this, n](TDataSet *) {
        if (!FCarregando) FuncoesForm::SetTag(conjuntos_[size_t(n - 1)].Grade, 2);
    };
    t->BeforeCancel = [this, n](TDataSet *) { produtosBeforeCancel(n); };
    t->BeforePost = [this, n](TDataSet *) { ProdutosBeforePost(n); };
    t->AfterPost = [this, n](TDataSet *) { produtosAfterPost(n); };
    t->AfterDelete = [this, n](TDataSet *) { AtualizaTotais(n); };
    t->AfterScroll = [this](TDataSet *) {
        // Another line: its quantity is a stop again.
        if (edQDE) edQDE->setFocusPolicy(Qt::StrongFocus);
        HabilitaColunas();
    };
    if (TField *f = t->FindField(u"Produto"_s))
        f->OnSetText = [this, n](TField *c, const QString &texto) { ProdutoSetText(n, c, texto); };
    // A change of price or quantity recomputes the line total, and a total typed by hand works
    // back to the price in totalSetText. recalculando_ keeps the two from chasing each other.
    for (const QString &nome : {u"Preço"_s, u"QDE"_s})
        if (TField *f = t->FindField(nome))
            f->OnChange = [this, n](TField *c) {
                dm::flChange(c);
                produtosDataChange(n, c);
            };
    if (TField *f = t->FindField(u"PreçoTotal"_s))
        f->OnSetText = [this, n](TField *c, const QString &texto) { totalSetText(n, c, texto); };
    // On display the quantity takes the number format of its unit, read from the same line; in
    // editing it is the bare number.
    if (TField *f = t->FindField(u"QDE"_s))
        f->OnGetText = [t](TField *c, QString &texto, bool exibicao) {
            if (c->IsNull()) texto.clear();
            else if (exibicao) {
                const TField *un = t->FindField(u"UN"_s);
                texto = Funcoes::FormatFloat(FuncoesGerais::DF_UN(un ? un->AsString() : QString()), c->AsFloat());
            } else
                texto = Funcoes::VarAsString(c->AsFloat());
        };
}

void T_fmDSMovimento_AD::RegistraGrade(int n, TDBCtrlGrid2 *g)
{
    VerificaConjunto(n);
    conjuntos_[size_t(n - 1)].Grade = g;
    // This takes the grid's key event, so gradeKeyDown has to call Grid2KeyDown itself for the
    // usual movement to work.
    g->OnKeyDown = [this, n](QObject *s, int &k, Qt::KeyboardModifiers m) { gradeKeyDown(n, s, k, m); };
    g->OnEnter = [g](QObject *) { g->Grid2Enter(g); };
}

// Builds line set 1 whole: table, unlocking check boxes, grid and headings. The registration comes
// last because its handlers use the fields and boxes made above. A window that needs a second set
// makes its own table and grid and registers them as 2.
void T_fmDSMovimento_AD::CriaLinhas(QVBoxLayout *Destino, int Linhas)
{
    tbProdutos = new TMemTable(this);
    tbProdutos->setObjectName(u"tbProdutos"_s);
    const struct {
        const char *nome;
        TFieldType tipo;
        int tamanho;
        bool obrigatorio;
    } campos[] = {
        {"Pedido", TFieldType::Integer, 0, false},      {"Item", TFieldType::Smallint, 0, true},
        {"Produto", TFieldType::Integer, 0, true},      {"Descrição", TFieldType::String, 60, false},
        {"Tipo", TFieldType::String, 1, false},         {"UN", TFieldType::String, 2, false},
        {"UNFator", TFieldType::Float, 0, false},       {"PreçoDeCompra", TFieldType::BCD, 0, false},
        {"QDE", TFieldType::BCD, 0, true},              {"Preço", TFieldType::BCD, 0, false},
        {"Tributação", TFieldType::String, 1, false},   {"Alíquota", TFieldType::BCD, 0, false},
        {"IPI", TFieldType::BCD, 0, false},             {"ValorDoIPI", TFieldType::BCD, 0, false},
        {"PreçoTotal", TFieldType::BCD, 0, false},      {"Saldo", TFieldType::BCD, 0, false},
        {"Status", TFieldType::Integer, 0, false},
    };
    for (const auto &c : campos) {
        tbProdutos->AddFieldDef(QString::fromUtf8(c.nome), c.tipo, c.tamanho, c.obrigatorio);
        TField *f = tbProdutos->AddField(QString::fromUtf8(c.nome), c.tipo, fkData, c.tamanho);
        f->Required = c.obrigatorio;
    }
    const auto campo = [this](const char *nome) { return tbProdutos->FieldByName(QString::fromUtf8(nome)); };
    campo("Preço")->DisplayFormat = u",0.00##"_s;
    campo("PreçoTotal")->DisplayFormat = u",0.00"_s;
    campo("ValorDoIPI")->DisplayFormat = u",0.00"_s;
    campo("ValorDoIPI")->DisplayLabel = u"Valor do IPI"_s;
    // A rate of 18 shows as "18%" and is edited as 18, so the sign does not get into the typed
    // number.
    campo("Alíquota")->OnGetText = [](TField *f, QString &texto, bool exibicao) {
        if (f->IsNull()) texto.clear();
        else if (exibicao) texto = Funcoes::FormatFloat(u"0.##"_s, f->AsFloat()) + u'%';
        else texto = Funcoes::VarAsString(f->AsFloat());
    };
    for (const char *nome : {"Pedido", "Saldo", "Preço", "PreçoTotal", "ValorDoIPI", "Alíquota"}) campo(nome)->Tag = 1;
    campo("Saldo")->Tag = 3;   // zero is a value, and so is a negative stock
    dsPedidos_Produtos = new TDataSource(this);
    dsPedidos_Produtos->setObjectName(u"dsPedidos_Produtos"_s);
    dsPedidos_Produtos->SetDataSet(tbProdutos);

    auto *caixas = new QHBoxLayout;
    // These boxes unlock a column of the grid, so they call HabilitaColunas and not Habilita. With
    // more than one line the grid is also redrawn, since the change concerns the whole column and
    // not just the current line.
    const auto caixa = [this, caixas](QCheckBox *&c, const char *nome, const char *texto) {
        c = new QCheckBox(QString::fromUtf8(texto), this);
        c->setObjectName(QString::fromLatin1(nome));
        caixas->addWidget(c);
        connect(c, &QCheckBox::toggled, this, [this] {
            HabilitaColunas();
            if (tbProdutos->RecordCount() > 1) cgProdutos->update();
        });
    };
    caixas->addStretch(1);
    caixa(chQDE, "chQDE", "&QDE:");
    caixa(chPreco, "chPreco", "P&reço:");
    caixa(chTributacao, "chTributacao", "&Tr.:");
    caixa(chIPI, "chIPI", "&IPI:");
    caixa(chPrecoTotal, "chPrecoTotal", "Total:");
    Destino->addLayout(caixas);

    cgProdutos = new TDBCtrlGrid2(this);
    cgProdutos->setObjectName(u"cgProdutos"_s);
    cgProdutos->SetDataSource(dsPedidos_Produtos);
    cgProdutos->SetRowCount(Linhas);
    cgProdutos->SetPanelHeight(25);
    cgProdutos->setMinimumWidth(640);
    QWidget *painel = cgProdutos->Panel();
    // The class of the box is taken from the member it is stored in, so declaring a member with
    // another edit class is enough to change what is created.
    const auto edit = [this, painel](auto *&e, const char *nome, const char *campoNome) {
        using E = std::remove_pointer_t<std::remove_reference_t<decltype(e)>>;
        e = new E(painel);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(dsPedidos_Produtos);
        e->SetDataField(QString::fromUtf8(campoNome));
    };
    edit(edItem, "edItem", "Item");
    edit(edProduto, "edProduto", "Produto");
    edit(edProdutoDescricao, "edProdutoDescricao", "Descrição");
    edit(edUN, "edUN", "UN");
    edit(edEstoque, "edEstoque", "Saldo");
    edit(edQDE, "edQDE", "QDE");
    edit(edPreco, "edPreco", "Preço");
    edit(edTributacao, "edTributacao", "Alíquota");
    edit(edIPI, "edIPI", "ValorDoIPI");
    edit(edPrecoTotal, "edPrecoTotal", "PreçoTotal");
    edProduto->setToolTip(MovimentoAD::DicaDoProduto);
    // Number, description, unit and stock tell about the line and are not typed; being disabled,
    // they are no stops for Tab either.
    for (QWidget *w : {static_cast<QWidget *>(edItem), static_cast<QWidget *>(edProdutoDescricao),
                       static_cast<QWidget *>(edUN), static_cast<QWidget *>(edEstoque)})
        w->setEnabled(false);

    auto *linha = new QHBoxLayout(painel);
    linha->setContentsMargins(2, 1, 2, 1);
    linha->setSpacing(3);
    auto *titulos = new QHBoxLayout;
    titulos->setContentsMargins(4, 0, 20, 0);
    titulos->setSpacing(3);
    // The order here is the order on screen. Each box and its heading get the same width, which
    // keeps them aligned; width 0 marks the description, which takes the space left over.
    const struct {
        QWidget *caixa;
        int largura;
        const char *titulo;
    } colunas[] = {{edItem, 36, "Item:"},    {edProduto, 80, "&Produto:"}, {edProdutoDescricao, 0, ""},
                   {edUN, 30, "UN:"},        {edEstoque, 64, "Estoque:"},  {edQDE, 70, "QDE:"},
                   {edPreco, 80, "Preço:"},  {edTributacao, 60, "Tr.:"},   {edIPI, 64, "IPI:"},
                   {edPrecoTotal, 90, "Total:"}};
    for (const auto &c : colunas) {
        auto *t = new QLabel(QString::fromUtf8(c.titulo), this);
        t->setBuddy(c.caixa);   // "&Produto:" reaches the product's box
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
    Destino->addLayout(titulos);
    Destino->addWidget(cgProdutos, 1);

    // From here on, scrolling or posting the table calls methods that use every box above, so
    // nothing they need may be created after this.
    RegistraProdutos(1, tbProdutos);
    RegistraGrade(1, cgProdutos);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        // Another window taking the focus (a box, the product look-up) is no leaving.
        if (movendo_ || antes != edProduto || !isVisible() || (agora && agora->window() != window())) return;
        // Qt does not support an exception leaving a slot, so an error raised while the line is
        // cancelled is shown here and goes no further.
        try {
            produtoExit(1);
        } catch (...) {
            fm::HandleException();
        }
    });
}

// =============================================================================================
// Remembered choices

bool T_fmDSMovimento_AD::Lembrado(const QString &Controle, bool Padrao) const
{
    // The section is the class name of the actual window, so each kind of document remembers its
    // own choices. Inside this class's constructor metaObject() would still name the base, so
    // choices are to be read later than that.
    return Funcoes::ReadLocalConfig(QString::fromLatin1(metaObject()->className()), Controle, Padrao);
}

QString T_fmDSMovimento_AD::LembradoTexto(const QString &Controle, const QString &Padrao) const
{
    return Funcoes::ReadLocalConfig(QString::fromLatin1(metaObject()->className()), Controle, Padrao);
}

void T_fmDSMovimento_AD::Lembra(const QString &Controle, const QString &Valor) const
{
    Funcoes::WriteLocalConfig(QString::fromLatin1(metaObject()->className()), Controle, Valor);
}

void T_fmDSMovimento_AD::Lembra(QCheckBox *Caixa) const
{
    // Stored as 1 or 0 under the box's object name; Lembrado finds it again when asked by that
    // same name.
    Funcoes::WriteLocalConfig(QString::fromLatin1(metaObject()->className()), Caixa->objectName(),
                              Caixa->isChecked() ? 1 : 0);
}

// =============================================================================================
// Creating and showing

void T_fmDSMovimento_AD::FormCreate()
{
    // Stock documents are typed moving on with Enter, for the rest of the run.
    Funcoes::InfoSessao().Enter = true;
    // The tables come into being here, so fields have to be declared and sets registered by now. A
    // set that is not in use, or a table already created, is skipped.
    for (TMemTable *t : {tbLancamentos, conjuntos_[0].Tabela, conjuntos_[1].Tabela}) {
        if (!t || t->Active()) continue;
        dm::PrepareFields(t);
        t->CreateDataSet();
    }
    for (const TConjunto &c : conjuntos_) {
        if (!c.Tabela) continue;
        if (TField *produto = c.Tabela->FindField(u"Produto"_s)) {
            FuncoesGerais::FieldPropProdutos(produto);
            // The box takes a quantity with "*", bar codes and descriptions.
            QString todos;
            // Printable Latin-1: 0x20 to 0x7E and 0xA0 to 0xFF, 191 characters, without the
            // control codes. It is set after FieldPropProdutos so that it has the last word. The
            // counter is wider than a byte on purpose, since an 8-bit one would wrap at 0xFF and
            // loop for ever.
            for (char16_t ch = 0x20; ch <= 0xFF; ++ch)
                if (ch < 0x7F || ch >= 0xA0) todos += QChar(ch);
            produto->ValidChars = todos;
        }
    }
    T_fmDL::FormCreate();
    // The totals stand out in bold. Those of set 2 exist only in windows that declare them, hence
    // the test for the field first.
    for (const QString &nome : {u"SubTotal1"_s, u"Itens1"_s, u"SubTotal2"_s, u"Itens2"_s})
        if (TField *f = tbLancamentos->FindField(nome))
            if (QWidget *w = FuncoesForm::ControlForField(this, tbLancamentos, nome)) {
                QFont fonte = w->font();
                fonte.setBold(true);
                w->setFont(fonte);
                Q_UNUSED(f);
            }
}

void T_fmDSMovimento_AD::FormShow()
{
    // Derived from FModulo and set before novoCabecalho below starts the load, so FModulo must be
    // right before the window is shown.
    FNatureza = MovimentoDeEstoque::NaturezaDoModulo(FModulo);
    T_fmDL::FormShow();
    // A registered table must have the columns that the shared handlers take by name. A window
    // lacking one closes here, before anything is loaded into it.
    for (const TConjunto &c : conjuntos_) {
        if (!c.Tabela) continue;
        for (const QString &nome : u"Pedido;Item;Produto;Descrição;Qde;Preço;PreçoTotal"_s.split(u';'))
            if (!c.Tabela->FindField(nome)) {
                Funcoes::Erro(u"Campo '"_s + nome + u"' não encontrado."_s);
                close();
                return;
            }
    }
    // The document is loaded inside this call, through the header's OnNewRecord, which is why
    // FErroDeCarga can be read straight after it.
    novoCabecalho();
    if (!FErroDeCarga.isEmpty()) {
        // Another station deleted the document meanwhile: an ordinary race, not a fault.
        Funcoes::Alerta(FErroDeCarga + u"."_s);
        Confirmed = true;   // the window refreshes what it shows
        FCodigoLancamento = 0;
        close();
        return;
    }
    HabilitaColunas();
    if (FModo == 4) buCancelar->setFocus(Qt::OtherFocusReason);
}

void T_fmDSMovimento_AD::FormActivate()
{
    T_fmDL::FormActivate();
    // Viewing only closes.
    if (FModo == 4) buCancelar->setFocus(Qt::OtherFocusReason);
}

void T_fmDSMovimento_AD::novoCabecalho()
{
    // Starts the header over, for a new document and for a stored one alike: Insert fires
    // tbLancamentosNewRecord, which empties the lines and loads. An edit still open is cancelled
    // first, so that it is given up and not posted. The position is not kept because the row it
    // marked is being removed.
    const TSuspensos suspensos(tbLancamentos, false);
    if (tbLancamentos->isEditing()) tbLancamentos->Cancel();
    tbLancamentos->EmptyTable();
    tbLancamentos->Insert();
}

void T_fmDSMovimento_AD::tbLancamentosNewRecord()
{
    FUltimoItem = {};
    for (const TConjunto &c : conjuntos_)
        if (c.Tabela) c.Tabela->EmptyTable();
    FErroDeCarga.clear();
    {
        // Item numbers, totals and date questions are held back while stored values go in. The
        // block closes before the loop below because AtualizaTotais does nothing while FCarregando
        // is on; the rollback restores the flag even when Carrega throws.
        const QScopedValueRollback carregando(FCarregando, true);
        Carrega();
    }
    for (int n = 1; n <= 2; ++n) {
        TConjunto &c = conjuntos_[size_t(n - 1)];
        if (!c.Tabela) continue;
        // A loaded document reads in item order. The order turns round, newest on top, once a new
        // line is posted.
        c.Tabela->SortOnFields(u"Pedido;Item"_s, true, false);
        c.Tabela->First();
        AtualizaTotais(n);
    }
}

// =============================================================================================
// Keys, focus and closing

void T_fmDSMovimento_AD::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // Keys typed in a box of a grid are dealt with by gradeKeyDown; letting the form handle them
    // too would move the focus twice for one Enter.
    if (QWidget *f = QApplication::focusWidget())
        for (const TConjunto &c : conjuntos_)
            if (c.Grade && c.Grade->isAncestorOf(f)) return;
    T_fmDL::FormKeyDown(Key, Shift);
}

void T_fmDSMovimento_AD::gradeKeyDown(int n, QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    TConjunto &c = conjuntos_[size_t(n - 1)];
    // Cleared for each key, so that further down it tells whether this very key made
    // produtosAfterPost open a blank line.
    c.InseriuEmBranco = false;
    // Noted before the grid sees the key, because Grid2KeyDown may turn Enter into Tab; afterwards
    // a plain Enter could not be told from a real Tab.
    const bool enter = (Key == Qt::Key_Return || Key == Qt::Key_Enter)
                       && !(Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    c.Grade->Grid2KeyDown(Sender, Key, Shift);
    // The product is taken before the grid chooses the next box: a quantity typed with it
    // takes the quantity box out of the way.
    if (Key == Qt::Key_Tab && n == 1 && Sender == edProduto && edProduto->IsModified())
        edProduto->DataLink()->UpdateRecord();
    // Enter on the line's last box ends the line, as Down does: a new line is posted and the
    // next one opens on top; otherwise the grid would go round to the first box, the line
    // still unposted, and the next product typed would replace this one's.
    auto *caixa = qobject_cast<QWidget *>(Sender);
    // Enter on an empty product box must not post, as the line would fail for want of a product.
    // It goes on as a Tab, and produtoExit then cancels the line.
    const bool produtoVazio = n == 1 && Sender == edProduto && edProduto->text().trimmed().isEmpty();
    // Example: "5*1254" and Enter, with just QDE unlocked. The key becomes Tab, the product is
    // taken with quantity 5, edQDE stops being a Tab stop and edProduto is now the last box. The
    // line is posted, a blank one opens and the key is dropped, since the focus already stands on
    // the new product box. When an existing line was edited no blank one opens, and the Tab goes
    // on.
    if (enter && Key == Qt::Key_Tab && caixa && !produtoVazio && c.Tabela->isEditing()
        && MovimentoAD::UltimaCaixaDaLinha(c.Grade, caixa)) {
        DBControls::CheckBrowseMode(c.Tabela);
        if (c.InseriuEmBranco) Key = 0;
    }
    if (c.InseriuEmBranco && Key == Qt::Key_Escape) Key = 0;
}

void T_fmDSMovimento_AD::closeEvent(QCloseEvent *event)
{
    // A line still being typed is dropped, not posted, so its missing fields cannot hold up the
    // closing.
    for (const TConjunto &c : conjuntos_)
        if (c.Tabela && c.Tabela->Active() && c.Tabela->isEditing()) c.Tabela->Cancel();
    T_fmDL::closeEvent(event);
}

bool T_fmDSMovimento_AD::soltaOFoco()
{
    // Makes the focused box hand over its value before OK or Close acts. If the value is refused
    // and the focus comes back to that box or to a part of it, the answer is false and the button
    // does nothing more. With no focus in this window there is nothing to hand over.
    QWidget *f = QApplication::focusWidget();
    if (!f || !isAncestorOf(f)) return true;
    f->clearFocus();
    QWidget *agora = QApplication::focusWidget();
    return agora != f && !(agora && f->isAncestorOf(agora));
}

// =============================================================================================
// The product, the quantity and the line total

void T_fmDSMovimento_AD::ProdutoSetText(int n, TField *Sender, const QString &Text)
{
    // Unit and sector are read from the header for each product, so changing them there counts
    // from the next product typed and does not redo the lines already in the table.
    qint16 unidade = 0, setor = 0;
    UnidadeESetor(unidade, setor);
    TMemTable *t = Produtos(n);
    if (Text.trimmed().isEmpty()) {
        // Just the code is cleared; the line itself is given up by produtoExit when the focus
        // leaves the empty box.
        Sender->Clear();
    } else {
        FuncoesBusca::ProdutoSetText2(Sender, Text.trimmed(), n == 1 ? edProdutoDescricao : nullptr,
                                      FinalidadeDoConjunto(n), 1, false, 0, FCarregando, unidade, setor);
    }
    // A quantity typed with "*" skips the quantity box.
    if (n == 1 && edQDE)
        edQDE->setFocusPolicy(t->FieldByName(u"QDE"_s)->AsFloat() == 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void T_fmDSMovimento_AD::produtosDataChange(int n, TField *Campo)
{
    // While loading, the stored total must stand, and while totalSetText runs, the typed one must.
    // In other cases the total follows price and quantity, replacing one typed earlier.
    if (FCarregando || recalculando_) return;
    Q_UNUSED(Campo);
    TMemTable *t = Produtos(n);
    const Currency preco = t->FieldByName(u"Preço"_s)->AsCurrency();
    t->FieldByName(u"PreçoTotal"_s)
        ->SetAsCurrency(MovimentoDeEstoque::TotalDaLinha(preco, t->FieldByName(u"QDE"_s)->AsFloat()));
}

void T_fmDSMovimento_AD::totalSetText(int n, TField *Sender, const QString &Text)
{
    const Currency antes = Sender->AsCurrency();
    dm::flSetText(Sender, Text);
    const Currency total = Sender->AsCurrency();
    // A zero total, or one within a cent of the old, leaves the price alone; otherwise merely
    // passing through the box could alter a price that had been rounded.
    if (total == Currency() || std::abs((total - antes).toDouble()) <= 0.01) return;
    // The unit price follows the typed total; computing the total again from the cut price
    // would undo what was typed.
    const QScopedValueRollback segura(recalculando_, true);
    TMemTable *t = Produtos(n);
    // Example: 10.00 typed for a quantity of 3 gives a price of 3.3333. Multiplying back would
    // make 9.9999, which is why recalculando_ is held on here. An empty or zero quantity counts as
    // 1, so there is no division by zero and the price equals the total.
    const double qde = Funcoes::OneIfZero(t->FieldByName(u"QDE"_s)->AsFloat());
    t->FieldByName(u"Preço"_s)->SetAsCurrency(Funcoes::Rounded(Funcoes::Arredondar2(), 4, total / qde));
}

// =============================================================================================
// Lines

void T_fmDSMovimento_AD::produtosNewRecord(int n)
{
    if (FCarregando) return;
    // FUltimoItem holds the highest number given in the set, so the first line of a new document
    // is 1. Lines being loaded bring their own number and do not use the counter. Order 0 marks a
    // line that belongs to no stored order yet.
    qint32 &ultimo = FUltimoItem[size_t(n - 1)];
    ++ultimo;
    TMemTable *t = Produtos(n);
    t->FieldByName(u"Item"_s)->SetAsInteger(ultimo);
    t->FieldByName(u"Pedido"_s)->SetAsInteger(0);
}

void T_fmDSMovimento_AD::produtosBeforeInsert(int n)
{
    qint32 &ultimo = FUltimoItem[size_t(n - 1)];
    // When a stored document is changed and the counter is still 0, it is raised to the highest
    // item in the table: with items 1, 2 and 5 the next line becomes 6 and not 4. This has to run
    // before the insertion, because produtosNewRecord adds one to the counter straight after.
    if (FCarregando || FModo != 2 || ultimo > 0) return;
    TMemTable *t = Produtos(n);
    TField *item = t->FieldByName(u"Item"_s);
    for (int r = t->RecordCount() - 1; r >= 0; --r) ultimo = std::max(ultimo, Funcoes::VarAsInteger(t->RowValue(r, item)));
}

void T_fmDSMovimento_AD::produtosBeforeCancel(int n)
{
    if (FCarregando) return;
    TMemTable *t = Produtos(n);
    qint32 &ultimo = FUltimoItem[size_t(n - 1)];
    // A new line given up gives its number back.
    if (t->State() == dsInsert && ultimo > 0 && t->FieldByName(u"Item"_s)->AsInteger() == ultimo) --ultimo;
}

void T_fmDSMovimento_AD::ProdutosBeforePost(int n)
{
    // Checks a line on its way into the table. It also runs for loaded lines, since FCarregando is
    // not tested before the checks.
    TMemTable *t = Produtos(n);
    for (const QString &nome : {u"Produto"_s, u"QDE"_s}) {
        TField *f = t->FieldByName(nome);
        if (f->IsNull())
            FuncoesForm::FieldValidateError(f, u"O campo '"_s + f->DisplayName() + u"' deve ser preenchido."_s);
    }
    TField *qde = t->FieldByName(u"QDE"_s);
    // The rule's own error is raised again as an error of the quantity field, so that it is tied
    // to the box to be corrected.
    try {
        MovimentoDeEstoque::ValidaQuantidade(t->FieldByName(u"Produto"_s)->AsInteger(), qde->AsFloat());
    } catch (const Exception &e) {
        FuncoesForm::FieldValidateError(qde, e.message());
    }
    // Price and quantity normally fill the total as they change; this covers a line where that did
    // not happen and keeps a total that is already there, typed or loaded.
    if (t->FieldByName(u"PreçoTotal"_s)->IsNull())
        t->FieldByName(u"PreçoTotal"_s)
            ->SetAsCurrency(
                MovimentoDeEstoque::TotalDaLinha(t->FieldByName(u"Preço"_s)->AsCurrency(), qde->AsFloat()));
    TConjunto &c = conjuntos_[size_t(n - 1)];
    // By the time of AfterPost the table has left the insert state, so whether the line is new has
    // to be noted here.
    c.Nova = !FCarregando && t->State() == dsInsert;
}

void T_fmDSMovimento_AD::produtosAfterPost(int n)
{
    TConjunto &c = conjuntos_[size_t(n - 1)];
    // Read and cleared in one go, so the flag cannot carry over to the next post. An edited line
    // ends after the totals; a new one goes on to open the next blank line.
    const bool nova = std::exchange(c.Nova, false);
    if (FCarregando) return;
    AtualizaTotais(n);
    if (!nova) return;
    {
        // The newest line on top, under a blank one ready for the next product.
        const TSuspensos suspensos(c.Tabela, false);
        c.Tabela->SortOnFields(u"Pedido;Item"_s, true, true);
        c.Tabela->First();
        c.Tabela->Insert();
        c.InseriuEmBranco = true;
    }
    // To the first cell of the new line: passing through is no leaving of the product box.
    const QScopedValueRollback movendo(movendo_, true);
    if (n == 1 && edProduto) {
        if (!edProduto->hasFocus()) edProduto->setFocus(Qt::TabFocusReason);
    } else
        SelectNextControl(c.Grade, true);
}

void T_fmDSMovimento_AD::produtoExit(int n)
{
    // Leaving the product box empty means that no more lines are wanted: the open line is
    // cancelled. With text in the box, or with no line being edited, nothing is done.
    TConjunto &c = conjuntos_[size_t(n - 1)];
    if (!edProduto->text().trimmed().isEmpty() || !c.Tabela->isEditing()) return;
    c.Grade->DoKey(gkCancel);
    // When a click has already taken the focus out of the grid, it stays where the user put it.
    if (!c.Grade->isAncestorOf(QApplication::focusWidget())) return;
    // Out of the grid, to what follows it.
    QWidget *w = c.Grade;
    // Follows Qt's circular focus chain to the first visible, enabled Tab stop outside the grid.
    // Coming back to the grid means there is none; the count is a second limit, should the chain
    // not lead back.
    for (int guarda = 0; guarda < 1000; ++guarda) {
        w = w->nextInFocusChain();
        if (!w || w == c.Grade) return;
        if (!c.Grade->isAncestorOf(w) && isAncestorOf(w) && w->isEnabled() && w->isVisible()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void T_fmDSMovimento_AD::HabilitaColunas()
{
    // Decides which boxes of the line can be typed in. Viewing locks them all; checking a document
    // (mode 2 with FConferir) leaves just the quantity, if its check box is on; otherwise the
    // product is free and the other columns follow their check boxes. Windows without the standard
    // grid return at once.
    if (!cgProdutos) return;
    const bool conferir = FModo == 2 && FConferir;
    const bool ver = FModo == 4;
    edProduto->setEnabled(!conferir && !ver);
    edQDE->setEnabled(!ver && chQDE->isChecked());
    edPreco->setEnabled(!ver && !conferir && chPreco->isChecked());
    edTributacao->setEnabled(!ver && !conferir && chTributacao->isChecked());
    edIPI->setEnabled(!ver && !conferir && chIPI->isChecked());
    edPrecoTotal->setEnabled(!ver && !conferir && chPrecoTotal->isChecked());
}

// =============================================================================================
// Totals and the order-line records

void T_fmDSMovimento_AD::AtualizaTotais(int n)
{
    TMemTable *t = Produtos(n);
    // The totals are written into the header, so it must be in editing; while loading, one pass at
    // the end replaces one for each line.
    if (FCarregando || !tbLancamentos->isEditing() || !t) return;
    Currency subTotal;
    double itens = 0;
    TField *total = t->FieldByName(u"PreçoTotal"_s);
    TField *ipi = t->FindField(u"ValorDoIPI"_s);
    TField *qde = t->FieldByName(u"QDE"_s);
    // Read row by row without moving, so the line being typed stays as it is.
    const int atual = t->RecNo() - 1;
    for (int r = 0; r < t->RecordCount(); ++r) {
        if (r == atual && t->isEditing()) {
            subTotal += total->AsCurrency() + (ipi ? ipi->AsCurrency() : Currency());
            itens += MovimentoDeEstoque::QdeDaLinha(qde->AsFloat());
        } else {
            // The IPI is added to each line's total: lines of 10.00 with 1.00 of IPI and 5.00
            // without make a subtotal of 16.00.
            subTotal += Funcoes::VarAsCurrency(t->RowValue(r, total))
                        + (ipi ? Funcoes::VarAsCurrency(t->RowValue(r, ipi)) : Currency());
            itens += MovimentoDeEstoque::QdeDaLinha(Funcoes::VarAsFloat(t->RowValue(r, qde)));
        }
    }
    if (TField *f = tbLancamentos->FindField(u"SubTotal"_s + QString::number(n))) f->SetAsCurrency(subTotal);
    if (TField *f = tbLancamentos->FindField(u"Itens"_s + QString::number(n))) {
        // An integer item count is rounded to the nearest whole number, with halves going to the
        // even one by default: 2.5 becomes 2 and 3.5 becomes 4. Other types keep the fraction.
        if (f->DataType() == TFieldType::Integer || f->DataType() == TFieldType::Smallint)
            f->SetAsInteger(int(std::nearbyint(itens)));
        else
            f->SetAsFloat(itens);
    }
}

FuncoesGrava::TAInfoPedido_Produto T_fmDSMovimento_AD::GetInfoProdutos(int n, qint32 Pedido, qint16 Setor)
{
    // Turns the rows of a set into the records used for saving, without moving the current line.
    // Pedido -1 takes every row, any other value just the rows of that order. A column the table
    // does not have reads as null, so windows with fewer columns can use this too.
    TMemTable *t = Produtos(n);
    FuncoesGrava::TAInfoPedido_Produto linhas;
    const auto campo = [t](const QString &nome) { return t->FindField(nome); };
    for (int r = 0; r < t->RecordCount(); ++r) {
        const auto v = [&](const QString &nome) {
            TField *f = campo(nome);
            return f ? t->RowValue(r, f) : QVariant();
        };
        if (Pedido != -1 && Funcoes::VarAsInteger(v(u"Pedido"_s)) != Pedido) continue;
        FuncoesGrava::TInfoPedido_Produto l;
        l.Item = qint16(Funcoes::VarAsInteger(v(u"Item"_s)));
        l.SubItem = 0;
        l.Produto = Funcoes::VarAsInteger(v(u"Produto"_s));
        l.Qde = MovimentoDeEstoque::QdeDaLinha(Funcoes::VarAsFloat(v(u"QDE"_s)));
        // The unit factor applies to module 1 only, and an empty or zero one counts as 1, so it
        // cannot wipe out a quantity.
        l.Fator = FModulo == 1 && campo(u"UNFator"_s) ? Funcoes::OneIfZero(Funcoes::VarAsFloat(v(u"UNFator"_s))) : 1;
        l.Preco = Funcoes::VarAsCurrency(v(u"Preço"_s));
        l.PrecoTotal = Funcoes::VarAsCurrency(v(u"PreçoTotal"_s));
        l.IPI = Funcoes::VarAsCurrency(v(u"ValorDoIPI"_s));
        // The record's total includes the tax: 10.00 with 1.00 of IPI goes out as 11.00.
        // AcrescentaLinha takes it off again when loading, so a change to one side needs the same
        // on the other.
        if (l.IPI > Currency()) l.PrecoTotal += l.IPI;
        const QString tipo = Funcoes::VarAsString(v(u"Tipo"_s));
        l.TipoDoProduto = tipo.isEmpty() ? QChar() : tipo.at(0);
        l.Status = campo(u"Status"_s) ? quint8(Funcoes::VarAsInteger(v(u"Status"_s))) : 0;
        const QString tributacao = Funcoes::VarAsString(v(u"Tributação"_s)).left(1);
        // The line has a single rate, and its kind says where it goes: C to ICMS, S to ISS. With
        // any other kind both keep their initial value.
        if (tributacao == u"C") l.ICMS = Funcoes::VarAsFloat(v(u"Alíquota"_s));
        else if (tributacao == u"S") l.ISS = Funcoes::VarAsFloat(v(u"Alíquota"_s));
        // A sector given by the caller holds for all the lines. With 0, each product is looked up
        // for its own effective sector, at the cost of one look-up per line.
        if (Setor != 0) l.Setor = Setor;
        else {
            FuncoesInfo::TInfoProduto_Ambiente ambiente;
            FuncoesInfo::GetInfoProduto_Ambiente(l.Produto, 0, ambiente);
            l.Setor = ambiente.SetorEfetivo;
        }
        l.Observacoes = Funcoes::VarAsString(v(u"Observações"_s)).left(250);
        linhas << l;
    }
    return linhas;
}

void T_fmDSMovimento_AD::AcrescentaLinha(int n, const FuncoesGrava::TInfoPedido_Produto &Linha)
{
    // Adds one stored line to the set. The product goes first, through its text handler, so that
    // the look-up runs; the stored price, quantity and total follow and replace whatever it wrote.
    // The total comes after price and quantity because a change in either would recompute it if
    // FCarregando were off.
    TMemTable *t = Produtos(n);
    t->Append();
    t->FieldByName(u"Pedido"_s)->SetAsInteger(Linha.Pedido);
    t->FieldByName(u"Item"_s)->SetAsInteger(Linha.Item);
    t->FieldByName(u"Produto"_s)->SetText(u"/"_s + QString::number(Linha.Produto));
    t->FieldByName(u"Preço"_s)->SetAsCurrency(Linha.Preco);
    t->FieldByName(u"QDE"_s)->SetAsFloat(Linha.Qde);
    // The stored total carries the IPI, which the line keeps apart: counted once.
    t->FieldByName(u"PreçoTotal"_s)->SetAsCurrency(MovimentoDeEstoque::TotalSemIPI(Linha));
    if (TField *f = t->FindField(u"ValorDoIPI"_s)) f->SetAsCurrency(Linha.IPI);
    if (TField *f = t->FindField(u"Tributação"_s)) {
        // ICMS is tried first, so a record with both rates keeps that one. With neither, the kind
        // and the rate are not touched here.
        if (Linha.ICMS > 0) {
            f->SetAsString(u"C"_s);
            t->FieldByName(u"Alíquota"_s)->SetAsFloat(Linha.ICMS);
        } else if (Linha.ISS > 0) {
            f->SetAsString(u"S"_s);
            t->FieldByName(u"Alíquota"_s)->SetAsFloat(Linha.ISS);
        }
    }
    t->Post();
    qint32 &ultimo = FUltimoItem[size_t(n - 1)];
    // Keeps the counter at the highest number whatever the order of arrival: after items 1, 4 and
    // 2 it is 4, and the next new line gets 5.
    ultimo = std::max<qint32>(ultimo, Linha.Item);
}

// =============================================================================================
// OK, Close and the header's checks

void T_fmDSMovimento_AD::tbLancamentosBeforePost()
{
    // Last gate before saving: each registered set needs at least one line. The focus goes to the
    // set that is empty before the error stops the post.
    for (int n = 1; n <= 2; ++n) {
        TConjunto &c = conjuntos_[size_t(n - 1)];
        if (!c.Tabela) continue;
        if (c.Tabela->IsEmpty()) {
            if (n == 1 && edProduto) edProduto->setFocus(Qt::OtherFocusReason);
            else c.Grade->setFocus(Qt::OtherFocusReason);
            Funcoes::MyExcept(u"Por favor, informe os produtos/serviços."_s);
        }
        // Typing leaves the newest line on top; back in ascending order, the lines reach Grava by
        // order and item.
        c.Tabela->SortOnFields(u"Pedido;Item"_s, true, false);
    }
    // Saving takes place inside the header's Post, so an error here interrupts it: buOKClick does
    // not get to Confirmed, and the window stays open with what was typed.
    Grava();
}

void T_fmDSMovimento_AD::buOKClick()
{
    // The order matters: the focused box hands over its value, then open lines are settled, then
    // required fields are checked, and only then is the header posted. Doing the post earlier
    // would save without the last thing typed.
    if (!soltaOFoco()) return;
    for (const TConjunto &c : conjuntos_) {
        if (!c.Tabela) continue;
        const TSuspensos suspensos(c.Tabela, false);
        DBControls::CheckBrowseMode(c.Tabela);
    }
    FuncoesForm::FormCheckRequiredFields(this, tbLancamentos);
    {
        const TSuspensos suspensos(tbLancamentos, false);
        // Post needs the header in an editing state, and it is the post that triggers the saving,
        // even when nothing in the header was changed.
        if (!tbLancamentos->isEditing()) tbLancamentos->Edit();
        tbLancamentos->Post();
    }
    Confirmed = true;
    // Changing and viewing end with OK. Adding goes on with an empty document and the focus on its
    // first control; Confirmed stays true, so Executa still answers for the documents entered.
    if (FModo != 1) {
        close();
        return;
    }
    novoCabecalho();
    HabilitaColunas();
    SelectNextControl(nullptr, true);
}

void T_fmDSMovimento_AD::buCancelarClick()
{
    if (!soltaOFoco()) return;
    // With changes in the header, the button gives them up and starts over instead of closing: an
    // empty document when adding, the stored one loaded again when changing. Open lines are
    // cancelled before novoCabecalho empties their tables. Without changes, or in view mode, the
    // window closes.
    if (FModo != 4 && tbLancamentos->isEditing() && tbLancamentos->Modified()) {
        for (const TConjunto &c : conjuntos_)
            if (c.Tabela && c.Tabela->isEditing()) c.Tabela->Cancel();
        novoCabecalho();
        HabilitaColunas();
        SelectNextControl(nullptr, true);
        return;
    }
    close();
}
