#pragma once
// The message boxes of the program: QMessageBox dialogs with the buttons, icon and default
// button of the flags. Escape and the close button answer Cancel (or No when there is no
// Cancel). A question gives the focus back to the form that was active; a notice to the
// control that had it, on whatever form holds it.

#include "core/values/Funcoes.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace Funcoes {

class QtMessageBoxPresenter : public MessageBoxPresenter {
public:
    int show(const QString &caption, const QString &text, unsigned flags) override;
    void beep(unsigned flags) override;
    // Gives the focus back, once the splash window (if any) is back too.
    void closed() override;

private:
    struct Return {
        QPointer<QWidget> window;
        QPointer<QWidget> control;
        bool question = false;
    };
    QList<Return> returns_;   // a box shown while another is open stacks
};

} // namespace Funcoes
