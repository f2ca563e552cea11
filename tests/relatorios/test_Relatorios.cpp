// The band reports: page numbers that say whether a page is the last, group headers again on
// a new page, zebra rows by the printer's resolution, the warning for criteria that found
// nothing, query errors in the text viewer, the audit row with its PDF copy, the text
// exports, the lines report, and a date at a midnight daylight saving skipped.

#include "QtPrinters.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/ListaTabela.h"
#include "shell/di.h"
#include "shell/relatorios/RL_G1.h"
#include "shell/relatorios/RS.h"
#include "shell/relatorios/fmPreviewRelatorio.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <ctime>

namespace {

// Looks for the tool on the PATH. Tests that cannot do without the text of a PDF skip themselves
// when it is missing; the audit test only drops its text check and still runs the rest.
bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// The pages of a PDF as text.
QStringList pdfPages(const QString &file)
{
    // The final "-" sends the text to standard output, so no temporary file is needed, and -layout
    // keeps texts that share a line on the page on one line of output.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // A tool that does not finish within 30 seconds or exits with an error adds a non-fatal
    // failure here. The empty list returned then stops the caller at its own check of the page
    // count.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << file.toStdString();
        return {};
    }
    // pdftotext ends each page with a form feed, so three pages split into four parts. Only the
    // last part is dropped, and only when blank: a blank final page still counts, because the
    // empty part after its own form feed is the one that goes.
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The texts a placed band holds, joined by "|".
QString textsOf(const TPlacedBand &band)
{
    QStringList texts;
    for (const TPlacedText &t : band.Texts) texts << t.Text;
    return texts.join(u'|');
}

// Finds the page number by the names of its band and its control, so renaming either in the report
// makes this return an empty string. A placed text may have no control behind it, hence the null
// check.
QString footerOf(const TPage &page)
{
    for (const TPlacedBand &b : page.Bands)
        if (b.Name == u"qrbnRodape")
            for (const TPlacedText &t : b.Texts)
                if (t.Control && t.Control->objectName() == u"qrsyPagina") return t.Text;
    return {};
}

// A computer without a printer on A4: printing asks for a PDF file, answered here.
class NoPrinter {
public:
    // The hooks are shared by the whole process: they are saved before being replaced and put back
    // by the destructor. With no report printer and an empty printer name, Print() asks for a PDF
    // file and gets a path from the lambda, impresso1.pdf first, then impresso2.pdf. The lambda
    // holds this object's address, so the object has to outlive any printing.
    NoPrinter()
    {
        savedPrinter_ = di::ReportPrinter();
        savedCurrent_ = di::CurrentPrinter;
        savedPdf_ = ListaTabela::PdfFileDialog;
        di::ReportPrinter() = {};
        di::CurrentPrinter = [] { return QString(); };
        ListaTabela::PdfFileDialog = [this](QWidget *, const QString &) {
            files << dir.filePath(QStringLiteral("impresso%1.pdf").arg(files.size() + 1));
            return files.last();
        };
    }
    // Runs also when a failed ASSERT leaves the test early, so the next test never sees these
    // replacements.
    ~NoPrinter()
    {
        di::ReportPrinter() = savedPrinter_;
        di::CurrentPrinter = savedCurrent_;
        ListaTabela::PdfFileDialog = savedPdf_;
    }
    // Removed with its contents when the object goes, so the PDFs have to be read while the
    // NoPrinter is still in scope.
    QTemporaryDir dir;
    // One entry for each time a file name was asked for. Its size therefore tells how many times
    // something was printed, not how many pages came out.
    QStringList files;

private:
    di::TReportPrinter savedPrinter_;
    std::function<QString()> savedCurrent_;
    std::function<QString(QWidget *, const QString &)> savedPdf_;
};

// Reports on the whole schema (the audit table) plus a table of items.
class RelatorioDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        savedViewer_ = R_::TextViewer;
        savedAudit_ = R_::AuditarRelatorios;
        savedSession_ = Funcoes::InfoSessao();
        // Texts meant for the viewer window are collected in viewed instead, so a query error
        // opens no window and its wording can be checked.
        R_::TextViewer = [this](const QString &, const QString &text) { viewed << text; };
        // Auditing is off unless a test turns it on, so the other tests leave neither audit rows
        // nor PDF copies behind.
        R_::AuditarRelatorios = [] { return false; };
        conn().Execute(q("CREATE TABLE ItensDeTeste (Código %1, Grupo VARCHAR(10), Descrição VARCHAR(40), Valor NUMERIC(19,4))")
                           .arg(identityKey()));
        RegisterCanonicalNames({q("ItensDeTeste"), q("Código"), q("Grupo"), q("Descrição"), q("Valor")});
    }
    void TearDown() override
    {
        R_::TextViewer = savedViewer_;
        R_::AuditarRelatorios = savedAudit_;
        // An empty policy takes away the one a test may have set, whose answer would otherwise
        // carry over into later tests.
        DataBase::SetSqlViewerPolicy({});
        Funcoes::InfoSessao() = savedSession_;
        SchemaDatabaseTest::TearDown();
    }
    // Values run from -4 upwards: item 1 holds 1 - 5 = -4, item 5 holds 0 and item 120 holds 115.
    // The first row thus also exercises the mask on a negative number.
    void addItems(const QString &group, int count)
    {
        for (int n = 1; n <= count; ++n)
            conn().Execute(q("INSERT INTO ItensDeTeste (Grupo, Descrição, Valor) VALUES (:G, :D, :V)"),
                           QVariantList{group, QStringLiteral("%1 item %2").arg(group).arg(n), n - 5});
    }
    // A list report of the items: description and value in the detail band.
    static void listItems(T_RL &report, const QString &title)
    {
        report.qrRelatorio->ReportTitle = title;
        // Código is the identity column, so within a group the rows come in the order they were
        // inserted. The tests that look for the last item of a group or a page rely on this.
        report.qeRelatorio->SetSQL(q("SELECT Código, Grupo, Descrição, Valor FROM ItensDeTeste ORDER BY Grupo, Código"));
        auto *desc = report.qrbnDetalhe->Add<TQRDBText>(QStringLiteral("qrdbDescricao"));
        desc->DataSet = report.qeRelatorio;
        desc->DataField = q("Descrição");
        desc->Width = 80;
        auto *value = report.qrbnDetalhe->Add<TQRDBText>(QStringLiteral("qrdbValor"));
        value->DataSet = report.qeRelatorio;
        value->DataField = q("Valor");
        value->Mask = q(",0.00");
        value->Left = 100;
        value->Width = 30;
        value->Alignment = Qt::AlignRight;
    }

    QStringList viewed;

private:
    std::function<void(const QString &, const QString &)> savedViewer_;
    std::function<bool()> savedAudit_;
    Funcoes::TInfoSessao savedSession_;
};

TEST_P(RelatorioDb, EveryPageButTheLastSaysMoreFollows)
{
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run tools/deps.sh";
    addItems(q("A"), 120);
    NoPrinter printer;
    T_RL report;
    listItems(report, q("Itens"));
    report.Print();
    ASSERT_EQ(report.qrRelatorio->PageCount(), 3);
    EXPECT_EQ(report.PrintedRows(), 120);
    // One print job asks for one file however many pages it has.
    ASSERT_EQ(printer.files.size(), 1);
    const QStringList pages = pdfPages(printer.files.first());
    ASSERT_EQ(pages.size(), 3);
    // The mark after the number tells the reader whether to look for another sheet: ">" when more
    // follows, "." on the last page.
    const char *expected[] = {"Página 1>", "Página 2>", "Página 3."};
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(pages[p].contains(q(expected[p]))) << pages[p].toStdString();
        // Exactly one number a page: a footer printed twice, or a number left from an earlier
        // pass, would make the count 2.
        EXPECT_EQ(pages[p].count(q("Página ")), 1) << pages[p].toStdString();
    }
    // the report took the printer's paper (A4), not its design page
    EXPECT_TRUE(report.qrRelatorio->PageSize.isEquivalentTo(QPageSize(QPageSize::A4)));
    // the values went through their mask; the last row of page 3 is the last item
    EXPECT_TRUE(pages[2].contains(q("A item 120"))) << pages[2].toStdString();
    // Item 1 holds -4 and the mask ",0.00" prints it as "-4,00": the mask is written with a
    // decimal point, the page shows the comma.
    EXPECT_TRUE(pages[0].contains(q("-4,00"))) << pages[0].toStdString();
}

TEST_P(RelatorioDb, PageNumbersFromAThousandCarryThousandsSeparators)
{
    // one row a page: 1,001 pages, laid out without painting any
    conn().Execute(q("INSERT INTO ItensDeTeste (Grupo, Descrição, Valor) "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1001) "
                     "SELECT 'A', 'x', i FROM n"));
    T_RL report;
    listItems(report, q("Muitas páginas"));
    // At this height a second detail band does not fit under the first, so each row takes a page
    // and 1,001 rows make 1,001 pages.
    report.qrbnDetalhe->Height = 240;
    ASSERT_TRUE(report.Prepare());
    ASSERT_EQ(report.qrRelatorio->PageCount(), 1001);
    const auto &pages = report.qrRelatorio->Pages();
    // Pages are indexed from 0, so index 998 is page 999, the last number without a separator. In
    // "1.001." the first dot separates the thousands and the final one marks the last page.
    EXPECT_EQ(footerOf(pages[998]), q("Página 999>"));
    EXPECT_EQ(footerOf(pages[999]), q("Página 1.000>"));
    EXPECT_EQ(footerOf(pages[1000]), q("Página 1.001."));
}

TEST(NumeroDaPagina, ThousandsSeparators)
{
    // The cases sit on both sides of the first separator, 999 and 1000, and end with a number that
    // needs two. The function gives the number alone; the "." or ">" seen in the footers is not
    // part of its result.
    const struct {
        int page;
        const char *text;
    } cases[] = {{1, "Página 1"}, {999, "Página 999"}, {1000, "Página 1.000"}, {1234567, "Página 1.234.567"}};
    for (const auto &c : cases) EXPECT_EQ(Relatorio::NumeroDaPagina(c.page), q(c.text)) << c.page;
}

TEST_P(RelatorioDb, GroupHeaderComesAgainOnANewPageAndFooterClosesEachGroup)
{
    // Seventy rows are too many for the first page, so group A runs over onto the second, where
    // group B's three rows still fit.
    addItems(q("A"), 70);
    addItems(q("B"), 3);
    T_RL_G1 report;
    listItems(report, q("Itens por grupo"));
    // Read from the query's current row whenever the engine evaluates it; a change of value ends
    // one group and begins the next. The lambda refers to the report, which therefore has to stay
    // alive while it prepares.
    report.qrgrGrupo->Expression = [&] { return report.qeRelatorio->FieldByName(q("Grupo"))->Value(); };
    auto *name = report.qrgrGrupo->Add<TQRDBText>(QStringLiteral("qrdbGrupo"));
    name->DataSet = report.qeRelatorio;
    name->DataField = q("Grupo");
    auto *count = report.qrbnGrupoRodape->Add<TQRExpr>(QStringLiteral("qrexFim"));
    // Reads the same field as the header, so the footer of A can say "fim de A" only if it is
    // evaluated while the query still gives A's values, not those of B's first row, which ended
    // the group.
    count->Expression = [&] { return QStringLiteral("fim de ") + report.qeRelatorio->FieldByName(q("Grupo"))->AsString(); };
    ASSERT_TRUE(report.Prepare());
    const auto &pages = report.qrRelatorio->Pages();
    ASSERT_EQ(pages.size(), 2u);

    // each page: title, column header, then the group of the first row on it
    QStringList page2;
    for (const TPlacedBand &b : pages[1].Bands) page2 << b.Name + u'=' + textsOf(b);
    ASSERT_GE(page2.size(), 4);
    // Index 2 comes right after the title and the column header. The group header is there
    // although the group did not change between the pages, and the detail rows go on directly
    // below it.
    EXPECT_EQ(page2[2], q("qrgrGrupo=A")) << page2.join(u'\n').toStdString();
    EXPECT_TRUE(page2[3].startsWith(q("qrbnDetalhe="))) << page2.join(u'\n').toStdString();

    // group A ends after its last row, before B's header; B's header prints once
    QStringList all;
    // Bands that belong to the page or the report as a whole are left out, so that in this list a
    // group's footer stands right beside its last row and the next group's header, even across a
    // page break.
    for (const TPage &p : pages)
        for (const TPlacedBand &b : p.Bands)
            if (b.Name != u"qrbnTitulo" && b.Name != u"qrbnCabecalho" && b.Name != u"qrbnRodape" && b.Name != u"qrbnSumario")
                all << b.Name + u'=' + textsOf(b);
    const int endA = int(all.indexOf(q("qrbnGrupoRodape=fim de A")));
    // indexOf gives -1 when the footer is missing, and the lines below read the entries before and
    // after it, so the test has to stop here in that case.
    ASSERT_GT(endA, 0) << all.join(u'\n').toStdString();
    EXPECT_TRUE(all[endA - 1].startsWith(q("qrbnDetalhe=A item 70"))) << all[endA - 1].toStdString();
    EXPECT_EQ(all[endA + 1], q("qrgrGrupo=B"));
    EXPECT_EQ(all.count(q("qrgrGrupo=B")), 1);
    EXPECT_EQ(all.last(), q("qrbnGrupoRodape=fim de B"));
    // 70 + 3: only detail rows count, not the group header that was printed again on page 2.
    EXPECT_EQ(report.PrintedRows(), 73);
}

TEST_P(RelatorioDb, CriteriaThatFindNothingAreToldAndNothingPrints)
{
    // Both cases run on an empty table. What differs is the criteria caption: with a text in it
    // the user is told that nothing matched, and with an empty one Prepare() just returns false
    // without a word.
    const struct {
        const char *criteria;
        bool warned;
    } cases[] = {{"Grupo: Z", true}, {"", false}};
    for (const auto &c : cases) {
        ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::install();
        T_RL report;
        listItems(report, q("Itens do grupo"));
        report.qrlbDescricao->Caption = q(c.criteria);
        EXPECT_FALSE(report.Prepare());
        EXPECT_EQ(report.qrRelatorio->PageCount(), 0);
        if (!c.warned) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << c.criteria;
            continue;
        }
        // Fatal on purpose: last() below needs a box to have been shown, and two boxes for one
        // empty query would be wrong as well.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.last().text, q("Perdão, os critérios do relatório Itens do grupo resultaram em uma consulta vazia."
                                       "\r\n\r\nCritérios:\r\nGrupo: Z"));
    }
}

TEST_P(RelatorioDb, AQueryErrorShowsTheStatementOnlyToTheAdministrator)
{
    for (const bool admin : {false, true}) {
        viewed.clear();
        // The policy is a function asked when needed, not a stored flag. The copy of admin in it
        // belongs to this turn of the loop.
        DataBase::SetSqlViewerPolicy([admin] { return admin; });
        T_RL report;
        report.qrRelatorio->ReportTitle = q("Quebrado");
        report.qeRelatorio->SetSQL(q("SELECT Nada FROM TabelaQueNaoExiste"));
        EXPECT_FALSE(report.Prepare());
        ASSERT_EQ(viewed.size(), 1) << admin;
        EXPECT_TRUE(viewed[0].startsWith(q("Desculpe, foi verificado um erro ao retornar os dados do relatório Quebrado\nMensagem:\n")))
            << viewed[0].toStdString();
        // Compared with admin, one line covers both turns: the name has to appear for the
        // administrator and be absent for anyone else. The whole text is searched, so a table name
        // inside the database's own message would also fail the second case.
        EXPECT_EQ(viewed[0].contains(q("TabelaQueNaoExiste")), admin) << viewed[0].toStdString();
        EXPECT_EQ(viewed[0].contains(q("Instrução SQL:")), admin);
    }
}

// The audit copies of a report, under the work folder.
QStringList pdfsUnder(const QString &folder)
{
    // Searches all levels below the folder. A folder that does not exist gives an empty list
    // rather than an error, which lets callers expect "no copies" without creating it first.
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    return found;
}

// Closes the preview once it shows (or fails when it never does).
void closePreviewSoon()
{
    // Has to be called before Preview(), because the closing happens from a timer while the
    // preview's events are being processed. The timer has no parent and deletes itself on both
    // ways out, on success and after ten seconds without a window.
    auto *watch = new QTimer;
    // Shared and captured by value: the clock is still needed after this function has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(watch, &QTimer::timeout, [watch, started] {
        if (auto *preview = OpenWindow<T_fmPreviewRelatorio>()) {
            preview->close();
            watch->deleteLater();
        } else if (started->elapsed() > 10000) {
            ADD_FAILURE() << "the preview never showed";
            watch->deleteLater();
        }
    });
    watch->start(20);
}

TEST_P(RelatorioDb, PreviewedAndPrintedReportIsAuditedOnceWithOnePdfCopy)
{
    addItems(q("A"), 3);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Both the work folder and the user name below decide where the copy goes. TearDown puts the
    // whole session back, so they can be changed freely here.
    Funcoes::InfoSessao().PastaDeTrabalho = Funcoes::AdjustFolderTerm(work.path());
    Funcoes::InfoSessao().NomeDoUsuario = q("Zé Ninguém");
    R_::AuditarRelatorios = [] { return true; };
    NoPrinter printer;

    // Each case does several steps on one report and expects one audit row naming the last: "pii"
    // ends in a print and gives Impressão, "ip" ends in a preview and gives Visualização. Without
    // criteria the message is the title alone, with no ";" added. A title made only of punctuation
    // files its copy under Outros.
    const struct {
        const char *title;
        const char *criteria;
        const char *steps;   // p: preview, i: print
        const char *procedure;
        const char *folder;
        const char *message;
    } cases[] = {
        {"Relatório só", "Grupo: A", "pii", "Impressão", "REPORTS/Ze Ninguem/Relatorio so", "Relatório só;Grupo: A"},
        {"?!.;", "", "ip", "Visualização", "REPORTS/Ze Ninguem/Outros", "?!.;"},
    };
    for (const auto &c : cases) {
        // Emptied for each case, so that the count of 1 below speaks of this report only.
        conn().Execute(q("DELETE FROM Auditoria"));
        {
            T_RL report;
            listItems(report, q(c.title));
            report.qrlbDescricao->Caption = q(c.criteria);
            for (const char *s = c.steps; *s; ++s) {
                if (*s == 'p') {
                    closePreviewSoon();
                    report.Preview();
                } else {
                    report.Print();
                }
            }
            // The row is written when the report is destroyed at the end of this block, once all
            // its steps are known. This check comes while the report still exists, so the count
            // has to be 0.
            EXPECT_EQ(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Auditoria")).toInt(), 0) << "audited before the form went";
        }
        const QVariantList row = DataBase::ResultQuery(q("SELECT Local2, Procedimento2, Mensagem FROM Auditoria")).toList();
        ASSERT_EQ(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Auditoria")).toInt(), 1) << c.title;
        ASSERT_EQ(row.size(), 3);
        EXPECT_EQ(row[0].toString(), q("Relatórios"));
        EXPECT_EQ(row[1].toString(), q(c.procedure)) << c.steps;
        EXPECT_EQ(row[2].toString(), q(c.message));

        const QString folder = work.filePath(q(c.folder));
        const QStringList copies = pdfsUnder(folder);
        ASSERT_EQ(copies.size(), 1) << folder.toStdString();
        // Climbs from the report's folder through the user's to REPORTS and stops at the work
        // folder itself, which the test made. None of these levels may be readable or enterable by
        // group or others. The end is found by comparing strings, hence the cleaned path.
        for (QString level = folder; level != QDir::cleanPath(work.path()); level = QFileInfo(level).path())
            EXPECT_EQ(QFileInfo(level).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther), 0)
                << level.toStdString();
        const QFileInfo copy(QDir(folder).filePath(copies.first()));
        // The copy holds the same data as the report, so the file itself is checked too and not
        // only the folders above it.
        EXPECT_EQ(copy.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        if (havePdfToText()) {
            const QStringList pages = pdfPages(copy.filePath());
            ASSERT_EQ(pages.size(), 1);
            EXPECT_TRUE(pages[0].contains(q("A item 3")));
        }
    }
}

TEST_P(RelatorioDb, WithoutAuditingNothingIsWritten)
{
    addItems(q("A"), 2);
    QTemporaryDir work;
    Funcoes::InfoSessao().PastaDeTrabalho = Funcoes::AdjustFolderTerm(work.path());
    NoPrinter printer;
    {
        // The block ends the report before the checks: auditing happens on destruction, so looking
        // earlier would find nothing even with auditing on.
        T_RL report;
        listItems(report, q("Itens"));
        report.Print();
    }
    EXPECT_EQ(DataBase::ResultQuery(q("SELECT COUNT(*) FROM Auditoria")).toInt(), 0);
    // The printed PDF does not show up here because NoPrinter keeps it in a folder of its own; any
    // file found would be an audit copy.
    EXPECT_TRUE(pdfsUnder(work.path()).isEmpty());
}

INSTANTIATE_ENGINES(RelatorioDb);

TEST(PastaDeAuditoria, FolderPartsKeepOnlyPlainLettersDigitsAndBlanks)
{
    // Accented letters lose their accent and other characters are dropped, not replaced: "Caixa
    // 2/Março" becomes "Caixa 2Marco", still a single folder level. When nothing but blanks is
    // left the part becomes Outros, so "../.." cannot lead out of the audit folder.
    const struct {
        const char *text;
        const char *part;
    } cases[] = {{"Relatório ó", "Relatorio o"}, {"?!.;", "Outros"}, {"   ", "Outros"}, {"Caixa 2/Março", "Caixa 2Marco"},
                 {"../..", "Outros"}, {"", "Outros"}};
    for (const auto &c : cases) EXPECT_EQ(R_::ParteDaPasta(q(c.text)), q(c.part)) << c.text;
    EXPECT_EQ(R_::PastaDeAuditoria(q("/w"), q("Ana"), q("Vendas")), q("/w/REPORTS/Ana/Vendas/"));
}

TEST(PastaDeAuditoria, WithoutAWorkFolderCopiesGoUnderTheUsersDataNeverTheCurrentFolder)
{
    QTemporaryDir data;
    // On Linux Qt derives the user's data folder from this variable, so pointing it at a temporary
    // folder keeps the test away from the real one.
    ScopedEnv xdg("XDG_DATA_HOME");
    xdg.Set(data.path());
    const Funcoes::TInfoSessao saved = Funcoes::InfoSessao();
    Funcoes::InfoSessao().PastaDeTrabalho.clear();
    const QString base = R_::BaseDeAuditoria();
    // Put back before the check, so the cleared work folder never reaches another test whatever
    // the outcome.
    Funcoes::InfoSessao() = saved;
    // The added "/" makes the match end at a folder boundary; a sibling folder whose name merely
    // begins the same would not pass.
    EXPECT_TRUE(base.startsWith(data.path() + u'/')) << base.toStdString();
}

// Zebra rows: sampled on a page image beside the texts, on the first two rows of the lines
// report; a PNG of the page stays in the test's folder for a look.
TEST(Zebra, AlternateRowsAreGreyOnlyOnFinePrinters)
{
    NoPrinter printer;
    // The same report at two resolutions: at 600 dpi the first row is grey and the second white,
    // at 120 dpi both stay white although Shading is on. The third row is expected to look like
    // the first.
    const struct {
        int dpi;
        QRgb first, second;
    } cases[] = {{600, qRgb(0xE8, 0xE8, 0xE8), qRgb(255, 255, 255)}, {120, qRgb(255, 255, 255), qRgb(255, 255, 255)}};
    for (const auto &c : cases) {
        T_RS report;
        report.Shading = true;
        // Set before Prepare(), so that the resolution is already in place when the report is laid
        // out.
        report.Printer()->setResolution(c.dpi);
        report.Lines = QStringList{q("primeira"), q("segunda"), q("terceira")};
        ASSERT_TRUE(report.Prepare());
        const TQuickRep *rep = report.qrRelatorio;
        // Sizes and band rectangles are in millimetres, and this factor turns them into pixels: a
        // point 50 mm down the page is pixel row 200.
        constexpr double dotsPerMm = 4;
        QImage image(int(rep->PaperSize().width() * dotsPerMm), int(rep->PaperSize().height() * dotsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is saved and sampled.
            QPainter painter(&image);
            rep->PaintPage(painter, 1, dotsPerMm);
        }
        const QString png = printer.dir.filePath(QStringLiteral("zebra-%1dpi.png").arg(c.dpi));
        image.save(png);
        std::printf("page image: %s\n", qPrintable(png));
        std::vector<QRectF> rows;
        for (const TPlacedBand &b : rep->Pages()[0].Bands)
            if (b.Type == rbDetail) rows.push_back(b.Rect);
        ASSERT_EQ(rows.size(), 3u);
        // near the band's right end, where no text reaches
        auto sample = [&](const QRectF &r) {
            // The mask drops the alpha byte, leaving only red, green and blue to compare with the
            // expected colours, which are masked the same way.
            return image.pixel(int((r.right() - 2) * dotsPerMm), int(r.center().y() * dotsPerMm)) & 0xFFFFFF;
        };
        EXPECT_EQ(sample(rows[0]), c.first & 0xFFFFFF) << c.dpi;
        EXPECT_EQ(sample(rows[1]), c.second & 0xFFFFFF) << c.dpi;
        EXPECT_EQ(sample(rows[2]), c.first & 0xFFFFFF) << c.dpi;
    }
}

TEST(StringReport, PrintsEachLineInAFixedPitchFontWithPlainPageNumbers)
{
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run tools/deps.sh";
    NoPrinter printer;
    RS::StringReport(q("Total      12,50\r\nTroco       2,50\r\n"), true);
    ASSERT_EQ(printer.files.size(), 1);
    const QStringList pages = pdfPages(printer.files.first());
    ASSERT_EQ(pages.size(), 1);
    // pdftotext measures the blanks again: the lines, in their order
    EXPECT_TRUE(pages[0].contains(QRegularExpression(q("Total +12,50\\s+Troco +2,50")))) << pages[0].toStdString();
    // no query: the number alone, neither "." nor ">"
    EXPECT_TRUE(pages[0].contains(QRegularExpression(q("Página 1\\s*$"), QRegularExpression::MultilineOption)))
        << pages[0].toStdString();

    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::install();
    RS::StringReport(QString(), true);
    // The count is still 1 from the first call: the empty text never got as far as asking for a
    // file, and no message was shown either.
    EXPECT_EQ(printer.files.size(), 1) << "an empty text prints nothing";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(Exportacao, TextCsvAndHtmlCarryTheDetailTexts)
{
    T_RS report;
    // Each line needs a different escape: a comma and a quote for CSV, angle brackets for HTML.
    report.Lines = QStringList{q("um, dois"), q("aspas \"x\""), q("<b>")};
    ASSERT_TRUE(report.Prepare());
    const TQuickRep *rep = report.qrRelatorio;
    // A field is quoted only when it holds a comma or a quote, and a quote inside it is doubled,
    // so aspas "x" becomes "aspas ""x""". <b> goes out as it is, and each row, the last included,
    // ends in CR LF.
    EXPECT_EQ(rep->AsCsv(), q("\"um, dois\"\r\n\"aspas \"\"x\"\"\"\r\n<b>\r\n"));
    const QStringList text = rep->AsText().split(u'\n');
    // Matches a whole line and not a part of one, so padding or a carriage return left at the end
    // would make this fail.
    EXPECT_TRUE(text.contains(q("um, dois")));
    EXPECT_TRUE(text.contains(q("aspas \"x\"")));
    const QString html = rep->AsHtml();
    EXPECT_TRUE(html.contains(q("&lt;b&gt;")));
    EXPECT_FALSE(html.contains(q("<b>")));

    QTemporaryDir dir;
    // The calls differ only in the file name, so its extension is what chooses the format.
    for (const char *name : {"r.csv", "r.txt", "r.html", "r.pdf"}) {
        const QString file = dir.filePath(q(name));
        fmPreviewRelatorio::SaveReport(&report, file, QString());
        EXPECT_GT(QFileInfo(file).size(), 0) << name;
    }
    QFile csv(dir.filePath(q("r.csv")));
    // Opened without text mode, so the CR LF line ends are compared exactly as they were written.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(csv.readAll()), rep->AsCsv());
}

// A due date at a midnight that daylight saving skipped in São Paulo (the clocks went from
// 00:00 to 01:00 on 4 November 2018) is still that day on the page.
class RelatorioHorarioDeVerao : public DatabaseTest {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("TZ");
        // qgetenv gives the same empty value for a variable that is unset and for one set to
        // nothing. The flag tells them apart, so TearDown can restore the right one.
        hadTz_ = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        // Makes the C library read TZ again. Both steps come before the base SetUp, so the
        // database work already runs in the new zone.
        tzset();
        DatabaseTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the database closes while the test's zone still holds, and only
        // then is the old one restored and read again.
        DatabaseTest::TearDown();
        if (hadTz_) qputenv("TZ", saved_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray saved_;
    bool hadTz_ = false;
};

TEST_P(RelatorioHorarioDeVerao, MidnightThatNeverHappenedPrintsAsItsDay)
{
    conn().Execute(q("CREATE TABLE Vencimentos (Código INTEGER, Vencimento TIMESTAMP(3))"));
    conn().Execute(q("INSERT INTO Vencimentos (Código, Vencimento) VALUES (1, '2018-11-04 00:00:00.000')"));
    RegisterCanonicalNames({q("Vencimentos"), q("Código"), q("Vencimento")});
    T_RL report;
    report.qrRelatorio->ReportTitle = q("Vencimentos");
    report.qeRelatorio->SetSQL(q("SELECT Código, Vencimento FROM Vencimentos"));
    auto *due = report.qrbnDetalhe->Add<TQRDBText>(QStringLiteral("qrdbVencimento"));
    due->DataSet = report.qeRelatorio;
    due->DataField = q("Vencimento");
    due->Mask = q("dd/mm/yyyy");
    ASSERT_TRUE(report.Prepare());
    // The table has one row, so there is one detail band to read. Treating the stored value as a
    // local time that must exist could move it to another hour, to the day before, or to no valid
    // date at all.
    QString shown;
    for (const TPlacedBand &b : report.qrRelatorio->Pages()[0].Bands)
        if (b.Type == rbDetail) shown = textsOf(b);
    EXPECT_EQ(shown, q("04/11/2018"));
}

INSTANTIATE_ENGINES(RelatorioHorarioDeVerao);

} // namespace

TEST(Desenhos, RulesImagesAndWrappedTextsPaintInTheirBoxes)
{
    TQuickRep rep;
    // With these margins a control's place on the page is its own place plus 10 mm: the solid rule
    // at 5 lies 15 mm down and runs from 10 to 110 mm across. All the sampling below adds this 10.
    rep.TopMargin = rep.LeftMargin = 10;
    TQRBand *band = rep.AddBand(rbDetail, QStringLiteral("detalhe"));
    band->Height = 60;
    auto *fio = band->Add<TQRShape>(QStringLiteral("fio"));
    fio->Left = 0, fio->Top = 5, fio->Width = 100, fio->Height = 1;
    auto *pontilhado = band->Add<TQRShape>(QStringLiteral("pontilhado"));
    pontilhado->Left = 0, pontilhado->Top = 10, pontilhado->Width = 100, pontilhado->Height = 1;
    pontilhado->Dotted = true;
    auto *imagem = band->Add<TQRImage>(QStringLiteral("imagem"));
    imagem->Left = 120, imagem->Top = 0, imagem->Width = 20, imagem->Height = 10;
    // A square picture in a box of 20 x 10 mm, so that stretching it to fill the box would show.
    imagem->Picture = QImage(4, 4, QImage::Format_RGB32);
    imagem->Picture.fill(Qt::black);
    auto *texto = band->Add<TQRLabel>(QStringLiteral("texto"));
    texto->Left = 0, texto->Top = 20, texto->Width = 30, texto->Height = 30;
    texto->WordWrap = true;
    texto->Caption = QStringLiteral("uma linha longa que não cabe\nem trinta milímetros");
    int vezes = 0;
    // Answers true on the first call only, which gives the report exactly one detail row.
    rep.OnNeedData = [&vezes](TQuickRep *, bool &mais) { mais = vezes++ == 0; };
    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 1);

    constexpr double dotsPerMm = 8;
    QImage image(int(rep.PaperSize().width() * dotsPerMm), int(rep.PaperSize().height() * dotsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        rep.PaintPage(painter, 1, dotsPerMm);
    }
    // Counts the pixel columns between two places that hold something dark, not the dark pixels.
    // It looks two dots above and below the height asked for, so a thin line moved by rounding is
    // still found, and the break counts each column at most once.
    const auto escuros = [&](double topoMm, double esquerdaMm, double direitaMm) {
        int n = 0;
        const int y = int(topoMm * dotsPerMm);
        for (int x = int(esquerdaMm * dotsPerMm); x < int(direitaMm * dotsPerMm); ++x)
            for (int dy = -2; dy <= 2; ++dy)
                if (qGray(image.pixel(x, y + dy)) < 128) {
                    ++n;
                    break;
                }
        return n;
    };
    // The rules are 100 mm wide, 800 columns at 8 dots a millimetre: the solid one has to darken
    // more than 760 of them, the dotted one between 160 and 640.
    const int largura = int(100 * dotsPerMm);
    // The solid rule darkens the whole row, the dotted one about half of it.
    EXPECT_GT(escuros(10 + 5, 10, 110), largura * 95 / 100);
    const int pontos = escuros(10 + 10, 10, 110);
    EXPECT_GT(pontos, largura / 5);
    EXPECT_LT(pontos, largura * 4 / 5);
    // The image keeps its square shape at the box's left: 10 mm of its 20.
    EXPECT_GT(escuros(10 + 5, 130, 139.5), int(9 * dotsPerMm));
    // The picture fills 130 to 140 mm, so the right half of its box stays white. The solid rule
    // lies at this same height but ends at 110 mm and cannot disturb the count.
    EXPECT_EQ(escuros(10 + 5, 141, 150), 0);
    // The wrapped text runs below its first line; a single line would stay in the middle.
    EXPECT_GT(escuros(10 + 20 + 2, 10, 40), 0);
    // The text box spans 30 to 60 mm down the page. Ink at 32 and again at 38 mm means several
    // lines from the top, where a single centred line would sit near 45.
    EXPECT_GT(escuros(10 + 20 + 8, 10, 40), 0);
    // Drawings carry no text into the exports.
    EXPECT_FALSE(rep.AsText().contains(QStringLiteral("fio")));
}
