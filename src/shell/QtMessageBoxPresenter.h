#pragma once
// The message boxes of the program: QMessageBox dialogs with the buttons, icon and default
// button of the flags. Escape and the close button answer Cancel (or No when there is no
// Cancel). A question gives the focus back to the form that was active; a notice to the
// control that had it, on whatever form holds it.

#include "core/values/Funcoes.h"

namespace Funcoes {

class QtMessageBoxPresenter : public MessageBoxPresenter {
public:
    int show(const QString &caption, const QString &text, unsigned flags) override;
    void beep(unsigned flags) override;
};

} // namespace Funcoes
