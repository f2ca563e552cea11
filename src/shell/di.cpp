/*
 * Extends the record dialog into a report dialog whose options are the row of an in-memory table.
 * Preview and print both run the same OK handler; okSender_ tells them apart, and Preview is
 * derived from it once the inherited handler has passed. The namespace di holds the report
 * printer, one choice shared by the whole program, and the replaceable functions that query the
 * platform and ask the operator.
 */
#include "shell/di.h"

#include "core/db/DataSet.h"
#include "shell/FuncoesForm.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>
#include <memory>

namespace di {

// The static local is created on the first call and lives until the program ends, so a choice made
// in one dialog holds for the next.
TReportPrinter &ReportPrinter()
{
    static TReportPrinter printer;
    return printer;
}

// Falls back to the first printer listed when the platform names no default; value(0) yields an
// empty name when the list is empty.
std::function<QString()> CurrentPrinter = [] {
    QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) name = QPrinterInfo::availablePrinterNames().value(0);
    return name;
};

// The dialog works on a temporary QPrinter that starts from the current choice. The choice is
// written back only on acceptance, so cancelling leaves it untouched.
std::function<bool(QWidget *, TReportPrinter &)> PrintDialog = [](QWidget *parent, TReportPrinter &choice) {
    QPrinter printer(QPrinter::HighResolution);
    if (!choice.PrinterName.isEmpty()) printer.setPrinterName(choice.PrinterName);
    printer.setPageSize(choice.PageSize);
    // owned by the form while it runs, freed afterwards
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    if (dialog->exec() != QDialog::Accepted) return false;
    choice.PrinterName = printer.printerName();
    choice.PageSize = printer.pageLayout().pageSize();
    return true;
};

// Tests the platform's current printer first: without one the line is empty, even if a report
// printer was chosen earlier.
QString PrinterLine()
{
    const QString current = CurrentPrinter ? CurrentPrinter() : QString();
    if (current.isEmpty()) return {};
    const TReportPrinter &printer = ReportPrinter();
    // no printer chosen for reports yet: they go to the platform's current one
    const QString name = printer.PrinterName.isEmpty() ? current : printer.PrinterName;
    return QStringLiteral("Impressora: ") + name + QStringLiteral("; Papel: ") + printer.PageSize.name();
}

void EditOptions(TDataSet *table)
{
    if (!table->Active()) table->Open();
    table->Edit();
}

} // namespace di

T_di::T_di(QWidget *parent) : T_ds(parent)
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
    // Index 1 places the print button between OK and Cancel.
    if (auto *buttons = qobject_cast<QBoxLayout *>(pnBotoes->layout())) buttons->insertWidget(1, buImprimir);
    pnBotoes->setMinimumWidth(248);   // at least the design's, wider when the buttons need it

    buConfigurar = new QPushButton(QStringLiteral("Confi&gurar..."), pnConfirmacao);
    buConfigurar->setObjectName(QStringLiteral("buConfigurar"));
    buConfigurar->setMinimumSize(75, 25);
    // at the left edge of the button bar, on the row of the other buttons
    if (auto *bar = qobject_cast<QBoxLayout *>(pnConfirmacao->layout()))
        if (auto *row = qobject_cast<QBoxLayout *>(bar->itemAt(bar->count() - 1)->layout())) {
            // The spacing takes index 0, so the button follows at index 1, before everything
            // already in the row.
            row->insertSpacing(0, 8);
            row->insertWidget(1, buConfigurar);
        }

    // The default sender: the OK button and F12 call buOKClick directly, without passing through
    // ClickOK.
    okSender_ = buOK;
    fm::Handle(buImprimir, &QPushButton::clicked, this, [this] { ClickOK(buImprimir); });
    fm::Handle(buConfigurar, &QPushButton::clicked, this, [this] { buConfigurarClick(); });
}

void T_di::FormCreate()
{
    Preview = true;
    T_ds::FormCreate();
    // the dialog base put Cancel right after OK
    setTabOrder(buOK, buImprimir);
    setTabOrder(buImprimir, buCancelar);
    SetAutoInsert(false);
}

void T_di::FormShow()
{
    T_ds::FormShow();
    di::EditOptions(tbListagem);
    Engine.FocusFirst();
}

// The sender is reset by a destructor, so it also happens when a check throws; otherwise a later
// preview would be taken for a print. As a result, OKSender names the print button only while the
// OK handlers run.
void T_di::ClickOK(QObject *Sender)
{
    okSender_ = Sender;
    struct Restore {
        T_di *form;
        ~Restore() { form->okSender_ = form->buOK; }
    } restore{this};
    buOKClick();
}

void T_di::buOKClick()
{
    T_ds::buOKClick();
    // Set after the inherited handler, so an exception there leaves the previous value.
    // Descendants can read it once this method has returned.
    Preview = okSender_ == buOK;
}

void T_di::buConfigurarClick()
{
    if (di::PrintDialog) di::PrintDialog(this, di::ReportPrinter());
}

void T_di::tbListagemAfterPost(TDataSet *)
{
    // When the dialog stays open after OK, the posted row goes back into edit so the options can
    // be changed for another run.
    if (!CloseAfterOK) tbListagem->Edit();
}
