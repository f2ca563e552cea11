/*
 * Turns the record dialog into one for report options, which are held in an in-memory table set as
 * the form's dataset. The constructor adds the print and configure buttons to the inherited side
 * column and lays the form out again with a status bar below. Printing runs the same buOKClick as
 * previewing: ClickOK notes the button first, and okSender_ is what tells the two apart. The
 * printer line is written on creation and again after a confirmed print dialog.
 */
#include "shell/fmDI.h"

#include "core/db/DataSet.h"
#include "shell/FuncoesForm.h"
#include "shell/di.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>

T_fmDI::T_fmDI(QWidget *parent) : T_fmDS(parent)
{
    tbListagem = new TMemTable(this);
    tbListagem->setObjectName(QStringLiteral("tbListagem"));
    tbListagem->BeforePost = [this](TDataSet *d) { tbListagemBeforePost(d); };
    tbListagem->AfterPost = [this](TDataSet *d) { tbListagemAfterPost(d); };
    SetFormDataSet(tbListagem);

    buOK->setText(QStringLiteral("&Visualizar"));
    buImprimir = new QPushButton(QStringLiteral("Im&primir"), pnBotoes);
    buImprimir->setObjectName(QStringLiteral("buImprimir"));
    buImprimir->setMinimumSize(75, 25);
    FuncoesForm::SetTag(buImprimir, 1);
    buCancelar->setText(QStringLiteral("Fecha&r"));
    if (auto *buttons = qobject_cast<QBoxLayout *>(pnBotoes->layout())) buttons->insertWidget(1, buImprimir);
    pnBotoes->setFixedHeight(104);

    bvSep0 = new QFrame(pnConfirmacao);
    bvSep0->setObjectName(QStringLiteral("bvSep0"));
    bvSep0->setFrameShape(QFrame::HLine);
    bvSep0->setFrameShadow(QFrame::Sunken);
    buConfigurar = new QPushButton(QStringLiteral("Confi&gurar..."), pnConfirmacao);
    buConfigurar->setObjectName(QStringLiteral("buConfigurar"));
    buConfigurar->setMinimumSize(75, 25);
    side_ = qobject_cast<QBoxLayout *>(pnConfirmacao->layout());
    if (side_) {
        // under the OK buttons, before the stretch that closes the column
        side_->insertWidget(1, bvSep0);
        side_->insertWidget(2, buConfigurar, 0, Qt::AlignLeft);
        side_->setContentsMargins(0, 0, 6, 0);
    }

    pnCampos->setContentsMargins(4, 4, 4, 4);

    // the status bar along the bottom, under the fields and the side column
    sbDI = new QStatusBar(this);
    sbDI->setObjectName(QStringLiteral("sbDI"));
    sbDI->setSizeGripEnabled(false);
    // A widget holds one layout at a time, so the inherited one must go before the new root can be
    // installed. Deleting a layout leaves its widgets alive, and pnCampos and pnConfirmacao are
    // placed again below.
    delete layout();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(pnCampos, 1);
    row->addWidget(pnConfirmacao);
    root->addLayout(row, 1);
    root->addWidget(sbDI);

    okSender_ = buOK;
    fm::Handle(buImprimir, &QPushButton::clicked, this, [this] { ClickOK(buImprimir); });
    fm::Handle(buConfigurar, &QPushButton::clicked, this, [this] { buConfigurarClick(); });
}

void T_fmDI::FormCreate()
{
    Preview = true;
    T_fmDS::FormCreate();
    // the dialog base put Cancel right after OK
    setTabOrder(buOK, buImprimir);
    setTabOrder(buImprimir, buCancelar);
    ShowPrinterLine();
}

void T_fmDI::ShowPrinterLine()
{
    // without a printer the bar keeps what it says
    const QString line = di::PrinterLine();
    if (!line.isEmpty()) sbDI->showMessage(line);
}

void T_fmDI::FormShow()
{
    T_fmDS::FormShow();
    di::EditOptions(tbListagem);
    Engine.FocusFirst();
}

void T_fmDI::ClickOK(QObject *Sender)
{
    okSender_ = Sender;
    // The destructor puts buOK back even when buOKClick throws, so a failed print does not make
    // the next plain OK count as a print.
    struct Restore {
        T_fmDI *form;
        ~Restore() { form->okSender_ = form->buOK; }
    } restore{this};
    buOKClick();
}

void T_fmDI::buOKClick()
{
    T_fmDS::buOKClick();
    Preview = okSender_ == buOK;
}

void T_fmDI::buConfigurarClick()
{
    // PrintDialog is a replaceable hook: while it is unset the click does nothing, and a cancelled
    // dialog leaves the status bar alone.
    if (di::PrintDialog && di::PrintDialog(this, di::ReportPrinter())) ShowPrinterLine();
}

void T_fmDI::tbListagemAfterPost(TDataSet *)
{
    // When the dialog stays open after OK, the posted row goes back into edit state so that the
    // options can be changed for another run.
    if (!CloseAfterOK) tbListagem->Edit();
}
