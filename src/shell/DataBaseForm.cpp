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
#include <QtCore/QStringEncoder>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <cmath>
#include <memory>
#include <utility>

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

// A column of the sheet: its title, the kind and the declared size of its values.
struct TColumn {
    QString name;
    TFieldType type;
    TKind kind;
    int size;
    lxw_format *format = nullptr;
};

// Pictures and other binary columns say nothing in a cell.
bool shown(TFieldType type) { return type != TFieldType::Blob && type != TFieldType::Bytes; }

QString tooManyRows(qint64 rows)
{
    return QStringLiteral("uma planilha comporta no máximo %1 linhas e a consulta tem %2. Por favor, restrinja a "
                          "consulta e exporte de novo.")
        .arg(QLocale().toString(MaxRows), QLocale().toString(rows));
}

// One spreadsheet being written, its rows in order and in constant memory: the file is made
// here, owner-only, before anything is in it, and removed again unless Finish is reached.
class TSheetWriter {
public:
    TSheetWriter(const QString &fileName, const QString &sheetTitle) : fileName_(fileName)
    {
        file_.name = fileName;
        // The writer then fills the file in place. An existing file (or a link in its place)
        // is replaced, never written through.
        if (QFileInfo(fileName).isSymLink() || QFileInfo::exists(fileName)) {
            if (!QFile::remove(fileName))
                writeFailed(fileName, QStringLiteral("o arquivo existente não pôde ser substituído; feche-o se estiver "
                                                     "aberto"));
        }
        {
            QFile file(fileName);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                writeFailed(fileName, file.errorString());
        }
        file_.made = true;
        const QByteArray path = QFile::encodeName(fileName);
        // The rows go through temporary files in this run's private folder, not into memory.
        QByteArray tmpdir = QFile::encodeName(Funcoes::TempPath());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tmpdir.data();
        book_ = file_.book = workbook_new_opt(path.constData(), &options);
        if (!book_) writeFailed(fileName, QStringLiteral("memória insuficiente"));
        sheet_ = workbook_add_worksheet(book_, sheetName(sheetTitle).toUtf8().constData());
        if (!sheet_) sheet_ = workbook_add_worksheet(book_, "Planilha1");
        if (!sheet_) writeFailed(fileName, QStringLiteral("a planilha não pôde ser criada"));

        header_ = workbook_add_format(book_);
        format_set_bold(header_);
        auto numberFormat = [&](const char *code) {
            lxw_format *f = workbook_add_format(book_);
            format_set_num_format(f, code);
            return f;
        };
        whole_ = numberFormat("0");
        // Written with the file's own separators; a spreadsheet shows them as its locale says.
        real_ = numberFormat("#,##0.00");
        date_ = numberFormat("dd/mm/yyyy");
        dateTime_ = numberFormat("dd/mm/yyyy hh:mm");
        time_ = numberFormat("hh:mm:ss");
    }
    TSheetWriter(const TSheetWriter &) = delete;
    TSheetWriter &operator=(const TSheetWriter &) = delete;

    // A line of its own above the titles (a report's criteria, in the first cell).
    void Above(const QString &text)
    {
        check(worksheet_write_string(sheet_, 0, 0, text.toUtf8().constData(), nullptr), fileName_);
        top_ = 1;
    }

    // The widths and the bold titles of the first row.
    void Header(QList<TColumn> &columns)
    {
        if (columns.size() > LXW_COL_MAX)
            Funcoes::MyExcept_Sorry(QStringLiteral("uma planilha comporta no máximo %1 colunas.").arg(LXW_COL_MAX));
        columns_ = int(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            TColumn &column = columns[c];
            double width = 12;
            switch (column.kind) {
            case TKind::Whole: column.format = whole_; width = 10; break;
            case TKind::Real: column.format = real_; width = 14; break;
            case TKind::Date: column.format = date_; width = 11; break;
            case TKind::DateTime: column.format = dateTime_; width = 17; break;
            case TKind::Time: column.format = time_; width = 10; break;
            case TKind::Boolean: width = 8; break;
            case TKind::Text: width = qBound(10, column.size > 0 ? column.size : 30, 50); break;
            }
            // room for the filter's button beside the name
            width = std::max(width, double(column.name.size()) + 4);
            check(worksheet_set_column(sheet_, lxw_col_t(c), lxw_col_t(c), width, nullptr), fileName_);
            check(worksheet_write_string(sheet_, lxw_row_t(top_), lxw_col_t(c), column.name.toUtf8().constData(), header_), fileName_);
        }
    }

    // A value of the program's types into its cell; Null and empty values leave it empty.
    void Cell(int row, int c, const TColumn &column, const QVariant &v)
    {
        if (Funcoes::VarIsNullOrEmpty(v)) return;
        const lxw_row_t r = lxw_row_t(row + 1 + top_);
        const lxw_col_t col = lxw_col_t(c);
        lxw_error error = LXW_NO_ERROR;
        switch (column.kind) {
        case TKind::Whole:
            error = worksheet_write_number(sheet_, r, col, double(v.toLongLong()), column.format);
            break;
        case TKind::Real:
            error = worksheet_write_number(sheet_, r, col,
                                           column.type == TFieldType::Float ? Funcoes::VarAsFloat(v)
                                                                            : Funcoes::VarAsCurrency(v).toDouble(),
                                           column.format);
            break;
        case TKind::Boolean:
            error = worksheet_write_boolean(sheet_, r, col, Funcoes::VarAsBoolean(v), nullptr);
            break;
        case TKind::Date: case TKind::DateTime: case TKind::Time: {
            // A date-time is the spreadsheet's own serial number: days since 30/12/1899.
            const double days = Funcoes::VarAsDateTime(v).value();
            if (days == 0 && column.kind != TKind::Time) return;   // no date
            error = worksheet_write_number(sheet_, r, col, days, column.format);
            break;
        }
        case TKind::Text: {
            // Texts as they are (most cells), without a copy; only a longer one is cut.
            const QString copy = v.metaType().id() == QMetaType::QString ? QString() : Funcoes::VarAsString(v);
            const QString &text = v.metaType().id() == QMetaType::QString ? *static_cast<const QString *>(v.constData())
                                                                          : copy;
            if (text.isEmpty()) return;
            if (text.size() > MaxCellText) {
                error = worksheet_write_string(sheet_, r, col, Funcoes::CortaTexto(text, MaxCellText).toUtf8().constData(),
                                               nullptr);
                break;
            }
            // UTF-8 in a buffer kept from cell to cell: three bytes at most per UTF-16 unit
            utf8_.resize(text.size() * 3 + 1);
            char *end = encoder_.appendToBuffer(utf8_.data(), text);
            *end = '\0';
            error = worksheet_write_string(sheet_, r, col, utf8_.constData(), nullptr);
            break;
        }
        }
        check(error, fileName_);
    }

    // The filter on the titles over the rows written, the file closed and kept owner-only.
    void Finish(int rows)
    {
        if (columns_ > 0) check(worksheet_autofilter(sheet_, lxw_row_t(top_), 0, lxw_row_t(rows + top_), lxw_col_t(columns_ - 1)), fileName_);
        book_ = nullptr;
        lxw_workbook *closing = std::exchange(file_.book, nullptr);   // closing frees it, whatever it answers
        check(workbook_close(closing), fileName_);
        // Should the writer have made the file anew, it is owner-only all the same.
        if (!Funcoes::TornaPrivado(fileName_)) writeFailed(fileName_, QStringLiteral("o acesso ao arquivo não pôde ser restrito"));
        file_.done = true;
    }

private:
    // The workbook, freed with whatever it holds, and the file, removed, when writing stops
    // half-way (the constructor's own failures included).
    struct TFile {
        QString name;
        bool made = false, done = false;
        lxw_workbook *book = nullptr;
        ~TFile()
        {
            if (book) lxw_workbook_free(book);
            if (made && !done) QFile::remove(name);
        }
    } file_;
    QString fileName_;
    lxw_workbook *book_ = nullptr;
    lxw_worksheet *sheet_ = nullptr;
    lxw_format *header_ = nullptr, *whole_ = nullptr, *real_ = nullptr, *date_ = nullptr, *dateTime_ = nullptr,
               *time_ = nullptr;
    int columns_ = 0;
    int top_ = 0;   // rows above the titles
    QByteArray utf8_;
    QStringEncoder encoder_{QStringEncoder::Utf8};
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

void WriteSpreadsheet(TDataSet *DataSet, const QString &FileName, const QString &SheetTitle, const QString &Above)
{
    QList<TColumn> columns;
    QList<TField *> fields;
    for (TField *field : DataSet->Fields()) {
        if (!shown(field->DataType())) continue;
        TKind kind = kindOf(field->DataType());
        if (kind == TKind::DateTime && !hasTimeOfDay(DataSet, field)) kind = TKind::Date;
        columns.append({field->FieldName(), field->DataType(), kind, field->Size()});
        fields.append(field);
    }
    const int rows = DataSet->RecordCount();
    if (rows > MaxRows) Funcoes::MyExcept_Sorry(tooManyRows(rows));
    if (columns.size() > LXW_COL_MAX)
        Funcoes::MyExcept_Sorry(QStringLiteral("uma planilha comporta no máximo %1 colunas.").arg(LXW_COL_MAX));

    TSheetWriter sheet(FileName, SheetTitle);
    if (!Above.isEmpty()) sheet.Above(Above);
    sheet.Header(columns);
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns.size(); ++c) sheet.Cell(row, c, columns[c], DataSet->RowValue(row, fields[c]));
    sheet.Finish(rows);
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

namespace {

// The statement as the inside of another: without its closing semicolon, and on lines of its
// own, so that a comment at its end closes nothing.
QString inner(const QString &sql)
{
    QString s = sql.trimmed();
    while (s.endsWith(u';')) s = s.chopped(1).trimmed();
    return QStringLiteral("(\n") + s + QStringLiteral("\n)");
}

// Whether a query's rows can go from the engine to the file one at a time, never all held: a
// closed plain query whose rows the dataset would show just as the engine gives them (no
// fields, filter, order or events of its own), a SELECT, outside a transaction.
bool streamable(TQuery *query)
{
    if (query->Active() || query->metaObject() != &TQuery::staticMetaObject || !query->Fields().isEmpty()) return false;
    if (query->Filtered() || query->OnFilterRecord || !query->IndexFieldNames().isEmpty() || !query->Sort().isEmpty())
        return false;
    if (query->BeforeOpen || query->AfterOpen || query->AfterScroll || query->OnCalcFields) return false;
    return query->SQL().trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive);
}

// Whether some row of the statement holds a date-time column's value with a time of day, asked
// of the engine: it stops at the first one and sends no rows.
bool anyTimeOfDay(TConnection &connection, const QString &body, const QVariantList &params, int count, int column)
{
    QStringList names;
    for (int i = 0; i < count; ++i) names << QStringLiteral("gb_c%1").arg(i);
    const QString value = names[column];
    const QString condition = connection.Provider() == prPostgreSQL
                                  ? QStringLiteral("CAST(") + value + QStringLiteral(" AS TIME) <> TIME '00:00'")
                                  : QStringLiteral("strftime('%H:%M:%f', ") + value + QStringLiteral(") <> '00:00:00.000'");
    const QString sql = QStringLiteral("WITH gb_q (") + names.join(QStringLiteral(", ")) + QStringLiteral(") AS ") + body
                        + QStringLiteral("\nSELECT 1 FROM gb_q WHERE ") + condition + QStringLiteral(" LIMIT 1");
    return !connection.Select(sql, params).rows.isEmpty();
}

// The columns told by the engine differ from those the statement was described with.
struct TColumnsChanged {};

// Writes a streamable query's rows to the file as the engine hands them. False, with nothing
// written, when the dataset must read them instead (a column typed by its values, or the
// statement refused: the dataset's open then tells it as it always does).
bool streamSpreadsheet(TQuery *query, const QString &fileName, const QString &sheetTitle)
{
    TConnection *connection = nullptr;
    TSqlRows head;
    const QString sql = query->SQL();
    const QVariantList params = query->Parameters().Values();
    const QString body = inner(sql);
    QList<TColumn> columns;
    QList<int> positions;
    try {
        connection = query->ActiveConnection();
        if (!connection || !connection->Connected() || connection->InTransaction()) return false;
        // The columns and their types, without a row read.
        head = connection->Select(QStringLiteral("SELECT * FROM ") + body + QStringLiteral(" gb_q LIMIT 0"), params);
        for (int i = 0; i < head.columns.size(); ++i) {
            const TColumnInfo &info = head.columns[i];
            if (info.type == TFieldType::Variant || info.type == TFieldType::Unknown) return false;
            if (!shown(info.type)) continue;
            TKind kind = kindOf(info.type);
            if (kind == TKind::DateTime && !anyTimeOfDay(*connection, body, params, int(head.columns.size()), i))
                kind = TKind::Date;
            columns.append({info.name, info.type, kind, info.size});
            positions.append(i);
        }
    } catch (const EDatabaseError &) {
        return false;
    }
    if (columns.size() > LXW_COL_MAX)
        Funcoes::MyExcept_Sorry(QStringLiteral("uma planilha comporta no máximo %1 colunas.").arg(LXW_COL_MAX));

    TSheetWriter sheet(fileName, sheetTitle);
    int rows = 0;
    bool tooMany = false;
    try {
        connection->SelectEach(
            sql, params,
            [&](const QVector<QVariant> &row) {
                if (rows == MaxRows) {
                    tooMany = true;
                    return false;
                }
                for (int c = 0; c < columns.size(); ++c) sheet.Cell(rows, c, columns[c], row[positions[c]]);
                ++rows;
                return true;
            },
            [&](const QList<TColumnInfo> &described) {
                if (described.size() != head.columns.size()) throw TColumnsChanged{};
                for (int c = 0; c < columns.size(); ++c) {
                    const TColumnInfo &info = described[positions[c]];
                    if (info.type != columns[c].type) throw TColumnsChanged{};
                    columns[c].name = info.name;
                    columns[c].size = info.size;
                }
                sheet.Header(columns);
            });
        if (tooMany) {
            const QVariant all = connection->Select(QStringLiteral("SELECT COUNT(*) FROM ") + body + QStringLiteral(" gb_q"),
                                                    params)
                                     .rows.value(0)
                                     .value(0);
            Funcoes::MyExcept_Sorry(tooManyRows(all.toLongLong()));
        }
    } catch (const TColumnsChanged &) {
        return false;
    } catch (EDatabaseError &e) {
        // as the dataset's open tells a failure: the statement to whom may see it, the
        // message under the dataset's name
        DataBase::RegistraFalha(e);
        e.setMessage(query->Name() + QStringLiteral(":\n") + e.message());
        throw;
    }
    sheet.Finish(rows);
    return true;
}

} // namespace

QString ExportDatasetToExcel(TQuery *Query, const QString &Name)
{
    QString fileName;
    {
        Hourglass wait;
        if (streamable(Query)) {
            fileName = newExportFile(Name);
            if (!streamSpreadsheet(Query, fileName, Name)) fileName.clear();
        }
        if (fileName.isEmpty()) {
            DataBase::AbreDataSet(Query);
            struct Close {
                TQuery *query;
                ~Close() { DataBase::FechaDataSet(query); }
            } close{Query};
            fileName = newExportFile(Name);
            WriteSpreadsheet(Query, fileName, Name);
        }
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
        if (!streamable(&query) || !streamSpreadsheet(&query, fileName, {})) {
            DataBase::AbreDataSet(&query);
            struct Close {
                TQuery *query;
                ~Close() { DataBase::FechaDataSet(query); }
            } close{&query};
            WriteSpreadsheet(&query, fileName);
        }
    }
    open(fileName);
    return fileName;
}

} // namespace DataBaseForm
