/*
 * Builds and drives a window for one kind of payee, customers or suppliers, adding occurrences,
 * accounts and launches pages to the base record form. A page change rebuilds the SQL of the
 * accounts and launches from the current payee's code, so those pages are read when shown. The
 * account actions collect the selected rows, hand their codes to FuncoesBusca::EditarConta with an
 * operation number, and reload the grid when something changed. AtualizaAcoes recomputes the
 * enabled actions after scrolls and page changes. A deletion's transaction and a new row's
 * reserved code live in members, because they begin and end in different dataset events.
 */
#include "customers/fmCNFavorecidos.h"
#include "customers/fmDLEMail.h"
#include "customers/grOcorrencias.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"

#include <QtCore/QScopeGuard>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;

namespace favorecidos_form {

// Three sections, for positive, negative and zero values: -12.5 shows in parentheses, and zero
// shows as a dash.
const QString kFormatoMoeda = u",0.00;(,0.00);-"_s;

// The sign of an account's values: its nature, a negotiated account (nature 0) read as 1.
QString sinal() { return DataBase::SrvIsNull(DataBase::SrvNullIf(u"C.Natureza"_s, u"0"_s), u"1"_s); }

// A blank code becomes -1, so the WHERE clauses built from it still have an operand when the
// window has no payee. The nature goes along because the quoting is chosen per kind of payee.
QString literal(int natureza, const QString &codigo)
{
    return FuncoesGerais::SrvQuotedFavorecido(natureza, codigo.trimmed().isEmpty() ? u"-1"_s : codigo.trimmed());
}

// Paints the accounts grid: a negotiated account in purple, a late due date in the money red,
// the selected rows in the selection yellow, the others in alternating grey.
class TPintaContas : public QStyledItemDelegate {
public:
    // The grid owns the delegate; the form is only borrowed, to ask it for the text colour of each
    // cell.
    TPintaContas(T_fmCNFavorecidos *form, TDBGrid *grid) : QStyledItemDelegate(grid), form_(form) {}

protected:
    // The base call comes first because it fills the option from the model and would overwrite the
    // colours set here. HighlightedText gets the same colour as Text, so a purple or red cell
    // keeps its meaning while its row is selected.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor cor = form_->CorDoTexto(index.row(), index.column());
        option->palette.setColor(QPalette::Text, cor);
        option->palette.setColor(QPalette::HighlightedText, cor);
        option->palette.setColor(QPalette::Highlight, QColor(255, 231, 162));
        // Odd rows get the grey; even rows get an empty brush, which also clears a background the
        // model may have supplied.
        option->backgroundBrush = index.row() % 2 ? QBrush(QColor(244, 244, 244)) : QBrush();
    }

private:
    T_fmCNFavorecidos *form_;
};

// Makes a read-only query and its data source, both handed the same owner. The query is returned
// and the source comes back through the reference, so one call fills both members.
TQuery *consulta(QObject *dono, const char *nome, TDataSource *&fonte)
{
    auto *q = new TQuery(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->LockType = ltReadOnly;
    fonte = new TDataSource(dono);
    fonte->SetDataSet(q);
    fonte->Tag |= 1;   // opened only when its page is shown
    return q;
}

TDBGrid *grade(QWidget *pai, const char *nome, TDataSource *fonte)
{
    auto *g = new TDBGrid(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->SetDataSource(fonte);
    g->SetReadOnly(true);
    // LinhasSelecionadas relies on this: selectedRows() reports only rows selected across their
    // whole width.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    return g;
}

} // namespace favorecidos_form

using namespace favorecidos_form;

// The nature settles the names used later: 1 gives the table Clientes and the column Cliente, -1
// gives Fornecedores and Fornecedor. FavorecidoCampo is pasted into the SQL as a column of
// Lançamentos, so it must stay a real column name.
T_fmCNFavorecidos::T_fmCNFavorecidos(int Natureza, QWidget *parent)
    : T_fmCN(parent), FavorecidoNatureza(Natureza), FavorecidoTabela(Natureza > 0 ? u"Clientes"_s : u"Fornecedores"_s),
      FavorecidoCampo(Natureza > 0 ? u"Cliente"_s : u"Fornecedor"_s)
{
    Q_ASSERT(Natureza == 1 || Natureza == -1);
    setWindowTitle(u"Favorecidos"_s);
    // Pages come before actions, because criaAcoes puts its buttons into pnFerramentas, which
    // criaPaginas creates.
    criaPaginas();
    criaAcoes();
}

T_fmCNFavorecidos::~T_fmCNFavorecidos()
{
    // A transaction still pending is let go first, before the window is taken apart.
    transacaoDaExclusao_.reset();
    for (TDataSet *d : std::initializer_list<TDataSet *>{qeContas, qeLLancamentos, qeLContas}) {
        // The handlers capture this, and the queries, owned by the window, outlive this destructor
        // body. Clearing them keeps a late scroll or recalculation from calling into a form
        // already half destroyed.
        d->OnCalcFields = {};
        d->AfterScroll = {};
    }
}

// ---------------------------------------------------------------------------------------------
// Pages

void T_fmCNFavorecidos::criaPaginas()
{
    pcCampos->setTabText(0, u"Cadastro"_s);

    tsOcorrencias = new QWidget;
    tsOcorrencias->setObjectName(u"tsOcorrencias"_s);
    pcCampos->addTab(tsOcorrencias, u"Ocorrências"_s);
    // The occurrences browser lends its panel to the page; its payee column stays hidden.
    grOcorrencias = new T_grOcorrencias(this);
    grOcorrencias->hide();
    // The payee column is the link to this window; pcCamposChange supplies the matching
    // MasterValue before the query is opened or reopened.
    grOcorrencias->SetMasterField(FavorecidoCampo);
    grOcorrencias->qeDados->SetSQL(T_grOcorrencias::SQLDasOcorrencias({}, FavorecidoCampo));
    grOcorrencias->dsDados->Tag |= 1;   // opened with its page, not with the window
    auto *lo = new QVBoxLayout(tsOcorrencias);
    // Adding the panel to the layout reparents it to the page, while the hidden browser stays
    // behind it with its query and filters.
    lo->addWidget(grOcorrencias->pnCampos);

    // Accounts: four sub-pages over one grid, which moves to the active one.
    tsContas = new QWidget;
    tsContas->setObjectName(u"tsContas"_s);
    pcCampos->addTab(tsContas, u"Contas"_s);
    auto *lc = new QVBoxLayout(tsContas);
    pcContas = new QTabWidget;
    pcContas->setObjectName(u"pcContas"_s);
    pcContas->setTabPosition(QTabWidget::South);
    // The order of these tabs is a contract: the tab index goes to SQLDasContas as the sub-page
    // and is compared there with spEmAberto, spEfetivadas and spNegociadas. The first tab falls to
    // the default case.
    for (const QString &t : {u"&Todas"_s, u"Em &aberto"_s, u"&Efetivadas"_s, u"&Negociadas"_s}) {
        auto *w = new QWidget;
        new QVBoxLayout(w);
        pcContas->addTab(w, t);
    }
    lc->addWidget(pcContas, 1);
    laContasRodape = new QLabel;
    laContasRodape->setObjectName(u"laContasRodape"_s);
    lc->addWidget(laContasRodape);

    qeContas = consulta(this, "qeContas", dsContas);
    // Neither field exists in the SQL; calculaContas fills both for each row. The size of 120
    // given to Complemento must match the cut made there.
    for (const auto &[nome, tipo] : {std::pair{"ValorPagoCalc", TFieldType::Currency}, {"Complemento", TFieldType::String}}) {
        TField *f = qeContas->AddField(QString::fromLatin1(nome), tipo, fkCalculated, tipo == TFieldType::String ? 120 : 0);
        if (tipo == TFieldType::Currency) {
            f->Currency = true;
            f->DisplayFormat = kFormatoMoeda;
            f->DisplayLabel = u"Vlr Total"_s;
        }
    }
    qeContas->OnCalcFields = [this](TDataSet *d) { calculaContas(d); };
    // Permissions depend on the nature and payment date of the current account, so they are worked
    // out again at each move.
    qeContas->AfterScroll = [this](TDataSet *) { AtualizaAcoes(); };
    grContas = grade(pcContas->widget(0), "grContas", dsContas);
    grContas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grContas->setItemDelegate(new TPintaContas(this, grContas));
    pcContas->widget(0)->layout()->addWidget(grContas);
    fm::Handle(pcContas, &QTabWidget::currentChanged, this, [this] { pcContasChange(); });
    // A double click stands for acSubBaixar and obeys its enabled state. The action does not exist
    // yet when this is connected; it is looked up at the time of the click.
    fm::Handle(grContas, &QAbstractItemView::doubleClicked, this, [this] {
        if (acSubBaixar->isEnabled()) acSubBaixar->trigger();
    });

    // Launches above, the accounts of the launches below.
    tsLancamentos = new QWidget;
    tsLancamentos->setObjectName(u"tsLancamentos"_s);
    pcCampos->addTab(tsLancamentos, u"Lançamentos"_s);
    auto *ll = new QVBoxLayout(tsLancamentos);
    auto *divisao = new QSplitter(Qt::Vertical);
    ll->addWidget(divisao);
    qeLLancamentos = consulta(this, "qeLLancamentos", dsLLancamentos);
    qeLContas = consulta(this, "qeLContas", dsLContas);
    grLancamentos = grade(divisao, "grLancamentos", dsLLancamentos);
    grLContas = grade(divisao, "grLContas", dsLContas);
    divisao->addWidget(grLancamentos);
    divisao->addWidget(grLContas);
    // The accounts below follow the launch above.
    qeLLancamentos->AfterScroll = [this](TDataSet *d) {
        // The accounts must already be open for the filter to be applied, which is why
        // pcCamposChange opens qeLContas before qeLLancamentos.
        if (!qeLContas->Active() || d->IsEmpty()) return;
        // The payee's accounts are fetched once and narrowed here without a new query: on launch
        // 512 the filter reads "Lançamento = 512".
        qeLContas->SetFilter(u"Lançamento = "_s + QString::number(d->FieldByName(u"Lançamento"_s)->AsInteger()));
        qeLContas->SetFiltered(true);
    };

    // The tool panel with the account buttons goes with the active page.
    pnFerramentas = new QWidget(tsCampos);
    pnFerramentas->setObjectName(u"pnFerramentas"_s);
    new QHBoxLayout(pnFerramentas);
    pnFerramentas->hide();
}

void T_fmCNFavorecidos::criaAcoes()
{
    // Makes an action together with its button in the tool panel. The caption is what stands
    // before the bar, so "Incluir|" shows as "Incluir". Actions start disabled and wait for
    // AtualizaAcoes to enable them.
    const auto acao = [this](const char *nome, const QString &texto, const QKeySequence &atalho, auto metodo) {
        auto *a = new QAction(texto.section(u'|', 0, 0), this);
        a->setObjectName(QString::fromLatin1(nome));
        a->setShortcut(atalho);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(false);
        // Adding the action to the window itself lets its shortcut work there, apart from the
        // button.
        addAction(a);
        fm::Handle(a, &QAction::triggered, this, [this, metodo] { (this->*metodo)(); });
        auto *b = new QToolButton(pnFerramentas);
        // The button's name is the action's with "ac" replaced by "bu": acSubIncluir gives
        // buSubIncluir. The lookup of buDataHora below depends on this rule.
        b->setObjectName(u"bu"_s + QString::fromLatin1(nome).mid(2));
        b->setDefaultAction(a);
        // a narrow window widens rather than cut a caption short
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        pnFerramentas->layout()->addWidget(b);
        return a;
    };
    acDataHora = acao("acDataHora", QString(), QKeySequence(Qt::CTRL | Qt::Key_T), &T_fmCNFavorecidos::AtualizaAcoes);
    acDataHora->setVisible(false);
    // only its key is wanted: no blank button for it
    pnFerramentas->findChild<QToolButton *>(u"buDataHora"_s)->hide();
    acSubIncluir = acao("acSubIncluir", u"Incluir|"_s, QKeySequence(Qt::CTRL | Qt::Key_A), &T_fmCNFavorecidos::acSubIncluirExecute);
    acSubEditar = acao("acSubEditar", u"Editar|"_s, QKeySequence(Qt::CTRL | Qt::Key_E), &T_fmCNFavorecidos::acSubEditarExecute);
    acSubExcluir = acao("acSubExcluir", u"Excluir|"_s, QKeySequence(Qt::CTRL | Qt::Key_D), &T_fmCNFavorecidos::acSubExcluirExecute);
    acSubBaixar = acao("acSubBaixar", u"Baixar|"_s, QKeySequence(Qt::CTRL | Qt::Key_B), &T_fmCNFavorecidos::acSubBaixarExecute);
    acSubBaixarParcialmente = acao("acSubBaixarParcialmente", u"Baixar Parcialmente"_s, QKeySequence(Qt::CTRL | Qt::Key_R),
                                   &T_fmCNFavorecidos::acSubBaixarParcialmenteExecute);
    acSubDesfazerBaixa = acao("acSubDesfazerBaixa", u"Desfazer baixa|"_s, QKeySequence(Qt::CTRL | Qt::Key_Z),
                              &T_fmCNFavorecidos::acSubDesfazerBaixaExecute);
    acSubVisualizar = acao("acSubVisualizar", u"Visualizar"_s, QKeySequence(Qt::CTRL | Qt::Key_S),
                           &T_fmCNFavorecidos::acSubVisualizarExecute);
    acExcel2 = acao("acExcel2", u"Excel"_s, QKeySequence(), &T_fmCNFavorecidos::acExcel2Execute);
    acSubAutorizacao = acao("acSubAutorizacao", u"Autorização"_s, QKeySequence(), &T_fmCNFavorecidos::acSubAutorizacaoExecute);

    // "e-mail" on the top tool bar; Ctrl+E belongs to "Editar", so it takes Ctrl+M.
    acEMail = new QAction(u"e-mail"_s, this);
    acEMail->setObjectName(u"acEMail"_s);
    acEMail->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    acEMail->setToolTip(u"Envia um e-mail para o favorecido atual."_s);
    acEMail->setEnabled(false);
    addAction(acEMail);
    fm::Handle(acEMail, &QAction::triggered, this, [this] { acEMailExecute(); });
    auto *buEMail = new QToolButton(tbFerramentas);
    buEMail->setObjectName(u"buEMail"_s);
    buEMail->setDefaultAction(acEMail);
    if (tbFerramentas->layout()) tbFerramentas->layout()->addWidget(buEMail);
}

void T_fmCNFavorecidos::acImprimirExecute()
{
    // The dialog is created by its registered name, so this code needs no header for it. The payee
    // is passed through the properties Natureza and Codigo, which must be set before show(); when
    // nothing is created the action ends quietly.
    QWidget *w = Janelas::Cria(u"T_fmCNFavorecidos_DI"_s, this);
    if (!w) return;
    w->setProperty("Natureza", FavorecidoNatureza);
    w->setProperty("Codigo", CodigoDoFavorecido());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

void T_fmCNFavorecidos::FormShow()
{
    // The report dialog of a payee is another window's: the button shows when it is there.
    buImprimir->setVisible(Janelas::Registrada(u"T_fmCNFavorecidos_DI"_s));
    {
        // Signals are blocked so that restoring the saved sub-page does not run pcContasChange
        // before the base class has shown the form.
        const QSignalBlocker bloqueio(pcContas);
        // The saved index is forced into the range of the visible sub-pages: -1 becomes 0, and the
        // index of the negotiated page, hidden below, falls back to spEfetivadas.
        pcContas->setCurrentIndex(qBound(0, ReadFormConfig(u"pcContas.PageIndex"_s, 0), int(spEfetivadas)));
    }
    T_fmCN::FormShow();
    pcContas->setTabVisible(spNegociadas, false);
    AtualizaAcoes();
}

void T_fmCNFavorecidos::done(int result)
{
    // The state is read before the base call, which may end the edit. The sub-page is then stored
    // only when no edit was under way at the moment of closing.
    const bool editando = qeDados->isEditing();
    T_fmCN::done(result);
    if (!editando) WriteFormConfig(u"pcContas.PageIndex"_s, pcContas->currentIndex());
}

// Gives an empty string when there is no code field or it is null. Callers turn that into -1
// rather than send an empty value to a query.
QString T_fmCNFavorecidos::CodigoDoFavorecido() const
{
    return CodeField() && !CodeField()->IsNull() ? CodeField()->AsString() : QString();
}

// A change of the code itself takes the window back to the first page before the base class
// reacts. Signals are blocked there, so pcCamposChange does not run for a payee who is about to be
// replaced.
void T_fmCNFavorecidos::dsParametrosDataChange(TField *Field)
{
    const bool mudou = Field && Field == CodeField();
    if (mudou && pcCampos->currentIndex() != 0) {
        const QSignalBlocker bloqueio(pcCampos);
        pcCampos->setCurrentIndex(0);
    }
    T_fmCN::dsParametrosDataChange(Field);
}

void T_fmCNFavorecidos::dsDadosDataChange(TField *Field)
{
    T_fmCN::dsDadosDataChange(Field);
    // A null Field announces a change of record or state rather than of one value. Typing into a
    // single field therefore does not recompute the actions.
    if (!Field) AtualizaAcoes();
}

// Loads the page just shown for the current payee, then refreshes the actions, and last moves the
// tool panel. The actions are refreshed after loading because they look at the rows of the
// accounts query.
void T_fmCNFavorecidos::pcCamposChange()
{
    if (carregando_) return;
    acDataHora->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard gives the cursor back even when a query throws; setOverrideCursor stacks, so each
    // call needs its own restore.
    const auto restaura = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QWidget *pagina = pcCampos->currentWidget();
    if (pagina == tsOcorrencias) {
        // With no payee the link value is -1 instead of an empty value. It is set before either
        // branch below, so the first search and a later reopening both use the current payee.
        grOcorrencias->MasterValue = CodigoDoFavorecido().isEmpty() ? QVariant(-1) : QVariant(CodigoDoFavorecido().toInt());
        // The first visit reads the filters and searches; later visits only reopen, which keeps
        // the filters in place.
        if (!grOcorrencias->qeDados->Active()) {
            grOcorrencias->CarregaFiltros();
            grOcorrencias->Buscar();
        }
        else grOcorrencias->Reopen();
    } else if (pagina == tsContas) {
        pcContasChange();
    } else if (pagina == tsLancamentos) {
        const QString codigo = CodigoDoFavorecido();
        // Both queries are closed before their SQL is replaced. The accounts open first so that a
        // scroll of the launches finds them active and can filter them.
        for (TQuery *q : {qeLLancamentos, qeLContas}) q->Close();
        qeLLancamentos->SetSQL(SQLDosLancamentos(FavorecidoNatureza, FavorecidoCampo, codigo));
        qeLContas->SetSQL(SQLDasContasDosLancamentos(FavorecidoNatureza, FavorecidoCampo, codigo));
        qeLContas->Open();
        qeLLancamentos->Open();
    }
    AtualizaAcoes();
    // The tool panel follows the active page.
    if (pagina && pnFerramentas->parentWidget() != pagina) {
        // setParent() hides a widget, so visibility has to be set again after the move. The panel
        // shows on the accounts page and stays hidden on the others.
        pnFerramentas->setParent(pagina);
        if (pagina->layout()) pagina->layout()->addWidget(pnFerramentas);
        pnFerramentas->setVisible(pagina == tsContas);
    }
}

void T_fmCNFavorecidos::pcContasChange()
{
    // The sub-pages may change while another main page is in front. Nothing is read then, because
    // pcCamposChange calls this method when the accounts page is shown.
    if (pcCampos->currentWidget() != tsContas) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restaura = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    ReabreContas();
    QWidget *sub = pcContas->currentWidget();
    if (grContas->parentWidget() != sub) {
        // The single grid keeps its columns and delegate as it moves between sub-pages.
        // Reparenting hides it, hence the show() after it joins the new layout.
        grContas->setParent(sub);
        sub->layout()->addWidget(grContas);
        grContas->show();
    }
    AtualizaAcoes();
}

// Reads the accounts of the current payee for the active sub-page. The money formats are applied
// after Open, once the query's fields can be found; the selection is dropped because its row
// numbers referred to the previous result.
void T_fmCNFavorecidos::ReabreContas()
{
    qeContas->Close();
    qeContas->SetSQL(SQLDasContas(FavorecidoNatureza, FavorecidoCampo, CodigoDoFavorecido(), pcContas->currentIndex()));
    qeContas->Open();
    for (const char *nome : {"ValorDaConta", "Acréscimos", "Descontos", "ValorPago"})
        if (TField *f = qeContas->FindField(QString::fromUtf8(nome))) {
            f->Currency = true;
            f->DisplayFormat = kFormatoMoeda;
        }
    grContas->clearSelection();
    somaRodape();
}

// Reloads and then finds a place to stand: first the given account, otherwise the former row
// number, which counts from 1. If row 5 was current and only 4 rows remain, the cursor is left
// where the reopening put it.
void T_fmCNFavorecidos::RecarregaContas(int Linha, qint32 Conta)
{
    ReabreContas();
    if (Conta > 0 && qeContas->Locate(u"Conta"_s, Conta)) return;
    if (Linha > 0 && Linha <= qeContas->RecordCount()) qeContas->SetRecNo(Linha);
}

// Walks the rows that were read, with the controls disabled so the grid does not follow, and then
// returns to the former row. The SQL has already signed the values by nature, so the totals are
// net: 100 at nature 1 and 30 at nature -1 add up to 70.
void T_fmCNFavorecidos::somaRodape()
{
    Currency valor, acrescimos, descontos, total;
    int contas = 0;
    if (qeContas->Active()) {
        qeContas->DisableControls();
        const int linha = qeContas->RecNo();
        for (qeContas->First(); !qeContas->Eof(); qeContas->Next()) {
            ++contas;
            valor += qeContas->FieldByName(u"ValorDaConta"_s)->AsCurrency();
            acrescimos += qeContas->FieldByName(u"Acréscimos"_s)->AsCurrency();
            descontos += qeContas->FieldByName(u"Descontos"_s)->AsCurrency();
            total += qeContas->FieldByName(u"ValorPagoCalc"_s)->AsCurrency();
        }
        // On an empty result there is no row to go back to, so the move is skipped.
        if (linha > 0) qeContas->SetRecNo(linha);
        qeContas->EnableControls();
    }
    const auto m = [](Currency c) { return Funcoes::FormatFloat(u",0.00"_s, c.toDouble()); };
    laContasRodape->setText(Funcoes::FormatFloat(u",0"_s, contas) + u" contas; Valor: "_s + m(valor) + u"; Acr: "_s
                            + m(acrescimos) + u"; Dsc: "_s + m(descontos) + u"; Vlr Total: "_s + m(total));
}

// A paid account shows what was paid; an open one shows what is due: 100 with 5 of Acréscimos and
// 10 of Descontos gives 95. The values arrive signed from the SQL and must not be signed again
// here.
void T_fmCNFavorecidos::calculaContas(TDataSet *d)
{
    const auto campo = [d](const char *nome) { return d->FieldByName(QString::fromUtf8(nome)); };
    if (!campo("DataDePagamento")->IsNull())
        campo("ValorPagoCalc")->SetAsCurrency(campo("ValorPago")->AsCurrency());
    else
        campo("ValorPagoCalc")->SetAsCurrency(campo("ValorDaConta")->AsCurrency() + campo("Acréscimos")->AsCurrency()
                                              - campo("Descontos")->AsCurrency());
    // Only the parts that exist are joined: bank 1, document 4567 and instalment 2 of 12 give
    // "Documento: 001.4567, 02/12". After them, "+" marks who entered the account and "$" who
    // settled it.
    QStringList partes;
    if (const QString doc = campo("Documento")->AsString(); !doc.isEmpty())
        partes << u"Documento: "_s + Funcoes::IntToStrZero(3, true, campo("Documento_Banco")->AsInteger()) + u"."_s + doc;
    if (const int parcela = campo("Parcela")->AsInteger(); parcela > 0) {
        QString p = Funcoes::IntToStrZero(2, true, parcela);
        if (const int parcelas = campo("Parcelas")->AsInteger(); parcelas > 0)
            p += u"/"_s + Funcoes::IntToStrZero(2, true, parcelas);
        partes << p;
    }
    if (const QString quem = campo("Inclusão")->AsString(); !quem.isEmpty()) partes << u"+"_s + quem;
    if (const QString quem = campo("Baixa")->AsString(); !quem.isEmpty()) partes << u"$"_s + quem;
    // Cut to the size the field was created with in criaPaginas.
    campo("Complemento")->SetAsString(partes.join(u", "_s).left(120));
}

// ---------------------------------------------------------------------------------------------
// SQL

QString T_fmCNFavorecidos::SQLDasContas(int Natureza, const QString &Campo, const QString &Codigo, int SubPagina)
{
    const QString s = sinal();
    // Nature 0 is accepted only together with this status test. Without it, the default page would
    // also list the nature 0 rows that do not carry the value.
    const QString negociada = DataBase::SrvByteInByteSet(128, u"C.Status"_s, false);
    QString condicao;
    // The open and settled sub-pages split the accounts by payment date and leave nature 0 out.
    // The negotiated one takes just those nature 0 rows, and the default joins the two groups.
    switch (SubPagina) {
    case spEmAberto: condicao = u"(C.DataDePagamento IS NULL) AND (C.Natureza <> 0)"_s; break;
    case spEfetivadas: condicao = u"(C.DataDePagamento IS NOT NULL) AND (C.Natureza <> 0)"_s; break;
    case spNegociadas: condicao = u"((C.Natureza = 0) AND ("_s + negociada + u"))"_s; break;
    default: condicao = u"((C.Natureza <> 0) OR ("_s + negociada + u"))"_s; break;
    }
    // This subquery is left open on purpose: the list below appends a connection column and the
    // closing parenthesis, once for Inclusão and once for Baixa.
    const QString usuario = u"(SELECT Fr.Nome FROM Conexões Cx LEFT JOIN Fornecedores Fr ON Cx.Usuário = Fr.Código WHERE Cx.Código = "_s;
    // The aliases are the field names that calculaContas, CorDoTexto, somaRodape and
    // LinhasSelecionadas look up, so renaming one here means renaming it there too.
    const QStringList linhas = {
        u"SELECT C.Lançamento, C.Código AS Conta, C.Natureza, H.Descrição AS Histórico, L.Memorando, L.NF, C.Documento, "
        "C.Documento_Banco, L.DataDeEmissão, C.DataDeVencimento, "_s
            + DataBase::SrvIsNull(u"C.DataDeRecebimento"_s, u"C.DataDePagamento"_s) + u" AS DataDeRecebimento, (C.ValorDaConta * "_s
            + s + u") ValorDaConta, F.Sigla AS FormaDePagamento, C.DataDePagamento, ("_s
            + FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" * "_s + s + u") Acréscimos, ("_s
            + FuncoesFinanceiras::ContasQueryDescontos(u"L"_s, u"C"_s) + u" * "_s + s + u") Descontos, (C.ValorPago * "_s + s
            + u") ValorPago, O.Descrição AS ContaCorrente, C.Status, C.Parcela, C.Parcelas,"_s,
        usuario + u"C.Conexão) AS Inclusão, "_s + usuario
            + DataBase::SrvIsNull(u"C.ConexãoDoPagamento"_s, u"C.ConexãoDoRecebimento"_s) + u") AS Baixa"_s,
        u"FROM (((Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN Históricos H ON L.Histórico = "
        "H.Código) INNER JOIN FormasDePagamento F ON C.FormaDePagamento = F.Código) LEFT JOIN ContasCorrentes O ON "
        "C.ContaCorrente = O.Código"_s,
        u"WHERE (L."_s + Campo + u" = "_s + literal(Natureza, Codigo) + u") AND"_s,
        condicao,
        u"ORDER BY L.DataDeEmissão DESC, C.Código"_s,
    };
    // The limit works together with the descending issue date: when a payee has more rows than
    // this, the most recent ones are kept.
    return DataBase::SrvFirstRows(linhas.join(u'\n'), 10000);
}

// Lists a payee's launches, newest first and limited to 100. Its status condition is repeated in
// SQLDasContasDosLancamentos, and the two have to change together so that the lower grid matches
// the upper one.
QString T_fmCNFavorecidos::SQLDosLancamentos(int Natureza, const QString &Campo, const QString &Codigo)
{
    const QStringList linhas = {
        u"SELECT L.Código AS Lançamento, L.DataDaInclusão, "_s + DataBase::SrvIsNull(u"U.Sigla"_s, u"U.Nome"_s)
            + u" AS Unidade, "_s + DataBase::SrvIsNull(u"H.Sigla"_s, u"H.Descrição"_s)
            + u" AS Histórico, L.NF, L.Memorando, L.DataDeEmissão, T.Nome AS Transportador, L.ValorDoLançamento, "
              "L.Encargos, L.Abatimento, L.ValorDoFrete, L.ContraVale, L.ValorTotal"_s,
        u"FROM ((Lançamentos L JOIN Unidades U ON L.Unidade = U.Código) JOIN Históricos H ON L.Histórico = H.Código) "
        "LEFT JOIN Fornecedores T ON L.Transportador = T.Código"_s,
        u"WHERE (L."_s + Campo + u" = "_s + literal(Natureza, Codigo) + u") AND NOT "_s
            + DataBase::SrvByteInByteSet(1, u"L.Status"_s, false),
        u"ORDER BY L.DataDeEmissão DESC"_s,
    };
    return DataBase::SrvFirstRows(linhas.join(u'\n'), 100);
}

// Reads the accounts of the payee's launches in one go; the scroll handler of the launches then
// filters them by Lançamento, so that column must stay in the list. Unlike SQLDasContas, the
// values are not multiplied by the sign, and nature 0 is left out.
QString T_fmCNFavorecidos::SQLDasContasDosLancamentos(int Natureza, const QString &Campo, const QString &Codigo)
{
    const QStringList linhas = {
        u"SELECT L.DataDeEmissão, C.Lançamento, C.Código AS Conta, C.Natureza, C.DataDaInclusão, C.DataDeVencimento, "
        "C.ValorDaConta, "_s
            + DataBase::SrvIsNull(u"F.Sigla"_s, u"F.Descrição"_s)
            + u" AS FormaDePagamento, C.DataDePagamento, C.Acréscimos, C.Descontos, C.ValorPago, Cc.Descrição AS "
              "ContaCorrente"_s,
        u"FROM ((Lançamentos L JOIN Contas C ON L.Código = C.Lançamento) JOIN FormasDePagamento F ON C.FormaDePagamento = "
        "F.Código) LEFT JOIN ContasCorrentes Cc ON C.ContaCorrente = Cc.Código"_s,
        u"WHERE (L."_s + Campo + u" = "_s + literal(Natureza, Codigo) + u") AND NOT "_s
            + DataBase::SrvByteInByteSet(1, u"L.Status"_s, false) + u" AND (C.Natureza <> 0)"_s,
        u"ORDER BY L.DataDeEmissão DESC, C.DataDePagamento DESC, C.DataDeVencimento DESC"_s,
    };
    return DataBase::SrvFirstRows(linhas.join(u'\n'), 1000);
}

// ---------------------------------------------------------------------------------------------
// Actions

void T_fmCNFavorecidos::AtualizaAcoes()
{
    // Without the parameters dataset there is no record to judge by, so the actions keep their
    // present state.
    if (!tbParametros->Active()) return;
    const bool contas = pcCampos->currentWidget() == tsContas;
    const bool linhas = contas && qeContas->Active() && !qeContas->IsEmpty();
    const int f = FavorecidoNatureza;
    const TDateTime pago = linhas ? qeContas->FieldByName(u"DataDePagamento"_s)->AsDateTime() : TDateTime();
    // Editing and deleting are judged by the nature of the row itself, which may differ from the
    // window's; with no row, the window's nature stands in.
    const int n = linhas ? qeContas->FieldByName(u"Natureza"_s)->AsInteger() : f;
    using FuncoesCaixa::AcessoFinanceiro2;
    // The first argument is the operation number, the same one the matching Execute method gives
    // EditarConta: 1 to include, 2 to edit, 3 to delete, 4 to settle, 6 to undo. A change on one
    // side needs the other.
    acSubIncluir->setEnabled(contas && AcessoFinanceiro2(1, f, TDateTime()));
    acSubEditar->setEnabled(linhas && AcessoFinanceiro2(2, n, pago));
    acSubExcluir->setEnabled(linhas && AcessoFinanceiro2(3, n, pago));
    acSubVisualizar->setEnabled(linhas);
    acSubBaixar->setEnabled(linhas && AcessoFinanceiro2(4, f, pago));
    acSubBaixarParcialmente->setEnabled(acSubBaixar->isEnabled());
    acSubDesfazerBaixa->setEnabled(linhas && AcessoFinanceiro2(6, f, pago));
    acSubAutorizacao->setEnabled(linhas && AcessoFinanceiro2(13, f, pago));
    acExcel2->setEnabled(contas);
    // On the accounts page Ctrl+N and Ctrl+E act on the accounts ("Incluir" has Ctrl+A, the
    // customer's "Negociar" Ctrl+N, "Editar" Ctrl+E): the record's own actions keep their
    // buttons but yield those keys there, or Qt would fire neither.
    acNovo->setShortcut(contas ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_N));
    acEditar->setShortcut(contas ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_E));
    // Mail is offered only for a stored record at rest, not during an edit or an insertion.
    acEMail->setEnabled(qeDados->Active() && qeDados->State() == dsBrowse && !qeDados->IsEmpty());
    AtualizaAcoesExtras(contas, linhas);
}

// Called while the grid paints, so it reads the given row through the model instead of moving the
// query's cursor, which would scroll the dataset in the middle of a paint. A field or column that
// is not there yields an empty value and thus the normal colour.
QColor T_fmCNFavorecidos::CorDoTexto(int Linha, int Coluna) const
{
    TDataSetModel *m = grContas->Model();
    const auto texto = [&](const char *campo) {
        TField *f = qeContas->FindField(QString::fromUtf8(campo));
        const int c = f ? m->ColumnOf(f) : -1;
        return c < 0 ? QVariant() : m->data(m->index(Linha, c), Qt::EditRole);
    };
    // A negotiated account is written in purple; a due date passed (before the payment, or
    // before today while open) in the money red.
    if (texto("Natureza").toString() == u"0") return QColor(128, 0, 128);
    if (TField *f = m->FieldAt(Coluna); f && f->FieldName() == u"DataDeVencimento") {
        const QDate vencimento = Funcoes::VarAsDateTime(texto("DataDeVencimento")).date();
        const QVariant pago = texto("DataDePagamento");
        // An open account is compared with today, a paid one with its payment date. Due on the
        // 10th and paid on the 12th is red; paid on the 10th is not, because the comparison is
        // strict.
        const QDate pagamento = Funcoes::VarIsNullOrEmpty(pago) ? QDate::currentDate() : Funcoes::VarAsDateTime(pago).date();
        if (vencimento.isValid() && pagamento.isValid() && vencimento < pagamento) return FuncoesForm::MyMoneyRed();
    }
    return grContas->palette().color(QPalette::WindowText);
}

// Gives the selected accounts as plain values in grid order, so callers can reload the query
// without losing them. An empty list means there are no accounts.
QList<T_fmCNFavorecidos::TLinha> T_fmCNFavorecidos::LinhasSelecionadas()
{
    QList<TLinha> lista;
    if (!qeContas->Active() || qeContas->IsEmpty()) return lista;
    QList<int> rows;
    for (const QModelIndex &i : grContas->selectionModel()->selectedRows()) rows << i.row();
    // With nothing selected the current record counts as the selection. Grid rows start at 0 and
    // record numbers at 1, hence the -1 here and the +1 in the loop.
    if (rows.isEmpty()) rows << qeContas->RecNo() - 1;
    // selectedRows() promises no order, so the rows are sorted to follow the grid.
    std::sort(rows.begin(), rows.end());
    const int atual = qeContas->RecNo();
    grContas->setEnabled(false);
    qeContas->DisableControls();
    // The guard restores the record, the controls and the grid even if reading a field throws.
    // Callers rely on it when they take RecNo() afterwards as the row to return to.
    const auto restaura = qScopeGuard([&] {
        qeContas->SetRecNo(atual);
        qeContas->EnableControls();
        grContas->setEnabled(true);
    });
    for (const int r : rows) {
        qeContas->SetRecNo(r + 1);
        // The values follow the order of the members of TLinha; the last one is true when the
        // account has a payment date.
        lista.append({qeContas->FieldByName(u"Lançamento"_s)->AsInteger(), qeContas->FieldByName(u"Conta"_s)->AsInteger(),
                      qint16(qeContas->FieldByName(u"Natureza"_s)->AsInteger()),
                      !qeContas->FieldByName(u"DataDePagamento"_s)->IsNull()});
    }
    return lista;
}

namespace favorecidos_form {
// One code is returned as a plain value, several as a list, and none as an empty list. With
// abertas set, paid accounts are dropped first: two selected rows of which one is paid give a
// single plain code.
QVariant codigos(const QList<T_fmCNFavorecidos::TLinha> &linhas, bool abertas)
{
    QVariantList lista;
    for (const auto &l : linhas)
        if (!abertas || !l.Paga) lista << l.Conta;
    return lista.size() == 1 ? lista.first() : QVariant(lista);
}
} // namespace favorecidos_form

void T_fmCNFavorecidos::acSubIncluirExecute()
{
    // The shortcut belongs to the whole window, so the page is checked here as well.
    if (pcCampos->currentWidget() != tsContas) return;
    QString campos;
    QVariant valores;
    if (qeDados->Active() && !qeDados->IsEmpty()) {
        TField *unidade = qeDados->FindField(u"Unidade"_s);
        const QVariant codigo = qeDados->FieldByName(u"Código"_s)->Value();
        // Fields and values are matched by position: "Unidade;Cliente" goes with a list of two
        // values, while a payee without a unit sends just his own field and a single value.
        if (unidade && !unidade->IsNull()) {
            campos = u"Unidade;"_s + FavorecidoCampo;
            valores = QVariantList{unidade->Value(), codigo};
        } else {
            campos = FavorecidoCampo;
            valores = CodigoDoFavorecido();
        }
    }
    const int linha = qeContas->RecNo();
    const qint32 r = FuncoesBusca::EditarConta(this, 0, qint16(FavorecidoNatureza), campos, valores, 1);
    // The result is used as the account to stand on; when it is not positive, the former row is
    // used instead. The list is reloaded in both cases.
    RecarregaContas(linha, r);
}

void T_fmCNFavorecidos::acSubEditarExecute()
{
    const QList<TLinha> linhas = LinhasSelecionadas();
    if (linhas.size() > 1) Funcoes::MyExcept_Please(u"selecione apenas uma conta para esta operação."_s);
    if (linhas.isEmpty()) return;
    // A settled account is turned away here, even though the row's payment date was already
    // weighed when the action was enabled.
    if (linhas.first().Paga) Funcoes::MyExcept_Sorry(u"conta já efetivada."_s);
    const int linha = qeContas->RecNo();
    // The account's own nature is passed, not the window's. No account is given to the reload, so
    // the cursor goes back by row number.
    if (FuncoesBusca::EditarConta(this, linhas.first().Conta, linhas.first().Natureza, {}, {}, 2) > 0) RecarregaContas(linha);
}

void T_fmCNFavorecidos::acSubExcluirExecute()
{
    const QList<TLinha> linhas = LinhasSelecionadas();
    if (linhas.isEmpty()) return;
    const QString pergunta = Funcoes::Concorda(
        u"A exclusão do*s registro*s selecionado*s irá removê-lo*s definitivamente do arquivo.\r\n\r\nExcluir registro*s?"_s,
        QChar(), linhas.size());
    if (!Funcoes::Confirma(pergunta, true)) return;
    const QVariant contas = codigos(linhas, true);
    // Settled accounts were dropped by the call above. If nothing else was selected the list is
    // empty, and there is nothing to hand over for deletion.
    if (contas.typeId() == QMetaType::QVariantList && contas.toList().isEmpty()) return;
    const int linha = qeContas->RecNo();
    if (FuncoesBusca::EditarConta(this, contas, qint16(FavorecidoNatureza), {}, {}, 3) > 0) RecarregaContas(linha);
}

void T_fmCNFavorecidos::acSubBaixarExecute()
{
    const QList<TLinha> linhas = LinhasSelecionadas();
    if (linhas.isEmpty()) return;
    const int linha = qeContas->RecNo();
    // Settled rows are not filtered out here, unlike in the deletion; the whole selection is
    // passed on.
    if (FuncoesBusca::EditarConta(this, codigos(linhas, false), qint16(FavorecidoNatureza), {}, {}, 4) > 0)
        RecarregaContas(linha);
}

void T_fmCNFavorecidos::acSubBaixarParcialmenteExecute()
{
    const QList<TLinha> linhas = LinhasSelecionadas();
    // A partial settlement takes one account, so a wider selection is refused before anything
    // opens. The code and nature both come from that row.
    if (linhas.size() > 1) Funcoes::MyExcept(u"Selecione apenas uma conta para esta operação."_s);
    if (linhas.isEmpty()) return;
    const int linha = qeContas->RecNo();
    if (FuncoesBusca::EditarConta(this, linhas.first().Conta, linhas.first().Natureza, {}, {}, 5) > 0) RecarregaContas(linha);
}

void T_fmCNFavorecidos::acSubDesfazerBaixaExecute()
{
    const QList<TLinha> linhas = LinhasSelecionadas();
    if (linhas.isEmpty()) return;
    // The question comes before EditarConta is called, because undoing a settlement alters the
    // current account's balance.
    if (!Funcoes::Confirma(u"A remoção da baixa implicará em alterações no saldo de conta corrente.\r\n\r\nDesfazer baixa?"_s, true))
        return;
    const int linha = qeContas->RecNo();
    // The false matters: leaving out the paid accounts would remove the very rows this operation
    // works on.
    if (FuncoesBusca::EditarConta(this, codigos(linhas, false), qint16(FavorecidoNatureza), {}, {}, 6) > 0)
        RecarregaContas(linha);
}

void T_fmCNFavorecidos::acSubVisualizarExecute()
{
    if (pcCampos->currentWidget() != tsContas) return;
    const QList<TLinha> linhas = LinhasSelecionadas();
    if (linhas.size() > 1) Funcoes::MyExcept_Sorry(u"selecione apenas uma conta para esta operação."_s);
    if (linhas.isEmpty()) return;
    // The result is ignored and nothing is reloaded, unlike in the operations that change
    // accounts.
    FuncoesBusca::EditarConta(this, linhas.first().Conta, qint16(FavorecidoNatureza), {}, {}, 10);
}

void T_fmCNFavorecidos::acExcel2Execute()
{
    // The grid's rows as they show, into a spreadsheet the desktop opens.
    TQuery *q = pcCampos->currentWidget() == tsContas ? qeContas : qeLLancamentos;
    if (!q->Active()) return;
    DataBaseForm::ExportDatasetToExcel(q, windowTitle());
}

void T_fmCNFavorecidos::acEMailExecute()
{
    if (!qeDados->Active() || qeDados->IsEmpty()) return;
    TField *email = qeDados->FindField(u"EMail"_s);
    if (!email) return;
    // A payee without an address is refused with a message; a dataset without the EMail field
    // simply ends the action above.
    if (email->AsString().trimmed().isEmpty()) Funcoes::MyExcept_Sorry(u"e-mail não informado."_s);
    fmDLEMail::SendMail(FavorecidoNatureza, qeDados->FieldByName(u"Código"_s)->Value(),
                        qeDados->FieldByName(u"Nome"_s)->AsString(), email->AsString());
}

// Opens the transaction a deletion runs in. It is held in a member because it ends elsewhere:
// AfterDelete commits it, or acExcluirExecute lets it go when the deletion did not get that far.
void T_fmCNFavorecidos::IniciaExclusao()
{
    DataBase::AssertTransaction();
    transacaoDaExclusao_ = std::make_unique<DataBase::TTransacao>();
}

void T_fmCNFavorecidos::acExcluirExecute()
{
    // a deletion refused or failed rolls back what it began
    const auto fim = qScopeGuard([this] { transacaoDaExclusao_.reset(); });
    T_fmCN::acExcluirExecute();
}

// Wraps the dataset's delete and post events with the caller's steps, keeping the handlers already
// there by calling them from the new ones. It must run after those handlers are set, since it
// copies them at this moment.
void T_fmCNFavorecidos::EmbrulhaGravacao(std::function<void(TDataSet *)> Antes, std::function<void(TDataSet *)> Depois,
                                         std::function<void()> DepoisDeExcluir)
{
    static const char *const kEmbrulhado = "exclusaoEmbrulhada";
    // The mark on the window makes a second call do nothing; otherwise the handlers would be
    // wrapped twice and the caller's steps would run twice per event.
    if (property(kEmbrulhado).toBool()) return;
    setProperty(kEmbrulhado, true);
    auto anterior = qeDados->BeforeDelete;
    qeDados->BeforeDelete = [Antes, anterior](TDataSet *d) {
        // The general row stands for every payee without a row of his own.
        if (!d->Fields().isEmpty() && d->Fields().first()->AsString() == u"0")
            Funcoes::MyException(u"Desculpe, não é permitido a exclusão deste registro."_s);
        // The caller's step runs before the earlier handler and after the check on code 0, so a
        // refused deletion has not begun any work.
        Antes(d);
        if (anterior) anterior(d);
    };
    auto excluido = qeDados->AfterDelete;
    qeDados->AfterDelete = [this, DepoisDeExcluir, excluido](TDataSet *d) {
        if (transacaoDaExclusao_) {
            // The commit comes before the remaining handlers, so they run when the deletion is
            // already final. Emptying the pointer afterwards keeps acExcluirExecute from undoing
            // it.
            transacaoDaExclusao_->Commit();
            transacaoDaExclusao_.reset();
        }
        if (excluido) excluido(d);
        DepoisDeExcluir();
    };
    auto depois = qeDados->AfterPost;
    qeDados->AfterPost = [this, Depois, depois](TDataSet *d) {
        // Once posted, the code is in use. Forgetting it here keeps DevolveCodigo from giving it
        // back.
        codigoReservado_ = {};
        if (depois) depois(d);
        Depois(d);
        // A field the dataset lacks reads as an empty text, so a table without CEP skips the step
        // below, and a missing address part is passed on empty.
        const auto texto = [d](const QString &nome) {
            const TField *f = d->FindField(nome);
            return f ? f->AsString() : QString();
        };
        if (const QString cep = texto(u"CEP"_s); !cep.isEmpty())
            FuncoesBusca::CEPCadastrado(cep.toInt(), texto(u"Endereço"_s), texto(u"Bairro"_s), texto(u"Cidade"_s), texto(u"UF"_s));
    };
}

void T_fmCNFavorecidos::ReservaCodigo(TDataSet *DataSet)
{
    // The former reservation is cleared first, so that when no new code is obtained nothing stale
    // is left for DevolveCodigo to return. In that case the Código field is left untouched.
    codigoReservado_ = {};
    const QVariant codigo = FuncoesGerais::NovoFavorecido2(FavorecidoNatureza);
    if (Funcoes::VarIsNullOrEmpty(codigo)) return;
    DataSet->FieldByName(u"Código"_s)->SetValue(codigo);
    codigoReservado_ = codigo;
}

// Must be called while the row is still in insertion, since the state is what tells a new row from
// an edited one. The reservation is forgotten either way, so a second call cannot return the same
// code twice.
void T_fmCNFavorecidos::DevolveCodigo(TDataSet *DataSet)
{
    // The code a new row claimed goes back to the sequence for the next one.
    if (DataSet->State() == dsInsert && !Funcoes::VarIsNullOrEmpty(codigoReservado_))
        DataBase::Cancel_ID(FavorecidoTabela, Funcoes::VarAsInteger(codigoReservado_));
    codigoReservado_ = {};
}
