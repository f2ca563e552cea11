#pragma once
// fm: the base form under every window of the system. It gives all windows the same hands:
// Enter moves on like Tab (and asks before leaving a required field empty), Esc restores a
// changed data edit, Up and Down move between edits, Space in a date field gives today,
// the keypad's point types the decimal separator, typed letters follow the session's
// upper-case and accent rules. It opens the datasets its controls show, remembers its
// state, position and size (and any control values a window asks for) in the local
// settings, in a section named after the form, and gives every form one rule point for
// enabling its data controls.
//
// A window is a QDialog so that it can be shown modally (exec) or as a plain or document
// window alike. A closed window that was not shown modally is destroyed; a modal one
// belongs to whoever created it, which reads `Confirmed` after exec() returns.

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QDialog>
#include <exception>
#include <functional>
#include <type_traits>

class QAbstractButton;
class QAction;
class QMenu;
class QTreeView;
class TField;
class T_fm;

// The form's rule for enabling one data control: set Handled when the rule decided (the
// control's Enabled then is the rule's choice); otherwise the default rule applies.
using TCtrlEnabledRule = std::function<void(QWidget *Control, TField *Field, bool &Handled)>;

namespace fm {

// Whether the logged-in user holds the administrators' role; administrators keep the accents
// they type. The login installs it; without it nobody counts as administrator.
extern std::function<bool()> UserIsAdministrator;
// The data module's preparation of a form's datasets (field hooks, masks), run once per form
// before its first show; empty while there is no data module.
extern std::function<void(T_fm *)> PrepareDataSets;
// The application's main window and its Window menu: after-show events fire only while the
// main window is visible, and document windows list themselves in the menu.
void SetMainForm(QWidget *mainForm, QMenu *windowMenu = nullptr);
QWidget *MainForm();
QMenu *WindowMenu();
// F9 on a lookup combo: opens the record form of the lookup's list (the data-form registry
// installs it); true when it dealt with the key.
extern std::function<bool(T_fm *form, QWidget *lookup)> OpenLookupRecordForm;
// Set by the main window while it creates and shows a document window: the window's first
// show then leaves AfterFirstShow to the main window, which calls it once the child is placed.
extern bool OpeningChild;

// Text as the session's rules turn typed text: lower-case letters (a to z and the accented
// letters of the Latin-1 range) to capitals when the session record's CaixaAlta is on;
// accented letters to their base letters when its SemAcentuacao is on, unless the user is an
// administrator. Other characters stay. The record is read at each call, so a change of the
// settings reaches open windows at once.
QString TypedText(const QString &text);

// Statement and code editors (SQL text, settings keys and values) keep exactly what is typed,
// as password edits do: the engine and the settings read names, keys and literals as written,
// so capitals, lost accents or the keypad's comma would change what they mean. Marks Editor
// and every control inside it (a grid's in-place editors).
void KeepTypedText(QWidget *Editor);
// Whether the typing rules leave the control alone: a password edit, or a control marked by
// KeepTypedText (itself or a container of it).
bool KeepsTypedText(const QWidget *Control);

// What the framework does with an exception caught in an event handler (an exception must
// never cross the event loop): EAbort ends quietly, any other is shown in an error box.
// Call inside a catch block.
void HandleException();

// Connects a signal to a window's handler through the framework: an exception the handler
// raises is caught here and shown once by HandleException, so it never crosses the event loop
// and a handler simply raises. Handlers that must undo something on failure still catch for
// that themselves. Windows connect their handlers through it; the handler may take the
// signal's arguments or none.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection Handle(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)](const auto &...args) mutable {
        try {
            if constexpr (std::is_invocable_v<Handler &, decltype(args)...>) handler(args...);
            else handler();
        } catch (...) {
            HandleException();
        }
    });
}

// Prepares the controls inside Container (the form's own at its creation; call it for
// controls built later): grid titles bold in the form's font, editable data combos completing
// the typed text from their list (case counts), tool bars with the hand cursor. Entry, exit
// and key handling need no hooks: the form follows the focus and previews every key.
void InitControls(QWidget *Container);

// Remembered window geometry, as the forms and the main window keep it under the key
// "Window": the state (0 normal, 1 minimised, 2 maximised) and, for a normal window, its
// left, top, width and height, the inside's (geometry()), joined by commas ("0,120,80,800,600",
// "2"). Restoring puts back the position, the size unless keepSize, and a maximised state;
// empty text changes nothing.
QString WindowGeometryText(const QWidget *frame);
void RestoreWindowGeometry(QWidget *frame, const QString &text, bool keepSize = false);

// A code typed into a data edit, checked as the edit is left (Shift held: going back, nothing
// is checked): a lookup combo beside it (same parent) on the same field, or on a lookup field
// whose key is the edit's field, whose list lacks the code clears the field (the lookup
// field's keys); when no control holds the focus (Enter or Tab is moving on) that combo takes
// the focus with its list dropped down, so the operator picks from it.
void WinCtrlLookup(QWidget *Edit, TField *Field);

// The living base forms, in creation order.
QList<T_fm *> Forms();
// The nearest base form holding the widget (the widget itself when it is one).
T_fm *FormOf(QWidget *widget);

} // namespace fm

class T_fm : public QDialog {
    Q_OBJECT
public:
    enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

    explicit T_fm(QWidget *parent = nullptr);
    ~T_fm() override;

    // The form's component name and local-settings section: its objectName, or, when none is
    // set, its class name without the leading "T" (class T_fmDBBancos is _fmDBBancos).
    QString Name() const;

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);

    // The window state, position and size are restored on show and saved on destruction.
    bool SaveWindowState = true;
    // Set by the OK handlers of the dialogs; read by the caller after a modal dialog closes.
    bool Confirmed = false;
    // The form's rule for enabling data controls (used by CtrlAccess).
    TCtrlEnabledRule CtrlEnabledRule;
    // Fired once after the first show, when the main window is visible.
    std::function<void(T_fm *Sender)> AfterShow;
    // The button Esc clicks when no control wants the key (a dialog's Cancel).
    QPointer<QAbstractButton> CancelButton;
    // The last key seen: the Qt key after a key press went through FormKeyDown (0 when
    // consumed), then the typed character's code.
    int LastKey = 0;
    bool FirstShowDone() const { return firstShowDone_; }
    QAction *WindowMenuItem() const { return windowMenuItem_; }

    // Leaves the focused control and moves on (Key is Qt::Key_Tab or Qt::Key_Return); true
    // when the key was dealt with. Shift moves back; Alt or Ctrl make it refuse the key.
    bool ProcessEnterKey(int Key, Qt::KeyboardModifiers Shift = Qt::NoModifier);
    void SelectNext(bool GoForward);
    void SelectNextControl(QWidget *CurControl, bool GoForward, bool CheckTabStop = true);
    // Runs the after-show step once (normally from the first show).
    void AfterFirstShow();
    // Shows the window and gives it the focus (the Window-menu entry's click).
    void ShowAndFocus();

    // FuncoesForm::FormCtrlAccess with the form's CtrlEnabledRule.
    void CtrlAccess(const QList<QWidget *> &Controls, bool Enable, quint8 Flags = 0);

    // Local settings in the form's section.
    QString ReadFormConfig(const QString &Key, const QString &Default) const;
    QString ReadFormConfig(const QString &Key, const char *Default) const { return ReadFormConfig(Key, QString::fromUtf8(Default)); }
    int ReadFormConfig(const QString &Key, int Default) const;
    bool ReadFormConfig(const QString &Key, bool Default) const;
    double ReadFormConfig(const QString &Key, double Default) const;
    void WriteFormConfig(const QString &Key, const QString &Value, bool DeleteEmpty = false) const;
    void WriteFormConfig(const QString &Key, const char *Value, bool DeleteEmpty = false) const { WriteFormConfig(Key, QString::fromUtf8(Value), DeleteEmpty); }
    void WriteFormConfig(const QString &Key, int Value, bool DeleteEmpty = false) const;
    void WriteFormConfig(const QString &Key, bool Value, bool DeleteEmpty = false) const;
    void WriteFormConfig(const QString &Key, double Value, bool DeleteEmpty = false) const;
    template <typename T> T ReadControlConfig(const QWidget *Control, T Default) const
    {
        return ReadFormConfig(Control->objectName(), Default);
    }
    template <typename T> void WriteControlConfig(const QWidget *Control, T Value, bool DeleteEmpty = false) const
    {
        WriteFormConfig(Control->objectName(), Value, DeleteEmpty);
    }
    // Remembered values: Save stores data controls (by their field's type), plain edits,
    // combo boxes, date-time edits and radio buttons; Load restores the data controls.
    void LoadControlValues(const QList<QWidget *> &Controls);
    void SaveControlValues(const QList<QWidget *> &Controls);
    // Column widths of a list view, under its name followed by the column's caption.
    void LoadListViewColumns(QTreeView *ListView);
    void SaveListViewColumns(QTreeView *ListView);

    int exec() override;
    // Closing frees a window that was not shown modally.
    void done(int result) override;

protected:
    // The handlers descendants override and call as inherited.
    virtual void FormCreate();           // once, before the first show (controls exist then)
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormHide() {}
    virtual void FormCloseDataSets();
    // Key is a Qt key code; setting it to 0 consumes the key.
    virtual void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);
    // Key is the typed text; what it holds afterwards is typed (empty: nothing).
    virtual void FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad);
    // The default entry handler of the form's controls.
    virtual void ControlEnter(QWidget *Sender) {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool ownsEvent(QObject *watched) const;
    bool functionKeyInDroppedList(QObject *watched, QKeyEvent *event);
    // Whether the key is the shortcut of one of the form's own enabled actions.
    bool ownShortcut(const QKeyEvent *event) const;
    bool handleKeyPress(QWidget *receiver, QKeyEvent *event);
    bool handleInputMethod(QWidget *receiver, QInputMethodEvent *event);
    bool dialogKey(int key, Qt::KeyboardModifiers shift);
    void askRequired(QWidget *prev);
    void restoreGeometry();
    void saveGeometry();
    void ensureCreated();
    void formDestroy();

    TBorderStyle borderStyle_ = bsSingle;
    bool created_ = false;
    bool firstShowDone_ = false;
    bool destroyed_ = false;
    bool rewriting_ = false;
    QAction *windowMenuItem_ = nullptr;
    std::exception_ptr showError_;
};
