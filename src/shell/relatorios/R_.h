#pragma once
// R_: the base of every printed report. It holds the report (qrRelatorio), its detail band
// and its read-only query, binds the query to the database and opens it with a readable error
// report, counts printed rows, follows the printer's paper, shades alternate rows on fine
// printers and, when report auditing is on, writes one audit row and keeps a PDF copy of
// the report as it was last previewed or printed, once, when the form goes.

#include "shell/relatorios/Relatorio.h"

#include <QtCore/QObject>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;
class TQuery;

namespace R_ {
// Whether reports are audited: the shared setting, read once per run. Tests put their own.
extern std::function<bool()> AuditarRelatorios;
// The text viewer that shows query errors and the administrator's SQL. Tests read it.
extern std::function<void(const QString &Caption, const QString &Text)> TextViewer;
// The folder of a report's audit copies: Base + "REPORTS/" + user part + "/" + title part
// + "/", each part without accents and reduced to blanks, digits and the letters A to Z,
// "Outros" when nothing remains.
QString PastaDeAuditoria(const QString &Base, const QString &User, const QString &Title);
// The part of a folder name a user name or a title leaves (see PastaDeAuditoria).
QString ParteDaPasta(const QString &Text);
// Where audit copies go: the work folder of System.ini, else a private folder under this
// user's data location.
QString BaseDeAuditoria();
} // namespace R_

class T_R_ : public QObject {
    Q_OBJECT
public:
    explicit T_R_(QObject *parent = nullptr);
    ~T_R_() override;

    TQuickRep *qrRelatorio;
    TQRBand *qrbnDetalhe;
    TQuery *qeRelatorio;

    int AuditCount = 0;
    bool Previewed = false;
    bool Printed = false;

    // The printer the report goes to: the report printer of the report dialogs, a PDF
    // writer on a computer without a printer.
    QPrinter *Printer() const { return printer_.get(); }

    // Lays the report out (the before-print steps first); false when it has nothing to print.
    bool Prepare();
    // The preview, modal; Previewed once it closes.
    void Preview();
    // Prints at once; without a printer the operator names a PDF file.
    void Print();
    // The rows of the query to a spreadsheet, captioned with the title.
    void ExportToExcel();
    // The audit row and the PDF copy (once; only with auditing on). Runs at destruction.
    void AuditReport();

    bool IsHighResolutionPrinter() const;
    QColor AlternateRowColor() const;
    // Rows printed by the bands wired to the counter.
    int PrintedRows() const { return qrbnDetalhe->Tag; }

    // The preview window's print button.
    void PrintFromPreview() { Print(); }

protected:
    // The before-print steps; descendants add theirs after calling the inherited one. Clear
    // PrintReport to print nothing.
    virtual void qrRelatorioBeforePrint(bool &PrintReport);
    void qrbnDetalheAfterPrint(TQRBand *Sender, bool BandPrinted);
    void qeRelatorioBeforeOpen(TDataSet *DataSet);
    // The criteria the report dialog set (the caption of qrlbDescricao), empty when none.
    QString Criterios() const;

private:
    std::unique_ptr<QPrinter> printer_;
    bool prepared_ = false;
};
