/*
 * Both handlers act through the base grid: one swaps the pressed key through its reference
 * parameter, the other appends a row when focus enters an empty dataset.
 */
#include "shell/DBCtrlGrid2.h"

#include <QtGui/QGuiApplication>

TDBCtrlGrid2::TDBCtrlGrid2(QWidget *parent) : TDBCtrlGrid(parent)
{
    OnKeyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) { Grid2KeyDown(sender, key, shift); };
    OnEnter = [this](QObject *sender) { Grid2Enter(sender); };
}

void TDBCtrlGrid2::Grid2KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = Qt::Key_Tab;
        return;
    }
    if (Key != Qt::Key_Up && Key != Qt::Key_Down) return;
    TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!ds || !ds->isEditing()) return;   // browsing: the arrows move between rows
    // Only end the row: the typed input is written, then posted or, untouched, cancelled.
    Key = Qt::Key_Escape;
    // Key is replaced before this call, so it no longer holds the arrow even if posting throws.
    DBControls::CheckBrowseMode(ds);
}

void TDBCtrlGrid2::Grid2Enter(QObject *)
{
    TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    // The state test keeps a row already being inserted from getting a second append.
    if (!ds || !ds->Active() || !ds->IsEmpty() || DataSource()->State() != dsBrowse) return;
    // A button still held means a click brought the focus, which must not start a row.
    if (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)) return;
    DoKey(gkAppend);
}
