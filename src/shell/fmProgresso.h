#pragma once
// fmProgresso: the progress window, one or two bars with their texts and "Cancelar". Long
// loops call Progresso as often as they like: the window shows at the first call, refreshes
// fully at most every half second while only the second bar advances, and answers false
// once the user pressed "Cancelar" (read on full refreshes; it stays set until the window is
// closed with Progresso()). While it shows, the application's other windows are disabled.
// User-interface thread only.

#include "shell/WaitWindows.h"

class QFrame;
class QLabel;
class QProgressBar;

class T_fmProgresso : public TCancelWaitWindow {
    Q_OBJECT
public:
    explicit T_fmProgresso(QWidget *parent = nullptr);

    QLabel *lbProgresso;
    QProgressBar *pbProgresso;
    QFrame *dlshSep;
    QLabel *lbProgresso2;
    QProgressBar *pbProgresso2;

    // The bars as the callers set them (the widgets show them clamped to their range).
    int Position = 0, Max = 0, Position2 = 0, Max2 = 0;
};

namespace fmProgresso {

// One bar; Text above it.
bool Progresso(int Position, int Max, const QString &Text);
// Two bars (the second shown when Max2 is not 1), Text2 above the second.
bool Progresso(int Position, int Max, const QString &Text, int Position2, int Max2, const QString &Text2);
// The same, the window placed below Form.
bool Progresso(QWidget *Form, int Position, int Max, const QString &Text);
bool Progresso(QWidget *Form, int Position, int Max, const QString &Text, int Position2, int Max2,
               const QString &Text2);
// Closes the progress window.
void Progresso();

// The four showing forms: false once "Cancelar" was pressed.
bool SubProgresso(QWidget *Form, int Position, int Max, const QString &Text, int Position2, int Max2,
                  const QString &Text2);

// The window while it exists.
T_fmProgresso *Window();

} // namespace fmProgresso
