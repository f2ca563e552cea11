/*
 * Fills a list with one tickable entry per group row and turns the ticks back into a bit mask on
 * OK. Regras runs the dialog modally: it hands the value in through Rules, the first show loads
 * the list and sets the ticks from it, and a confirmed value is copied out to the caller. Between
 * loading and OK the ticks hold the choice, with each item carrying its own bit, and the two
 * buttons are enabled to match them.
 */
#include "shell/fmDB_Regras.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <memory>

T_fmDB_Regras::T_fmDB_Regras(QWidget *parent) : T_dl(parent)
{
    setWindowTitle(QStringLiteral("Regras"));
    lxRegras = new QListWidget(pnCampos);
    lxRegras->setObjectName(QStringLiteral("lxRegras"));
    buTodas = new QPushButton(QStringLiteral(">>"), pnCampos);
    buTodas->setObjectName(QStringLiteral("buTodas"));
    buNenhuma = new QPushButton(QStringLiteral("<<"), pnCampos);
    buNenhuma->setObjectName(QStringLiteral("buNenhuma"));
    for (QPushButton *b : {buTodas, buNenhuma}) {
        b->setAutoDefault(false);
        b->setFixedWidth(40);
    }
    auto *side = new QVBoxLayout;
    side->addWidget(buTodas);
    side->addWidget(buNenhuma);
    side->addStretch();
    auto *fields = new QHBoxLayout(pnCampos);
    fields->addWidget(lxRegras, 1);
    fields->addLayout(side);
    resize(320, 300);

    fm::Handle(buTodas, &QPushButton::clicked, this, [this] { setAll(true); });
    fm::Handle(buNenhuma, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(lxRegras, &QListWidget::itemChanged, this, &T_fmDB_Regras::updateButtons);
}

// Code 3 gives 1 << 3 = 8 and code 30 gives 1073741824, the highest bit below the sign of a 32-bit
// int; a 0 makes loadGroups skip the group.
int T_fmDB_Regras::RuleBit(int Code) { return Code >= 1 && Code <= 30 ? 1 << Code : 0; }

void T_fmDB_Regras::FormShow()
{
    if (!loaded_) {
        loaded_ = true;
        loadGroups();
    }
    T_dl::FormShow();
}

void T_fmDB_Regras::loadGroups()
{
    // Setting flags and check states emits itemChanged, which would run updateButtons for
    // half-built items; the one call at the end does instead.
    const QSignalBlocker quiet(lxRegras);
    lxRegras->clear();
    DataBase::TConsultaAvulsa groups(QStringLiteral("SELECT Código, Descrição FROM Regras ORDER BY Código"));
    for (groups->First(); !groups->Eof(); groups->Next()) {
        const int bit = RuleBit(groups->Fields().at(0)->AsInteger());
        if (!bit) continue;
        auto *item = new QListWidgetItem(groups->Fields().at(1)->AsString(), lxRegras);
        item->setData(Qt::UserRole, bit);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Rules & bit ? Qt::Checked : Qt::Unchecked);
    }
    if (lxRegras->count() > 0) lxRegras->setCurrentRow(0);
    updateButtons();
}

void T_fmDB_Regras::setAll(bool ticked)
{
    {
        const QSignalBlocker quiet(lxRegras);
        for (int i = 0; i < lxRegras->count(); ++i) lxRegras->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    updateButtons();
}

void T_fmDB_Regras::updateButtons()
{
    // An empty list leaves both flags false and so disables both buttons; a mixed list enables
    // both.
    bool someTicked = false, someClear = false;
    for (int i = 0; i < lxRegras->count(); ++i)
        (lxRegras->item(i)->checkState() == Qt::Checked ? someTicked : someClear) = true;
    buTodas->setEnabled(someClear);
    buNenhuma->setEnabled(someTicked);
}

void T_fmDB_Regras::buOKClick()
{
    // Ticks on codes 1 and 3 give 2 | 8 = 10.
    int rules = 0;
    for (int i = 0; i < lxRegras->count(); ++i)
        if (lxRegras->item(i)->checkState() == Qt::Checked) rules |= lxRegras->item(i)->data(Qt::UserRole).toInt();
    Rules = rules;
    T_dl::buOKClick();
}

namespace fmDB_Regras {

bool Regras(int &Rules)
{
    auto form = std::make_unique<T_fmDB_Regras>();
    form->Rules = Rules;
    form->exec();
    if (!form->Confirmed) return false;
    Rules = form->Rules;
    return true;
}

} // namespace fmDB_Regras
