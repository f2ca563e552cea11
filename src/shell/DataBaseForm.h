#pragma once
// DataBaseForm: two services of the form framework that have nothing else in common.
//
// Spreadsheets. A dataset or a query becomes a new .xlsx file: a bold header row of the
// column names with an AutoFilter on it, then the rows, numbers formatted by column type
// (whole numbers "0", reals and money "#,##0.00", which a Brazilian spreadsheet shows as
// #.##0,00), dates as dates. The file holds data only: no connection, no query, no
// credential. It is readable by its owner only and is opened with the desktop's program for
// spreadsheets. New files go to the user's own folder "Planilhas" under the program's data
// location (~/.local/share/<program>/Planilhas, mode 0700), named after the report's title;
// no title can lead a file out of that folder.
//
// The data-form registry. The main window registers each record form (by the class name the
// window registry Janelas opens) with the menu item that opens it and the shared data source
// whose rows it maintains. F9 on a lookup bound to that data source opens the form to insert
// a row and puts the new row's key into the lookup's field, provided the user may open the
// form from the menu (its item visible and enabled). A lookup whose list is a query of its own
// form (a modal window keeps its lists private, and its menu is out of reach while it is
// open) reaches the form through the table its list reads, when one form only is registered
// for that table. The main window gives each child window the icon of its menu item from
// here, and the rights question asks here which menu item stands for a form.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QIcon>
#include <functional>

class QAction;
class QWidget;
class TConnection;
class TDataSet;
class TDataSource;
class TQuery;
class T_fm;

namespace DataBaseForm {

// =============================================================================================
// Data-form registry

// Appends an entry; entries are never removed and searches take the first match. Table, when
// given, is the table the form maintains: lookups on private lists of that table reach the
// form through it. It is named rather than read from the data source, whose SQL a shared list
// may write only as it opens.
void AddDataForm(const QString &FormClass, QAction *MenuItem, TDataSource *DataSource = nullptr,
                 const QString &Table = {});
template <typename F> void AddDataForm(QAction *MenuItem, TDataSource *DataSource = nullptr, const QString &Table = {})
{
    AddDataForm(QString::fromLatin1(F::staticMetaObject.className()), MenuItem, DataSource, Table);
}
// Empties the registry (the program's end; tests).
void ClearDataForms();
// Whether any entry names the class.
bool FormRegistrada(const QString &FormClass);
// The classes of the entries, each once, in registration order.
QStringList FormClasses();
// The menu item of the first entry of the class that has one, or nullptr.
QAction *FormMenuItem(const QString &FormClass);
// The icon of the first entry of the class whose menu item has one (a null icon when none
// has): the child window's icon.
QIcon FormMenuIcon(const QString &FormClass);
// The class of the first entry for the data source whose menu item is visible and enabled;
// empty when there is none.
QString RecordFormFor(const TDataSource *DataSource);
// The class of the form registered for a table (letter case ignored) whose menu item is
// visible and enabled; empty when none is, or when the table's entries name more than one
// class (a table such as Fornecedores holds suppliers, sellers and users alike: which
// register was meant cannot be told).
QString RecordFormForTable(const QString &Table);
// The register a lookup's list offers: the entry of its data source, else the one of the
// table its list's dataset reads.
QString RecordFormForList(TDataSource *ListSource);

// F9 on a lookup combo (installed as fm::OpenLookupRecordForm): when the lookup's data source
// has a dataset that is being edited or edits automatically and its list has a registered
// record form the user may open (RecordFormForList), opens that form (through Janelas, owned
// by Form) to insert a row; once confirmed, re-reads the list and puts the new row's key into the
// lookup's field. True when a form was opened (the key is consumed).
bool OpenLookupRecordForm(T_fm *Form, QWidget *Lookup);

// =============================================================================================
// Spreadsheets

// The main table of a dataset's SQL (DataBase::GetTableName): empty for other datasets.
QString GetDataSetTableName(TDataSet *DataSet);

// Opens a written spreadsheet with the desktop's program (QDesktopServices); tests replace
// it. False when nothing could open it.
extern std::function<bool(const QString &FileName)> OpenSpreadsheet;

// The folder of new spreadsheets, with a trailing "/", made owner-only when missing.
QString ExportFolder();
// A report title as a file's base name: path separators, control characters and the
// characters file systems refuse become "_", leading and trailing dots and blanks go, at most
// 100 characters; "Planilha" when nothing is left.
QString ExportBaseName(const QString &Title);

// Writes the rows of a dataset (as it shows them: its filter and order) to a spreadsheet.
// FileName is replaced when it exists; the file is made owner-only before any row is written.
// The dataset must be open. Raises, naming the file, when it cannot be written. Above, when
// given, takes the first cell and the titles come on the second row.
void WriteSpreadsheet(TDataSet *DataSet, const QString &FileName, const QString &SheetTitle = {},
                      const QString &Above = {});

// Exports the query's rows to a new spreadsheet named after Name (a report's title) in
// ExportFolder and opens it. A closed plain SELECT (no fields, filter, order or events of its
// own) is never opened: its rows go from the engine to the file one at a time, none held. Any
// other query is opened and closed with the counted open and written as it shows its rows.
// Returns the file written.
QString ExportDatasetToExcel(TQuery *Query, const QString &Name);
// Runs SQL on Connection (nullptr: the default connection) and writes its rows to FileName
// (replaced when it exists) or, when empty, to a new file in ExportFolder, a SELECT's rows one
// at a time as they come; then opens it. Returns the file written.
QString ExcelQueryView(const QString &SQL, TConnection *Connection = nullptr, const QString &FileName = {});

} // namespace DataBaseForm
