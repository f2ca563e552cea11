#include "shell/DataBaseForm.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"
#include "shell/ds.h"
#include "shell/fm.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <cmath>
#include <memory>

#include <xlsxwriter.h>

namespace DataBaseForm {

// =============================================================================================
// Data-form registry

namespace {

struct TDataForm {
    QString FormClass;
    QPointer<QAction> MenuItem;
    QPointer<TDataSource> DataSource;
    QString Table;

    bool mayOpen() const { return MenuItem && MenuItem->isVisible() && MenuItem->isEnabled(); }
};

QList<TDataForm> &dataForms()
{
    static QList<TDataForm> forms;
    return forms;
}

// The hourglass while a window is built, whatever happens.
struct Hourglass {
    Hourglass() { Funcoes::StartWait(); }
    ~Hourglass() { Funcoes::StopWait(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

} // namespace

void AddDataForm(const QString &FormClass, QAction *MenuItem, TDataSource *DataSource, const QString &Table)
{
    dataForms().append({FormClass, MenuItem, DataSource, Table.trimmed()});
}

void ClearDataForms() { dataForms().clear(); }

bool FormRegistrada(const QString &FormClass)
{
    for (const TDataForm &f : dataForms())
        if (f.FormClass == FormClass) return true;
    return false;
}

QStringList FormClasses()
{
    QStringList classes;
    for (const TDataForm &f : dataForms())
        if (!classes.contains(f.FormClass)) classes << f.FormClass;
    return classes;
}

QAction *FormMenuItem(const QString &FormClass)
{
    for (const TDataForm &f : dataForms())
        if (f.FormClass == FormClass && f.MenuItem) return f.MenuItem;
    return nullptr;
}

QIcon FormMenuIcon(const QString &FormClass)
{
    for (const TDataForm &f : dataForms())
        if (f.FormClass == FormClass && f.MenuItem && !f.MenuItem->icon().isNull()) return f.MenuItem->icon();
    return {};
}

QString RecordFormFor(const TDataSource *DataSource)
{
    if (!DataSource) return {};
    for (const TDataForm &f : dataForms())
        if (f.DataSource == DataSource && f.mayOpen()) return f.FormClass;
    return {};
}

QString RecordFormForTable(const QString &Table)
{
    const QString table = Table.trimmed();
    if (table.isEmpty()) return {};
    QString found;
    bool allowed = false;
    for (const TDataForm &f : dataForms()) {
        if (f.Table.compare(table, Qt::CaseInsensitive) != 0) continue;
        if (!found.isEmpty() && f.FormClass != found) return {};
        found = f.FormClass;
        allowed = allowed || f.mayOpen();
    }
    return allowed ? found : QString();
}

QString RecordFormForList(TDataSource *ListSource)
{
    if (!ListSource) return {};
    if (QString formClass = RecordFormFor(ListSource); !formClass.isEmpty()) return formClass;
    // A data source that has an entry but whose menu item is out of the user's reach stays
    // closed: its table leads nowhere else.
    for (const TDataForm &f : dataForms())
        if (f.DataSource == ListSource) return {};
    TDataSet *list = ListSource->DataSet();
    return list ? RecordFormForTable(GetDataSetTableName(list)) : QString();
}

bool OpenLookupRecordForm(T_fm *Form, QWidget *Lookup)
{
    auto *lookup = qobject_cast<TDBLookupComboBox *>(Lookup);
    if (!lookup) return false;
    TDataSource *source = lookup->DataSource();
    TDataSet *dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet || !(dataSet->isEditing() || source->AutoEdit)) return false;
    const QString formClass = RecordFormForList(lookup->ListSource());
    if (formClass.isEmpty()) return false;

    std::unique_ptr<QWidget> window;
    {
        Hourglass wait;
        window.reset(Janelas::Cria(formClass, Form));
    }
    auto *dialog = qobject_cast<T_ds *>(window.get());
    if (!dialog) {
        qWarning("DataBaseForm: %s is registered for F9 but is no record dialog", qPrintable(formClass));
        return false;
    }

    // The dialog closes its datasets when it ends: the new row's key is taken as it is posted.
    QVariant newKey;
    const QString keyField = lookup->KeyField();
    TDataSet *formDataSet = dialog->CheckedFormDataSet();
    TDataSetNotifyEvent afterPost = formDataSet->AfterPost;
    formDataSet->AfterPost = [&newKey, keyField, afterPost](TDataSet *d) {
        if (afterPost) afterPost(d);
        if (TField *key = d->FindField(keyField)) newKey = key->Value();
    };
    const bool confirmed = dialog->ExecuteInsert(QString(), 0, true);
    formDataSet->AfterPost = afterPost;

    TField *field = lookup->Field();
    if (confirmed && field && field->CanModify() && !Funcoes::VarIsNullOrEmpty(newKey)) {
        if (auto *list = qobject_cast<TQuery *>(lookup->ListSource() ? lookup->ListSource()->DataSet() : nullptr);
            list && list->Active())
            list->Requery();
        source->Edit();
        if (dataSet->isEditing()) field->SetValue(newKey);
    }
    return true;
}

// =============================================================================================
// Spreadsheets

std::function<bool(const QString &)> OpenSpreadsheet = [](const QString &FileName) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()));
};

QString GetDataSetTableName(TDataSet *DataSet) { return DataBase::GetTableName(DataSet); }

namespace {

// The most rows a worksheet holds besides its header row.
constexpr int MaxRows = LXW_ROW_MAX - 1;
// The longest text a cell holds.
constexpr int MaxCellText = 32767;

enum class TKind { Text, Whole, Real, Boolean, Date, DateTime, Time };

struct TColumn {
    TField *field;
    TKind kind;
    lxw_format *format = nullptr;
};

TKind kindOf(TFieldType type)
{
    switch (type) {
    case TFieldType::Smallint: case TFieldType::Integer: case TFieldType::Word:
    case TFieldType::LargeInt: case TFieldType::AutoInc:
        return TKind::Whole;
    case TFieldType::Float: case TFieldType::Currency: case TFieldType::BCD:
        return TKind::Real;
    case TFieldType::Boolean:
        return TKind::Boolean;
    case TFieldType::Date:
        return TKind::Date;
    case TFieldType::DateTime:
        return TKind::DateTime;
    case TFieldType::Time:
        return TKind::Time;
    default:
        return TKind::Text;
    }
}

// A worksheet name: at most 31 characters, none of []:*?/\ and no apostrophe at its ends.
QString sheetName(const QString &title)
{
    QString name;
    for (QChar c : title)
        name += (c.category() == QChar::Other_Control || QStringLiteral("[]:*?/\\").contains(c)) ? u'_' : c;
    name = Funcoes::CortaTexto(name.trimmed(), 31);
    while (name.startsWith(u'\'')) name.remove(0, 1);
    while (name.endsWith(u'\'')) name.chop(1);
    return name.trimmed().isEmpty() ? QStringLiteral("Planilha1") : name;
}

[[noreturn]] void writeFailed(const QString &fileName, const QString &cause)
{
    throw Exception(QStringLiteral("Desculpe, a planilha \"%1\" não pôde ser gravada (%2). Por favor, verifique se "
                                   "há espaço livre no disco e se a pasta permite gravar, e tente de novo.")
                        .arg(QDir::toNativeSeparators(fileName), cause));
}

void check(lxw_error error, const QString &fileName)
{
    if (error != LXW_NO_ERROR) writeFailed(fileName, QString::fromUtf8(lxw_strerror(error)));
}

// A date column shows the time only when some row has one.
bool hasTimeOfDay(TDataSet *dataSet, TField *field)
{
    for (int row = 0, n = dataSet->RecordCount(); row < n; ++row) {
        const QVariant v = dataSet->RowValue(row, field);
        if (Funcoes::VarIsNullOrEmpty(v)) continue;
        const double days = Funcoes::VarAsDateTime(v).value();
        if (days != std::floor(days)) return true;
    }
    return false;
}

// The workbook, freed with whatever it holds when writing stops half-way.
struct Workbook {
    lxw_workbook *book = nullptr;
    ~Workbook()
    {
        if (book) lxw_workbook_free(book);
    }
};

} // namespace

QString ExportFolder()
{
    const QString folder = Funcoes::AdjustFolderTerm(
        Funcoes::AdjustFolderTerm(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        + QStringLiteral("Planilhas"));
    if (!QFileInfo(folder).isDir()) {
        QDir().mkpath(folder);
        Funcoes::TornaPrivado(folder);
    }
    return folder;
}

QString ExportBaseName(const QString &Title)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    for (QChar c : Title) {
        const QChar::Category category = c.category();
        const bool control = category == QChar::Other_Control || category == QChar::Other_Format
                             || category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
        name += (control || refused.contains(c)) ? u'_' : c;
    }
    // No hidden file, no "." or ".." and no name that ends in a blank or a dot.
    auto trim = [](QChar c) { return c == u'.' || c.isSpace(); };
    while (!name.isEmpty() && trim(name.front())) name.remove(0, 1);
    while (!name.isEmpty() && trim(name.back())) name.chop(1);
    name = Funcoes::CortaTexto(name, 100);
    while (!name.isEmpty() && trim(name.back())) name.chop(1);
    return name.isEmpty() ? QStringLiteral("Planilha") : name;
}

void WriteSpreadsheet(TDataSet *DataSet, const QString &FileName, const QString &SheetTitle)
{
    QList<TColumn> columns;
    for (TField *field : DataSet->Fields()) {
        // Pictures and other binary columns say nothing in a cell.
        if (field->DataType() == TFieldType::Blob || field->DataType() == TFieldType::Bytes) continue;
        TKind kind = kindOf(field->DataType());
        if (kind == TKind::DateTime && !hasTimeOfDay(DataSet, field)) kind = TKind::Date;
        columns.append({field, kind});
    }
    const int rows = DataSet->RecordCount();
    if (rows > MaxRows)
        Funcoes::MyExcept_Sorry(QStringLiteral("uma planilha comporta no máximo %1 linhas e a consulta tem %2. Por "
                                               "favor, restrinja a consulta e exporte de novo.")
                                    .arg(QLocale().toString(MaxRows), QLocale().toString(rows)));
    if (columns.size() > LXW_COL_MAX)
        Funcoes::MyExcept_Sorry(QStringLiteral("uma planilha comporta no máximo %1 colunas.").arg(LXW_COL_MAX));

    // The file is made here, owner-only, before anything is in it; the writer then fills it in
    // place. An existing file (or a link in its place) is replaced, never written through.
    if (QFileInfo(FileName).isSymLink() || QFileInfo::exists(FileName)) {
        if (!QFile::remove(FileName))
            writeFailed(FileName, QStringLiteral("o arquivo existente não pôde ser substituído; feche-o se estiver aberto"));
    }
    {
        QFile file(FileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            writeFailed(FileName, file.errorString());
    }
    bool done = false;
    struct RemoveUnlessDone {
        const QString &name;
        const bool &done;
        ~RemoveUnlessDone()
        {
            if (!done) QFile::remove(name);
        }
    } removeUnlessDone{FileName, done};

    const QByteArray path = QFile::encodeName(FileName);
    // The rows go through temporary files in this run's private folder, not into memory.
    QByteArray tmpdir = QFile::encodeName(Funcoes::TempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    Workbook book;
    book.book = workbook_new_opt(path.constData(), &options);
    if (!book.book) writeFailed(FileName, QStringLiteral("memória insuficiente"));
    lxw_worksheet *sheet = workbook_add_worksheet(book.book, sheetName(SheetTitle).toUtf8().constData());
    if (!sheet) sheet = workbook_add_worksheet(book.book, "Planilha1");
    if (!sheet) writeFailed(FileName, QStringLiteral("a planilha não pôde ser criada"));

    lxw_format *header = workbook_add_format(book.book);
    format_set_bold(header);
    auto numberFormat = [&](const char *code) {
        lxw_format *f = workbook_add_format(book.book);
        format_set_num_format(f, code);
        return f;
    };
    lxw_format *whole = numberFormat("0");
    // Written with the file's own separators; a spreadsheet shows them as its locale says.
    lxw_format *real = numberFormat("#,##0.00");
    lxw_format *date = numberFormat("dd/mm/yyyy");
    lxw_format *dateTime = numberFormat("dd/mm/yyyy hh:mm");
    lxw_format *time = numberFormat("hh:mm:ss");

    for (int c = 0; c < columns.size(); ++c) {
        TColumn &column = columns[c];
        double width = 12;
        switch (column.kind) {
        case TKind::Whole: column.format = whole; width = 10; break;
        case TKind::Real: column.format = real; width = 14; break;
        case TKind::Date: column.format = date; width = 11; break;
        case TKind::DateTime: column.format = dateTime; width = 17; break;
        case TKind::Time: column.format = time; width = 10; break;
        case TKind::Boolean: width = 8; break;
        case TKind::Text: width = qBound(10, column.field->Size() > 0 ? column.field->Size() : 30, 50); break;
        }
        const QString name = column.field->FieldName();
        // room for the filter's button beside the name
        width = std::max(width, double(name.size()) + 4);
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr), FileName);
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), name.toUtf8().constData(), header), FileName);
    }

    for (int row = 0; row < rows; ++row) {
        const lxw_row_t r = lxw_row_t(row + 1);
        for (int c = 0; c < columns.size(); ++c) {
            const TColumn &column = columns[c];
            const QVariant v = DataSet->RowValue(row, column.field);
            if (Funcoes::VarIsNullOrEmpty(v)) continue;
            const lxw_col_t col = lxw_col_t(c);
            lxw_error error = LXW_NO_ERROR;
            switch (column.kind) {
            case TKind::Whole:
                error = worksheet_write_number(sheet, r, col, double(v.toLongLong()), column.format);
                break;
            case TKind::Real:
                error = worksheet_write_number(sheet, r, col,
                                               column.field->DataType() == TFieldType::Float
                                                   ? Funcoes::VarAsFloat(v)
                                                   : Funcoes::VarAsCurrency(v).toDouble(),
                                               column.format);
                break;
            case TKind::Boolean:
                error = worksheet_write_boolean(sheet, r, col, Funcoes::VarAsBoolean(v), nullptr);
                break;
            case TKind::Date: case TKind::DateTime: case TKind::Time: {
                // A date-time is the spreadsheet's own serial number: days since 30/12/1899.
                const double days = Funcoes::VarAsDateTime(v).value();
                if (days == 0 && column.kind != TKind::Time) continue;   // no date
                error = worksheet_write_number(sheet, r, col, days, column.format);
                break;
            }
            case TKind::Text: {
                const QString text = Funcoes::CortaTexto(Funcoes::VarAsString(v), MaxCellText);
                if (!text.isEmpty()) error = worksheet_write_string(sheet, r, col, text.toUtf8().constData(), nullptr);
                break;
            }
            }
            check(error, FileName);
        }
    }
    if (!columns.isEmpty())
        check(worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows), lxw_col_t(columns.size() - 1)), FileName);

    lxw_workbook *closing = book.book;
    book.book = nullptr;   // closing frees it, whatever it answers
    check(workbook_close(closing), FileName);
    // Should the writer have made the file anew, it is owner-only all the same.
    if (!Funcoes::TornaPrivado(FileName)) writeFailed(FileName, QStringLiteral("o acesso ao arquivo não pôde ser restrito"));
    done = true;
}

namespace {

// A name for a new spreadsheet in the export folder: the title, the moment and, when that
// is taken, a number.
QString newExportFile(const QString &title)
{
    const QString stem = ExportFolder() + ExportBaseName(title) + u'_'
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString name = stem + QStringLiteral(".xlsx");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QStringLiteral("_%1.xlsx").arg(n);
    return name;
}

void open(const QString &fileName)
{
    if (OpenSpreadsheet && OpenSpreadsheet(fileName)) return;
    Funcoes::Alerta(QStringLiteral("A planilha foi gravada em \"%1\", mas nenhum programa de planilhas pôde abri-la. "
                                   "Por favor, abra o arquivo pelo seu programa de planilhas.")
                        .arg(QDir::toNativeSeparators(fileName)));
}

} // namespace

QString ExportDatasetToExcel(TQuery *Query, const QString &Name)
{
    QString fileName;
    {
        Hourglass wait;
        DataBase::AbreDataSet(Query);
        struct Close {
            TQuery *query;
            ~Close() { DataBase::FechaDataSet(query); }
        } close{Query};
        fileName = newExportFile(Name);
        WriteSpreadsheet(Query, fileName, Name);
    }
    open(fileName);
    return fileName;
}

QString ExcelQueryView(const QString &SQL, TConnection *Connection, const QString &FileName)
{
    const QString fileName = FileName.isEmpty() ? newExportFile(QStringLiteral("Consulta")) : FileName;
    {
        Hourglass wait;
        TQuery query;
        query.Connection = Connection ? Connection : TConnection::Default();
        query.LockType = ltReadOnly;
        query.SetSQL(SQL);
        DataBase::AbreDataSet(&query);
        struct Close {
            TQuery *query;
            ~Close() { DataBase::FechaDataSet(query); }
        } close{&query};
        WriteSpreadsheet(&query, fileName);
    }
    open(fileName);
    return fileName;
}

} // namespace DataBaseForm
