// Spreadsheet export, read back from the file it writes, and the data-form registry behind F9
// on a lookup, driven by the keyboard: on both engines.
//
// An .xlsx file is a zip of XML parts. The tests read it with a small reader of their own
// (the zip's central directory and zlib's raw inflate): no unzip program, no private Qt class.

#include "Planilha.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/Janelas.h"
#include "shell/dl.h"
#include "shell/ds.h"
#include "shell/fm.h"
#include "shell/fmPR.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <sys/stat.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Reading an .xlsx back

struct Cell {
    QString text;      // the value as written: a number's digits, a text's characters
    QString format;    // the number format's code ("" for General)
};

// The cells of the first worksheet by reference ("A1"), with their number formats, and its
// AutoFilter range.
struct Sheet {
    QMap<QString, Cell> cells;
    QString autoFilter;
    // Filled before any check, so a failed test can still say which parts the file had.
    QStringList partNames;
    // Stays false when the sheet or the styles part is missing, or when either one is not
    // well-formed XML.
    bool ok = false;

    // Reads the styles first, because a cell names its format only indirectly: its s attribute is
    // a position in the style list, that entry holds a format number, and the number leads to a
    // code. A cell with s="2", where the third style has number 4, gets "#,##0.00".
    explicit Sheet(const QMap<QString, QByteArray> &parts)
    {
        partNames = parts.keys();
        if (!parts.contains(q("xl/worksheets/sheet1.xml")) || !parts.contains(q("xl/styles.xml"))) return;
        // Built-in formats by number, then the file's own; then each cell style's format.
        QMap<int, QString> formats{{0, q("")}, {1, q("0")}, {2, q("0.00")}, {3, q("#,##0")}, {4, q("#,##0.00")},
                                   {14, q("mm-dd-yy")}, {22, q("m/d/yy h:mm")}};
        // The position in this list is the index the cells use, so the entries must stay in file
        // order.
        QList<int> styles;
        QXmlStreamReader styleXml(parts[q("xl/styles.xml")]);
        bool inCellXfs = false;
        while (!styleXml.atEnd()) {
            styleXml.readNext();
            // The file's own formats join the built-in ones in the same map; one with a number
            // already there would replace it.
            if (styleXml.isStartElement() && styleXml.name() == u"numFmt")
                formats.insert(styleXml.attributes().value(QLatin1String("numFmtId")).toInt(),
                               styleXml.attributes().value(QLatin1String("formatCode")).toString());
            // Turns on at the opening tag and off at the closing one. The styles part also has xf
            // elements under cellStyleXfs, and counting those would shift the indexes.
            if (styleXml.name() == u"cellXfs") inCellXfs = styleXml.isStartElement();
            if (inCellXfs && styleXml.isStartElement() && styleXml.name() == u"xf")
                styles.append(styleXml.attributes().value(QLatin1String("numFmtId")).toInt());
        }
        QXmlStreamReader xml(parts[q("xl/worksheets/sheet1.xml")]);
        QString ref;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == u"autoFilter") autoFilter = xml.attributes().value(QLatin1String("ref")).toString();
            if (xml.name() == u"c") {
                ref = xml.attributes().value(QLatin1String("r")).toString();
                // A missing s attribute reads as 0, the first style, and an index past the list
                // falls back to format 0, which is General. The entry is made even for a cell
                // without a value, so a reference absent from the map means the sheet has no such
                // cell element.
                cells[ref].format = formats.value(styles.value(xml.attributes().value(QLatin1String("s")).toInt()));
            }
            // Numbers come in v and inline texts in t, and both belong to the cell last opened.
            // Appending joins a text split into several runs. Shared strings are not looked up:
            // such a cell would show only its index.
            if (xml.name() == u"v" || xml.name() == u"t") cells[ref].text += xml.readElementText();
        }
        ok = !xml.hasError() && !styleXml.hasError();
    }
    // A reference the sheet does not have gives an empty text here and 0 in number(), the same as
    // an empty cell. Use cells.contains() to tell them apart.
    QString text(const char *ref) const { return cells.value(q(ref)).text; }
    QString format(const char *ref) const { return cells.value(q(ref)).format; }
    double number(const char *ref) const { return cells.value(q(ref)).text.toDouble(); }
};

// Permission bits of a file or folder, without the file type: 0100600 & 07777 = 0600. It follows
// links, and gives -1 when the path cannot be read, which equals no real mode and so fails the
// comparison.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// A date as the spreadsheet counts it: days since 30/12/1899.
double serial(QDate date, int hours = 0, int minutes = 0)
{
    // The time is a fraction of the day. 01/03/2024 at 14:30 is 45352 days plus 870 / 1440, about
    // 45352.6042.
    return double(QDate(1899, 12, 30).daysTo(date)) + (hours * 60 + minutes) / 1440.0;
}

// ---------------------------------------------------------------------------------------------

class Planilhas : public DatabaseTest {
protected:
    // Points the data and configuration folders at a temporary directory, replaces the opening of
    // finished files with a recorder, and creates a table of two clients. Everything changed for
    // the whole process here is put back in TearDown.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base only returns from the base's SetUp, so it has to be checked again
        // before the connection is used.
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        dataHome_.Set(home_.filePath(q("data")));
        configHome_.Set(home_.filePath(q("config")));
        // Closed after the variables change, so that a configuration file already open in the old
        // folders is not used further. TearDown closes it again before restoring them.
        Funcoes::CloseConfigIniFile();
        // These session settings act on typed text and outlive the test. They are off here because
        // the F9 tests type PORÇÕES and look for it with its accents.
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        ScriptedMessageBoxes::current().clear();
        // Stands in for opening the file: it notes the path and reports success. It captures this
        // fixture, so TearDown must clear it.
        DataBaseForm::OpenSpreadsheet = [this](const QString &file) {
            opened << file;
            return true;
        };
        const QString id = identityKey();
        // The identity column's definition comes from identityKey(), and the database numbers the
        // rows itself. The tests rely on the first one getting 1.
        conn().Execute(q("CREATE TABLE Clientes (Código %1, Nome VARCHAR(40), Crédito NUMERIC(19,4), Desconto FLOAT, "
                         "Nascimento TIMESTAMP(3), Inclusão TIMESTAMP(3))")
                           .arg(id));
        RegisterCanonicalNames({q("Clientes"), q("Código"), q("Nome"), q("Crédito"), q("Desconto"), q("Nascimento"),
                                q("Inclusão")});
        // The first row fills every column. The second has Nulls and characters that XML must
        // escape. Nascimento holds only midnight and Inclusão real times, which is what separates
        // the two date formats.
        conn().Execute(q("INSERT INTO Clientes (Nome, Crédito, Desconto, Nascimento, Inclusão) VALUES "
                         "('JOSÉ DA CONCEIÇÃO', 1234567.5, 12.25, '1980-05-17 00:00:00', '2024-03-01 14:30:00'), "
                         "('ÁGUA & CIA <LTDA>', NULL, NULL, NULL, '2024-03-02 08:05:00')"));
    }
    // Undoes SetUp and leaves the base, set up first, for last. gtest calls it after a skipped
    // SetUp too.
    void TearDown() override
    {
        DataBaseForm::OpenSpreadsheet = {};
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        dataHome_.Restore();
        DatabaseTest::TearDown();
    }
    QString exportFolder() const { return DataBaseForm::ExportFolder(); }

    // Paths handed to OpenSpreadsheet, in order. Comparing the whole list also catches a file
    // opened twice.
    QStringList opened;
    QTemporaryDir home_;

private:
    ScopedEnv dataHome_{"XDG_DATA_HOME"};
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    // CaixaAlta, then SemAcentuacao. TearDown writes this pair back in any case, so after a
    // skipped SetUp these starting values are what it writes.
    std::pair<bool, bool> savedTyping_{true, true};
};

// Exports a query that was handed over closed, then checks the file from outside in: its place and
// rights, the parts of the zip, and the cells with their formats.
TEST_P(Planilhas, AnExportHoldsHeaderFilterFormatsAndDatesOnlyForItsOwner)
{
    TQuery query;
    query.SetSQL(q("SELECT Código, Nome, Crédito, Desconto, Nascimento, Inclusão FROM Clientes ORDER BY Código"));
    const QString file = DataBaseForm::ExportDatasetToExcel(&query, q("Clientes/ativos: março"));

    EXPECT_FALSE(query.Active()) << "the export closes what it opened";
    EXPECT_EQ(opened, QStringList{file});
    // absolutePath() has no slash at the end and ExportFolder() does, so one is added before
    // comparing.
    EXPECT_EQ(QFileInfo(file).absolutePath() + u'/', exportFolder()) << qPrintable(file);
    // The slash and the colon became underscores, while the space and the ç stayed. Only the start
    // is compared, because the name goes on with something that tells one export from the next.
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(q("Clientes_ativos_ março_"))) << qPrintable(file);
    // Client data is for its owner alone, so neither the file nor its folder gives any rights to
    // group or others.
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(exportFolder()), 0700);

    const QMap<QString, QByteArray> parts = Planilha::Partes(file);
    const Sheet sheet(parts);
    ASSERT_TRUE(sheet.ok) << qPrintable(sheet.partNames.join(u' '));
    // Data only: no connection, query table or external link, nothing of the connection.
    for (const QString &name : sheet.partNames) {
        EXPECT_FALSE(name.contains(q("connection"), Qt::CaseInsensitive)) << qPrintable(name);
        EXPECT_FALSE(name.contains(q("queryTable"), Qt::CaseInsensitive)) << qPrintable(name);
        EXPECT_FALSE(name.contains(q("externalLink"), Qt::CaseInsensitive)) << qPrintable(name);
    }
    // The names were checked above; this looks through the bytes of every part, so connection text
    // would be found wherever it was put.
    for (const QByteArray &part : parts) {
        EXPECT_FALSE(part.contains("Provider=")) << part.left(200).constData();
        EXPECT_FALSE(part.contains("Data Source")) << part.left(200).constData();
        EXPECT_FALSE(part.contains("PWD=")) << part.left(200).constData();
    }

    const QStringList header{sheet.text("A1"), sheet.text("B1"), sheet.text("C1"),
                             sheet.text("D1"), sheet.text("E1"), sheet.text("F1")};
    EXPECT_EQ(header, (QStringList{q("Código"), q("Nome"), q("Crédito"), q("Desconto"), q("Nascimento"), q("Inclusão")}));
    // Six columns, A to F, and three rows: the header and two clients.
    EXPECT_EQ(sheet.autoFilter, q("A1:F3"));

    EXPECT_EQ(sheet.text("A2"), q("1"));
    EXPECT_EQ(sheet.format("A2"), q("0"));
    EXPECT_EQ(sheet.text("B2"), q("JOSÉ DA CONCEIÇÃO"));
    EXPECT_EQ(sheet.text("B3"), q("ÁGUA & CIA <LTDA>"));
    EXPECT_DOUBLE_EQ(sheet.number("C2"), 1234567.5);
    EXPECT_EQ(sheet.format("C2"), q("#,##0.00"));
    EXPECT_DOUBLE_EQ(sheet.number("D2"), 12.25);
    EXPECT_EQ(sheet.format("D2"), q("#,##0.00"));
    // A column of whole days shows dates; one with times shows them too.
    EXPECT_DOUBLE_EQ(sheet.number("E2"), serial(QDate(1980, 5, 17)));
    // The format belongs to the column. Nascimento's only value is at midnight, so no time is
    // shown; both rows of Inclusão have hours.
    EXPECT_EQ(sheet.format("E2"), q("dd/mm/yyyy"));
    // Times such as 870 / 1440 have no exact binary form and pass through text in the file. The
    // tolerance of 1e-9 day is less than a tenth of a millisecond.
    EXPECT_NEAR(sheet.number("F2"), serial(QDate(2024, 3, 1), 14, 30), 1e-9);
    EXPECT_NEAR(sheet.number("F3"), serial(QDate(2024, 3, 2), 8, 5), 1e-9);
    EXPECT_EQ(sheet.format("F3"), q("dd/mm/yyyy hh:mm"));
    EXPECT_FALSE(sheet.cells.contains(q("C3"))) << "a Null stays an empty cell";
    EXPECT_FALSE(sheet.cells.contains(q("A4")));

    // Exported again, the same title makes a new file beside the first.
    const QString again = DataBaseForm::ExportDatasetToExcel(&query, q("Clientes/ativos: março"));
    EXPECT_NE(again, file);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(again).absolutePath() + u'/', exportFolder());
}

// Tries titles that climb out of the folder, start at the root, or hold separators and control
// characters, first with real exports and then on the naming function alone.
TEST_P(Planilhas, ATitleNeverLeadsTheFileOutOfItsFolder)
{
    TQuery query;
    query.SetSQL(q("SELECT Código, Nome FROM Clientes"));
    for (const char *title : {"../../fora", "/tmp/fora", "..", "a\\b\n\tc"}) {
        const QString file = DataBaseForm::ExportDatasetToExcel(&query, q(title));
        EXPECT_EQ(QFileInfo(file).absolutePath() + u'/', exportFolder()) << title << " -> " << qPrintable(file);
        EXPECT_TRUE(QFileInfo(file).isFile()) << title;
    }
    // Four titles, four files: none replaced another. The export folder lies deeper under the
    // temporary home, so a file directly in the home would be one that got out.
    EXPECT_EQ(QDir(exportFolder()).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(QDir(home_.path()).entryList(QDir::Files).size(), 0);

    // Titles and the base names they must give. The literal with \x7f is split in two because the
    // c that follows would otherwise be read as another hex digit.
    const struct {
        const char *title, *name;
    } cases[] = {
        {"Clientes/ativos", "Clientes_ativos"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"linha\nnova\tcom\x7f" "controles", "linha_nova_com_controles"},
        {"..", "Planilha"},
        {"  .oculto. ", "oculto"},
        {"", "Planilha"},
        {"Relatório de vendas — 1º trimestre", "Relatório de vendas — 1º trimestre"},
    };
    // Separators and control characters become underscores, and dots and spaces at the ends go.
    // "../../etc/passwd" first turns into ".._.._etc_passwd" and then, without its leading dots,
    // into "_.._etc_passwd". If nothing is left, as with "..", the name is Planilha.
    for (const auto &c : cases) EXPECT_EQ(DataBaseForm::ExportBaseName(q(c.title)), q(c.name)) << c.title;
    // Long titles are cut: 300 characters leave 100.
    EXPECT_EQ(DataBaseForm::ExportBaseName(QString(300, u'x')).size(), 100);
}

// Here the caller names the file. It goes through an ordinary old file, a symbolic link and, last,
// no name at all.
TEST_P(Planilhas, AQueryViewReplacesTheGivenFileAndNeverWritesThroughALink)
{
    const QString target = home_.filePath(q("consulta.xlsx"));
    // The old content is not a zip, so reading the sheet back below proves that it was replaced.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("planilha antiga");
    old.close();
    // Readable by all, 0644. Writing into the existing file would keep these rights, so the 0600
    // expected below shows that they were replaced too.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);

    const QString sql = q("SELECT Nome, Crédito FROM Clientes ORDER BY Código");
    EXPECT_EQ(DataBaseForm::ExcelQueryView(sql, &conn(), target), target);
    EXPECT_EQ(opened, QStringList{target});
    EXPECT_EQ(modeOf(target), 0600);
    const Sheet sheet(Planilha::Partes(target));
    ASSERT_TRUE(sheet.ok);
    EXPECT_EQ(sheet.text("A1"), q("Nome"));
    EXPECT_EQ(sheet.text("A2"), q("JOSÉ DA CONCEIÇÃO"));
    EXPECT_EQ(sheet.format("B2"), q("#,##0.00"));
    EXPECT_EQ(sheet.autoFilter, q("A1:B3"));

    // A link where the file goes is replaced by the file; what it pointed at stays as it was.
    const QString other = home_.filePath(q("outro.txt"));
    QFile keep(other);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("de outra pessoa");
    keep.close();
    const QString link = home_.filePath(q("link.xlsx"));
    ASSERT_TRUE(QFile::link(other, link));
    // The null connection is part of the test: the query must still find Clientes.
    DataBaseForm::ExcelQueryView(sql, nullptr, link);
    // isSymLink() looks at the link itself, so this tells a real file from a link whose target was
    // overwritten.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(Sheet(Planilha::Partes(link)).ok);
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    EXPECT_EQ(keep.readAll(), QByteArray("de outra pessoa"));

    // Without a name, a new file in the export folder.
    const QString fresh = DataBaseForm::ExcelQueryView(sql);
    EXPECT_EQ(QFileInfo(fresh).absolutePath() + u'/', exportFolder());
    EXPECT_EQ(modeOf(fresh), 0600);
}

// The folder sem-pasta does not exist, so the file cannot be created. The message must name the
// full path, and the empty list shows that the opening step was not reached.
TEST_P(Planilhas, AFileThatCannotBeWrittenIsNamedAndNothingOpens)
{
    const QString target = home_.filePath(q("sem-pasta/consulta.xlsx"));
    const QString message = MessageOf([&] { DataBaseForm::ExcelQueryView(q("SELECT Nome FROM Clientes"), nullptr, target); });
    EXPECT_TRUE(message.startsWith(q("Desculpe, a planilha \"%1\" não pôde ser gravada").arg(target))) << qPrintable(message);
    EXPECT_TRUE(opened.isEmpty());
}

// TEST_P only defines the tests; this gives them the engines to run on.
INSTANTIATE_ENGINES(Planilhas);

// ---------------------------------------------------------------------------------------------
// F9 on a lookup

// The register of groups as a record dialog.
class FichaDeGrupo : public T_ds {
public:
    // Gives the record dialog its query and one edit for Nome. Código has no control because the
    // database assigns it.
    explicit FichaDeGrupo(QWidget *parent) : T_ds(parent)
    {
        setWindowTitle(q("Grupo"));
        auto *tb = new TQuery(this);
        tb->SetSQL(q("SELECT Código, Nome FROM Grupos ORDER BY Código"));
        SetFormDataSet(tb);
        auto *layout = new QVBoxLayout(pnCampos);
        auto *ed = new TDBEdit;
        ed->setObjectName(q("edNome"));
        ed->SetDataSource(dsDados);
        ed->SetDataField(q("Nome"));
        layout->addWidget(ed);
    }
    // Polled by pressF9, which must not act on a dialog that is only half shown.
    bool shown = false;   // the whole show ran (the base's show lets events through)

protected:
    // The flag is set after the base call on purpose: timers can fire while the base lets events
    // through, and pressF9 would then start typing too soon.
    void FormShow() override
    {
        T_ds::FormShow();
        shown = true;
    }
};

// A product window whose group is chosen in a lookup of the shared list of groups.
class JanelaDeProduto : public T_fm {
public:
    // The list of groups belongs to the caller and must outlive the window; the products query and
    // its data source are the window's own.
    JanelaDeProduto(TDataSource *grupos)
    {
        SaveWindowState = false;
        produtos = new TQuery(this);
        produtos->SetSQL(q("SELECT Código, Nome, Grupo FROM Produtos"));
        dsProdutos = new TDataSource(this);
        dsProdutos->SetDataSet(produtos);
        auto *layout = new QVBoxLayout(this);
        auto *ed = new TDBEdit;
        ed->setObjectName(q("edNome"));
        ed->SetDataSource(dsProdutos);
        ed->SetDataField(q("Nome"));
        lcGrupo = new TDBLookupComboBox;
        lcGrupo->setObjectName(q("lcGrupo"));
        lcGrupo->SetDataSource(dsProdutos);
        lcGrupo->SetDataField(q("Grupo"));
        // The lookup joins two datasets: it shows Nome from the list and keeps that row's Código
        // in the product's Grupo field.
        lcGrupo->SetListSource(grupos);
        lcGrupo->SetKeyField(q("Código"));
        lcGrupo->SetListField(q("Nome"));
        layout->addWidget(ed);
        layout->addWidget(lcGrupo);
    }
    TQuery *produtos;
    TDataSource *dsProdutos;
    TDBLookupComboBox *lcGrupo;
};

class F9 : public Planilhas {
protected:
    // Adds groups, products and a product window to the base fixture, and connects the steps
    // behind F9: the window's hook leads to DataBaseForm, its registry gives a class name, and
    // Janelas creates the dialog for that name.
    void SetUp() override
    {
        Planilhas::SetUp();
        if (IsSkipped()) return;
        const QString id = identityKey();
        conn().Execute(q("CREATE TABLE Grupos (Código %1, Nome VARCHAR(40) NOT NULL)").arg(id));
        conn().Execute(q("CREATE TABLE Produtos (Código %1, Nome VARCHAR(40), Grupo INTEGER)").arg(id));
        RegisterCanonicalNames({q("Grupos"), q("Produtos"), q("Grupo")});
        // The only group at the start takes key 1, so a group added by a test must have a higher
        // one.
        conn().Execute(q("INSERT INTO Grupos (Nome) VALUES ('BEBIDAS')"));
        fm::OpenLookupRecordForm = DataBaseForm::OpenLookupRecordForm;
        // The registry is shared by the process and holds pointers to actions and data sources of
        // a single test. It is emptied here and again in TearDown, before those objects go.
        DataBaseForm::ClearDataForms();
        // Opened once and left open, so a group added later shows in the lookup only if the list
        // is read again.
        listaDeGrupos.SetSQL(q("SELECT Código, Nome FROM Grupos ORDER BY Nome"));
        dsGrupos.SetDataSet(&listaDeGrupos);
        listaDeGrupos.Open();
        meTabGrupos.setObjectName(q("meTabGrupos"));
        // The name must be the one the tests pass to AddDataForm. The counter tells whether a
        // dialog was created at all, even one that was never shown.
        Janelas::Registra(q("T_fmDBGrupos"), [this](QWidget *parent) {
            ++fichasCriadas;
            return new FichaDeGrupo(parent);
        });
        janela = new JanelaDeProduto(&dsGrupos);
        janela->produtos->Open();
        // The product is in insert, so its empty Grupo field is ready to take the key F9 brings
        // back.
        janela->produtos->Append();
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
        janela->lcGrupo->setFocus(Qt::OtherFocusReason);
    }
    void TearDown() override
    {
        // The window goes first, while the list, its data source and the connection it uses still
        // exist. After a skipped SetUp the pointer is null and deleting it does nothing.
        delete janela;
        DataBaseForm::ClearDataForms();
        Janelas::Remove(q("T_fmDBGrupos"));
        fm::OpenLookupRecordForm = {};
        Planilhas::TearDown();
    }

    // Sends a press and its release to the focused widget, or to the active window if nothing has
    // the focus. With neither, the check ends only this function and the test goes on.
    static void press(int key, const QString &text = {})
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        // The focus is looked up again because the press may have moved it, or, as F9 does, run a
        // whole dialog before returning.
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &up);
    }
    static void type(const QString &text)
    {
        // Key code 0 with a text is enough for an edit, which inserts the text and does not need
        // the code.
        for (QChar c : text) press(0, QString(c));
    }

    // F9 in the lookup; whileShown acts on the record dialog once it is active. A guard closes
    // a dialog that stays.
    void pressF9(const std::function<void(T_ds *)> &whileShown)
    {
        // The F9 press at the end does not return while the dialog is open, so whatever acts on
        // the dialog must already be waiting in a timer. Without this guard, a dialog that stays
        // open would hang the run.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (T_ds *d = OpenWindow<T_ds>()) {
                ADD_FAILURE() << "the record dialog did not close";
                d->reject();
            }
        });
        guard.start(8000);
        QTimer starter;
        starter.setInterval(5);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            auto *dialog = dynamic_cast<FichaDeGrupo *>(OpenWindow<T_ds>());
            // No dialog yet, or one still being shown: the timer tries again in 5 ms.
            if (!dialog || !dialog->shown) return;
            // Stopped before anything else, because the waits and key presses below let events run
            // and the timer would come back in.
            starter.stop();
            dialog->activateWindow();
            // press() goes to the application's focused widget, so keys sent before the dialog is
            // active would land in the product window.
            if (!QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }))
                ADD_FAILURE() << "the dialog never became active";
            whileShown(dialog);
        });
        starter.start();
        // When this returns, both timers are destroyed. If no dialog opened, whileShown was simply
        // not called, and the caller has to check for that itself.
        press(Qt::Key_F9);
    }
    // The first value of the first row. A query without rows gives an invalid QVariant, which
    // toInt() turns into 0.
    QVariant column(const QString &sql) { return conn().Select(sql).rows.value(0).value(0); }

    TQuery listaDeGrupos;
    TDataSource dsGrupos;
    QAction meTabGrupos;
    JanelaDeProduto *janela = nullptr;
    int fichasCriadas = 0;
};

TEST_P(F9, OpensTheRegisteredRegisterAndTheNewRowsKeyFillsTheField)
{
    // Another list's register comes first; a second entry for the same list is never reached.
    TDataSource outraLista;
    QAction meOutro;
    // Registered first for a different list, so simply taking the first entry would give the wrong
    // register.
    DataBaseForm::AddDataForm(q("T_fmDBOutro"), &meOutro, &outraLista);
    DataBaseForm::AddDataForm(q("T_fmDBGrupos"), &meTabGrupos, &dsGrupos);
    QAction meSegundo;
    DataBaseForm::AddDataForm(q("T_fmDBNuncaAberto"), &meSegundo, &dsGrupos);
    EXPECT_EQ(DataBaseForm::RecordFormFor(&dsGrupos), q("T_fmDBGrupos"));

    // The expectations inside the callback count only if it ran; this flag proves that it did.
    bool shown = false;
    pressF9([&](T_ds *dialog) {
        shown = true;
        EXPECT_EQ(dialog->Mode(), ds::mdInsert);
        EXPECT_EQ(dialog->parentWidget(), janela) << "the window that asked owns the register";
        dialog->findChild<QWidget *>(q("edNome"))->setFocus(Qt::OtherFocusReason);
        type(q("PORÇÕES"));
        // F12 has to save the row and close the dialog. Otherwise the guard reports a failure, or
        // the SELECT below finds no such group.
        press(Qt::Key_F12);
    });
    ASSERT_TRUE(shown);
    EXPECT_EQ(fichasCriadas, 1);
    const int novo = column(q("SELECT Código FROM Grupos WHERE Nome = 'PORÇÕES'")).toInt();
    // BEBIDAS has key 1 and a missing row would read as 0, so only a newly added group passes.
    ASSERT_GT(novo, 1);
    // Filling the field neither posts nor cancels the product being typed.
    EXPECT_EQ(janela->produtos->State(), dsInsert);
    EXPECT_EQ(janela->produtos->FieldByName(q("Grupo"))->AsInteger(), novo);
    EXPECT_EQ(janela->lcGrupo->currentText(), q("PORÇÕES")) << "the list was read again";

    // Cancelled, nothing is put in the field.
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == janela; }));
    janela->lcGrupo->setFocus(Qt::OtherFocusReason);
    pressF9([&](T_ds *dialog) { dialog->buCancelar->click(); });
    // A second dialog was created, so the first was not reused, and the key chosen before is still
    // in the field.
    EXPECT_EQ(fichasCriadas, 2);
    EXPECT_EQ(janela->produtos->FieldByName(q("Grupo"))->AsInteger(), novo);
}

// Each case blocks the menu item in just one way, hidden but enabled or visible but disabled, so
// each condition has to stop F9 by itself.
TEST_P(F9, NothingOpensWhenTheRegistersMenuItemIsHiddenOrDisabled)
{
    DataBaseForm::AddDataForm(q("T_fmDBGrupos"), &meTabGrupos, &dsGrupos);
    const struct {
        const char *how;
        bool visible, enabled;
    } cases[] = {{"hidden", false, true}, {"disabled", true, false}};
    for (const auto &c : cases) {
        meTabGrupos.setVisible(c.visible);
        meTabGrupos.setEnabled(c.enabled);
        // Must not run. If it does, it records the failure and closes the dialog so that the test
        // can go on.
        pressF9([&](T_ds *dialog) {
            ADD_FAILURE() << c.how << ": the register opened";
            dialog->reject();
        });
        QTest::qWait(50);   // a dialog that would open has had its chance
        EXPECT_EQ(fichasCriadas, 0) << c.how;
        EXPECT_TRUE(janela->produtos->FieldByName(q("Grupo"))->IsNull()) << c.how;
    }
    // A lookup on a list nobody registered gets nothing either.
    TDataSource outraLista;
    // The item is made visible and enabled again below, so the missing registration is the only
    // reason left to refuse. The function is called directly to see that it answers false.
    janela->lcGrupo->SetListSource(&outraLista);
    meTabGrupos.setVisible(true);
    meTabGrupos.setEnabled(true);
    EXPECT_FALSE(DataBaseForm::OpenLookupRecordForm(janela, janela->lcGrupo));
    EXPECT_EQ(column(q("SELECT COUNT(*) FROM Grupos")).toInt(), 1);
}

INSTANTIATE_ENGINES(F9);

// A lookup's list that is a query of its own window reaches a register through the table the
// register was registered for; never when the table's register is out of the user's reach, when
// two registers keep the table, or when the list's own data source has an entry the user may
// not open.
TEST(RegistroDeFormularios, AListOfItsOwnReachesTheRegisterOfItsTable)
{
    // There is no fixture here, so the test empties the shared registry itself, before and after.
    DataBaseForm::ClearDataForms();
    QAction meTabSetores, meTabGrupos, meCadVendedores, meCadFornecedores;
    TDataSource compartilhada;
    // The first two tables have one register each, and Fornecedores has two. Apart from Grupos,
    // the entries have no data source and can be reached only by table name.
    DataBaseForm::AddDataForm(q("T_fmDBSetores"), &meTabSetores, nullptr, q("Setores"));
    DataBaseForm::AddDataForm(q("T_fmDBGrupos"), &meTabGrupos, &compartilhada, q("Grupos"));
    DataBaseForm::AddDataForm(q("T_fmCNFavorecidosVendedores"), &meCadVendedores, nullptr, q("Fornecedores"));
    DataBaseForm::AddDataForm(q("T_fmCNFavorecidosFornecedores"), &meCadFornecedores, nullptr, q("Fornecedores"));
    // Builds a closed query with a data source, as a window's own list would be. The query is
    // never opened, so the table has to come from the SQL text. The pair destroys its second
    // member first, so the source goes before the query it points at.
    const auto lista = [](const char *sql) {
        auto *query = new TQuery;
        query->SetSQL(q(sql));
        auto *source = new TDataSource;
        source->SetDataSet(query);
        return std::pair<std::unique_ptr<TQuery>, std::unique_ptr<TDataSource>>(query, source);
    };
    // In order: a plain match, a match whatever the letter case, a hidden menu item, a table that
    // two registers keep, and a table nobody registered. The last three must give an empty name.
    const struct {
        const char *sql;
        bool setoresVisivel;
        const char *esperado;
    } casos[] = {
        {"SELECT Código, Descrição FROM Setores ORDER BY Código", true, "T_fmDBSetores"},
        {"SELECT Código, Descrição FROM SETORES", true, "T_fmDBSetores"},
        {"SELECT Código, Descrição FROM Setores", false, ""},
        {"SELECT Código, Nome FROM Fornecedores WHERE Tipo = 'V'", true, ""},
        {"SELECT Código, Nome FROM Bancos", true, ""},
    };
    for (const auto &caso : casos) {
        // The action is shared by all cases, so it is set each time, or the hidden case would
        // carry over into the next.
        meTabSetores.setVisible(caso.setoresVisivel);
        auto [query, source] = lista(caso.sql);
        EXPECT_EQ(DataBaseForm::RecordFormForList(source.get()), q(caso.esperado)) << caso.sql;
    }
    // The shared list keeps its own entry: hidden, its table opens nothing either.
    EXPECT_EQ(DataBaseForm::RecordFormForList(&compartilhada), q("T_fmDBGrupos"));
    // This source has no dataset, so its entry is found by the source alone, and disabling the
    // item is enough to lose it.
    meTabGrupos.setEnabled(false);
    EXPECT_EQ(DataBaseForm::RecordFormForList(&compartilhada), QString());
    DataBaseForm::ClearDataForms();
}

// The main window gives a registered form's child window the icon of its menu item.
TEST(RegistroDeFormularios, AChildWindowTakesItsMenuItemsIcon)
{
    PrivateLocalSettings settings(QStringLiteral("Provider=SQLite;Data Source=/tmp/formularios.db"));
    ASSERT_TRUE(settings.Set());
    DataBaseForm::ClearDataForms();
    // One solid colour, so a single pixel is enough to recognise the icon.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    QAction meCadBancos(QIcon(pixmap), q("&Bancos"));
    QAction semIcone(q("&Outro"));
    // An entry without a menu item, then one whose item has no icon, then the one with it.
    DataBaseForm::AddDataForm(q("T_fm"), nullptr);
    DataBaseForm::AddDataForm(q("T_fm"), &semIcone);
    DataBaseForm::AddDataForm(q("T_fm"), &meCadBancos);
    // The entry without an item is passed over, and the first item found is returned even though
    // it has no icon. The search for an icon, tested below, has to go on to the third entry.
    EXPECT_EQ(DataBaseForm::FormMenuItem(q("T_fm")), &semIcone);

    auto *main = new T_fmPR;
    main->show();
    // Opens a child of the given class in an otherwise empty main window and returns the colour in
    // the middle of its icon.
    auto iconColour = [&](const char *className) {
        main->mdiArea->closeAllSubWindows();
        // Closed windows may only be marked for later deletion, and no event loop runs here to
        // carry it out. Forcing it keeps the previous child out of the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget *child = main->OpenChildByClass(q(className), [&] {
            T_fm *form = QString::fromUtf8(className) == q("T_fm") ? new T_fm(main) : new T_dl(main);
            form->SaveWindowState = false;
            return form;
        });
        EXPECT_NE(child, nullptr);
        // The icon is read from the MDI frame around the form, which is the child's parent.
        // Without a child, an invalid colour is returned.
        auto *sub = child ? qobject_cast<QMdiSubWindow *>(child->parentWidget()) : nullptr;
        return sub ? sub->windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8) : QColor();
    };
    EXPECT_EQ(iconColour("T_fm"), QColor(Qt::red));
    EXPECT_NE(iconColour("T_dl"), QColor(Qt::red)) << "a class nobody registered keeps its own icon";
    // The main window goes first, then the entries, and only then, at the end of the test, the
    // local actions that the entries point to.
    delete main;
    DataBaseForm::ClearDataForms();
}

} // namespace
