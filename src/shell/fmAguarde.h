#pragma once
// fmAguarde: the wait window, an animation and a message while something runs. Callers
// bracket their work with Aguarde_Ative and Aguarde_Desative (sections nest) and call
// Aguarde_Processe as often as they like: the window shows at the first call of a section
// and refreshes at most once a second. While it shows, the application's other windows are
// disabled. User-interface thread only.

#include "shell/WaitWindows.h"

class QLabel;

class T_fmAguarde : public TWaitWindow {
    Q_OBJECT
public:
    explicit T_fmAguarde(QWidget *parent = nullptr);

    QWidget *pnAguarde;
    QWidget *JvGIFAnimator;
    QLabel *lbMensagem;

protected:
    void FormCreate() override;
    void FormHide() override;
};

namespace fmAguarde {

// Begins a wait section: the next Aguarde_Processe shows at once.
void Aguarde_Ative();
// Shows or refreshes the wait window (not more than once a second). Animation names the
// classic animation file and is not used: the window has its own.
void Aguarde_Processe(const QString &Animation, const QString &Caption, const QString &Message);
// Ends a wait section; the window goes when no section is left.
void Aguarde_Desative();

// The window while it exists, and the nesting count (it may fall below 0 with unbalanced
// calls; the next Aguarde_Ative lifts it to 1).
T_fmAguarde *Window();
int NestingCount();

} // namespace fmAguarde
