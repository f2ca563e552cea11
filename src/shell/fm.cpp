#include "shell/fm.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/TDateTime.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/GridLayout.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractItemView>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>

using namespace FuncoesForm;

namespace fm {

std::function<bool()> UserIsAdministrator;
std::function<void(T_fm *)> PrepareDataSets;
std::function<bool(T_fm *, QWidget *)> OpenLookupRecordForm;
bool OpeningChild = false;

namespace {
QPointer<QWidget> g_mainForm;
QPointer<QMenu> g_windowMenu;
QList<T_fm *> g_forms;
int g_selectDepth = 0;   // nesting of SelectNextControl, shared by all forms
bool g_goingBack = false;   // Shift+Tab or Shift+Enter is leaving a control
} // namespace

void SetMainForm(QWidget *mainForm, QMenu *windowMenu)
{
    g_mainForm = mainForm;
    g_windowMenu = windowMenu;
}
QWidget *MainForm() { return g_mainForm; }
QMenu *WindowMenu() { return g_windowMenu; }
QList<T_fm *> Forms() { return g_forms; }

QString TypedText(const QString &text)
{
    const Funcoes::TInfoSessao &session = Funcoes::InfoSessao();
    const bool caixaAlta = session.CaixaAlta;
    const bool plain = session.SemAcentuacao && !(UserIsAdministrator && UserIsAdministrator());
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (caixaAlta && ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xF6) || (u >= 0xF8 && u <= 0xFF)))
            c = c.toUpper();
        // Only letters lose their accents: symbols typed on purpose ("º", "€") stay.
        if (plain && u > 0x7F && c.isLetter()) {
            const QString base = Funcoes::PlainText(QString(c));
            if (base.size() == 1 && base.at(0).isLetter()) c = base.at(0);
        }
    }
    return out;
}

namespace {
constexpr const char *kKeepTypedText = "fmKeepTypedText";
}

void KeepTypedText(QWidget *Editor) { Editor->setProperty(kKeepTypedText, true); }

bool KeepsTypedText(const QWidget *Control)
{
    // Passwords compare exactly: the typing rules would lock their owner out.
    if (auto *edit = qobject_cast<const QLineEdit *>(Control); edit && edit->echoMode() != QLineEdit::Normal) return true;
    for (const QWidget *w = Control; w; w = w->parentWidget()) {
        if (w->property(kKeepTypedText).toBool()) return true;
        if (w->isWindow()) break;
    }
    return false;
}

void HandleException()
{
    try {
        throw;
    } catch (const EAbort &) {
    } catch (const EDatabaseError &e) {
        // The operator reads the sentence; the statement and the driver's words go to the
        // log and, for an administrator, to the viewer, once.
        if (!e.Registered()) DataBase::RegistraFalha(e);
        // The general refusal only tells the operator to warn the administrator, who sees the
        // details: the administrator who just read the engine's own words in the viewer needs
        // no second message. A refusal with a cause of its own (a repeated code, a lock, a lost
        // connection, a full disk, a replication guard) still says it and what to do.
        if (e.ShownInViewer() && e.IsGeneralRefusal()) return;
        Funcoes::Erro(e.message());
    } catch (const Exception &e) {
        Funcoes::Erro(e.message());
    } catch (const std::exception &e) {
        Funcoes::Erro(QString::fromUtf8(e.what()));
    } catch (...) {
        Funcoes::Erro(QStringLiteral("Erro inesperado. Anote o que estava fazendo e avise o suporte."));
    }
}

void InitControls(QWidget *Container)
{
    for (auto *grid : Container->findChildren<TDBGrid *>()) {
        QFont f = Container->font();
        f.setBold(true);
        grid->horizontalHeader()->setFont(f);
    }
    for (auto *combo : Container->findChildren<TDBComboBox *>())
        if (combo->completer()) combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    for (auto *bar : Container->findChildren<QToolBar *>()) bar->setCursor(Qt::PointingHandCursor);
}

void WinCtrlLookup(QWidget *Edit, TField *Field)
{
    if (g_goingBack || (QApplication::keyboardModifiers() & Qt::ShiftModifier) || !Field || !Edit->parentWidget()) return;
    TDataSet *dataSet = Field->DataSet();
    if (!dataSet || !dataSet->isEditing()) return;
    for (auto *combo : Edit->parentWidget()->findChildren<TDBLookupComboBox *>(Qt::FindDirectChildrenOnly)) {
        TField *bound = combo->Field();
        if (!bound || bound->DataSet() != dataSet || !combo->DataLink()->CanModify()) continue;
        bool missing;
        if (bound == Field) {
            TDataSet *list = combo->ListSource() ? combo->ListSource()->DataSet() : nullptr;
            if (!list || !list->Active()) continue;
            missing = Field->IsNull() || list->Lookup(combo->KeyField(), Field->Value(), combo->KeyField()).isNull();
            if (missing) Field->Clear();
        } else if (bound->FieldKind() == fkLookup && bound->KeyFields.compare(Field->FieldName(), Qt::CaseInsensitive) == 0) {
            TDataSet *list = bound->LookupDataSet;
            if (!list || !list->Active()) continue;
            missing = Field->IsNull() || list->Lookup(bound->LookupKeyFields, Field->Value(), bound->LookupKeyFields).isNull();
            if (missing) Field->Clear();
        } else {
            continue;
        }
        if (!missing) continue;
        if (!QApplication::focusWidget()) {
            combo->setFocus(Qt::OtherFocusReason);
            combo->showPopup();
        }
        return;
    }
}

T_fm *FormOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *form = qobject_cast<T_fm *>(w)) return form;
    return nullptr;
}

} // namespace fm

namespace {

QChar dateSeparator()
{
    for (QChar c : QLocale().dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) return c;
    return u'/';
}

QChar timeSeparator()
{
    for (QChar c : QLocale().timeFormat(QLocale::ShortFormat))
        if (!c.isLetter()) return c;
    return u':';
}

bool isWholeNumber(TFieldType t)
{
    return t == TFieldType::Smallint || t == TFieldType::Integer || t == TFieldType::Word ||
           t == TFieldType::LargeInt || t == TFieldType::AutoInc;
}

bool isReal(TFieldType t) { return t == TFieldType::Float || t == TFieldType::Currency || t == TFieldType::BCD; }

// The widget that carries the window's frame: the document-window frame around a form shown
// in the main window's work area, else the form.
QWidget *frameOf(QWidget *form)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    return sub ? static_cast<QWidget *>(sub) : form;
}

// A normal window opens at least at the size its layout needs to show every control and
// caption whole (its size hint), however small it was designed, remembered or left by the
// work area; the screen, or the main window's work area for a child window, bounds it.
void growToLayout(QWidget *frame)
{
    if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    QSize need = frame->sizeHint().expandedTo(frame->minimumSizeHint());
    if (!need.isValid()) return;
    QSize room;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && sub->mdiArea()) room = sub->mdiArea()->viewport()->size();
    else if (QScreen *screen = frame->screen()) room = screen->availableGeometry().size();
    if (room.isValid() && !room.isEmpty()) need = need.boundedTo(room);
    const QSize now = frame->size();
    if (now.width() < need.width() || now.height() < need.height()) frame->resize(now.expandedTo(need));
}

// A multi-line editor that types its tabs.
bool wantsTab(const QWidget *w)
{
    if (auto *t = qobject_cast<const QTextEdit *>(w)) return !t->tabChangesFocus();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(w)) return !t->tabChangesFocus();
    if (auto *v = qobject_cast<const QAbstractItemView *>(w)) return v->tabKeyNavigation();
    return false;
}

// Grids and their in-place editors keep Enter for their editing.
bool inItemView(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(w)) return true;
        if (w->isWindow()) break;
    }
    return false;
}

} // namespace

// =============================================================================================

T_fm::T_fm(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    fm::g_forms.append(this);
    // The form sees every key before the focused control.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        try {
            if (old && fm::FormOf(old) == this && qobject_cast<TDBComboBox *>(old)) {
                // A typed value joins the top of a drop-down combo's list.
                auto *combo = static_cast<QComboBox *>(old);
                const QString text = combo->currentText();
                if (combo->isEditable() && !text.isEmpty() && combo->findText(text, Qt::MatchExactly) < 0)
                    combo->insertItem(0, text);
            }
            if (auto *edit = qobject_cast<TDBEdit *>(old); edit && fm::FormOf(old) == this)
                fm::WinCtrlLookup(edit, edit->Field());
            if (now && fm::FormOf(now) == this) ControlEnter(now);
        } catch (...) {
            fm::HandleException();
        }
    });
}

T_fm::~T_fm()
{
    // Hiding the dialog below moves the focus and activation: a form being destroyed must no
    // longer hear of them.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    fm::g_forms.removeOne(this);
    try {
        formDestroy();
    } catch (...) {
        fm::HandleException();
    }
}

QString T_fm::Name() const
{
    if (!objectName().isEmpty()) return objectName();
    QString name = QString::fromLatin1(metaObject()->className());
    if (name.startsWith(u'T')) name.remove(0, 1);
    return name;
}

void T_fm::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    Qt::WindowFlags flags;
    switch (style) {
    case bsNone: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint; break;
    default:
        flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                Qt::WindowCloseButtonHint;
    }
    if (isWindow()) setWindowFlags(flags);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void T_fm::ensureCreated()
{
    if (created_) return;
    created_ = true;
    // The section of the local settings stays the same through destruction.
    if (objectName().isEmpty()) setObjectName(Name());
    FormCreate();
}

void T_fm::FormCreate()
{
    if (fm::PrepareDataSets) fm::PrepareDataSets(this);
    fm::InitControls(this);
}

int T_fm::exec()
{
    ensureCreated();
    showError_ = nullptr;
    const int result = QDialog::exec();
    if (showError_) std::rethrow_exception(std::exchange(showError_, nullptr));
    return result;
}

void T_fm::done(int result)
{
    if (!isModal()) setAttribute(Qt::WA_DeleteOnClose);
    QDialog::done(result);
    // A window shown in the main window's work area goes with its frame: hiding the form alone
    // would leave an empty frame standing there.
    if (!isModal())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->isVisible()) sub->close();
}

void T_fm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    ensureCreated();
    try {
        FormShow();
    } catch (...) {
        // A modal show gives the failure to the caller of exec(); a plain show reports it.
        if (isModal()) {
            showError_ = std::current_exception();
            QMetaObject::invokeMethod(this, [this] { done(Rejected); }, Qt::QueuedConnection);
        } else {
            fm::HandleException();
        }
    }
}

void T_fm::FormShow()
{
    restoreGeometry();
    growToLayout(frameOf(this));
    // Once the show has run its course (datasets open, actions enabled, captions set), the
    // layout may ask for more than it did at its start: the window grows again then.
    QMetaObject::invokeMethod(this, [this] { growToLayout(frameOf(this)); }, Qt::QueuedConnection);
    Funcoes::StartWait();
    try {
        OpenDBCtrlDataSets(this);
        OpenComponentDataSets(this);
    } catch (...) {
        Funcoes::StopWait();
        throw;
    }
    Funcoes::StopWait();
    GridLayout::RestoreGridLayouts(this, Name());
    if (!focusWidget()) SelectNextControl(nullptr, true);
    if (!fm::OpeningChild) AfterFirstShow();

    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && !windowMenuItem_) {
        windowMenuItem_ = new QAction(windowTitle(), this);
        windowMenuItem_->setCheckable(true);
        connect(windowMenuItem_, &QAction::triggered, this, &T_fm::ShowAndFocus);
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
            if (now & Qt::WindowActive) FormActivate();
        });
        if (QMenu *menu = fm::WindowMenu()) {
            auto *group = menu->findChild<QActionGroup *>(QStringLiteral("fmWindowGroup"));
            if (!group) {
                group = new QActionGroup(menu);
                group->setObjectName(QStringLiteral("fmWindowGroup"));
            }
            group->addAction(windowMenuItem_);
            menu->addAction(windowMenuItem_);
        }
    }
}

void T_fm::AfterFirstShow()
{
    if (firstShowDone_) return;
    if (QWidget *main = fm::MainForm(); main && main->isVisible()) {
        update();
        if (AfterShow) AfterShow(this);
    }
    firstShowDone_ = true;
}

void T_fm::ShowAndFocus()
{
    QWidget *frame = frameOf(this);
    frame->show();
    if (frame->isMinimized()) frame->showNormal();
    show();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    frame->activateWindow();
    setFocus();
}

void T_fm::FormActivate()
{
    if (windowMenuItem_) windowMenuItem_->setChecked(true);
}

void T_fm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isWindow() && isActiveWindow()) FormActivate();
}

void T_fm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void T_fm::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // Every closed window is freed; a modal one by whoever created it.
    if (event->isAccepted() && !isModal()) setAttribute(Qt::WA_DeleteOnClose);
}

void T_fm::formDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    delete windowMenuItem_;
    windowMenuItem_ = nullptr;
    if (created_) {
        saveGeometry();
        GridLayout::StoreGridLayouts(this, Name());
    }
    FormCloseDataSets();
}

void T_fm::FormCloseDataSets()
{
    CloseDBCtrlDataSets(this);
    CloseComponentDataSets(this);
}

// ---------------------------------------------------------------------------------------------
// Remembered geometry: "state,left,top,width,height"; a maximised window keeps only its state.
// Position and size are the inside's (geometry(), what setGeometry() takes), saved and restored
// alike. The frame is the window manager's: its size is known only once the window is mapped,
// and a position saved as the frame's but restored before the map lands the inside where the
// frame was, so the window crept up by its title bar at every opening.

namespace fm {

QString WindowGeometryText(const QWidget *frame)
{
    const int state = frame->isMaximized() ? 2 : frame->isMinimized() ? 1 : 0;
    QString text = QString::number(state);
    if (state == 0) {
        const QRect r = frame->geometry();
        text += QStringLiteral(",%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return text;
}

void RestoreWindowGeometry(QWidget *frame, const QString &text, bool keepSize)
{
    if (text.isEmpty()) return;
    const QStringList parts = text.split(u',');
    auto part = [&](int i) { return parts.value(i).trimmed().toInt(); };   // 0 when not a number
    QRect r = frame->geometry();
    if (parts.size() > 1) r.moveLeft(part(1));
    if (parts.size() > 2) r.moveTop(part(2));
    if (!keepSize) {
        if (parts.size() > 3) r.setWidth(part(3));
        if (parts.size() > 4) r.setHeight(part(4));
    }
    frame->setGeometry(r);
    if (part(0) == 2) frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

} // namespace fm

void T_fm::restoreGeometry()
{
    if (!SaveWindowState || borderStyle_ == bsNone) return;
    fm::RestoreWindowGeometry(frameOf(this), ReadFormConfig(QStringLiteral("Window"), QString()), borderStyle_ == bsDialog);
}

void T_fm::saveGeometry()
{
    if (!SaveWindowState) return;
    WriteFormConfig(QStringLiteral("Window"), fm::WindowGeometryText(frameOf(this)), true);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool T_fm::ownsEvent(QObject *watched) const
{
    auto *w = qobject_cast<QWidget *>(watched);
    // The nearest base form holds it, on no other window (message boxes, pop-up lists).
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<T_fm *>(p)) return p == this;
        if (p->isWindow()) return false;
    }
    return false;
}

bool T_fm::ownShortcut(const QKeyEvent *event) const
{
    const QKeySequence typed(event->keyCombination());
    for (const QAction *a : actions())
        if (a->isEnabled() && a->shortcutContext() != Qt::WidgetShortcut)
            for (const QKeySequence &k : a->shortcuts())
                if (k.matches(typed) == QKeySequence::ExactMatch) return true;
    return false;
}

bool T_fm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride && ownsEvent(watched) && ownShortcut(static_cast<QKeyEvent *>(event))) {
        // The form's own actions come before a control's editing keys (Ctrl+X deletes the
        // record while browsing, it does not cut the field's text): the override is refused.
        event->ignore();
        return true;
    }
    if (type == QEvent::KeyPress && !rewriting_ && functionKeyInDroppedList(watched, static_cast<QKeyEvent *>(event)))
        return true;
    if ((type != QEvent::KeyPress && type != QEvent::InputMethod) || rewriting_ || !ownsEvent(watched))
        return QDialog::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    // A key travels up from the focused control: deal with it once, where it starts.
    QWidget *focused = QApplication::focusWidget();
    if (focused ? w != focused : !w->isWindow()) return QDialog::eventFilter(watched, event);
    try {
        return type == QEvent::KeyPress ? handleKeyPress(w, static_cast<QKeyEvent *>(event))
                                        : handleInputMethod(w, static_cast<QInputMethodEvent *>(event));
    } catch (...) {
        fm::HandleException();
        return true;
    }
}

// A list dropped down by Tab or Enter (or by the operator) holds the keyboard while it is
// open, and the form's function keys would die in it: F12 pressed there did not save. Such a
// key closes the list, keeping the item shown, and goes to the form from the combo, as if the
// list had not been open. F4 stays the list's own (it opens and closes it).
bool T_fm::functionKeyInDroppedList(QObject *watched, QKeyEvent *event)
{
    const int key = event->key();
    if (key < Qt::Key_F1 || key > Qt::Key_F35 || key == Qt::Key_F4) return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // the list's window is a child of its combo; the key starts in the list: dealt with there
    QComboBox *combo = nullptr;
    for (QWidget *p = w; p && !combo; p = p->parentWidget()) combo = qobject_cast<QComboBox *>(p);
    if (!combo || w != combo->view() || !combo->view()->isVisible() || !ownsEvent(combo)) return false;
    combo->hidePopup();
    try {
        QKeyEvent copy(QEvent::KeyPress, key, event->modifiers(), event->text());
        handleKeyPress(combo, &copy);
    } catch (...) {
        fm::HandleException();
    }
    return true;
}

bool T_fm::handleKeyPress(QWidget *receiver, QKeyEvent *event)
{
    if (TDBCtrlGrid *grid = TDBCtrlGrid::GridOf(receiver); grid && grid->ChildKey(receiver, event)) return true;
    Qt::KeyboardModifiers shift = event->modifiers();
    int key = event->key();
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    const int pressed = key;
    FormKeyDown(key, shift);
    LastKey = key;
    if (pressed != 0 && key == 0) return true;
    if ((key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
        dialogKey(key, shift))
        return true;

    const QString text = event->text();
    if (text.isEmpty() || text.at(0) < u' ' || key == Qt::Key_Return || key == Qt::Key_Enter) return false;
    QString typed = text;
    FormKeyPress(typed, shift, event->modifiers() & Qt::KeypadModifier);
    if (!typed.isEmpty()) LastKey = typed.at(0).unicode();
    if (typed == text) return false;
    if (!typed.isEmpty()) {
        QKeyEvent replaced(QEvent::KeyPress, event->key(), event->modifiers(), typed, event->isAutoRepeat(),
                           ushort(event->count()));
        rewriting_ = true;
        QCoreApplication::sendEvent(receiver, &replaced);
        rewriting_ = false;
    }
    return true;
}

// Text composed by an input method (dead keys for accents) follows the typing rules too.
bool T_fm::handleInputMethod(QWidget *receiver, QInputMethodEvent *event)
{
    const QString text = event->commitString();
    if (text.isEmpty() || fm::KeepsTypedText(receiver)) return false;
    const QString typed = fm::TypedText(text);
    if (typed == text) return false;
    QInputMethodEvent replaced(event->preeditString(), event->attributes());
    replaced.setCommitString(typed, event->replacementStart(), event->replacementLength());
    rewriting_ = true;
    QCoreApplication::sendEvent(receiver, &replaced);
    rewriting_ = false;
    return true;
}

// Tab, Enter and Esc when the focused control does not want them.
bool T_fm::dialogKey(int key, Qt::KeyboardModifiers shift)
{
    QWidget *focused = QApplication::focusWidget();
    if (key == Qt::Key_Escape) {
        if (shift & (Qt::AltModifier | Qt::ControlModifier)) return false;
        auto *edit = qobject_cast<TDBEdit *>(focused);
        return edit && edit->Field() && edit->EscapeKey();
    }
    if (key == Qt::Key_Tab) {
        if (wantsTab(focused)) return false;
        return ProcessEnterKey(Qt::Key_Tab, shift);
    }
    if (inItemView(focused)) return false;
    return ProcessEnterKey(Qt::Key_Return, shift);
}

// Esc that no control used clicks the Cancel button; without one it does nothing.
void T_fm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        if (CancelButton && CancelButton->isVisible() && CancelButton->isEnabled()) CancelButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool T_fm::ProcessEnterKey(int Key, Qt::KeyboardModifiers Shift)
{
    if (Shift & (Qt::AltModifier | Qt::ControlModifier)) return false;
    const bool enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
    auto focusedHere = [this]() -> QWidget * {
        QWidget *f = QApplication::focusWidget();
        return f && isAncestorOf(f) ? f : nullptr;
    };
    // Leaving runs the control's exit checks, which may keep the focus.
    QPointer<QWidget> prev = focusedHere();
    if (prev) {
        const QScopedValueRollback back(fm::g_goingBack, bool(Shift & Qt::ShiftModifier));
        prev->clearFocus();
    }
    if (!focusedHere() && prev && prev->isEnabled() && prev->isVisible()) askRequired(prev);
    if (focusedHere()) return true;
    if (enter && (!prev || qobject_cast<QAbstractButton *>(prev.data()))) {
        if (prev) prev->setFocus(Qt::OtherFocusReason);
        return false;
    }
    SelectNextControl(prev, !(Shift & Qt::ShiftModifier));
    QWidget *now = focusedHere();
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(now)) lookup->showPopup();
    // Enter in the last field of a dialog whose button panel holds only OK and Cancel.
    if (auto *button = qobject_cast<QPushButton *>(now); enter && button && button->isDefault()) {
        QWidget *panel = button->parentWidget();
        if (panel && Tag(panel) == 255 && panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size() == 2)
            button->click();
    }
    return true;
}

// Leaving a required field empty in a record being edited: asks, unless another control of
// the same field follows among its siblings.
void T_fm::askRequired(QWidget *prev)
{
    TField *field = FieldForControl(prev);
    if (!field || !field->Required || !field->IsNull() || !field->DataSet() || !field->DataSet()->isEditing())
        return;
    if (QWidget *parent = prev->parentWidget()) {
        bool after = false;
        for (QWidget *w = prev->nextInFocusChain(); w && w != prev; w = w->nextInFocusChain()) {
            if (w == this) break;   // the chain wrapped around the form
            if (w->parentWidget() == parent && FieldForControl(w) == field) after = true;
        }
        if (after) return;
    }
    const QString text = QStringLiteral("Perdão, o campo '%1' deve ser preenchido.\n\nVocê deseja prosseguir?")
                             .arg(field->DisplayName());
    if (!Funcoes::Confirma(text, false, true)) prev->setFocus(Qt::OtherFocusReason);
}

void T_fm::SelectNext(bool GoForward) { SelectNextControl(QApplication::focusWidget(), GoForward); }

void T_fm::SelectNextControl(QWidget *CurControl, bool GoForward, bool CheckTabStop)
{
    ++fm::g_selectDepth;
    struct Lower {
        ~Lower() { --fm::g_selectDepth; }
    } lower;
    if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f)) f->clearFocus();
    if (QWidget *f = QApplication::focusWidget(); f && isAncestorOf(f)) return;   // an exit check kept it

    QWidget *start = CurControl && isAncestorOf(CurControl) ? CurControl : this;
    auto takes = [&](QWidget *w) {
        if (!w->isEnabled() || !w->isVisibleTo(this) || w->focusProxy() || fm::FormOf(w) != this) return false;
        return CheckTabStop ? (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus : w->focusPolicy() != Qt::NoFocus;
    };
    QWidget *next = nullptr;
    QWidget *w = start;
    for (int guard = 0; guard < 10000; ++guard) {
        w = GoForward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start) break;
        if (w != this && isAncestorOf(w) && takes(w)) {
            next = w;
            break;
        }
    }
    if (!next) return;
    next->setFocus(GoForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Landing on the tabs of a page control goes on into the page.
    if (GoForward && qobject_cast<QTabBar *>(next) && fm::g_selectDepth < 4) SelectNextControl(next, true, CheckTabStop);
}

void T_fm::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) return;
    if (Key == Qt::Key_Space) {
        if (auto *edit = qobject_cast<TDBEdit *>(focused); edit && edit->DataSource() &&
                                                             edit->DataSource()->DataSet() &&
                                                             edit->DataSource()->DataSet()->isEditing() &&
                                                             edit->DateSpace(Shift & Qt::ShiftModifier))
            Key = 0;
        return;
    }
    if ((Key == Qt::Key_Up || Key == Qt::Key_Down) && !(Shift & Qt::ControlModifier) &&
        !qobject_cast<TDBDateEdit *>(focused)) {
        if (qobject_cast<QLineEdit *>(focused)) {
            SelectNextControl(focused, Key == Qt::Key_Down);
            Key = 0;
        } else if (auto *combo = qobject_cast<QComboBox *>(focused); combo && !combo->view()->isVisible()) {
            if (Key == Qt::Key_Down) combo->showPopup();
            Key = 0;
        }
        return;
    }
    if (Key == Qt::Key_Delete) {
        // Delete in a data combo: a drop-down one forgets the chosen item, a drop-down-list one
        // clears its field.
        auto *combo = qobject_cast<TDBComboBox *>(focused);
        if (!combo) return;
        if (combo->isEditable()) {
            const int index = combo->currentIndex();
            if (index < 0 || combo->currentText() != combo->itemText(index)) return;
            combo->removeItem(index);
            combo->setCurrentIndex(qMin(index, combo->count() - 1));
            Key = 0;
        } else if (TField *field = combo->Field(); field && field->DataSet() && field->DataSet()->isEditing()) {
            field->Clear();
            Key = 0;
        }
        return;
    }
    if (Key == Qt::Key_F9 && qobject_cast<TDBLookupComboBox *>(focused) && fm::OpenLookupRecordForm &&
        fm::OpenLookupRecordForm(this, focused))
        Key = 0;
}

void T_fm::FormKeyPress(QString &Key, Qt::KeyboardModifiers, bool Keypad)
{
    if (QWidget *focused = QApplication::focusWidget(); focused && fm::KeepsTypedText(focused)) return;
    const bool point = Key == QStringLiteral(".") || (Keypad && Key == QStringLiteral(","));
    if (!point) {
        Key = fm::TypedText(Key);
        return;
    }
    if (Keypad) Key = QLocale().decimalPoint();
    auto *edit = qobject_cast<TDBEdit *>(QApplication::focusWidget());
    TField *field = edit ? edit->Field() : nullptr;
    if (!field) return;
    const TFieldType type = field->DataType();
    if (isWholeNumber(type)) {
        if (field->ValidChars.contains(u'.')) Key = QLocale().decimalPoint();
    } else if (isReal(type)) {
        Key = QLocale().decimalPoint();
    } else if (type == TFieldType::Date || type == TFieldType::DateTime) {
        Key = dateSeparator();
    } else if (type == TFieldType::Time) {
        Key = timeSeparator();
    }
}

// ---------------------------------------------------------------------------------------------
// Enabling and local settings

void T_fm::CtrlAccess(const QList<QWidget *> &Controls, bool Enable, quint8 Flags)
{
    FormCtrlAccess(Controls, Enable, Flags, CtrlEnabledRule);
}

QString T_fm::ReadFormConfig(const QString &Key, const QString &Default) const
{
    return Funcoes::ReadLocalConfig(Name(), Key, Default);
}
int T_fm::ReadFormConfig(const QString &Key, int Default) const { return Funcoes::ReadLocalConfig(Name(), Key, Default); }
bool T_fm::ReadFormConfig(const QString &Key, bool Default) const { return Funcoes::ReadLocalConfig(Name(), Key, Default); }
double T_fm::ReadFormConfig(const QString &Key, double Default) const
{
    return Funcoes::ReadLocalConfig(Name(), Key, Default);
}
void T_fm::WriteFormConfig(const QString &Key, const QString &Value, bool DeleteEmpty) const
{
    Funcoes::WriteLocalConfig(Name(), Key, Value, DeleteEmpty);
}
void T_fm::WriteFormConfig(const QString &Key, int Value, bool DeleteEmpty) const
{
    Funcoes::WriteLocalConfig(Name(), Key, Value, DeleteEmpty);
}
void T_fm::WriteFormConfig(const QString &Key, bool Value, bool DeleteEmpty) const
{
    Funcoes::WriteLocalConfig(Name(), Key, Value, DeleteEmpty);
}
void T_fm::WriteFormConfig(const QString &Key, double Value, bool DeleteEmpty) const
{
    Funcoes::WriteLocalConfig(Name(), Key, Value, DeleteEmpty);
}

void T_fm::SaveControlValues(const QList<QWidget *> &Controls)
{
    for (QWidget *c : Controls) {
        if (TFieldDataLink::Of(c)) {
            TField *field = FieldForControl(c);
            if (!field) continue;
            const TFieldType type = field->DataType();
            if (isWholeNumber(type)) {
                WriteControlConfig(c, field->AsInteger(), true);
            } else if (type == TFieldType::Boolean) {
                WriteControlConfig(c, field->AsBoolean(), true);
            } else if (isReal(type)) {
                WriteControlConfig(c, field->AsFloat(), true);
            } else if (type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime) {
                WriteControlConfig(c, field->AsDateTime().value(), true);
            } else if (type == TFieldType::Memo) {
                auto *memo = qobject_cast<QPlainTextEdit *>(c);
                const QString text = memo ? CommaText(memo->toPlainText().split(u'\n')) : field->EditText();
                const bool empty = memo ? memo->toPlainText().isEmpty() : text.isEmpty();
                WriteControlConfig(c, empty ? QString() : u'[' + text + u']', true);
            } else {
                WriteControlConfig(c, field->Text(), true);
            }
        } else if (auto *edit = qobject_cast<QLineEdit *>(c)) {
            WriteControlConfig(c, edit->text(), true);
        } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
            WriteControlConfig(c, combo->currentIndex(), true);
        } else if (auto *picker = qobject_cast<QDateTimeEdit *>(c)) {
            WriteControlConfig(c, TDateTime::fromQDateTime(picker->dateTime()).value(), true);
        } else if (auto *radio = qobject_cast<QRadioButton *>(c)) {
            WriteControlConfig(c, radio->isChecked(), true);
        }
    }
}

void T_fm::LoadControlValues(const QList<QWidget *> &Controls)
{
    for (QWidget *c : Controls) {
        TField *field = TFieldDataLink::Of(c) ? FieldForControl(c) : nullptr;
        if (!field) continue;
        const TFieldType type = field->DataType();
        if (isWholeNumber(type)) {
            const int n = ReadControlConfig(c, 0);
            n ? field->SetValue(n) : field->Clear();
        } else if (type == TFieldType::Boolean) {
            field->SetAsBoolean(ReadControlConfig(c, false));
        } else if (isReal(type)) {
            const double d = ReadControlConfig(c, 0.0);
            d != 0 ? field->SetValue(d) : field->Clear();
        } else if (type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime) {
            const double d = ReadControlConfig(c, 0.0);
            d > 0 ? field->SetAsDateTime(TDateTime(d)) : field->Clear();
        } else if (type == TFieldType::Memo) {
            QString text = ReadControlConfig(c, QString());
            if (text.startsWith(u'[') && text.endsWith(u']')) text = text.mid(1, text.size() - 2);
            text.isEmpty() ? field->Clear() : field->SetAsString(FromCommaText(text).join(u'\n'));
        } else {
            const QString text = ReadControlConfig(c, QString());
            text.isEmpty() ? field->Clear() : field->SetText(text);
        }
    }
}

void T_fm::LoadListViewColumns(QTreeView *ListView)
{
    const QAbstractItemModel *model = ListView->model();
    if (!model) return;
    for (int i = 0; i < model->columnCount(); ++i) {
        const QString key = ListView->objectName() + model->headerData(i, Qt::Horizontal).toString();
        ListView->setColumnWidth(i, ReadFormConfig(key, ListView->columnWidth(i)));
    }
}

void T_fm::SaveListViewColumns(QTreeView *ListView)
{
    const QAbstractItemModel *model = ListView->model();
    if (!model) return;
    for (int i = 0; i < model->columnCount(); ++i)
        WriteFormConfig(ListView->objectName() + model->headerData(i, Qt::Horizontal).toString(),
                        ListView->columnWidth(i), true);
}
