#pragma once
// ListaTabela: a dataset listed as a paged table of fixed-width columns, on the printer or in
// a preview. Every visible data or calculated field is a column; the columns fill a line and
// go on in the next, and when a record needs more than one line its headers are repeated
// before every record. Page 1 carries the application's and the listing's titles; every page
// ends with a footer "Página n de N".
//
// Printing asks the page range in the print dialog and shows the progress window per page
// ("Cancelar" stops after the page being printed). On a computer without a printer the
// listing is written to a PDF file the operator names.

#include <QtCore/QString>
#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;
class QPrinter;
class QWidget;
class TDataSet;
class TListField;
class TListagem;

namespace ListaTabela {

// The print dialog of a listing over Parent: collation, page range selected and allowed
// between 1 and MaxPage. True when confirmed, FromPage and ToPage then the chosen range (on
// entry 1 and MaxPage) and Printer the chosen printer. Tests answer it in place of the
// operator.
extern std::function<bool(QWidget *Parent, QPrinter &Printer, int MaxPage, int &FromPage, int &ToPage)> PrintDialog;
// Where a listing goes as PDF on a computer without a printer: the file chosen in a save
// dialog over Parent, proposed as Suggested; empty when the operator gave up. Tests answer
// it.
extern std::function<QString(QWidget *Parent, const QString &Suggested)> PdfFileDialog;

// The printer of listings: the report printer chosen in the report dialogs, on its paper; a
// PDF writer when the computer has no printer.
std::unique_ptr<QPrinter> NewPrinter();

} // namespace ListaTabela

class TListTabela {
public:
    // Draws on Device (the printer or a preview's page image); Printer gives the page.
    TListTabela(TDataSet *DataSet, QPaintDevice *Device, QPrinter *Printer, const QString &Title);
    ~TListTabela();
    TListTabela(const TListTabela &) = delete;
    TListTabela &operator=(const TListTabela &) = delete;

    const QString &Titulo() const { return title_; }
    TDataSet *DataSet() const { return dataSet_; }
    TListagem *Listagem() const { return listagem_.get(); }
    const std::vector<std::unique_ptr<TListField>> &Campos() const { return fields_; }

    int LinhasPorRegistro() const;
    int RegistrosPorPagina(int Page) const;
    int NumeroDePaginas() const;
    // Writes one line of headers (Values false) or values from column ColumnIndex on, as many
    // columns as fit; ColumnIndex moves past them.
    void ImprimirLinha(int &ColumnIndex, bool Values);
    // Draws a page; the writer's painter must be active.
    void ImprimirPagina(int Page);
    // Prints the pages on the printer as one document, with the progress window; false when
    // the operator cancelled. Raises when the printer cannot be started.
    bool ImprimirPaginas(int FromPage, int ToPage);

private:
    int usableWidth() const;
    void position(int Page);

    QString title_;
    TDataSet *dataSet_;
    std::unique_ptr<TListagem> listagem_;
    std::vector<std::unique_ptr<TListField>> fields_;
    int lastPage_ = 0;
};

class TDataSetReport {
public:
    TDataSetReport(TDataSet *DataSet, const QString &Title);
    ~TDataSetReport();
    // The preview, modal, over the active window.
    void Visualizar();
    // The print dialog with the page range, then the chosen pages.
    void Imprimir();

private:
    TDataSet *dataSet_;
    QString title_;
    std::unique_ptr<QPrinter> printer_;
};
