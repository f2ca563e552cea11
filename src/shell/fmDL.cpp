/*
 * Arranges the panels and buttons inherited from TOkCancelDialog: the fields take all the spare
 * width, and OK above Cancel stands in a column at their right.
 */
#include "shell/fmDL.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

T_fmDL::T_fmDL(QWidget *parent) : TOkCancelDialog(parent)
{
    // The designed column width is the least it gets: buttons that want more widen it.
    pnConfirmacao->setMinimumWidth(81);
    // Fixed keeps the column at the width its buttons ask for, so widening the dialog enlarges
    // only the fields.
    pnConfirmacao->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pnBotoes->setFixedHeight(73);
    auto *buttons = new QVBoxLayout(pnBotoes);
    buttons->setContentsMargins(0, 8, 6, 0);
    buttons->setSpacing(7);
    buttons->addWidget(buOK);
    buttons->addWidget(buCancelar);
    buttons->addStretch(1);
    auto *column = new QVBoxLayout(pnConfirmacao);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pnBotoes);
    column->addStretch(1);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(pnCampos, 1);
    root->addWidget(pnConfirmacao);
}
