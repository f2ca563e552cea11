/*
 * Adds first, previous, next and last buttons to the record dialog. Buttons and shortcuts share
 * four actions, which all end in acPrimeiroExecute: it moves the dataset behind the browser's grid
 * and then has the dialog locate the record of the row reached. The browser must have set GridView
 * and GridKeyFieldNames for both steps to happen.
 */
#include "shell/dg.h"

#include "core/db/DataSet.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtGui/QAction>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QToolButton>

T_dg::T_dg(QWidget *parent) : T_ds(parent)
{
    // The first two members are references to the dialog's own pointers, so the loop below fills
    // those pointers as it creates each pair.
    struct Botao {
        QToolButton *&button;
        QAction *&action;
        const char *buttonName, *actionName, *hint;
        QKeySequence keys;
    };
    const Botao botoes[] = {
        {buPrimeiro, acPrimeiro, "buPrimeiro", "acPrimeiro", "Primeiro", QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {buAnterior, acAnterior, "buAnterior", "acAnterior", "Anterior", QKeySequence(Qt::Key_PageUp)},
        {buProximo, acProximo, "buProximo", "acProximo", "Próximo", QKeySequence(Qt::Key_PageDown)},
        {buUltimo, acUltimo, "buUltimo", "acUltimo", "Último", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
    };
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(8, 0, 0, 0);
    strip->setSpacing(0);
    for (const Botao &b : botoes) {
        b.action = new QAction(QString::fromUtf8(b.hint), this);
        b.action->setObjectName(QString::fromUtf8(b.actionName));
        b.action->setToolTip(QString::fromUtf8(b.hint));
        b.action->setShortcut(b.keys);
        // A shortcut works only through a widget that holds the action, so the action is added to
        // the dialog itself.
        addAction(b.action);
        b.button = new QToolButton(pnConfirmacao);
        b.button->setObjectName(QString::fromUtf8(b.buttonName));
        b.button->setDefaultAction(b.action);
        b.button->setAutoRaise(true);
        b.button->setFixedSize(22, 21);
        // Clicking a button leaves the focus in the field being edited.
        b.button->setFocusPolicy(Qt::NoFocus);
        FuncoesForm::SetTag(b.button, 4);
        strip->addWidget(b.button);
        // The pointer is copied for the handler because b refers to the local table, which is gone
        // by the time the action fires.
        QAction *action = b.action;
        fm::Handle(action, &QAction::triggered, this, [this, action] { acPrimeiroExecute(action); });
    }
    buPrimeiro->setArrowType(Qt::LeftArrow);
    buAnterior->setArrowType(Qt::LeftArrow);
    buProximo->setArrowType(Qt::RightArrow);
    buUltimo->setArrowType(Qt::RightArrow);
    // at the left of the button bar, on the row of OK and Cancel
    if (auto *bar = qobject_cast<QBoxLayout *>(pnConfirmacao->layout()))
        if (auto *row = qobject_cast<QBoxLayout *>(bar->itemAt(bar->count() - 1)->layout())) row->insertLayout(0, strip);
}

void T_dg::acPrimeiroExecute(QObject *Sender)
{
    TDataSet *rows = GridView && GridView->DataSource() ? GridView->DataSource()->DataSet() : nullptr;
    if (!rows || !rows->Active()) return;
    if (Sender == acPrimeiro || Sender == buPrimeiro) rows->First();
    else if (Sender == acAnterior || Sender == buAnterior) rows->Prior();
    else if (Sender == acProximo || Sender == buProximo) rows->Next();
    else if (Sender == acUltimo || Sender == buUltimo) rows->Last();
    else return;
    // The grid has already moved at this point; only the dialog stays where it is when the key
    // fields differ. Letter case is ignored, but the order of the names counts.
    if (GridKeyFieldNames.isEmpty() || GridKeyFieldNames.compare(KeyFieldNames(), Qt::CaseInsensitive) != 0) return;
    // An empty grid has no current row to take key values from.
    if (rows->IsEmpty()) return;
    LocateKey(KeyFieldNames(), rows->FieldValues(GridKeyFieldNames));
}
