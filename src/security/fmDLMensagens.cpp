/*
 * Shows a user's messages in one list that serves both the received and the sent page, and writes
 * read flags back lazily. FormShow opens the users query, which supplies names, and then
 * pcMensagensChange loads the page: it saves and closes the previous list, sets the SQL for the
 * page, reopens qeMensagens and has preencheLista build the items. The query stays open while the
 * list is shown, because the message text, the read flags and deletions go through it by the code
 * stored in the item. Leaving the window runs encerra, which may be called again without effect.
 */
#include "security/fmDLMensagens.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "security/fmDLMensagens_Nova.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <algorithm>

namespace {

// The roles an item keeps its row in.
constexpr int RoleCodigo = Qt::UserRole;        // column 0: the row's code
// Kept beside the check box so that salvaLidas can tell a changed tick from an untouched one.
constexpr int RoleLida = Qt::UserRole + 1;      // column 0: Lida as read
// Has the same number as RoleCodigo, without a clash, because item data is kept per column.
constexpr int RoleEm = Qt::UserRole;            // column 3: DataDaInclusão, for ordering

// An item of the list: the date column orders by the date and time itself, the others by
// their text ignoring case; the read-flag column has no text and keeps the order it finds.
class TItemMensagem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int coluna = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (coluna == T_fmDLMensagens::colEm) return data(coluna, RoleEm).toDouble() < other.data(coluna, RoleEm).toDouble();
        if (coluna == T_fmDLMensagens::colLida) return false;
        return text(coluna).compare(other.text(coluna), Qt::CaseInsensitive) < 0;
    }
};

QString codigoDoUsuario() { return Funcoes::InfoSessao().CodigoDoUsuario.trimmed(); }

// A user code that is not a whole number, such as an empty one, becomes null. An SQL equality with
// null matches no row, so the list then stays empty instead of showing someone else's messages.
QVariant usuarioComoParametro()
{
    bool ok = false;
    const int codigo = codigoDoUsuario().toInt(&ok);
    return ok ? QVariant(codigo) : Funcoes::VarNull();
}

} // namespace

T_fmDLMensagens::T_fmDLMensagens(QWidget *parent) : T_fm(parent)
{
    setObjectName(QStringLiteral("_fmDLMensagens"));
    setWindowTitle(QStringLiteral("Mensagens"));
    SetBorderStyle(bsSizeable);
    resize(500, 420);

    qeUsuarios = new TQuery(this);
    qeUsuarios->setObjectName(QStringLiteral("qeUsuarios"));
    qeUsuarios->LockType = ltReadOnly;
    qeUsuarios->CursorType = ctStatic;
    qeUsuarios->SetSQL(u8("SELECT * FROM Usuários"));
    qeMensagens = new TQuery(this);
    qeMensagens->setObjectName(QStringLiteral("qeMensagens"));

    acNovaMensagem = new QAction(QStringLiteral("Nova"), this);
    acNovaMensagem->setObjectName(QStringLiteral("acNovaMensagem"));
    acNovaMensagem->setShortcut(QKeySequence(Qt::Key_F5));
    acNovaMensagem->setToolTip(QStringLiteral("Nova mensagem"));
    acNovaMensagem->setStatusTip(QStringLiteral("Nova mensagem"));
    acExcluir = new QAction(QStringLiteral("Excluir"), this);
    acExcluir->setObjectName(QStringLiteral("acExcluir"));
    acExcluir->setShortcut(QKeySequence(Qt::Key_F6));
    acFechar = new QAction(QStringLiteral("Fechar"), this);
    acFechar->setObjectName(QStringLiteral("acFechar"));
    acFechar->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction *a : {acNovaMensagem, acExcluir, acFechar}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    fm::Handle(acNovaMensagem, &QAction::triggered, this, [this] { acNovaMensagemExecute(); });
    fm::Handle(acExcluir, &QAction::triggered, this, [this] { acExcluirExecute(); });
    // Inside the main window this widget sits in a QMdiSubWindow, and closing only the widget
    // would leave the frame behind. Closing the frame closes the widget too, so closeEvent runs
    // either way.
    fm::Handle(acFechar, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->close();
        else close();
    });

    auto botao = [this](QAction *acao, const char *nome) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setDefaultAction(acao);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    buNova = botao(acNovaMensagem, "buNova");
    buExcluir = botao(acExcluir, "buExcluir");

    pcMensagens = new QTabWidget(this);
    pcMensagens->setObjectName(QStringLiteral("pcMensagens"));
    tsRecebidas = new QWidget;
    tsRecebidas->setObjectName(QStringLiteral("tsRecebidas"));
    tsEnviadas = new QWidget;
    tsEnviadas->setObjectName(QStringLiteral("tsEnviadas"));
    // Both pages need a layout from the start, since pcMensagensChange moves the shared panel from
    // one to the other.
    for (QWidget *pagina : {tsRecebidas, tsEnviadas}) new QVBoxLayout(pagina);
    pcMensagens->addTab(tsRecebidas, QStringLiteral("Recebidas"));
    pcMensagens->addTab(tsEnviadas, QStringLiteral("Enviadas"));

    pnMensagens = new QWidget(tsRecebidas);
    pnMensagens->setObjectName(QStringLiteral("pnMensagens"));
    lvMensagens = new QTreeWidget(pnMensagens);
    lvMensagens->setObjectName(QStringLiteral("lvMensagens"));
    lvMensagens->setRootIsDecorated(false);
    lvMensagens->setUniformRowHeights(true);
    lvMensagens->setAllColumnsShowFocus(true);
    lvMensagens->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMensagens->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMensagens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMensagens->setHeaderLabels({QString(), QStringLiteral("Remetente"), QStringLiteral("Assunto"), QStringLiteral("Em")});
    lvMensagens->header()->setSectionsClickable(true);
    lvMensagens->header()->setSortIndicatorShown(false);
    lvMensagens->header()->setStretchLastSection(false);
    const int larguras[] = {28, 96, 215, 120};
    for (int c = 0; c < 4; ++c) lvMensagens->setColumnWidth(c, larguras[c]);
    meMessagem = new QPlainTextEdit(pnMensagens);
    meMessagem->setObjectName(QStringLiteral("meMessagem"));
    meMessagem->setReadOnly(true);
    meMessagem->setTabChangesFocus(true);
    lbMensagem = new QLabel(QStringLiteral("&Mensagem:"), pnMensagens);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setBuddy(meMessagem);
    auto *painel = new QVBoxLayout(pnMensagens);
    painel->setContentsMargins(0, 0, 0, 0);
    painel->addWidget(lvMensagens, 3);
    painel->addWidget(lbMensagem);
    painel->addWidget(meMessagem, 2);
    tsRecebidas->layout()->addWidget(pnMensagens);

    auto *barra = new QHBoxLayout;
    barra->addWidget(buNova);
    barra->addWidget(buExcluir);
    barra->addStretch(1);
    auto *raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addWidget(pcMensagens, 1);

    fm::Handle(lvMensagens->header(), &QHeaderView::sectionClicked, this, [this](int coluna) { ordena(coluna); });
    fm::Handle(lvMensagens, &QTreeWidget::itemSelectionChanged, this, [this] { mostraTexto(); });
    // Both signals are needed: Ctrl with an arrow key moves the current item without changing the
    // selection, and a Ctrl click can change the selection while the current item stays.
    fm::Handle(lvMensagens, &QTreeWidget::currentItemChanged, this, [this] { mostraTexto(); });
    // Connected after the tabs are added, because the first addTab already emits currentChanged,
    // when the list and the text box did not exist yet.
    fm::Handle(pcMensagens, &QTabWidget::currentChanged, this, [this] { pcMensagensChange(); });
}

// The child widgets and queries still exist here, since QObject deletes children only after this
// body, so encerra can read the ticks. After a normal close it finds nothing left to do.
T_fmDLMensagens::~T_fmDLMensagens()
{
    // A window freed without being closed (the program ending) still keeps the ticks.
    try {
        encerra();
    } catch (...) {
        fm::HandleException();
    }
}

int T_fmDLMensagens::CodigoDoItem(const QTreeWidgetItem *Item) { return Item ? Item->data(colLida, RoleCodigo).toInt() : 0; }

// Compares the page widget rather than an index, so the answer does not depend on the order of the
// tabs.
bool T_fmDLMensagens::Enviadas() const { return pcMensagens->currentWidget() == tsEnviadas; }

void T_fmDLMensagens::FormShow()
{
    T_fm::FormShow();
    // The users must be open before the list is filled, as preencheLista looks names up in them.
    // Showing the window again skips this step but still reloads the messages.
    if (!usuariosAbertos_) {
        DataBase::AbreDataSet(qeUsuarios);
        usuariosAbertos_ = true;
    }
    pcMensagensChange();
}

void T_fmDLMensagens::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // Space ticks or clears the current message, whichever column the cursor is on.
    if (Key == Qt::Key_Space && !(Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) &&
        QApplication::focusWidget() == lvMensagens) {
        if (QTreeWidgetItem *item = lvMensagens->currentItem()) {
            Key = 0;
            // Only the item changes here; the row is written later by salvaLidas.
            item->setCheckState(colLida, item->checkState(colLida) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return;
        }
    }
    T_fm::FormKeyDown(Key, Shift);
}

void T_fmDLMensagens::closeEvent(QCloseEvent *event)
{
    try {
        encerra();
    } catch (...) {
        // The ticks could not be written: the operator reads why, and the window closes all
        // the same (nothing else of his is lost).
        fm::HandleException();
    }
    T_fm::closeEvent(event);
}

// The local guard closes the users query even when fechaMensagens throws, so a failed save still
// releases it while the exception goes on to the caller.
void T_fmDLMensagens::encerra()
{
    struct FechaUsuarios {
        T_fmDLMensagens *janela;
        ~FechaUsuarios()
        {
            // The flag is cleared before closing, so a second run, from the destructor after
            // closeEvent, does not close the query again.
            if (!std::exchange(janela->usuariosAbertos_, false)) return;
            try {
                // A failure is swallowed because an exception leaving a destructor ends the
                // program.
                DataBase::FechaDataSet(janela->qeUsuarios);
            } catch (...) {
            }
        }
    } fechaUsuarios{this};
    fechaMensagens();
}

void T_fmDLMensagens::fechaMensagens()
{
    // Covers the first load, when no list is open yet, and repeated calls on the way out.
    if (!qeMensagens->Active()) return;
    struct Fecha {
        TQuery *query;
        // Closes the query after the save, or during unwinding if the save throws. In that case
        // ticks after the failing row are not written, and a later call stops at the Active test.
        ~Fecha() { query->Close(); }
    } fecha{qeMensagens};
    salvaLidas();
}

void T_fmDLMensagens::salvaLidas()
{
    for (int i = 0; i < lvMensagens->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvMensagens->topLevelItem(i);
        const bool marcada = item->checkState(colLida) == Qt::Checked;
        // A row read as 0 and now ticked is written as 1; one ticked and then cleared again
        // matches its stored flag and is skipped, so untouched rows cause no update.
        if (marcada == item->data(colLida, RoleLida).toBool()) continue;
        if (!qeMensagens->Locate(u8("Código"), CodigoDoItem(item))) continue;   // gone meanwhile
        qeMensagens->Edit();
        qeMensagens->FieldByName(QStringLiteral("Lida"))->SetAsInteger(marcada ? 1 : 0);
        qeMensagens->Post();
        // The new state becomes the basis for comparison, so another pass does not post the row
        // again.
        item->setData(colLida, RoleLida, marcada);
    }
}

void T_fmDLMensagens::pcMensagensChange()
{
    // Must come first: saving needs both the old items and the old query, which the next steps
    // replace.
    fechaMensagens();
    const bool enviadas = Enviadas();
    // The filter is the user's own side of the message and the "Quem" column shows the opposite
    // side: sent messages match on Remetente and show Destinatário. The code settles the order of
    // messages with the same date.
    qeMensagens->SetSQL(QStringLiteral("SELECT * FROM Mensagens WHERE %1 = :U ORDER BY DataDaInclusão DESC, Código DESC")
                            .arg(enviadas ? QStringLiteral("Remetente") : u8("Destinatário")));
    qeMensagens->Parameters().ParamByName(QStringLiteral("U")).Value = usuarioComoParametro();
    lvMensagens->headerItem()->setText(colQuem, enviadas ? u8("Destinatário") : QStringLiteral("Remetente"));
    QWidget *pagina = enviadas ? tsEnviadas : tsRecebidas;
    // Adding the panel to the other page's layout also reparents it, so a single list and text box
    // serve both pages.
    if (pnMensagens->parentWidget() != pagina) pagina->layout()->addWidget(pnMensagens);
    // Emptied before Open, so that if opening fails no items of the former page remain under the
    // new heading.
    lvMensagens->clear();
    meMessagem->clear();
    qeMensagens->Open();
    preencheLista();
}

void T_fmDLMensagens::preencheLista()
{
    // Keeps the list's selection signals from running mostraTexto while it is being rebuilt.
    const QSignalBlocker bloqueio(lvMensagens);
    lvMensagens->clear();
    // Fresh rows stand in the query's order, newest first, so an arrow left from an earlier click
    // would be wrong.
    lvMensagens->header()->setSortIndicatorShown(false);
    const QString quem = Enviadas() ? u8("Destinatário") : QStringLiteral("Remetente");
    TField *codigo = qeMensagens->FieldByName(u8("Código"));
    TField *lida = qeMensagens->FieldByName(QStringLiteral("Lida"));
    TField *outro = qeMensagens->FieldByName(quem);
    TField *assunto = qeMensagens->FieldByName(QStringLiteral("Assunto"));
    TField *em = qeMensagens->FieldByName(u8("DataDaInclusão"));
    QList<QTreeWidgetItem *> itens;
    for (qeMensagens->First(); !qeMensagens->Eof(); qeMensagens->Next()) {
        auto *item = new TItemMensagem;
        // A null flag counts as unread, and a number other than zero as read.
        const bool marcada = !lida->IsNull() && lida->AsInteger() != 0;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(colLida, marcada ? Qt::Checked : Qt::Unchecked);
        item->setData(colLida, RoleCodigo, codigo->AsInteger());
        item->setData(colLida, RoleLida, marcada);
        QString nome;
        if (!outro->IsNull())
            nome = Funcoes::VarAsString(qeUsuarios->Active()
                                            ? qeUsuarios->Lookup(u8("Código"), outro->AsInteger(), QStringLiteral("Nome"))
                                            : QVariant());
        item->setText(colQuem, nome);
        item->setText(colAssunto, assunto->AsString());
        const TDateTime quando = em->IsNull() ? TDateTime() : em->AsDateTime();
        item->setText(colEm, quando.isNull() ? QString() : Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), quando));
        // The number is what operator< compares. As text, "02/01/2024" would come before
        // "31/12/2023" although it is the later date.
        item->setData(colEm, RoleEm, quando.value());
        itens << item;
    }
    lvMensagens->addTopLevelItems(itens);
}

void T_fmDLMensagens::mostraTexto()
{
    const QList<QTreeWidgetItem *> selecionados = lvMensagens->selectedItems();
    if (selecionados.isEmpty()) {
        meMessagem->clear();
        return;
    }
    QTreeWidgetItem *item = lvMensagens->currentItem();
    // With several messages selected the current one is shown, but a Ctrl click can leave the
    // current item unselected; then the first selected one stands in.
    if (!item || !item->isSelected()) item = selecionados.first();
    const QVariant texto = qeMensagens->Active()
                               ? qeMensagens->Lookup(u8("Código"), CodigoDoItem(item), QStringLiteral("Mensagem"))
                               : QVariant();
    meMessagem->setPlainText(Funcoes::VarAsString(texto));
}

void T_fmDLMensagens::ordena(int Coluna)
{
    // Every click orders ascending.
    lvMensagens->sortItems(Coluna, Qt::AscendingOrder);
    lvMensagens->header()->setSortIndicator(Coluna, Qt::AscendingOrder);
    lvMensagens->header()->setSortIndicatorShown(true);
}

void T_fmDLMensagens::acExcluirExecute()
{
    const QList<QTreeWidgetItem *> selecionados = lvMensagens->selectedItems();
    if (selecionados.isEmpty()) Funcoes::MyExcept(u8("Por favor, selecione a mensagem a ser excluída."));
    if (!Funcoes::Confirma(u8("A mensagem selecionada será excluída.\n\nVocê quer continuar?"))) return;
    // Starts at the row count, above any valid index, and drops to the topmost selected position.
    // It must be found before the deletions shift the rows.
    int primeiro = lvMensagens->topLevelItemCount();
    for (QTreeWidgetItem *item : selecionados) primeiro = std::min(primeiro, lvMensagens->indexOfTopLevelItem(item));
    {
        // Without this, mostraTexto could run between deletions, on a selection that is only
        // partly removed.
        const QSignalBlocker bloqueio(lvMensagens);
        for (QTreeWidgetItem *item : selecionados) {
            // If the row is already gone from the table, only its item is removed.
            if (qeMensagens->Locate(u8("Código"), CodigoDoItem(item))) qeMensagens->Delete();
            delete item;
        }
    }
    const int restantes = lvMensagens->topLevelItemCount();
    if (restantes == 0) {
        meMessagem->clear();
        return;
    }
    // The row that moved up into the first gap is chosen, or the last one if the end was deleted.
    // Deleting rows 1 and 3 of 5 leaves 3, and min(1, 2) gives 1; deleting row 4 leaves 4, and
    // min(4, 3) gives 3.
    QTreeWidgetItem *proximo = lvMensagens->topLevelItem(std::min(primeiro, restantes - 1));
    lvMensagens->clearSelection();
    lvMensagens->setCurrentItem(proximo);
    proximo->setSelected(true);
    lvMensagens->scrollToItem(proximo);
    lvMensagens->setFocus(Qt::OtherFocusReason);
    // Called directly because the deletions ran with signals blocked: Qt may already have made
    // this item current, and then no signal would refresh the text.
    mostraTexto();
}

void T_fmDLMensagens::acNovaMensagemExecute()
{
    T_fmDLMensagens_Nova nova(this);
    nova.exec();
    // Only the sent page is reloaded, so that it shows the new message. The reload goes through
    // fechaMensagens, so pending ticks are saved first.
    if (nova.Confirmed && Enviadas()) pcMensagensChange();
}
