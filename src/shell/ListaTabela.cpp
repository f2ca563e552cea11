/*
 * Lays a dataset out as pages of text rows for a printer, a PDF file or the preview. TListTabela
 * turns fields into columns, works out the records per page from the grid of TListagem, and draws
 * a page by walking the dataset's cursor. The page count, the seek to a page and the drawing
 * depend on the same row arithmetic, so they must change together. TDataSetReport wraps this for
 * callers: it owns the printer, asks for range and file, and puts the dataset back on its record
 * afterwards.
 */
#include "shell/ListaTabela.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "shell/Listagem.h"
#include "shell/di.h"
#include "shell/fmPreviewDB.h"
#include "shell/fmProgresso.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <algorithm>

namespace ListaTabela {

std::function<bool(QWidget *, QPrinter &, int, int &, int &)> PrintDialog =
    [](QWidget *parent, QPrinter &printer, int maxPage, int &fromPage, int &toPage) {
        printer.setCollateCopies(true);
        printer.setFromTo(1, maxPage);
        QPrintDialog dialog(&printer, parent);
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies |
                          QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        dialog.setMinMax(1, maxPage);
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The printer reports page 0 when no range was set; that case, like a choice other than a
        // range, prints from 1 to maxPage.
        if (dialog.printRange() == QAbstractPrintDialog::PageRange && printer.fromPage() > 0) {
            fromPage = printer.fromPage();
            toPage = printer.toPage();
        } else {
            fromPage = 1;
            toPage = maxPage;
        }
        return true;
    };

std::function<QString(QWidget *, const QString &)> PdfFileDialog = [](QWidget *parent, const QString &suggested) {
    QString file = QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar a listagem em PDF"), suggested,
                                                QStringLiteral("Documentos PDF (*.pdf)"));
    if (!file.isEmpty() && !file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    return file;
};

std::unique_ptr<QPrinter> NewPrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const di::TReportPrinter &chosen = di::ReportPrinter();
    const QString current = di::CurrentPrinter ? di::CurrentPrinter() : QString();
    // No current printer means PDF output. With one, an empty chosen name leaves the printer
    // QPrinter picked by itself.
    if (current.isEmpty()) printer->setOutputFormat(QPrinter::PdfFormat);
    else if (!chosen.PrinterName.isEmpty()) printer->setPrinterName(chosen.PrinterName);
    printer->setPageSize(chosen.PageSize);
    return printer;
}

namespace {

// The listing's title as a file name in the documents folder: characters a file name cannot
// hold become "_", so the name never leaves that folder.
QString suggestedPdf(const QString &title)
{
    QString name = title.trimmed();
    for (QChar &c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|' || c < u' ')
            c = u'_';
    while (name.startsWith(u'.')) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("Listagem");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

} // namespace ListaTabela

// ---------------------------------------------------------------------------------------------

TListTabela::TListTabela(TDataSet *DataSet, QPaintDevice *Device, QPrinter *Printer, const QString &Title)
    : title_(Title), dataSet_(DataSet), listagem_(std::make_unique<TListagem>(Device, Printer))
{
    if (!DataSet->IndexFieldNames().isEmpty())
        title_ += QStringLiteral(" por ") + DataBase::GetDisplayLabels(DataSet, DataSet->IndexFieldNames());
    // A lookup field gets no column of its own; TListField prints it beside its key field.
    for (TField *field : DataSet->Fields())
        if (field->Visible && (field->FieldKind() == fkData || field->FieldKind() == fkCalculated))
            fields_.push_back(std::make_unique<TListField>(field));
}

TListTabela::~TListTabela() = default;

// Text starts at column 1, so of 80 columns 78 are used and the first and last stay blank.
int TListTabela::usableWidth() const { return listagem_->ColunasPorLinha() - 2; }

int TListTabela::LinhasPorRegistro() const
{
    // With width 78 and three columns of 30, used goes 31, 62, and 62 + 30 passes 78, giving 2
    // lines. The breaks must match those of ImprimirLinha, or a page could take more rows than
    // were counted.
    const int width = usableWidth();
    int lines = 1, used = 0;
    for (const auto &field : fields_) {
        // a column that would end beyond the line starts the next one (a first column wider
        // than the line counts a line of its own too)
        if (used + field->Largura() > width) {
            ++lines;
            used = 0;
        }
        used += field->Largura() + 1;
    }
    return lines;
}

int TListTabela::RegistrosPorPagina(int Page) const
{
    // On a page of 66 rows with one-line records, page 1 has its rule in row 4, headers in row 5
    // and records in rows 6 to 62, so 57 rows; later pages start their records in row 3 and get
    // 60. The footer rule takes row 63.
    const int rows = listagem_->LinhasPorPagina() - (Page == 1 ? 3 : 0) - 6;
    const int lines = LinhasPorRegistro();
    // a record of several lines repeats its headers above each of them
    const int perRecord = lines == 1 ? 1 : lines * 2;
    // Two-line records take 4 rows: 57 / 4 gives 14. At least 1 is returned, which keeps
    // NumeroDePaginas from dividing by zero.
    return std::max(1, rows / perRecord);
}

int TListTabela::NumeroDePaginas() const
{
    // With 57 records on page 1 and 60 on later ones, 200 records leave 143, rounded up to 3 more
    // pages: 4 in all. An empty dataset still has one page.
    const int rest = dataSet_->RecordCount() - RegistrosPorPagina(1);
    if (rest <= 0) return 1;
    const int later = RegistrosPorPagina(2);
    return 1 + (rest + later - 1) / later;
}

void TListTabela::ImprimirLinha(int &ColumnIndex, bool Values)
{
    const int width = usableWidth();
    // Writes below the pen's row, so consecutive calls go down the page without being given a row.
    const int row = listagem_->LinhaAtual() + 1;
    const int count = int(fields_.size());
    int used = 0;
    listagem_->MoverPara(row, 1);
    while (ColumnIndex < count) {
        const TListField &field = *fields_[ColumnIndex];
        // A column wider than the line is cut to it. It still counts as written, so ColumnIndex
        // moves on and the caller's loop ends.
        const QString text = (Values ? field.Texto() : field.Titulo()).left(width);
        if (!Values) {
            listagem_->SetEstilo(true);
            listagem_->SetCor(QColor(192, 192, 192));
        }
        listagem_->Escrever(row, 1 + used, text);
        if (!Values) {
            listagem_->SetEstilo(false);
            listagem_->SetCor(Qt::black);
        }
        used += int(text.size());
        ++ColumnIndex;
        if (ColumnIndex >= count || used + 1 + fields_[ColumnIndex]->Largura() > width) break;
        ++used;   // the blank between columns
    }
    listagem_->MoverPara(row, 1 + used);
}

void TListTabela::position(int Page)
{
    if (Page == 1) {
        dataSet_->First();
        return;
    }
    // The previous page left the cursor on this page's first record, so printing in sequence needs
    // no seek.
    if (Page == lastPage_ + 1) return;
    ListaTabela::WaitCursor wait;
    dataSet_->First();
    // Page 4, with 57 and then 60 records per page, skips 57 + 60 * 2 = 177 records.
    dataSet_->MoveBy(RegistrosPorPagina(1) + RegistrosPorPagina(2) * (Page - 2));
}

void TListTabela::ImprimirPagina(int Page)
{
    TListagem &l = *listagem_;
    const int rows = l.LinhasPorPagina();
    const int columns = l.ColunasPorLinha();
    const int width = columns - 2;

    if (Page == 1) {
        l.SetEstilo(true);
        l.SetTamanho(2);
        l.Escrever(1, 1, Funcoes::ApplicationTitle());
        l.SetTamanho(1.5);
        l.Escrever(3, 1, title_);
        l.SetTamanho(1);
        l.SetEstilo(false);
        // The rule leaves the pen on its row, and ImprimirLinha continues below it: row 5 here,
        // row 2 on later pages.
        l.Linha(4, 1, width);
    } else {
        l.Linha(1, 1, width);
    }

    position(Page);
    const bool multiLine = LinhasPorRegistro() > 1;
    const int perPage = RegistrosPorPagina(Page);
    const int count = int(fields_.size());
    // Headers and values begin at the same column and have equal widths, so both lines break
    // alike.
    auto printRecord = [&](bool headers) {
        int values = 0;
        do {
            if (headers) {
                int titles = values;
                ImprimirLinha(titles, false);
            }
            ImprimirLinha(values, true);
        } while (values < count);
        // LinhaFina does not move the pen, so the next record takes the very next row.
        if (multiLine) l.LinhaFina(l.LinhaAtual(), 1, columns - 1);
    };
    if (dataSet_->IsEmpty()) {
        // the headers over one line of blank values
        printRecord(true);
    } else {
        for (int printed = 0; printed < perPage && !dataSet_->Eof(); ++printed) {
            printRecord(printed == 0 || multiLine);
            // After the last record of a full page this stands on the next page's first one, which
            // position relies on.
            dataSet_->Next();
        }
    }

    l.Linha(rows - 3, 1, width);
    if (Page == 1) {
        l.SetEstilo(false, true);
        l.Escrever(rows - 2, 1,
                   Funcoes::FormatDateTime(QStringLiteral("ddd, dd/mmm/yyyy hh:nn"),
                                           TDateTime::fromQDateTime(QDateTime::currentDateTime())));
        l.SetEstilo(false);
    }
    const QString pages = QStringLiteral("Página %1 de %2").arg(Page).arg(NumeroDePaginas());
    // Ends where the rule ends: at 80 columns "Página 2 de 4" has 13 characters and covers columns
    // 65 to 77.
    l.Escrever(rows - 2, columns - 2 - int(pages.size()), pages);
    lastPage_ = Page;
}

bool TListTabela::ImprimirPaginas(int FromPage, int ToPage)
{
    QPrinter *printer = listagem_->Printer();
    const TBookmark bookmark = dataSet_->GetBookmark();
    dataSet_->DisableControls();
    // The destructor runs on success, on cancel and on an exception, and ends the document before
    // the controls are enabled and the cursor returns to its record. Pages drawn before a cancel
    // stay in the document.
    struct Restore {
        TListTabela *lista;
        TBookmark bookmark;
        ~Restore()
        {
            fmProgresso::Progresso();
            lista->listagem_->End();
            lista->dataSet_->EnableControls();
            if (bookmark && lista->dataSet_->BookmarkValid(bookmark)) lista->dataSet_->GotoBookmark(bookmark);
        }
    } restore{this, bookmark};

    // Begin starts the print job, so its name must be set first.
    printer->setDocName(title_);
    if (!listagem_->Begin()) {
        if (printer->outputFormat() == QPrinter::PdfFormat)
            Funcoes::MyExcept_Sorry(QStringLiteral("não foi possível gravar o arquivo \"%1\". Verifique se a pasta existe e "
                                                   "aceita gravação, e tente de novo.")
                                        .arg(printer->outputFileName()));
        Funcoes::MyExcept_Sorry(QStringLiteral("não foi possível imprimir na impressora \"%1\". Verifique se ela está "
                                               "ligada e disponível, e tente de novo.")
                                    .arg(printer->printerName()));
    }
    // With 0 here, a range that begins after page 1 makes position seek rather than rely on where
    // the cursor is.
    lastPage_ = 0;
    const int total = ToPage - FromPage + 1;
    for (int page = FromPage; page <= ToPage; ++page) {
        const int at = page - FromPage + 1;
        if (!fmProgresso::Progresso(at, total, QStringLiteral("Imprimindo a página %1 de %2").arg(at).arg(total)))
            return false;
        // Begin already opened the first sheet; a call before that page would put out a blank one.
        if (page > FromPage) printer->newPage();
        ImprimirPagina(page);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

TDataSetReport::TDataSetReport(TDataSet *DataSet, const QString &Title)
    : dataSet_(DataSet), title_(Title), printer_(ListaTabela::NewPrinter())
{
}

TDataSetReport::~TDataSetReport() = default;

void TDataSetReport::Visualizar()
{
    // the pages move the dataset: the windows over it stay where they were
    const TBookmark bookmark = dataSet_->GetBookmark();
    dataSet_->DisableControls();
    // Declared before the preview, so it is destroyed after it: the dataset is restored once the
    // preview is gone.
    struct Restore {
        TDataSet *dataSet;
        TBookmark bookmark;
        ~Restore()
        {
            dataSet->EnableControls();
            if (bookmark && dataSet->BookmarkValid(bookmark)) dataSet->GotoBookmark(bookmark);
        }
    } restore{dataSet_, bookmark};
    T_fmPreviewDB preview(dataSet_, title_, printer_.get(), QApplication::activeWindow());
    preview.exec();
}

void TDataSetReport::Imprimir()
{
    QWidget *owner = QApplication::activeWindow();
    TListTabela lista(dataSet_, printer_.get(), printer_.get(), title_);
    const int pages = lista.NumeroDePaginas();
    int from = 1, to = pages;
    if (!ListaTabela::PrintDialog || !ListaTabela::PrintDialog(owner, *printer_, pages, from, to)) return;
    // Of 4 pages, a range of 3 to 9 becomes 3 to 4, and 3 to 1 becomes 3 to 3.
    from = std::clamp(from, 1, pages);
    to = std::clamp(to, from, pages);
    if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty()) {
        // no printer on this computer: the listing goes to a PDF file
        const QString file =
            ListaTabela::PdfFileDialog ? ListaTabela::PdfFileDialog(owner, ListaTabela::suggestedPdf(lista.Titulo())) : QString();
        if (file.isEmpty()) return;
        printer_->setOutputFileName(file);
    }
    lista.ImprimirPaginas(from, to);
}
