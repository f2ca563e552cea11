/*
 * Gives record screens a search row, a tool bar, a tabbed page for the fields and navigation by
 * index, around one query. A code entered in the search row lands in codeField_ of the memory
 * table tbParametros; its data change puts the code into the first parameter of qeDados and
 * requeries, and the change of qeDados then refreshes the controls. Navigation looks up a
 * neighbouring code and sends it down the same path. The rights in formAccess_, the state of the
 * query and the mode together decide which actions are enabled.
 */
#include "shell/fmCN.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <algorithm>

using namespace FuncoesForm;

namespace {

const QString kPendente = QStringLiteral("Há uma edição de dados pendente.\n"
                                         "Por favor, confirme ou cancele esta operação para que esta tela possa ser fechada.");
const QString kDigite = QStringLiteral("(Digite um código, ou uma descrição para busca)");
const QString kExcluir = QStringLiteral("A exclusão deste registro irá removê-lo definitivamento do arquivo.\n\n"
                                        "Você tem certeza de que deseja excluir este registro?");

// "Short|Long": the short part is the tool tip, the long one the status line.
void setHint(QObject *target, const QString &hint)
{
    // Without a bar the whole hint becomes the tool tip and the status line stays empty; with
    // "Novo|Inclui um novo registro." the tool tip is just "Novo".
    const QString shortHint = hint.section(u'|', 0, 0), longHint = hint.section(u'|', 1);
    if (auto *a = qobject_cast<QAction *>(target)) {
        a->setToolTip(shortHint);
        a->setStatusTip(longHint);
    } else if (auto *w = qobject_cast<QWidget *>(target)) {
        w->setToolTip(shortHint);
        w->setStatusTip(longHint);
    }
}

bool anyNull(const QVariant &values)
{
    // For a key of several fields one null or empty part is enough to answer true; an empty list
    // answers false.
    if (!Funcoes::VarIsArray(values)) return Funcoes::VarIsNullOrEmpty(values);
    const QVariantList list = values.toList();
    return std::any_of(list.cbegin(), list.cend(), [](const QVariant &v) { return Funcoes::VarIsNullOrEmpty(v); });
}

} // namespace

// =============================================================================================

T_fmCN::T_fmCN(QWidget *parent) : T_ds(parent)
{
    setWindowTitle(QStringLiteral("Consulta"));
    SetBorderStyle(bsSizeable);
    setWindowState(windowState() | Qt::WindowMaximized);

    tbParametros = new TMemTable(this);
    tbParametros->setObjectName(QStringLiteral("tbParametros"));
    tbParametros->AddFieldDef(QStringLiteral("Descrição"), TFieldType::String, 80);
    tbParametrosDescricao = tbParametros->AddField(QStringLiteral("Descrição"), TFieldType::String, fkData, 80);
    dsParametros = new TDataSource(this);
    dsParametros->setObjectName(QStringLiteral("dsParametros"));
    dsParametros->SetDataSet(tbParametros);
    qeDados = new TQuery(this);
    qeDados->setObjectName(QStringLiteral("qeDados"));
    SetFormDataSet(qeDados);

    // The actions come first because the buttons made in buildLayout take them as their default
    // actions. Both need the data sources above.
    buildActions();
    buildLayout();

    // The handler already in place is copied and run first, since the assignment below replaces
    // it. Without the copy its work would be lost.
    auto baseDataChange = dsDados->OnDataChange;
    dsDados->OnDataChange = [this, baseDataChange](TDataSource *source, TField *field) {
        if (baseDataChange) baseDataChange(source, field);
        dsDadosDataChange(field);
    };
    dsDados->OnStateChange = [this](TDataSource *) { updateActions(); };
    // Of the search table, the changes matter field by field: this is where a confirmed code
    // starts the query.
    dsParametros->OnDataChange = [this](TDataSource *, TField *field) { dsParametrosDataChange(field); };
    tbParametros->AfterOpen = [this](TDataSet *d) { tbParametrosAfterOpen(d); };
    // Without the right the operation simply does not start.
    qeDados->BeforeInsert = [this](TDataSet *) {
        if (!(formAccess_ & 2)) throw EAbort();
    };
    qeDados->BeforeEdit = [this](TDataSet *) {
        if (!(formAccess_ & 4)) throw EAbort();
    };
    qeDados->AfterPost = [this](TDataSet *d) { qeDadosAfterPost(d); };
}

T_fmCN::~T_fmCN()
{
    // The datasets' handlers belong to this form: it closes its data while it is still whole.
    try {
        // An exception must not leave a destructor, so a failing close is handed to the general
        // handler and the clean-up below still runs.
        CloseComponentDataSets(this);
    } catch (...) {
        fm::HandleException();
    }
    // These handlers capture this form, while the datasets and sources were created with it as
    // parent and can outlive this body. Emptied handlers cannot call into a form that is already
    // half destroyed.
    qeDados->BeforeInsert = {};
    qeDados->BeforeEdit = {};
    qeDados->AfterPost = {};
    qeDados->BeforeDelete = {};
    tbParametros->AfterOpen = {};
    dsDados->OnDataChange = {};
    dsDados->OnStateChange = {};
    dsParametros->OnDataChange = {};
}

TField *T_fmCN::SetCodeField(const QString &name, TFieldType type, int size)
{
    TFieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    // The code goes before the description, which the constructor defined, so it is also the first
    // definition that FormCreate would look at. Setting codeField_ here makes FormCreate skip that
    // fallback.
    tbParametros->FieldDefs.prepend(def);
    codeField_ = tbParametros->AddField(name, type, fkData, size);
    dbedbCodigo->SetDataField(name);
    return codeField_;
}

void T_fmCN::buildActions()
{
    auto action = [this](const char *name, const QString &caption, const QKeySequence &shortcut, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WindowShortcut);
        setHint(a, hint);
        // Adding the action to the form makes its shortcut work in the whole window, even for an
        // action without a button such as acNovoCopia.
        addAction(a);
        return a;
    };
    acNovo = action("acNovo", QStringLiteral("Novo"), QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("Novo|Inclui um novo registro."));
    acNovoCopia = action("acNovoCopia", QStringLiteral("Nova cópia"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
                         QStringLiteral("Nova cópia registro."));
    acEditar = action("acEditar", QStringLiteral("Editar"), QKeySequence(Qt::CTRL | Qt::Key_E),
                      QStringLiteral("Edita o registro corrente."));
    acExcluir = action("acExcluir", QStringLiteral("Excluir"), QKeySequence(Qt::CTRL | Qt::Key_X),
                       QStringLiteral("Exclui o registro corrente."));
    acImprimir = action("acImprimir", QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        QStringLiteral("Imprimir informações."));
    acMSExcel = action("acMSExcel", QStringLiteral("MS Excel"), {}, QStringLiteral("Analizar os dados com o Microsoft Excel."));
    acMSExcel->setIconText(QStringLiteral("Excel"));   // the tool bar's caption
    acConsultas = action("acConsultas", QStringLiteral("Consultas"), {}, QStringLiteral("Consultas"));
    acPrimeiro = action("acPrimeiro", QStringLiteral("Primeiro"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), QStringLiteral("Primeiro"));
    acAnterior = action("acAnterior", QStringLiteral("Anterior"), QKeySequence(Qt::Key_PageUp), QStringLiteral("Anterior"));
    acProximo = action("acProximo", QStringLiteral("Próximo"), QKeySequence(Qt::Key_PageDown), QStringLiteral("Próximo"));
    acUltimo = action("acUltimo", QStringLiteral("Último"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), QStringLiteral("Último"));

    // A copy starts the same way: the descendant fills the new record from the one shown.
    fm::Handle(acNovo, &QAction::triggered, this, [this] { acNovoExecute(); });
    fm::Handle(acNovoCopia, &QAction::triggered, this, [this] { acNovoExecute(); });
    fm::Handle(acEditar, &QAction::triggered, this, [this] { acEditarExecute(); });
    fm::Handle(acExcluir, &QAction::triggered, this, [this] { acExcluirExecute(); });
    fm::Handle(acImprimir, &QAction::triggered, this, [this] { acImprimirExecute(); });
    fm::Handle(acMSExcel, &QAction::triggered, this, [this] { acMSExcelExecute(); });
    fm::Handle(acPrimeiro, &QAction::triggered, this, [this] { NavigateByIndex(nvPrimeiro); });
    fm::Handle(acAnterior, &QAction::triggered, this, [this] { NavigateByIndex(nvAnterior); });
    fm::Handle(acProximo, &QAction::triggered, this, [this] { NavigateByIndex(nvProximo); });
    fm::Handle(acUltimo, &QAction::triggered, this, [this] { NavigateByIndex(nvUltimo); });
}

void T_fmCN::buildLayout()
{
    // The search row and the tool bar.
    pnTopo = new QFrame(this);
    pnTopo->setObjectName(QStringLiteral("pnTopo"));
    auto *top = new QHBoxLayout(pnTopo);
    top->setContentsMargins(4, 4, 4, 4);
    buLocalizar = new QToolButton(pnTopo);
    buLocalizar->setObjectName(QStringLiteral("buLocalizar"));
    buLocalizar->setText(QStringLiteral("..."));
    // Without a focus policy a click leaves the focus in the code edit, so the click itself does
    // not count as leaving it.
    buLocalizar->setFocusPolicy(Qt::NoFocus);
    fm::Handle(buLocalizar, &QToolButton::clicked, this, [this] { buLocalizarClick(); });
    top->addWidget(buLocalizar);
    dbedbCodigo = new TDBEdit(pnTopo);
    dbedbCodigo->setObjectName(QStringLiteral("dbedbCodigo"));
    dbedbCodigo->SetDataSource(dsParametros);
    top->addWidget(dbedbCodigo);
    dbedbDescricao = new TDBEdit(pnTopo);
    dbedbDescricao->setObjectName(QStringLiteral("dbedbDescricao"));
    dbedbDescricao->SetDataSource(dsParametros);
    dbedbDescricao->SetDataField(QStringLiteral("Descrição"));
    // The description is only shown, never typed; dsParametrosDataChange switches it off again
    // whenever the whole record changes.
    dbedbDescricao->setEnabled(false);
    SetTag(dbedbDescricao, -1);
    top->addWidget(dbedbDescricao, 1);

    tbFerramentas = new QWidget(pnTopo);
    tbFerramentas->setObjectName(QStringLiteral("tbFerramentas"));
    auto *tools = new QHBoxLayout(tbFerramentas);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    auto tool = [&](const char *name, QAction *a, const QString &caption, const QString &hint) {
        auto *b = new QToolButton(tbFerramentas);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(65);
        b->setDefaultAction(a);
        b->setText(caption);
        setHint(b, hint);
        tools->addWidget(b);
        return b;
    };
    buNovo = tool("buNovo", acNovo, QStringLiteral("Novo"),
                  QStringLiteral("Novo|Inclui um novo registro. <Ctrl+Shift+N> Adiciona cópia."));
    buEditar = tool("buEditar", acEditar, QStringLiteral("Editar"), QStringLiteral("Editar|Edita o registro corrente."));
    buExcluir = tool("buExcluir", acExcluir, QStringLiteral("Excluir"), QStringLiteral("Excluir|Exclui o registro corrente."));
    auto *separator = new QFrame(tbFerramentas);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    tools->addWidget(separator);
    buImprimir = tool("buImprimir", acImprimir, QStringLiteral("Imprimir"),
                      QStringLiteral("Imprimir|Imprime as informações do registro atual."));
    buMSExcel = tool("buMSExcel", acMSExcel, QStringLiteral("Excel"), QStringLiteral("Analizar|Analiza os dados com o Microsoft Excel."));
    top->addWidget(tbFerramentas);
    // Index 0 puts the row above what the base class has laid out. This needs a box layout at the
    // root; with another kind the row is not inserted.
    if (auto *root = qobject_cast<QBoxLayout *>(layout())) root->insertWidget(0, pnTopo);

    // The record's pages inside the fields' panel.
    pcCampos = new QTabWidget(pnCampos);
    pcCampos->setObjectName(QStringLiteral("pcCampos"));
    pcCampos->tabBar()->setMouseTracking(true);
    pcCampos->setFocusPolicy(Qt::NoFocus);
    pcCampos->tabBar()->setFocusPolicy(Qt::NoFocus);   // the first field, not the tabs, takes the focus
    // It has no parent yet because addTab takes it over.
    tsCampos = new QWidget;
    tsCampos->setObjectName(QStringLiteral("tsCampos"));
    SetTag(tsCampos, 1);
    pcCampos->addTab(tsCampos, QStringLiteral("Cadastro"));
    fm::Handle(pcCampos, &QTabWidget::currentChanged, this, [this] { pcCamposChange(); });
    auto *fields = new QVBoxLayout(pnCampos);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(pcCampos);

    // Navigation and the index at the left of the bottom bar.
    pnNavegacao = new QFrame(pnConfirmacao);
    pnNavegacao->setObjectName(QStringLiteral("pnNavegacao"));
    auto *moves = new QHBoxLayout(pnNavegacao);
    moves->setContentsMargins(6, 2, 0, 2);
    auto speed = [&](const char *name, QAction *a, const QString &text) {
        auto *b = new QToolButton(pnNavegacao);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setDefaultAction(a);
        b->setText(text);
        moves->addWidget(b);
        return b;
    };
    buPrimeiro = speed("buPrimeiro", acPrimeiro, QStringLiteral("|<"));
    buAnterior = speed("buAnterior", acAnterior, QStringLiteral("<"));
    buProximo = speed("buProximo", acProximo, QStringLiteral(">"));
    buUltimo = speed("buUltimo", acUltimo, QStringLiteral(">|"));
    cbIndices = new QComboBox(pnNavegacao);
    cbIndices->setObjectName(QStringLiteral("cbIndices"));
    cbIndices->setToolTip(QStringLiteral("Índices (Ctrl+I)"));
    cbIndices->setMinimumContentsLength(16);
    moves->addWidget(cbIndices);
    auto *acIndice = new QAction(this);
    acIndice->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    acIndice->setShortcutContext(Qt::WindowShortcut);
    addAction(acIndice);
    connect(acIndice, &QAction::triggered, this, [this] {
        if (cbIndices->isVisibleTo(this) && cbIndices->isEnabled()) cbIndices->setFocus(Qt::ShortcutFocusReason);
    });
    // The row of buttons is expected as a nested box layout at position 1 of the bottom bar. The
    // count is tested first because itemAt(1) answers null on a shorter bar; if the structure
    // differs, the panel is not inserted.
    if (auto *bar = qobject_cast<QBoxLayout *>(pnConfirmacao->layout()))
        if (bar->count() > 1)
            if (auto *row = qobject_cast<QBoxLayout *>(bar->itemAt(1)->layout())) row->insertWidget(0, pnNavegacao);
}

// ---------------------------------------------------------------------------------------------

void T_fmCN::FormCreate()
{
    T_ds::FormCreate();
    // For a form that did not call SetCodeField, the first field definition serves as the code. An
    // existing field of that name is reused before a new one is added.
    if (!codeField_ && !tbParametros->FieldDefs.isEmpty()) {
        const QString first = tbParametros->FieldDefs.first().name;
        codeField_ = tbParametros->FindField(first);
        if (!codeField_) codeField_ = tbParametros->AddField(first, tbParametros->FieldDefs.first().type, fkData,
                                                              tbParametros->FieldDefs.first().size);
        dbedbCodigo->SetDataField(first);
    }
    // metaObject() is virtual, so the rights are looked up under the descendant's class name. In
    // the constructor it would still name this class, so the look-up has to wait until here.
    formAccess_ = TDireitos::MyFormAccess(QString::fromLatin1(metaObject()->className()));
    // Bit 64 is applied once, as updateActions does not touch this action. There the bits are 2
    // for new and copy, 4 for edit, 8 for delete and 32 for print.
    acMSExcel->setEnabled(formAccess_ & 64);
}

void T_fmCN::FormShow()
{
    // A complete key is set as the query's parameters before the base FormShow runs. With one part
    // missing the parameters stay as they are.
    if (!KeyFieldNames().isEmpty() && !anyNull(KeyFieldValues())) DataBase::SetParameters(qeDados, KeyFieldValues());
    T_ds::FormShow();
    // The form can be shown more than once. Without the flag each showing would wrap the previous
    // wrapper and repeat the checks.
    if (!deleteCheckWrapped_) {
        // the record dialog's check of related rows first, then the descendant's own
        deleteCheckWrapped_ = true;
        auto baseCheck = qeDados->BeforeDelete;
        qeDados->BeforeDelete = [this, baseCheck](TDataSet *d) {
            if (baseCheck) baseCheck(d);
            qeDadosBeforeDelete(d);
        };
    }
    loadIndexes();
    // Without a mode the form is a search screen: the row is visible and the form stays open after
    // OK or Cancel. In the other modes it serves one operation, hides the row and closes
    // afterwards.
    const bool none = Mode() == ds::mdNone;
    searchRow_ = none;
    pnTopo->setVisible(none);
    if (none) {
        if (!tbParametros->Active()) tbParametros->Open();
        // A table opened just now was put into editing by its AfterOpen handler; this call serves
        // one that was open already.
        tbParametros->Edit();
        dbedbCodigoEnter();
    }
    CloseAfterOK = !none;
    CloseAfterCancel = !none;
    if (none && dbedbCodigo->isEnabled()) dbedbCodigo->setFocus(Qt::OtherFocusReason);
    else Engine.FocusFirst();
    // updateActions returns before it reaches AutoEdit in the delete and view modes, so a
    // read-only form has to switch it off here.
    if (FormReadOnly) dsDados->AutoEdit = false;
    updateActions();
}

void T_fmCN::loadIndexes()
{
    cbIndices->clear();
    int primary = -1;
    for (const DataBase::TIndexDef &index : FormIndexDefs()) {
        // NavigateByIndex compares and sorts by one field, so an index such as "A;B" is not
        // offered, nor is one whose field the query lacks.
        if (index.Fields.contains(u';')) continue;
        TField *field = qeDados->FindField(index.Fields);
        if (!field) continue;
        // The count before the item is added is the position it will get: with two items in the
        // list the primary index becomes 2.
        if (index.Primary) primary = cbIndices->count();
        cbIndices->addItem(field->DisplayName(), field->FieldName());
    }
    // Without a primary index this is -1: nothing is selected, and NavigateByIndex does nothing
    // until the user picks an index.
    cbIndices->setCurrentIndex(primary);
}

void T_fmCN::done(int result)
{
    // Pending changes keep the window open; the user has to confirm or cancel them first.
    if (qeDados->isEditing()) {
        Funcoes::Erro(kPendente);
        return;
    }
    // The "*" offered on entry, or a code typed and not confirmed, starts no search while the
    // window goes: the focus leaving the edit would otherwise open the lookup over a closing
    // window.
    dropTypedCode();
    T_ds::done(result);
}

void T_fmCN::ControlEnter(QWidget *Sender)
{
    T_ds::ControlEnter(Sender);
    if (Sender == dbedbCodigo) dbedbCodigoEnter();
}

void T_fmCN::dbedbCodigoEnter()
{
    if (!tbParametros->isEditing() || !codeField_) return;
    if (codeField_->IsNull() || codeField_->AsString().isEmpty()) {
        // what Enter confirms lists every record
        dbedbCodigo->setText(QStringLiteral("*"));
        // Text set by code does not count as typed, so the link is told that the edit holds a
        // change to be confirmed.
        if (TFieldDataLink *link = TFieldDataLink::Of(dbedbCodigo)) link->Modified();
        tbParametrosDescricao->SetAsString(kDigite);
    }
    // With everything selected, the first key typed replaces the star or the old code.
    dbedbCodigo->selectAll();
}

void T_fmCN::buLocalizarClick()
{
    if (!codeField_) return;
    if (!tbParametros->isEditing()) tbParametros->Edit();
    // The star goes straight to the field through SetText, without passing through the edit.
    codeField_->SetText(QStringLiteral("*"));
}

void T_fmCN::tbParametrosAfterOpen(TDataSet *)
{
    // The search row stays in editing, since dbedbCodigoEnter offers nothing while the table is
    // not being edited.
    tbParametros->Edit();
    WinControlsAccess(pnTopo, CtrlEnabledRule);
}

void T_fmCN::dsParametrosDataChange(TField *Field)
{
    if (!Field) CtrlAccess({dbedbDescricao}, false);
    // A null Field stands for the record as a whole. A change of another field, such as the
    // description, starts no search.
    if (!codeField_ || (Field && Field != codeField_)) return;
    // An emptied code leaves the loaded record alone, so acNovoExecute and acExcluirExecute can
    // clear the row without starting a query.
    if (codeField_->IsNull() || codeField_->AsString().isEmpty()) return;
    const QVariant code = codeField_->Value();
    // Change notices can repeat for the same code. With 15 in the parameter, a notice for 15
    // queries nothing, while 16 is stored and the query runs again.
    if (qeDados->Parameters().Count() > 0 && !Funcoes::CompareVar(code, qeDados->Parameters().Items(0).Value)) {
        qeDados->Parameters().Items(0).Value = code;
        qeDados->Requery();
    }
    pcCamposChange();
}

void T_fmCN::dsDadosDataChange(TField *Field)
{
    // Only changes of the whole record or its state matter here; a null Field marks them, and the
    // edit of a single field is passed over.
    if (Field || !FormControlsEnabled()) return;
    const bool browsing = qeDados->State() == dsBrowse;
    // During an insert or edit the code edit is locked, so no other record can be loaded over the
    // one being typed.
    dbedbCodigo->setEnabled(browsing && Mode() == ds::mdNone);
    pcCamposChange();
    cbIndices->setEnabled(browsing);
    updateActions();
}

void T_fmCN::updateActions()
{
    if (!FormControlsEnabled()) return;
    const TDataSetState state = qeDados->State();
    const bool browsing = state == dsBrowse;
    const bool editing = qeDados->isEditing();
    // A closed query counts as empty, and IsEmpty is asked only of an open one.
    const bool empty = !qeDados->Active() || qeDados->IsEmpty();
    // Being read-only also switches off printing, not just the changes. With formAccess_ 6 (2 +
    // 4), browsing a record of a writable form enables new, copy and edit but neither delete nor
    // print.
    const bool writable = browsing && !FormReadOnly;
    acNovo->setEnabled(writable && (formAccess_ & 2));
    acNovoCopia->setEnabled(writable && (formAccess_ & 2) && !empty);
    acEditar->setEnabled(writable && !empty && (formAccess_ & 4));
    acExcluir->setEnabled(writable && !empty && (formAccess_ & 8));
    acImprimir->setEnabled(writable && !empty && (formAccess_ & 32));
    buLocalizar->setEnabled(browsing);
    // moving to another record would drop what is being typed
    for (QAction *a : {acPrimeiro, acAnterior, acProximo, acUltimo}) a->setEnabled(browsing);
    const quint8 mode = Mode();
    if (mode == ds::mdDelete || mode == ds::mdView) return;   // the record dialog's own buttons
    // AutoEdit lets typing in a field start an edit, so it follows the same conditions as
    // acEditar. It is assigned only while browsing and is left alone during an edit.
    if (browsing) dsDados->AutoEdit = !empty && (formAccess_ & 4) && !FormReadOnly;
    buOK->setEnabled(editing);
    // Outside an edit there is nothing to cancel, so the same button offers to close.
    buCancelar->setText(editing ? QStringLiteral("Cancelar") : QStringLiteral("Fechar"));
}

void T_fmCN::qeDadosAfterPost(TDataSet *) {}

void T_fmCN::buOKClick()
{
    T_ds::buOKClick();
    // A posted edit returns to the search row; continuous insertion goes on with the next new
    // record until Cancel.
    if (!searchRow_ || qeDados->State() != dsBrowse) return;
    // The mode changes first because dsDadosDataChange enables the code edit only under mdNone.
    // The null argument makes it act as for a change of the whole record, and the focus comes last
    // because a disabled edit cannot take it.
    Engine.Mode = ds::mdNone;
    dsDadosDataChange(nullptr);
    if (dbedbCodigo->isVisibleTo(this) && dbedbCodigo->isEnabled()) dbedbCodigo->setFocus(Qt::OtherFocusReason);
}

void T_fmCN::dropTypedCode()
{
    // Resetting the link discards text that was typed but not confirmed. The record actions do
    // this before they move the focus, as leaving the edit would confirm that text and start a
    // search.
    if (TFieldDataLink *link = TFieldDataLink::Of(dbedbCodigo)) link->Reset();
}

// ---------------------------------------------------------------------------------------------
// Record actions

void T_fmCN::showCadastro()
{
    if (pcCampos->currentWidget() != tsCampos) pcCampos->setCurrentWidget(tsCampos);
}

void T_fmCN::focusFirstOfPage()
{
    // The focus chain is a ring through the whole window, so the loop ends when it is back at the
    // page, and widgets outside the page are skipped on the way.
    for (QWidget *w = tsCampos->nextInFocusChain(); w && w != tsCampos; w = w->nextInFocusChain()) {
        if (!tsCampos->isAncestorOf(w)) continue;
        // The policy is a set of bits: StrongFocus contains TabFocus and passes, while ClickFocus
        // alone does not.
        if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    Engine.FocusFirst();
}

void T_fmCN::acNovoExecute()
{
    if (!(formAccess_ & 2)) return;
    // The typed code goes before anything moves the focus. The page is then shown before
    // focusFirstOfPage, which accepts only visible widgets.
    dropTypedCode();
    if (codeField_) {
        if (!tbParametros->isEditing()) tbParametros->Edit();
        codeField_->Clear();
    }
    tbParametrosDescricao->Clear();
    DataBase::CheckEmptyQuery({qeDados});
    showCadastro();
    qeDados->Append();
    focusFirstOfPage();
    // The mode is set last, so an EAbort from BeforeInsert leaves it as it was.
    Engine.Mode = ds::mdInsert;
}

void T_fmCN::acEditarExecute()
{
    if (!qeDados->Active() || qeDados->IsEmpty()) return;
    dropTypedCode();
    showCadastro();
    // The right to edit is tested by the BeforeEdit handler, whose EAbort also skips the two lines
    // below.
    qeDados->Edit();
    focusFirstOfPage();
    Engine.Mode = ds::mdEdit;
}

void T_fmCN::acExcluirExecute()
{
    if (!qeDados->Active() || qeDados->IsEmpty()) return;
    dropTypedCode();
    // The page is brought up before the question, so the user sees the record about to be deleted.
    showCadastro();
    pcCamposChange();
    focusFirstOfPage();
    if (!Funcoes::Confirma(kExcluir, false, true)) return;
    // Delete runs the BeforeDelete checks. If one of them throws, the lines below are skipped and
    // the search row keeps its code.
    qeDados->Delete();
    if (codeField_) {
        if (!tbParametros->isEditing()) tbParametros->Edit();
        codeField_->Clear();
    }
    tbParametrosDescricao->Clear();
    focusFirstOfPage();
}

// ---------------------------------------------------------------------------------------------
// Navigation: one indexed look-up of the neighbouring code, which the search row then loads.

void T_fmCN::NavigateByIndex(TNavegacao direction)
{
    if (!codeField_ || cbIndices->currentIndex() < 0 || qeDados->isEditing()) return;
    const QString field = cbIndices->currentData().toString();
    if (field.isEmpty() || field.contains(u';') || FormTableName().isEmpty()) return;
    TField *f = qeDados->FindField(field);
    if (!f) return;
    QVariant value = qeDados->Active() && !qeDados->IsEmpty() ? f->Value() : Funcoes::VarNull();
    // Without a current value the comparison starts from "0", so "next" looks for the first value
    // above it.
    if (Funcoes::VarIsNullOrEmpty(value)) value = QStringLiteral("0");
    const QString code = codeField_->FieldName();
    // The code is selected first in every case, so value(0) below is the code whatever the index.
    // The index field is added only when it is a different one, compared without regard to case.
    QString columns = code;
    if (field.compare(code, Qt::CaseInsensitive) != 0) columns += QStringLiteral(", ") + field;
    QString condition, order;
    // The sort order brings the nearest neighbour to the top. Among A, B and C, from B "previous"
    // takes values below B in descending order and gets A; ascending order would give the lowest
    // value of all. First and last need no condition, only the order.
    switch (direction) {
    case nvPrimeiro: order = field + QStringLiteral(" ASC"); break;
    case nvAnterior:
        condition = field + QStringLiteral(" < :Valor");
        order = field + QStringLiteral(" DESC");
        break;
    case nvProximo:
        condition = field + QStringLiteral(" > :Valor");
        order = field + QStringLiteral(" ASC");
        break;
    case nvUltimo: order = field + QStringLiteral(" DESC"); break;
    }
    const QString sql = DataBase::SrvFirstRows(DataBase::SelectStr(columns, FormTableName(), condition, order), 1);
    // The value is bound only when the condition contains :Valor; for first and last the list is
    // empty, as there is no parameter to fill.
    const TSqlRows rows = qeDados->ActiveConnection()->Select(sql, condition.isEmpty() ? QVariantList() : QVariantList{value});
    // At either end there is no neighbour, and the record shown stays with the search row
    // untouched.
    if (rows.rows.isEmpty()) return;
    const QVariant found = rows.rows.first().value(0);
    if (Funcoes::VarIsNullOrEmpty(found)) return;
    // Text still pending in the edit is dropped first, so that it cannot replace the code found.
    dropTypedCode();
    if (!tbParametros->isEditing()) tbParametros->Edit();
    // The code found is entered in the search row and not in the query, so the record loads by way
    // of dsParametrosDataChange. Code 15 is passed as "/15".
    codeField_->SetText(u'/' + Funcoes::VarAsString(found));
    if (QApplication::focusWidget() == dbedbCodigo) dbedbCodigo->selectAll();
}
