#pragma once
// MyComponents: the item grid of the order and sale forms. A control grid with three rules
// that make typing a list of items fast: Enter moves like Tab, Up and Down first finish the
// row being typed (posting it when it changed, cancelling it when not) without moving, and
// coming into an empty grid from the keyboard starts the first row at once.
//
// The constructor sets the grid's OnKeyDown and OnEnter to Grid2KeyDown and Grid2Enter; a form
// that needs handlers of its own assigns them afterwards and calls these from them.

#include "shell/DBControls.h"

class TDBCtrlGrid2 : public TDBCtrlGrid {
    Q_OBJECT
public:
    explicit TDBCtrlGrid2(QWidget *parent = nullptr);

    void Grid2KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Grid2Enter(QObject *Sender);
};
