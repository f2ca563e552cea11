#pragma once
// di: the report dialog on the bottom-bar record dialog (T_di). The row of the in-memory
// table tbListagem holds the report's options; "&Visualizar" (buOK) previews, "Im&primir"
// prints (Tag 1) and a descendant's export button carries Tag 2. Each of them runs OK, which
// checks and posts the options; the descendant then builds the report in its own OK handler,
// after the inherited one, reading Preview and the Tag of OKSender(). "Confi&gurar..." runs
// the print dialog on the report printer.
//
// The report printer and the print dialog are shared with the side-button twin T_fmDI.

#include "shell/ds.h"

#include <QtGui/QPageSize>
#include <functional>

class QPushButton;
class TMemTable;

namespace di {
// The printer reports go to, as the operator last chose it in a print dialog: an empty name
// is the platform's current printer.
struct TReportPrinter {
    QString PrinterName;
    QPageSize PageSize{QPageSize::A4};
};
TReportPrinter &ReportPrinter();
// The platform's current printer (its default printer), empty when it has none. Reads the
// platform's printer information; tests put a printer of their own here.
extern std::function<QString()> CurrentPrinter;
// Runs the platform's print dialog over Parent on Printer; true when the operator confirmed
// it, Printer then holding the choice. Tests answer it in place of the operator.
extern std::function<bool(QWidget *Parent, TReportPrinter &Printer)> PrintDialog;
// "Impressora: <name>; Papel: <paper>" for the report printer; empty when the platform has
// no printer.
QString PrinterLine();
// Opens the options table and puts its one row in edit.
void EditOptions(TDataSet *table);
} // namespace di

class T_di : public T_ds {
    Q_OBJECT
public:
    explicit T_di(QWidget *parent = nullptr);

    TMemTable *tbListagem;
    QPushButton *buImprimir;
    QPushButton *buConfigurar;
    // True after "&Visualizar"; false after printing or exporting.
    bool Preview = true;
    // The button whose click ran the last OK (buOK also for F12).
    QObject *OKSender() const { return okSender_; }

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    virtual void buConfigurarClick();
    virtual void tbListagemBeforePost(TDataSet *DataSet) {}
    virtual void tbListagemAfterPost(TDataSet *DataSet);
    // Runs OK as if Sender had been clicked (the print and export buttons).
    void ClickOK(QObject *Sender);

private:
    QObject *okSender_;
};
