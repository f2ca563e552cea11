/*
 * Turns the state of one table into a working record form: it builds the commands, the tool bar
 * and the navigation, and redraws counter, caption and enabled actions from the data source's
 * events. Modify, Delete and Locate note themselves in pendingAction_ and start a search; OK then
 * reads that field to decide what happens to the row found, and for Modify and Delete usually
 * starts the command again on the next one. An opening in insert, edit or delete mode takes the
 * same path, but from a timer that waits for the window to be active. A new row's number is held
 * in claimed_ until the post keeps it or a cancel gives it back. Posts and deletes raise
 * tableChanged_, which is spent on refreshing lookup queries when the form is left. The last part
 * writes the visible columns to a spreadsheet file.
 */
#include "shell/fmDB.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/ListaTabela.h"
#include "shell/T_dm.h"
#include "shell/fmDB_Regras.h"
#include "shell/fmDLPropriedades.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

using namespace FuncoesForm;

namespace fmDB {

// RefreshLookupQueries searches the object this returns for open queries. The call to dm() is
// inside the lambda, so it runs at the first refresh and not during static initialisation. An
// empty function or a null result simply skips the refresh.
std::function<QObject *()> DataModule = [] { return static_cast<QObject *>(T_dm::dm()); };

// Fills Info from the first lookup combo at or below Control that is bound to Field and has a list
// dataset. When there is none, Info stays untouched, so callers passing a fresh one can test for
// an empty TableName.
void GetLookupInfo(QWidget *Control, TField *Field, TLookupInfo &Info)
{
    if (!Control || !Field) return;
    // findChildren walks depth first, each child before its own children
    QList<TDBLookupComboBox *> combos = Control->findChildren<TDBLookupComboBox *>();
    // findChildren lists descendants only, so a Control that is itself a combo has to be added;
    // placed first, it wins over the others.
    if (auto *self = qobject_cast<TDBLookupComboBox *>(Control)) combos.prepend(self);
    for (TDBLookupComboBox *combo : combos) {
        if (FieldForControl(combo) != Field) continue;
        TDataSet *list = combo->ListSource() ? combo->ListSource()->DataSet() : nullptr;
        // A combo with no list says nothing about the table, but a later combo on the same field
        // still may, so the search goes on.
        if (!list) continue;
        // Keeps what stands before the first space: "Clientes C" gives "Clientes".
        Info.TableName = DataBase::GetTableName(list).section(u' ', 0, 0);
        Info.KeyField = combo->KeyField();
        Info.DisplayField = combo->ListField();
        return;
    }
}

} // namespace fmDB

namespace {

// Separates the window title from the filter mark. updateCaption, the report and the export all
// cut the title at the first one, so a form's own title must not contain this character.
const QChar kNbsp(0xA0);
const QString kFiltrado = QStringLiteral("[Filtrado]");

// "Short|Long": the short part is the tool tip, the long one the status line.
void setHint(QAction *action, const QString &hint)
{
    // A hint without a bar goes whole to the tool tip and leaves the status text empty.
    action->setToolTip(hint.section(u'|', 0, 0));
    action->setStatusTip(hint.section(u'|', 1));
}

// The same three types that setKeyRange gives a range to; a key of another type gets no automatic
// number.
bool numberedType(TFieldType type)
{
    return type == TFieldType::Smallint || type == TFieldType::Word || type == TFieldType::Integer;
}

// A value as a literal of the filter syntax of the dataset, by the field's type: texts through
// the quoting routine, numbers plain, dates in the day-first form the filter reads.
QString filterLiteral(TField *field, const QVariant &value)
{
    // A null or invalid value has to leave here, before the conversions below, and becomes the
    // bare word without quotes.
    if (Funcoes::VarIsNull(value) || !value.isValid()) return QStringLiteral("NULL");
    if (field->IsDateTime()) {
        const QDateTime moment = value.value<TDateTime>().toQDateTime();
        // Midnight counts as "no time": such a moment is written as the day alone, while one
        // second later the text ends in 00:00:01.
        const bool hasTime = moment.time() != QTime(0, 0);
        return DataBase::SrvQuotedStr(moment.toString(hasTime ? QStringLiteral("dd/MM/yyyy hh:mm:ss") : QStringLiteral("dd/MM/yyyy")));
    }
    if (field->DataType() == TFieldType::Boolean) return Funcoes::VarAsBoolean(value) ? QStringLiteral("1") : QStringLiteral("0");
    if (field->IsNumeric()) {
        // Converting to the field's own type first lets a whole number that arrived as text or as
        // a floating value be written with integer digits; the remaining numbers go through
        // SrvNumber.
        const QVariant v = field->Convert(value);
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
        return DataBase::SrvNumber(Funcoes::VarAsFloat(v));
    }
    return DataBase::SrvQuotedStr(Funcoes::VarAsString(value));
}

// The analysis rows as a memory table: the columns the statement names, the rows the form's
// filter lets through.
class TLinhasDaAnalise : public TMemTable {
public:
    using TMemTable::TMemTable;
    // The order matters: columns, opening, rows, and the filter last. Each row holds its values in
    // the order of defs.
    void Carrega(const QList<TFieldDef> &defs, const QList<QVector<QVariant>> &rows)
    {
        FieldDefs = defs;
        Open();
        SetRows(rows);
        Refilter();
    }
};

} // namespace

// =============================================================================================

T_fmDB::T_fmDB(QWidget *parent, TTable *table) : T_ds(parent), tbDados(table ? table : new TTable(this))
{
    // A table handed in by the caller becomes a child of the form here, so the form owns it and
    // deletes it; the caller must not.
    tbDados->setParent(this);
    tbDados->setObjectName(QStringLiteral("tbDados"));
    SetFormDataSet(tbDados);
    // Actions come before the layout, whose buttons take them as default actions. Both come before
    // the handlers below, which use the timer, the combo and the labels created there.
    buildActions();
    buildLayout();

    // The base may have its own handler in this slot. It is kept and called first, because a plain
    // assignment would drop it.
    auto baseDataChange = dsDados->OnDataChange;
    dsDados->OnDataChange = [this, baseDataChange](TDataSource *source, TField *field) {
        if (baseDataChange) baseDataChange(source, field);
        dsDadosDataChange(field);
    };
    dsDados->OnStateChange = [this](TDataSource *) { dsDadosStateChange(); };
    tbDados->OnNewRecord = [this](TDataSet *d) { tbDadosNewRecord(d); };
    tbDados->BeforeCancel = [this](TDataSet *d) { tbDadosBeforeCancel(d); };
    tbDados->BeforePost = [this](TDataSet *d) { tbDadosBeforePost(d); };
    tbDados->AfterPost = [this](TDataSet *d) { tbDadosAfterPost(d); };
    tbDados->AfterDelete = [this](TDataSet *d) { tbDadosAfterDelete(d); };
}

T_fmDB::~T_fmDB()
{
    // The table's handlers belong to this form: it closes its data while it is still whole (a
    // row being added gives its number back), and leaves the base nothing of its own to call.
    try {
        FuncoesForm::CloseComponentDataSets(this);
    } catch (...) {
        // An exception leaving a destructor would end the program, so a failing close is reported
        // here and the clean-up goes on.
        fm::HandleException();
    }
    // Cleared only after the close, since tbDadosBeforeCancel is what returns a claimed number.
    // The lambdas capture this form, and the table, being a child object, is destroyed after this
    // body has ended.
    tbDados->OnNewRecord = {};
    tbDados->BeforeCancel = {};
    tbDados->BeforePost = {};
    tbDados->AfterPost = {};
    tbDados->AfterDelete = {};
    dsDados->OnDataChange = {};
    dsDados->OnStateChange = {};
}

// Null when the form's dataset is of another kind than a table; FormShow refuses to go on in that
// case.
TTable *T_fmDB::FormTable() const { return qobject_cast<TTable *>(FormDataSet()); }

void T_fmDB::buildActions()
{
    auto action = [this](const char *name, const QString &caption, const QKeySequence &shortcut, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        // An action without a shortcut, such as acSeguranca, can be reached only through its
        // button.
        if (!shortcut.isEmpty()) a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        setHint(a, hint);
        addAction(a);   // reachable by its shortcut with the tool bar hidden
        return a;
    };
    acPropriedades = action("acPropriedades", QStringLiteral("&Propriedades"), QKeySequence(Qt::CTRL | Qt::Key_G),
                            QStringLiteral("Propriedades|Aciona o controle de propriedades do arquivo."));
    acAdicionar = action("acAdicionar", QStringLiteral("&Adicionar"), QKeySequence(Qt::CTRL | Qt::Key_A),
                         QStringLiteral("Adicionar|Adiciona um novo registo."));
    acAdicionarCopia = action("acAdicionarCopia", QStringLiteral("Adicionar &cópia"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                              QStringLiteral("Adicionar cópia|Adiciona uma cópia do registro atual."));
    acModificar = action("acModificar", QStringLiteral("&Modificar"), QKeySequence(Qt::CTRL | Qt::Key_M),
                         QStringLiteral("Modificar|Modifica os campos de um registro."));
    acExcluir = action("acExcluir", QStringLiteral("E&xcluir"), QKeySequence(Qt::CTRL | Qt::Key_X),
                       QStringLiteral("Excluir|Exclui um registro."));
    acLocalizar = action("acLocalizar", QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3),
                         QStringLiteral("Localizar|Localiza registro usando o campo de índice atual."));
    acImprimir = action("acImprimir", QStringLiteral("Im&primir"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        QStringLiteral("Imprimir (%s)|Lista o arquivo de dados na impressora."));
    acVisualizar = action("acVisualizar", QStringLiteral("&Visualizar impressão"), QKeySequence(Qt::CTRL | Qt::Key_R),
                          QStringLiteral("Visualizar impressão|Visualiza a impressão do arquivo de dados."));
    acSeguranca = action("acSeguranca", QStringLiteral("Segurança"), {},
                         QStringLiteral("Segurança|Define quais regras de segurança serão aplicadas ao registro atual"));
    acPrimeiro = action("acPrimeiro", QStringLiteral("Primeiro"), QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                        QStringLiteral("Primeiro|Vai para o início do arquivo."));
    acAnterior = action("acAnterior", QStringLiteral("Anterior"), QKeySequence(Qt::Key_PageUp),
                        QStringLiteral("Anterior|Volta um registro."));
    acProximo = action("acProximo", QStringLiteral("Próximo"), QKeySequence(Qt::Key_PageDown),
                       QStringLiteral("Próximo|Pula um registro."));
    acUltimo = action("acUltimo", QStringLiteral("Último"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                      QStringLiteral("Último|Vai para o final do arquivo."));
    // Has no button: the shortcut is its only use, and it moves the focus to the index combo.
    acIndice = action("acIndice", QStringLiteral("Índice"), QKeySequence(Qt::CTRL | Qt::Key_I), {});

    fm::Handle(acPropriedades, &QAction::triggered, this, [this] { acPropriedadesExecute(); });
    fm::Handle(acAdicionar, &QAction::triggered, this, [this] { acAdicionarExecute(); });
    fm::Handle(acAdicionarCopia, &QAction::triggered, this, [this] { acAdicionarCopiaExecute(); });
    fm::Handle(acModificar, &QAction::triggered, this, [this] { acModificarExecute(); });
    fm::Handle(acExcluir, &QAction::triggered, this, [this] { acExcluirExecute(); });
    fm::Handle(acLocalizar, &QAction::triggered, this, [this] { acLocalizarExecute(); });
    fm::Handle(acImprimir, &QAction::triggered, this, [this] { acImprimirExecute(true); });
    fm::Handle(acVisualizar, &QAction::triggered, this, [this] { acImprimirExecute(false); });
    fm::Handle(acSeguranca, &QAction::triggered, this, [this] { acSegurancaExecute(); });
    fm::Handle(acPrimeiro, &QAction::triggered, this, [this] { tbDados->First(); });
    fm::Handle(acAnterior, &QAction::triggered, this, [this] { tbDados->Prior(); });
    fm::Handle(acProximo, &QAction::triggered, this, [this] { tbDados->Next(); });
    fm::Handle(acUltimo, &QAction::triggered, this, [this] { tbDados->Last(); });
    fm::Handle(acIndice, &QAction::triggered, this, [this] {
        // The combo's band starts hidden, so the shortcut does nothing until a descendant shows
        // the band. It also does nothing while a record is being edited, when dsDadosStateChange
        // has the combo disabled.
        if (cbIndices->isVisibleTo(this) && cbIndices->isEnabled()) cbIndices->setFocus(Qt::ShortcutFocusReason);
    });

    // Ticks every 100 ms from FormShow until the window is active, then stops. Its running state
    // also serves as a flag: updateActions takes a running timer for an opening command still
    // waiting, and keeps the actions disabled.
    tmComandos = new QTimer(this);
    tmComandos->setObjectName(QStringLiteral("tmComandos"));
    tmComandos->setInterval(100);
    fm::Handle(tmComandos, &QTimer::timeout, this, [this] { tmComandosTimer(); });
}

void T_fmDB::buildLayout()
{
    // The pages of the fields and of the grid, inside the fields' panel of the dialog base.
    pcCampos = new QTabWidget(pnCampos);
    pcCampos->setObjectName(QStringLiteral("pcCampos"));
    tsCampos = new QWidget;
    tsCampos->setObjectName(QStringLiteral("tsCampos"));
    sbCampos = new QScrollArea(tsCampos);
    sbCampos->setObjectName(QStringLiteral("sbCampos"));
    sbCampos->setWidgetResizable(true);
    sbCampos->setWidget(new QWidget);
    sbCampos->widget()->setObjectName(QStringLiteral("sbCamposConteudo"));
    auto *camposLayout = new QVBoxLayout(tsCampos);
    camposLayout->setContentsMargins(0, 0, 0, 0);
    camposLayout->addWidget(sbCampos);
    tsPlanilha = new QWidget;
    tsPlanilha->setObjectName(QStringLiteral("tsPlanilha"));
    grPlanilha = new TDBGrid(tsPlanilha);
    grPlanilha->setObjectName(QStringLiteral("grPlanilha"));
    // The grid reads the form's own data source, so it and the rest of the form share one current
    // record; moving in the grid moves the form.
    grPlanilha->SetDataSource(dsDados);
    grPlanilha->SetReadOnly(true);
    grPlanilha->setSelectionBehavior(QAbstractItemView::SelectRows);
    grPlanilha->setShowGrid(false);
    auto *planilhaLayout = new QVBoxLayout(tsPlanilha);
    planilhaLayout->setContentsMargins(0, 0, 0, 0);
    planilhaLayout->addWidget(grPlanilha);
    pcCampos->addTab(tsCampos, QStringLiteral("Campos"));
    pcCampos->addTab(tsPlanilha, QStringLiteral("Planilha"));
    pcCampos->setTabVisible(1, false);
    pcCampos->tabBar()->setVisible(false);   // one page: no tabs until a descendant shows the grid's
    pcCampos->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The double click has already made its row the current one, so switching the page is enough
    // to show that record's fields.
    fm::Handle(grPlanilha, &QAbstractItemView::doubleClicked, this, [this] { showCampos(); });
    auto *fields = new QVBoxLayout(pnCampos);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(pcCampos);

    // The tool bar, with the index combo in a band of its own.
    tbFerramentas = new QWidget(this);
    tbFerramentas->setObjectName(QStringLiteral("tbFerramentas"));
    pnFerramentas = new QFrame(tbFerramentas);
    pnFerramentas->setObjectName(QStringLiteral("pnFerramentas"));
    auto *tools = new QHBoxLayout(pnFerramentas);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(2);
    auto tool = [&](const char *name, QAction *action) {
        auto *b = new QToolButton(pnFerramentas);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        // With a default action the button follows the action's text, hints and enabled state,
        // which is why updateActions mostly deals with actions alone.
        if (action) b->setDefaultAction(action);
        tools->addWidget(b);
        return b;
    };
    auto separator = [&] {
        auto *line = new QFrame(pnFerramentas);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        tools->addWidget(line);
    };
    buPropriedades = tool("buPropriedades", acPropriedades);
    separator();
    buAdicionar = tool("buAdicionar", acAdicionar);
    pmAdicionar = new QMenu(buAdicionar);
    pmAdicionar->setObjectName(QStringLiteral("pmAdicionar"));
    pmAdicionar->addAction(acAdicionar);
    pmAdicionar->addAction(acAdicionarCopia);
    buAdicionar->setMenu(pmAdicionar);
    // The button's main part adds a blank row; its arrow opens the menu that also offers the copy.
    buAdicionar->setPopupMode(QToolButton::MenuButtonPopup);
    buModificar = tool("buModificar", acModificar);
    buExcluir = tool("buExcluir", acExcluir);
    buLocalizar = tool("buLocalizar", acLocalizar);
    separator();
    buImprimir = tool("buImprimir", acImprimir);
    buVisualizar = tool("buVisualizar", acVisualizar);
    // Without an action of its own, this button is enabled and disabled only together with the
    // panel that holds it.
    buAnalizarComOExcel = tool("buAnalizarComOExcel", nullptr);
    buAnalizarComOExcel->setText(QStringLiteral("Planilha"));
    // the desktop's spreadsheet program, whichever it is, opens the rows
    buAnalizarComOExcel->setToolTip(QStringLiteral("Analisar os dados numa planilha"));
    buAnalizarComOExcel->setStatusTip(QStringLiteral("Analisa os dados da tabela no programa de planilhas do computador."));
    fm::Handle(buAnalizarComOExcel, &QToolButton::clicked, this, [this] { AnalisarDados(); });
    separator();
    buSeguranca = tool("buSeguranca", acSeguranca);
    tools->addStretch(1);
    // descendants show the ones they want
    for (QToolButton *hidden : {buPropriedades, buImprimir, buVisualizar, buAnalizarComOExcel, buSeguranca})
        hidden->setVisible(false);
    bdIndice = new QWidget(tbFerramentas);
    bdIndice->setObjectName(QStringLiteral("bdIndice"));
    auto *indexLayout = new QHBoxLayout(bdIndice);
    indexLayout->setContentsMargins(4, 0, 4, 0);
    indexLayout->addWidget(new QLabel(QStringLiteral("Índice"), bdIndice));
    cbIndices = new QComboBox(bdIndice);
    cbIndices->setObjectName(QStringLiteral("cbIndices"));
    cbIndices->setToolTip(QStringLiteral("Índices (Ctrl+I)"));
    cbIndices->setMinimumContentsLength(20);
    indexLayout->addWidget(cbIndices);
    bdIndice->setVisible(false);
    fm::Handle(cbIndices, &QComboBox::activated, this, [this] { cbIndicesChange(); });
    auto *barLayout = new QHBoxLayout(tbFerramentas);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(pnFerramentas, 1);
    barLayout->addWidget(bdIndice);
    // Position 0 puts the bar above whatever the base class has laid out.
    if (auto *root = qobject_cast<QBoxLayout *>(layout())) root->insertWidget(0, tbFerramentas);

    // The counter and the navigation at the left of the bottom bar.
    pnMovimento = new QFrame(pnConfirmacao);
    pnMovimento->setObjectName(QStringLiteral("pnMovimento"));
    auto *moves = new QHBoxLayout(pnMovimento);
    moves->setContentsMargins(6, 2, 0, 2);
    lbRegistro = new QLabel(QStringLiteral("-"), pnMovimento);
    lbRegistro->setObjectName(QStringLiteral("lbRegistro"));
    lbRegistro->setMinimumWidth(120);
    moves->addWidget(lbRegistro);
    auto speed = [&](const char *name, QAction *action, const QString &text) {
        auto *b = new QToolButton(pnMovimento);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        // The button reads the action's icon text, which stays the glyph whatever the
        // action's state: its caption ("Primeiro"...) is the tool tip.
        action->setIconText(text);
        b->setDefaultAction(action);
        moves->addWidget(b);
        return b;
    };
    buPrimeiro = speed("buPrimeiro", acPrimeiro, QStringLiteral("|<"));
    buAnterior = speed("buAnterior", acAnterior, QStringLiteral("<"));
    buProximo = speed("buProximo", acProximo, QStringLiteral(">"));
    buUltimo = speed("buUltimo", acUltimo, QStringLiteral(">|"));
    // Expects the base's bottom bar to hold its row of buttons as the second item. The panel goes
    // to the left end of that row; with another arrangement it is left out of any layout.
    if (auto *bar = qobject_cast<QBoxLayout *>(pnConfirmacao->layout()))
        if (bar->count() > 1)
            if (auto *row = qobject_cast<QBoxLayout *>(bar->itemAt(1)->layout())) row->insertWidget(0, pnMovimento);
}

// ---------------------------------------------------------------------------------------------

void T_fmDB::FormCreate()
{
    // Creation runs at the first opening: the key filter, the defaults and the opening mode
    // the caller chose after constructing the form stay as chosen (they start empty).
    if (FormDataSet() != tbDados) {
        // Queued, so that the form closes from the event loop, after this method has been left.
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
        Funcoes::MyException(QStringLiteral("DataSet inválido"));
    }
    const QString printer = QPrinterInfo::defaultPrinterName();
    // Names the default printer or, where none is set as default, the first one available. Without
    // any printer the tool tip stays as it was built.
    if (!printer.isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty())
        acImprimir->setToolTip(QStringLiteral("Imprimir (%1)").arg(printer.isEmpty() ? QPrinterInfo::availablePrinterNames().value(0) : printer));
    T_ds::FormCreate();
    // Set after the base's creation so that these values hold whatever it chose. OK and Cancel end
    // one record here, and the form stays open for the next.
    CloseAfterOK = false;
    CloseAfterCancel = false;
    sbCampos->setFrameShape(QFrame::NoFrame);
}

void T_fmDB::FormShow()
{
    T_ds::FormShow();
    if (!FormTable()) {
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
        Funcoes::MyException(QStringLiteral("Informe uma tabela para este formulário."));
    }
    // Comes before the positioning below, because it may change the table's order to the primary
    // index: the "last" record is then the last in that order.
    loadIndexes();
    setKeyRange();
    const bool commandMode = Engine.Mode == ds::mdInsert || Engine.Mode == ds::mdEdit || Engine.Mode == ds::mdDelete;
    if (tbDados->Active() && !tbDados->IsEmpty()) {
        // A key filter takes precedence over the jump to the last record, and that jump happens
        // only while browsing, so a row already being added or edited is not left.
        if (!FormKeyFields.isEmpty()) DoFormFilter();
        else if (goToLast_ && tbDados->State() == dsBrowse) tbDados->Last();
    }
    // The opening command is not run here but by tmComandosTimer, once the window is active. Until
    // then the tools are disabled and the focus is left alone.
    if (commandMode) {
        commandDone_ = false;
        tmComandos->start();
        pnFerramentas->setEnabled(false);
    } else {
        focusFirst();
    }
    if (FormReadOnly) dsDados->AutoEdit = false;
    updateCaption();
    updateActions();
    // Inside an MDI area the form is not a window itself, so changeEvent does not report its
    // deactivation and the subwindow is watched instead. FormShow may run many times; the property
    // prevents a second connection, which would call the handler twice.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !sub->property("fmDBWatched").toBool()) {
        sub->setProperty("fmDBWatched", true);
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old, Qt::WindowStates now) {
            // Reacts only to the change from active to inactive, not to other state changes such
            // as maximising.
            if ((old & Qt::WindowActive) && !(now & Qt::WindowActive)) FormDeactivate();
        });
    }
}

void T_fmDB::loadIndexes()
{
    // The list is loaded once per form. The flag is set only when there is a table name, so a
    // showing without one leaves the loading for later.
    if (indexesLoaded_ || FormTableName().isEmpty()) return;
    indexesLoaded_ = true;
    cbIndices->clear();
    const QList<DataBase::TIndexDef> indexes = DataBase::GetIndexDefs(*tbDados->ActiveConnection(), FormTableName());
    // Runs backwards while inserting at position 0, so the combo ends in the database's order: for
    // A, B, C it holds C, then B C, then A B C.
    for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
        const DataBase::TIndexDef &index = *it;
        bool usable = !index.Fields.isEmpty();
        // One field missing from the dataset is enough to leave the index out, as the table could
        // not be ordered by it here.
        for (const QString &name : index.Fields.split(u';', Qt::SkipEmptyParts)) usable &= tbDados->FindField(name) != nullptr;
        if (!usable) continue;
        // The operator sees the field labels; the field names travel as the item's data, and every
        // later comparison uses the data.
        cbIndices->insertItem(0, DataBase::GetDisplayLabels(tbDados, index.Fields), index.Fields);
        // The primary index becomes the table's order unless it already is. Names are compared
        // without regard to case, to avoid reordering for a mere difference in spelling.
        if (index.Primary && tbDados->IndexFieldNames().compare(index.Fields, Qt::CaseInsensitive) != 0)
            tbDados->SetIndexFieldNames(index.Fields);
    }
    // Adding to an empty combo selects an entry by itself. That is undone here, and
    // dsDadosDataChange selects the one matching the table's real order.
    cbIndices->setCurrentIndex(-1);
}

// Gives a single-field integer key the range that tbDadosNewRecord passes on when it asks for a
// number. Composite keys and other types are left alone.
void T_fmDB::setKeyRange()
{
    if (FormPrimaryKey().size() != 1) return;
    TField *key = FormPrimaryKey().first();
    // A range that was already given is kept: 1 to 999 adds up to 1000, so nothing is changed.
    if (key->MinValue + key->MaxValue != 0) return;
    switch (key->DataType()) {
    // The lower end is 1, which keeps zero and negatives out; the upper end is the largest value
    // the type can hold.
    case TFieldType::Smallint: key->MinValue = 1; key->MaxValue = 32767; break;
    case TFieldType::Word: key->MinValue = 1; key->MaxValue = 65535; break;
    case TFieldType::Integer: key->MinValue = 1; key->MaxValue = 2147483647; break;
    default: break;
    }
}

// Returns the key field this form has to number itself, or null when there is none. Both the
// claiming and the giving back go through here, so they agree on the field.
TField *T_fmDB::numberedKey() const
{
    if (FormPrimaryKey().size() != 1) return nullptr;
    TField *key = FormPrimaryKey().first();
    // Bit 8 in the field's Tag switches the numbering off for that field.
    if (!numberedType(key->DataType()) || (key->Tag & 8)) return nullptr;
    // an identity column is numbered by the database itself
    const int column = key->Column();
    if (column >= 0 && column < tbDados->FieldDefs.size() && tbDados->FieldDefs[column].autoIncrement) return nullptr;
    return key;
}

// Builds the filter from FormKeyFields and FormKeyValues, pairing them by position. Fields
// "Ano;Numero" with values 2 and 7 give "(Ano=2)AND (Numero=7)".
void T_fmDB::DoFormFilter()
{
    // A form opened to insert gets no filter at all.
    if (Engine.Mode == ds::mdInsert) return;
    const QStringList fields = FormKeyFields.split(u';', Qt::SkipEmptyParts);
    QString filter;
    for (int i = 0; i < fields.size(); ++i) {
        TField *field = tbDados->FieldByName(fields[i]);
        // One field may come with a plain value or with a list of one. Several fields need a list;
        // a value missing from it stays invalid, and filterLiteral writes it as NULL.
        const QVariant value = fields.size() == 1 && !Funcoes::VarIsArray(FormKeyValues)
                                   ? FormKeyValues
                                   : Funcoes::VarIsArray(FormKeyValues) ? FormKeyValues.toList().value(i) : QVariant();
        if (i > 0) filter += QStringLiteral("AND ");
        filter += u'(' + field->FieldName() + u'=' + filterLiteral(field, value) + u')';
    }
    tbDados->SetFilter(filter);
    // A field list holding nothing but separators gives an empty text, and filtering is then
    // switched off.
    tbDados->SetFiltered(!filter.isEmpty());
    updateCaption();
}

// ---------------------------------------------------------------------------------------------
// Display

void T_fmDB::dsDadosDataChange(TField *Field)
{
    // A field is passed when just that field changed; the counter, caption and actions depend on
    // the row, so only calls without a field go on.
    if (Field || !FormControlsEnabled()) return;
    const QString wanted = tbDados->IndexFieldNames();
    // The order can change by other ways than the combo, so the combo is brought into line.
    // Selecting from code does not emit activated, so cbIndicesChange is not called back. An order
    // not in the list leaves the combo with no selection.
    if (cbIndices->currentData().toString().compare(wanted, Qt::CaseInsensitive) != 0) {
        int found = -1;
        for (int i = 0; i < cbIndices->count() && found < 0; ++i)
            if (cbIndices->itemData(i).toString().compare(wanted, Qt::CaseInsensitive) == 0) found = i;
        cbIndices->setCurrentIndex(found);
    }
    updateCaption();
    if (!tbDados->Active() || tbDados->IsEmpty())
        lbRegistro->clear();
    else
        lbRegistro->setText(QStringLiteral("Registro: ") + QLocale().toString(tbDados->RecNo()) + u'/'
                            + QLocale().toString(tbDados->RecordCount()));
    updateActions();
}

void T_fmDB::dsDadosStateChange()
{
    if (FormControlsEnabled()) {
        const bool browsing = dsDados->State() == dsBrowse;
        // The order can be changed only while browsing; a row being added, edited or searched
        // keeps the combo disabled.
        cbIndices->setEnabled(browsing);
        lbRegistro->setEnabled(browsing);
    }
    // Each change of state starts again at the top left corner of the fields, where the first of
    // them are.
    sbCampos->horizontalScrollBar()->setValue(0);
    sbCampos->verticalScrollBar()->setValue(0);
    updateActions();
}

// Can be called any number of times: the mark is added only if it is missing and cut off only if
// present. "Clientes" becomes "Clientes", the separator and "[Filtrado]", and goes back to
// "Clientes" when the filter is off.
void T_fmDB::updateCaption()
{
    QString caption = windowTitle();
    const qsizetype mark = caption.indexOf(kNbsp);
    if (tbDados->Filtered()) {
        if (mark < 0) setWindowTitle(caption + kNbsp + kFiltrado);
    } else if (mark >= 0) {
        setWindowTitle(caption.left(mark));
    }
}

void T_fmDB::updateActions()
{
    const bool commandMode = tmComandos->isActive();
    const bool browsing = dsDados->State() == dsBrowse && !commandMode;
    const bool empty = !tbDados->Active() || tbDados->IsEmpty();
    // Disabling the panel covers the buttons but not the shortcuts, which belong to actions added
    // to the form; so the actions are set one by one as well.
    pnFerramentas->setEnabled(browsing);
    acPropriedades->setEnabled(browsing);
    // Serves for every command that changes data, not just for adding: a read-only form keeps
    // locating, printing and navigation.
    const bool adding = browsing && !FormReadOnly;
    acAdicionar->setEnabled(adding);
    acAdicionarCopia->setEnabled(adding && !empty);
    acModificar->setEnabled(adding && !empty);
    acExcluir->setEnabled(adding && !empty);
    acSeguranca->setEnabled(adding && !empty);
    acLocalizar->setEnabled(browsing && !empty);
    acImprimir->setEnabled(browsing && !empty);
    acVisualizar->setEnabled(browsing && !empty);
    for (QAction *a : {acPrimeiro, acAnterior, acProximo, acUltimo}) a->setEnabled(browsing && !empty);
    // Shown to administrators only, and only where there is a current row and the table has the
    // field "Regras". The button was hidden explicitly in buildLayout, so showing the action alone
    // would not bring it back.
    const bool seguranca = DataBase::Grupo_Administradores() && !empty && tbDados->FindField(QStringLiteral("Regras"));
    acSeguranca->setVisible(seguranca);
    buSeguranca->setVisible(seguranca);
}

void T_fmDB::cbIndicesChange()
{
    const QString fields = cbIndices->currentData().toString();
    // Choosing the current order again, or having no selection, changes nothing and avoids a
    // needless reordering.
    if (fields.isEmpty() || fields.compare(tbDados->IndexFieldNames(), Qt::CaseInsensitive) == 0) return;
    tbDados->SetIndexFieldNames(fields);
}

void T_fmDB::showCampos() { pcCampos->setCurrentWidget(tsCampos); }

void T_fmDB::focusFirst() { Engine.FocusFirst(); }

// ---------------------------------------------------------------------------------------------
// Record actions

void T_fmDB::acAdicionarExecute()
{
    showCampos();
    ++ContaClick;
    // After the post, buOKClick reads this to know whether the next row starts blank or as a copy.
    pendingAction_ = paAdicionar;
    tbDados->Append();
    focusFirst();
}

void T_fmDB::acAdicionarCopiaExecute()
{
    ++ContaClick;
    pendingAction_ = paAdicionarCopia;
    QVariantList values;
    // Read before Append, which makes the new, empty row the current one. The values are matched
    // to the fields by position.
    for (TField *f : tbDados->Fields()) values << f->Value();
    tbDados->Append();
    // the new row's own key and defaults win over the copied values
    const QList<TField *> &fields = tbDados->Fields();
    // Only fields still empty after tbDadosNewRecord are filled, so a claimed number is not
    // overwritten by the copied row's key. Fields that cannot be modified are passed over.
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        if (fields[i]->CanModify() && fields[i]->IsNull() && !Funcoes::VarIsNull(values[i])) fields[i]->SetValue(values[i]);
    focusFirst();
}

void T_fmDB::acModificarExecute()
{
    showCampos();
    // Counts how often commands were started since the last cancel. A value above 1 tells
    // buCancelarClick that an earlier OK has already moved on to another row.
    ++ContaClick;
    pendingAction_ = paModificar;
    // A form opened to edit works on the current row at once. Otherwise the operator first picks a
    // row in search mode, and buOKClick puts it into edit.
    if (Engine.Mode == ds::mdEdit)
        tbDados->Edit();
    else
        SetSearchMode(true);
}

void T_fmDB::acExcluirExecute()
{
    showCampos();
    ++ContaClick;
    pendingAction_ = paExcluir;
    // Nothing is deleted here: buOKClick asks and deletes once the search has found the row.
    SetSearchMode(true);
}

void T_fmDB::acLocalizarExecute()
{
    showCampos();
    pendingAction_ = paLocalizar;
    SetSearchMode(true);
}

void T_fmDB::acImprimirExecute(bool imprimir)
{
    showCampos();
    QString caption = windowTitle();
    // Keeps the filter mark out of the report's title.
    if (const qsizetype mark = caption.indexOf(kNbsp); mark >= 0) caption.truncate(mark);
    TDataSetReport report(tbDados, QStringLiteral("Relatório de ") + caption);
    if (imprimir)
        report.Imprimir();
    else
        report.Visualizar();
    focusFirst();
}

void T_fmDB::acPropriedadesExecute()
{
    showCampos();
    fmDLPropriedades::Propriedades(this, tbDados);
}

void T_fmDB::acSegurancaExecute()
{
    showCampos();
    TField *regras = tbDados->FindField(QStringLiteral("Regras"));
    if (!regras || !DataBase::Grupo_Administradores()) return;
    regras->Tag |= 1;   // a zero typed stays a zero
    int rules = regras->AsInteger();
    // The dialog works on the local copy, so giving it up leaves the record untouched.
    if (!fmDB_Regras::Regras(rules)) return;
    // If the row is already being edited, the new value waits for the operator's own OK or Cancel.
    // Otherwise the edit is opened, posted and refreshed here as one step.
    const bool editing = tbDados->isEditing();
    if (!editing) tbDados->Edit();
    regras->SetAsInteger(rules);
    if (!editing) {
        tbDados->Post();
        tbDados->Refresh();
    }
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel

void T_fmDB::buOKClick()
{
    if (!FormControlsEnabled()) return;
    // the exit checks of the active control run first; a control that keeps the focus stops OK
    if (QWidget *focused = QApplication::focusWidget(); focused && pnCampos->isAncestorOf(focused)) {
        // Taking the focus away is what makes the field run its exit checks.
        buOK->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() == focused) return;
    }
    DataBase::AssertDateTime();
    Confirmed = true;
    // Its destructor runs on every return below and also when an exception leaves the method. The
    // focus goes to the first field if it is nowhere, outside this form or still on the OK button;
    // a control focused on purpose keeps it.
    struct FocusAtEnd {
        T_fmDB *form;
        ~FocusAtEnd()
        {
            QWidget *f = QApplication::focusWidget();
            if (!f || !form->isAncestorOf(f) || f == form->buOK) form->focusFirst();
        }
    } focusAtEnd{this};

    TDataSet *d = tbDados;
    if (d->State() == dsEdit) {
        Engine.PostEditing();
        d->Refresh();
        if (!FormKeyFields.isEmpty()) {
            // The key must be read before Close, since the current row is gone afterwards; it is
            // then used to find the saved record again after the reopening.
            const QVariant key = d->FieldValues(FormKeyFields);
            d->Close();
            d->Open();
            d->Locate(FormKeyFields, key);
        }
        // After saving, OK leads on to the next record, going round to the first at the end, and
        // starts Modify again, so a whole table can be worked through with OK.
        d->Next();
        if (d->Eof()) d->First();
        acModificarExecute();
        return;
    }
    // A search also keeps the dataset in the insert state, so this test lets both a search and a
    // new row pass; SearchMode tells them apart.
    if (d->State() != dsInsert) return;
    if (SearchMode()) {
        Engine.SearchBranch();
        if (SearchMode() || d->State() != dsBrowse) return;   // nothing chosen: still searching
        switch (pendingAction_) {
        // The row found goes into edit; the next OK then takes the dsEdit branch above.
        case paModificar: d->Edit(); break;
        // Three answers are possible: Yes deletes and goes on searching, No skips to the next row
        // and goes on, and anything else ends the command. In command mode there is no going on,
        // and the form closes.
        case paExcluir: {
            const int answer = Funcoes::Questao(QStringLiteral("A exclusão deste registro irá removê-lo definitivamento do arquivo.")
                                                + QStringLiteral("\r\n\r\n")
                                                + QStringLiteral("Você tem certeza de que deseja excluir este registro ?"));
            const bool commandMode = Engine.Mode == ds::mdDelete;
            if (answer == Funcoes::IDYES) {
                d->Delete();
                // With no row left there is nothing more to search for, so the command ends.
                if (d->IsEmpty())
                    cancelAction();
                else if (!commandMode)
                    acExcluirExecute();
            } else if (answer == Funcoes::IDNO) {
                d->Next();
                if (d->Eof()) d->First();
                if (!commandMode) acExcluirExecute();
            } else {
                cancelAction();
            }
            if (commandMode) {
                // A search or edit still open has to be dropped before closing. The form's result
                // is Accepted only if the operator confirmed the deletion.
                if (d->isEditing()) cancelAction();
                done(answer == Funcoes::IDYES ? Accepted : Rejected);
            }
            break;
        }
        // The form just stays on the row found, and the command is over.
        case paLocalizar: pendingAction_ = paNenhuma; break;
        default: break;
        }
        return;
    }
    dl::CheckLists(this);
    Engine.PostEditing();
    d->Refresh();
    if (!FormKeyFields.isEmpty()) d->Locate(FormKeyFields, d->FieldValues(FormKeyFields));
    // Adding also repeats until Cancel: each OK starts another row, and for copies the row current
    // at that moment is the new model.
    if (pendingAction_ == paAdicionarCopia)
        acAdicionarCopiaExecute();
    else
        acAdicionarExecute();
}

// Ends the running command but leaves the form open. It calls the base's cancel by its qualified
// name for a search, because this class's override could close the form.
void T_fmDB::cancelAction()
{
    pendingAction_ = paNenhuma;
    if (SearchMode()) T_ds::buCancelarClick();
    else if (tbDados->isEditing()) tbDados->Cancel();
    ContaClick = 0;
    focusFirst();
}

void T_fmDB::buCancelarClick()
{
    TDataSet *d = tbDados;
    if (d->State() == dsBrowse || !d->Active()) {
        T_ds::buCancelarClick();   // closes the form
        return;
    }
    // The command is cleared before the cancel runs, and its old value is kept to decide below
    // about stepping back.
    const int action = std::exchange(pendingAction_, int(paNenhuma));
    if (SearchMode())
        T_ds::buCancelarClick();   // also leaves command mode
    else if (d->isEditing())
        d->Cancel();
    // Read after the cancel above, because leaving a search can change the mode. A command still
    // in force means the form was opened for just that, so it closes.
    const bool commandMode = Engine.Mode == ds::mdInsert || Engine.Mode == ds::mdEdit || Engine.Mode == ds::mdDelete;
    if (commandMode) {
        reject();
        return;
    }
    // Undoes the step that the last OK made. After saving row 10 of 10, the form went round to row
    // 1; Prior then meets the beginning and Last returns to row 10. A count of 1 means no OK has
    // moved the row yet.
    if ((action == paModificar || action == paExcluir) && ContaClick > 1) {
        d->Prior();
        if (d->Bof()) d->Last();
    }
    ContaClick = 0;
    // With the focus on Cancel, pressing it again finds the table browsing and closes the form.
    if (buCancelar->isVisibleTo(this) && buCancelar->isEnabled())
        buCancelar->setFocus(Qt::OtherFocusReason);
    else
        focusFirst();
}

// ---------------------------------------------------------------------------------------------
// Command mode, new rows, activation

void T_fmDB::tmComandosTimer()
{
    // The timer keeps running, so the test is repeated at the next tick until the window is
    // active.
    if (!isActiveWindow()) return;
    // Stopped before the command runs: updateActions would otherwise still see a command waiting,
    // and a message box opened by the command would let the timer fire again.
    tmComandos->stop();
    // the opening operation may have started the record already
    const bool browsing = tbDados->State() == dsBrowse;
    switch (Engine.Mode) {
    case ds::mdInsert:
        if (browsing) {
            acAdicionarExecute();
        } else {
            // The row is already there, so only the bookkeeping of acAdicionarExecute is done; a
            // second Append would start another row.
            pendingAction_ = paAdicionar;
            ++ContaClick;
        }
        break;
    case ds::mdEdit:
        if (browsing) {
            acModificarExecute();
        } else {
            pendingAction_ = paModificar;
            ++ContaClick;
        }
        break;
    case ds::mdDelete: acExcluirExecute(); break;
    default: break;
    }
    updateActions();
}

void T_fmDB::tbDadosNewRecord(TDataSet *)
{
    // A search uses an insert row too, but it must not use up a number.
    if (SearchMode()) return;
    if (TField *key = numberedKey()) {
        // The number is remembered in claimed_ as well as in the field, so that a cancel can tell
        // whether the row still carries it.
        claimed_ = DataBase::Get_ID(FormTableName(), key->FieldName(), int(key->MinValue), int(key->MaxValue));
        key->SetValue(claimed_);
    }
    if (!DefaultFields.isEmpty()) tbDados->SetFieldValues(DefaultFields, DefaultValues);
}

void T_fmDB::tbDadosAfterPost(TDataSet *)
{
    // Runs after edits as well as after new rows. Clearing the claim makes sure that a later
    // cancel does not give back a number now in use.
    DataBase::Set_ID();
    claimed_ = 0;
    tableChanged_ = true;
}

void T_fmDB::tbDadosAfterDelete(TDataSet *) { tableChanged_ = true; }

void T_fmDB::tbDadosBeforeCancel(TDataSet *)
{
    // only the number this form claimed for the row: a search row carries a key it found
    const int claimed = std::exchange(claimed_, 0);
    if (SearchMode() || tbDados->State() != dsInsert || !claimed) return;
    // The number goes back only while the row still carries it: if 120 was claimed and the
    // operator typed 500, nothing is returned. claimed_ is already zero here, so it cannot be
    // returned twice.
    if (TField *key = numberedKey(); key && !key->IsNull() && key->AsInteger() == claimed)
        DataBase::Cancel_ID(FormTableName(), claimed);
}

void T_fmDB::FormActivate() { T_ds::FormActivate(); }

// Lookups are refreshed on leaving the form, not at each post, so a long run of new records costs
// one round of queries.
void T_fmDB::FormDeactivate() { RefreshLookupQueries(); }

void T_fmDB::changeEvent(QEvent *event)
{
    T_ds::changeEvent(event);
    // Covers the form as a window of its own; inside an MDI area the connection made in FormShow
    // does this work.
    if (event->type() == QEvent::ActivationChange && isWindow() && !isActiveWindow() && isVisible()) {
        try {
            FormDeactivate();
        } catch (...) {
            // Exceptions must not travel through Qt's event delivery, so they are reported here.
            fm::HandleException();
        }
    }
}

void T_fmDB::done(int result)
{
    // A form closed before it became active must not start its opening command afterwards.
    tmComandos->stop();
    T_ds::done(result);
    try {
        // The closing is already done at this point, so a failing refresh is only reported and
        // does not change the result.
        RefreshLookupQueries();
    } catch (...) {
        fm::HandleException();
    }
}

void T_fmDB::RefreshLookupQueries()
{
    if (!tableChanged_) return;
    QObject *module = fmDB::DataModule ? fmDB::DataModule() : nullptr;
    // Only open queries are run again, and only those whose table name, up to the first space,
    // equals this form's table name, including case.
    if (module)
        for (TQuery *query : module->findChildren<TQuery *>())
            if (query->Active() && DataBase::GetTableName(query).section(u' ', 0, 0) == FormTableName()) query->Requery();
    // Reached only if every query succeeded; after an exception the flag stays set and the next
    // departure tries again.
    tableChanged_ = false;
}

// The result has an empty TableName when no combo of the fields' panel is bound to the field.
TLookupInfo T_fmDB::GetLookupField(TField *Field)
{
    TLookupInfo info;
    fmDB::GetLookupInfo(pnCampos, Field, info);
    return info;
}

// ---------------------------------------------------------------------------------------------
// Analysis in a spreadsheet

namespace {

struct TAnalise {
    QStringList columns;   // the statement's columns
    QString from;
    QString order;
    // Fields shown through a lookup are not listed here, because the statement selects their
    // description and not their own value.
    QStringList plain;     // fields selected under their own names
};

} // namespace

// Builds the parts of the statement. For Pedidos with a combo on Cliente over Clientes (key
// Codigo, list "Nome;Cidade"), the column is "TCliente.Nome AS LCliente" and the source "(Pedidos
// LEFT JOIN Clientes AS TCliente ON Pedidos.Cliente = TCliente.Codigo)".
static TAnalise montaAnalise(T_fmDB *form)
{
    TAnalise a;
    const QString t = form->FormTableName();
    a.from = t;
    for (TField *f : form->tbDados->Fields()) {
        // Hidden fields are left out, and so are those without a column in the table, which the
        // server could not select.
        if (!f->Visible || f->FieldKind() != fkData) continue;
        const QString name = f->FieldName();
        const TLookupInfo lookup = form->GetLookupField(f);
        if (!lookup.TableName.isEmpty()) {
            a.columns << u'T' + name + u'.' + lookup.DisplayField.section(u';', 0, 0) + QStringLiteral(" AS L") + name;
            // Each join wraps the source built so far in parentheses. The alias carries the
            // field's name, so two fields looking up the same table stay apart, and LEFT JOIN
            // keeps rows whose code has no match.
            a.from = u'(' + a.from + QStringLiteral(" LEFT JOIN ") + lookup.TableName + QStringLiteral(" AS T") + name
                     + QStringLiteral(" ON ") + t + u'.' + name + QStringLiteral(" = T") + name + u'.' + lookup.KeyField + u')';
        } else {
            a.columns << t + u'.' + name;
            a.plain << name;
        }
    }
    QStringList order;
    // Qualified with the table's name, since a joined table may have a column of the same name.
    for (const QString &name : form->tbDados->IndexFieldNames().split(u';', Qt::SkipEmptyParts)) order << t + u'.' + name;
    a.order = order.join(u',');
    return a;
}

QString T_fmDB::AnaliseSQL()
{
    const TAnalise a = montaAnalise(this);
    QString sql = QStringLiteral("SELECT ") + a.columns.join(QStringLiteral(", ")) + QStringLiteral("\nFROM ") + a.from;
    if (!a.order.isEmpty()) sql += QStringLiteral("\nORDER BY ") + a.order;
    return sql;
}

QString T_fmDB::AnalisarDados()
{
    if (FormTableName().isEmpty()) Funcoes::MyExcept_Sorry(QStringLiteral("este formulário não tem tabela para analisar."));
    TAnalise a = montaAnalise(this);
    if (a.columns.isEmpty()) Funcoes::MyExcept_Please(QStringLiteral("mostre pelo menos um campo para analisar."));
    // Taken before the filter's columns are added: the first "shown" columns are the ones to be
    // written.
    const int shown = int(a.columns.size());
    // The operator's filter is never sent to the server: the rows are read whole and narrowed
    // here by the dataset's own filter, which may name fields the statement leaves out; those
    // are read too, after the shown columns, and dropped before writing.
    const QString filter = tbDados->Filtered() ? tbDados->Filter().trimmed() : QString();
    // A field shown through a lookup is also added under its own name, so a filter on its code,
    // such as Cliente=5, finds the column it needs.
    if (!filter.isEmpty())
        for (TField *f : tbDados->Fields())
            if (f->FieldKind() == fkData && !a.plain.contains(f->FieldName())) a.columns << FormTableName() + u'.' + f->FieldName();
    QString sql = QStringLiteral("SELECT ") + a.columns.join(QStringLiteral(", ")) + QStringLiteral("\nFROM ") + a.from;
    if (!a.order.isEmpty()) sql += QStringLiteral("\nORDER BY ") + a.order;

    QString caption = windowTitle();
    if (const qsizetype mark = caption.indexOf(kNbsp); mark >= 0) caption.truncate(mark);
    const QString stem = DataBaseForm::ExportFolder() + DataBaseForm::ExportBaseName(caption) + u'_'
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString fileName = stem + QStringLiteral(".xlsx");
    // Two exports in the same second would share a name, so the second gets "_2", then "_3".
    // exists() follows links and is false for one whose target is gone; the second test catches
    // that case.
    for (int n = 2; QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink(); ++n)
        fileName = stem + QStringLiteral("_%1.xlsx").arg(n);
    {
        // This block ends before the spreadsheet program is called, so by then the query is closed
        // and the wait state is over. The guards do the same when the reading or writing throws.
        Funcoes::StartWait();
        struct Stop {
            ~Stop() { Funcoes::StopWait(); }
        } stop;
        TQuery query;
        query.Connection = tbDados->ActiveConnection();
        query.LockType = ltReadOnly;
        query.SetSQL(sql);
        // a failing statement reaches the SQL viewer only as the access layer's policy allows
        DataBase::AbreDataSet(&query);
        // Declared after the query, so it is destroyed first and closes the dataset while the
        // query still exists. If the opening itself fails, this guard is not reached.
        struct Close {
            TQuery *query;
            ~Close() { DataBase::FechaDataSet(query); }
        } close{&query};
        // Without a filter there are no extra columns, and the query can be written as it stands.
        if (filter.isEmpty()) {
            DataBaseForm::WriteSpreadsheet(&query, fileName, caption);
        } else {
            // The same options as the table's, so the filter picks the same rows as on the form.
            // It is switched on before the rows are counted and copied.
            query.SetFilterOptions(tbDados->FilterOptions());
            query.SetFilter(filter);
            query.SetFiltered(true);
            // Cuts off the columns that were read for the filter alone.
            QList<TFieldDef> defs = query.FieldDefs.mid(0, shown);
            QList<TField *> fields = query.Fields().mid(0, shown);
            QList<QVector<QVariant>> rows;
            const int count = query.RecordCount();
            rows.reserve(count);
            for (int r = 0; r < count; ++r) {
                QVector<QVariant> row(shown);
                for (int c = 0; c < shown; ++c) row[c] = query.RowValue(r, fields[c]);
                rows << row;
            }
            TLinhasDaAnalise linhas;
            // The copy just carries values to the writer: a column declared required can be null
            // here, as an unmatched LEFT JOIN gives nulls.
            for (TFieldDef &def : defs) def.required = def.readOnly = false;
            linhas.Carrega(defs, rows);
            DataBaseForm::WriteSpreadsheet(&linhas, fileName, caption);
        }
    }
    // The file has been written by now, so an absent opener or a failing one brings only a
    // message, and the name is returned either way.
    if (!DataBaseForm::OpenSpreadsheet || !DataBaseForm::OpenSpreadsheet(fileName))
        Funcoes::Alerta(QStringLiteral("A planilha foi gravada em \"%1\", mas nenhum programa de planilhas pôde abri-la. "
                                       "Por favor, abra o arquivo pelo seu programa de planilhas.")
                            .arg(QDir::toNativeSeparators(fileName)));
    return fileName;
}
