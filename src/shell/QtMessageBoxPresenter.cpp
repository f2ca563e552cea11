/*
 * Turns Windows-style message box flags into a QMessageBox with Portuguese button captions, and
 * the clicked button back into an ID code. Before a box opens, the active window and its focused
 * control are pushed on a list. A later call to closed() pops the newest entry and restores the
 * focus, so each show() needs one closed() after it, innermost box first.
 */
#include "shell/QtMessageBoxPresenter.h"

#include "core/values/Funcoes.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

namespace Funcoes {

namespace {

void giveFocusBack(QWidget *window, QWidget *control)
{
    try {
        if (window) {
            window->show();
            window->activateWindow();
        }
        if (control) control->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        // The form may be on its way out; the caller still gets its answer.
    }
}

int exec(const QString &caption, const QString &text, unsigned flags)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // The second hex digit of the flags picks the icon and the lowest one the button set, so each
    // is masked out before comparing.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QList<QPushButton *> buttons;
    QPushButton *escapeButton = nullptr;
    switch (flags & 0x0F) {
    case MB_YESNO:
        buttons << box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole)
                << box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        escapeButton = buttons[1];
        break;
    case MB_YESNOCANCEL:
        buttons << box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole)
                << box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole)
                << box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        escapeButton = buttons[2];
        break;
    default:
        buttons << box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        escapeButton = buttons[0];
        break;
    }
    int defaultIndex = 0;
    if (flags & MB_DEFBUTTON2) defaultIndex = 1;
    if (flags & MB_DEFBUTTON3) defaultIndex = 2;
    // An index past the last button falls back to the first: MB_DEFBUTTON2 on a box with only OK
    // still selects OK.
    box.setDefaultButton(buttons.value(defaultIndex, buttons.first()));
    box.setEscapeButton(escapeButton);
    box.exec();
    const auto *clicked = box.clickedButton();
    // Only the position counts, in the order the buttons were added. With no clicked button the
    // index is -1, which reads as IDNO or IDCANCEL below, never as IDYES.
    const int index = buttons.indexOf(static_cast<QPushButton *>(const_cast<QAbstractButton *>(clicked)));
    switch (flags & 0x0F) {
    case MB_YESNO: return index == 0 ? IDYES : IDNO;
    case MB_YESNOCANCEL: return index == 0 ? IDYES : index == 1 ? IDNO : IDCANCEL;
    default: return IDOK;
    }
}

} // namespace

int QtMessageBoxPresenter::show(const QString &caption, const QString &text, unsigned flags)
{
    QWidget *window = QApplication::activeWindow();
    // Must be read before exec(), because the open box takes the focus.
    returns_.append({window, window ? window->focusWidget() : nullptr, (flags & 0x0F) != MB_OK});
    return exec(caption, text, flags);
}

void QtMessageBoxPresenter::closed()
{
    if (returns_.isEmpty()) return;
    // Popped before the focus moves, so a box opened by a focus handler finds the list already
    // settled.
    const Return r = returns_.takeLast();
    if (r.question) {
        if (r.window) giveFocusBack(r.window, r.control);
    } else if (r.control) {
        // The window is looked up now, as the control may have changed forms meanwhile.
        giveFocusBack(r.control->window(), r.control);
    }
}

void QtMessageBoxPresenter::beep(unsigned)
{
    QApplication::beep();
}

} // namespace Funcoes
