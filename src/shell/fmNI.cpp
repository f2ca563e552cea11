/*
 * Puts a tab control over the whole field panel and adds an export button to the side column,
 * which goes through the same OK path as the other buttons but under its own tag.
 */
#include "shell/fmNI.h"

#include "shell/FuncoesForm.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

T_fmNI::T_fmNI(QWidget *parent) : T_fmDI(parent)
{
    pcCampos = new QTabWidget(pnCampos);
    pcCampos->setObjectName(QStringLiteral("pcCampos"));
    pcCampos->setDocumentMode(true);   // flat tabs
    pcCampos->setFocusPolicy(Qt::NoFocus);
    pcCampos->tabBar()->setFocusPolicy(Qt::NoFocus);
    // Created without a parent because addTab takes ownership of the page.
    tsCampos1 = new QWidget;
    tsCampos1->setObjectName(QStringLiteral("tsCampos1"));
    pcCampos->addTab(tsCampos1, QStringLiteral("Geral"));
    auto *fill = new QVBoxLayout(pnCampos);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(pcCampos);

    buExportar = new QPushButton(QStringLiteral("Exportar"), pnConfirmacao);
    buExportar->setObjectName(QStringLiteral("buExportar"));
    buExportar->setMinimumSize(75, 25);
    buExportar->hide();
    // Without a side column the button simply keeps pnConfirmacao as its parent.
    if (QBoxLayout *side = SideColumn()) side->insertWidget(3, buExportar, 0, Qt::AlignLeft);
    fm::Handle(buExportar, &QPushButton::clicked, this, [this] { ClickOK(buExportar); });
}

void T_fmNI::FormCreate()
{
    // Tagged before the base FormCreate, so that the tag is already there when the base code runs.
    FuncoesForm::SetTag(buExportar, 2);
    T_fmDI::FormCreate();
}
