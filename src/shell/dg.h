#pragma once
// dg: the record dialog a grid browser opens on its focused row (T_dg). Four buttons in the
// bottom bar, with their keys (Ctrl+Page Up, Page Up, Page Down, Ctrl+Page Down), move the
// browser's grid to its first, previous, next or last row, and the dialog follows: it shows
// the record of the row the grid now stands on.
//
// The browser sets GridView, and the key fields of its rows in GridKeyFieldNames, after it
// creates the dialog; the dialog follows the grid only when those are the key fields it
// located its record by (KeyFieldNames).

#include "shell/ds.h"

#include <QtCore/QPointer>

class QAction;
class QToolButton;
class TDBGrid;

class T_dg : public T_ds {
    Q_OBJECT
public:
    explicit T_dg(QWidget *parent = nullptr);

    // None until the browser sets it (the dialog is created before it is shown).
    QPointer<TDBGrid> GridView;
    QString GridKeyFieldNames;

    QToolButton *buPrimeiro;
    QToolButton *buAnterior;
    QToolButton *buProximo;
    QToolButton *buUltimo;
    QAction *acPrimeiro;
    QAction *acAnterior;
    QAction *acProximo;
    QAction *acUltimo;

protected:
    // The one handler of the four actions and their buttons.
    virtual void acPrimeiroExecute(QObject *Sender);
};
