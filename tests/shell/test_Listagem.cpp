// The plain listing of a dataset: its columns placed by alignment, its pages printed to a PDF
// file (read back with pdftotext) on a computer without a printer, a page range alone, the
// cancelled progress window, and the preview driven from the keyboard and the zoom buttons;
// on both engines.

#include "QtPrinters.h"
#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/ListaTabela.h"
#include "shell/Listagem.h"
#include "shell/di.h"
#include "shell/fmPreviewDB.h"
#include "shell/fmProgresso.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QFontInfo>
#include <QtGui/QKeyEvent>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

namespace {

// The text of a PDF page by page (pdftotext keeps the columns with -layout); empty when the
// tool is missing.
QStringList pdfPages(const QString &file)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << file.toStdString() << ": " << tool.readAllStandardError().toStdString();
        return {};
    }
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

QString produto(int n) { return QStringLiteral("PRODUTO %1").arg(n, 3, 10, QLatin1Char('0')); }

// Rows of a page's text that hold product names, in order.
QStringList produtosNa(const QString &page)
{
    QStringList found;
    for (const QString &line : page.split(u'\n'))
        if (int at = line.indexOf(QStringLiteral("PRODUTO ")); at >= 0) found << line.mid(at, 11);
    return found;
}

class ListagemTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(files_.isValid());
        Funcoes::CloseConfigIniFile();
        savedPrinter_ = di::ReportPrinter();
        savedCurrent_ = di::CurrentPrinter;
        savedSetup_ = di::PrintDialog;
        savedDialog_ = ListaTabela::PrintDialog;
        savedPdf_ = ListaTabela::PdfFileDialog;
        // a computer without a printer, on A4
        di::ReportPrinter() = {};
        di::CurrentPrinter = [] { return QString(); };
        di::PrintDialog = [](QWidget *, di::TReportPrinter &) {
            ADD_FAILURE() << "no printer set-up was expected";
            return false;
        };
        ListaTabela::PrintDialog = [this](QWidget *, QPrinter &, int maxPage, int &from, int &to) {
            offered = {from, to, maxPage};
            if (range.first > 0) {
                from = range.first;
                to = range.second;
            }
            return true;
        };
        ListaTabela::PdfFileDialog = [this](QWidget *, const QString &suggested) {
            suggestedPdf = suggested;
            return pdf();
        };
        conn().Execute(q("CREATE TABLE Produtos (Código %1, Nome VARCHAR(30) NOT NULL, Preço NUMERIC(19,4))").arg(identityKey()));
        RegisterCanonicalNames({q("Produtos"), q("Código"), q("Nome"), q("Preço")});
    }
    void TearDown() override
    {
        fmProgresso::Progresso();
        di::ReportPrinter() = savedPrinter_;
        di::CurrentPrinter = savedCurrent_;
        di::PrintDialog = savedSetup_;
        ListaTabela::PrintDialog = savedDialog_;
        ListaTabela::PdfFileDialog = savedPdf_;
        Funcoes::CloseConfigIniFile();
        DatabaseTest::TearDown();
    }

    void addProducts(int count)
    {
        for (int n = 1; n <= count; ++n)
            conn().Execute(q("INSERT INTO Produtos (Nome, Preço) VALUES (:Nome, :Preco)"),
                           QVariantList{produto(n), 1.5 * n});
    }
    // The products in code order, with the labels the listing prints.
    std::unique_ptr<TQuery> products()
    {
        auto query = std::make_unique<TQuery>();
        query->setObjectName(q("qyProdutos"));
        query->SetSQL(q("SELECT Código, Nome, Preço FROM Produtos ORDER BY Código"));
        query->Open();
        query->FieldByName(q("Código"))->DisplayWidth = 6;
        query->FieldByName(q("Nome"))->DisplayLabel = q("Descrição");
        query->FieldByName(q("Preço"))->DisplayWidth = 12;
        query->FieldByName(q("Preço"))->DisplayFormat = q(",0.00");
        return query;
    }
    QString pdf() const { return files_.filePath(q("listagem.pdf")); }

    // Records on page 1 and on the later pages, from the listing's own measures of the
    // printer: (rows - 3 on page 1 - 6) / lines of a record (twice that above one line).
    struct Layout {
        int rows, lines, first, later;
        int pages(int records) const
        {
            const int rest = records - first;
            return rest <= 0 ? 1 : 1 + (rest + later - 1) / later;
        }
    };
    static Layout layoutOf(TDataSet *data)
    {
        auto printer = ListaTabela::NewPrinter();
        TListTabela lista(data, printer.get(), printer.get(), q("x"));
        Layout l{};
        l.rows = lista.Listagem()->LinhasPorPagina();
        l.lines = lista.LinhasPorRegistro();
        const int per = l.lines == 1 ? 1 : 2 * l.lines;
        l.first = std::max(1, (l.rows - 9) / per);
        l.later = std::max(1, (l.rows - 6) / per);
        return l;
    }

    std::tuple<int, int, int> offered{0, 0, 0};   // from, to, last page the print dialog got
    std::pair<int, int> range{0, 0};              // what the operator picks there (0: all)
    QString suggestedPdf;

private:
    QTemporaryDir files_;
    di::TReportPrinter savedPrinter_;
    std::function<QString()> savedCurrent_;
    std::function<bool(QWidget *, di::TReportPrinter &)> savedSetup_;
    std::function<bool(QWidget *, QPrinter &, int, int &, int &)> savedDialog_;
    std::function<QString(QWidget *, const QString &)> savedPdf_;
};

} // namespace

// The listing font is the installed fixed-pitch one: cells of the same width for every letter.
TEST(Listagem, TheListingFontIsAnInstalledFixedPitchFont)
{
    const QFontInfo info(Listagem::ListFont());
    EXPECT_EQ(info.family(), q("DejaVu Sans Mono"));
    EXPECT_TRUE(info.fixedPitch());
    const QFontMetrics m(Listagem::ListFont());
    EXPECT_EQ(m.horizontalAdvance(q("iiiii")), m.horizontalAdvance(q("WWWWW")));
}

// Each column in its width by alignment: numbers at the right, texts at the left, centred
// texts in the middle; a text too long keeps its leftmost characters (its rightmost when
// right-aligned); a lookup's text follows its key in the same column.
TEST(Listagem, ColumnsPlaceTheirTextsByAlignmentAndFollowTheKeyWithTheLookup)
{
    TMemTable setores;
    setores.AddFieldDef(q("Código"), TFieldType::Integer);
    setores.AddFieldDef(q("Nome"), TFieldType::String, 20);
    setores.CreateDataSet();
    setores.Append();
    setores.FieldByName(q("Código"))->SetAsInteger(7);
    setores.FieldByName(q("Nome"))->SetAsString(q("COZINHA"));
    setores.Post();

    TMemTable itens;
    itens.AddFieldDef(q("Quantidade"), TFieldType::Integer);
    itens.AddFieldDef(q("Descrição"), TFieldType::String, 40);
    itens.AddFieldDef(q("Setor"), TFieldType::Integer);
    TField *nomeDoSetor = itens.AddField(q("NomeDoSetor"), TFieldType::String, fkLookup, 20);
    nomeDoSetor->KeyFields = q("Setor");
    nomeDoSetor->LookupDataSet = &setores;
    nomeDoSetor->LookupKeyFields = q("Código");
    nomeDoSetor->LookupResultField = q("Nome");
    itens.CreateDataSet();
    itens.Append();
    itens.FieldByName(q("Quantidade"))->SetAsInteger(1234567);
    itens.FieldByName(q("Descrição"))->SetAsString(q("CERVEJA LONG NECK"));
    itens.FieldByName(q("Setor"))->SetAsInteger(7);
    itens.Post();
    nomeDoSetor->DisplayWidth = 8;

    struct Case {
        const char *field;
        int width;
        Qt::Alignment alignment;
        const char *text;
        const char *title;
    } cases[] = {
        {"Quantidade", 10, Qt::AlignRight, "   1234567", "Quantidade"},
        {"Quantidade", 4, Qt::AlignRight, "4567", "Quan"},
        {"Descrição", 20, Qt::AlignLeft, "CERVEJA LONG NECK   ", "Descrição           "},
        {"Descrição", 7, Qt::AlignLeft, "CERVEJA", "Descriç"},
        {"Descrição", 21, Qt::AlignHCenter, "  CERVEJA LONG NECK  ", "Descrição            "},
        // the key, then the lookup's text in its width, one blank more as its header counts
        {"Setor", 3, Qt::AlignRight, "  7COZINHA  ", "Setor       "},
    };
    for (const Case &c : cases) {
        TField *field = itens.FieldByName(q(c.field));
        field->DisplayWidth = c.width;
        field->Alignment = c.alignment;
        const TListField column(field);
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.width));
        EXPECT_EQ(column.Texto(), q(c.text));
        EXPECT_EQ(column.Titulo(), q(c.title));
        EXPECT_EQ(column.Largura(), int(q(c.title).size()));
    }
}

class ListagemImpressa : public ListagemTest {};

// A hundred rows on A4 printed to PDF: the page count of the layout, every page numbered
// "Página n de N" with the column headers on top, the rows in order without gap or repeat,
// and the dataset back on the row it was on.
TEST_P(ListagemImpressa, AHundredRowsPrintToPdfInTheirPages)
{
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run tools/deps.sh";
    addProducts(100);
    auto data = products();
    const Layout layout = layoutOf(data.get());
    ASSERT_EQ(layout.lines, 1);
    ASSERT_GT(layout.rows, 40) << "A4 at 10 points holds some sixty rows";
    const int pages = layout.pages(100);
    ASSERT_GE(pages, 2);
    data->SetRecNo(42);

    TDataSetReport(data.get(), q("Produtos")).Imprimir();

    EXPECT_EQ(offered, std::make_tuple(1, pages, pages)) << "the print dialog offers every page";
    EXPECT_TRUE(suggestedPdf.endsWith(q("/Produtos.pdf"))) << suggestedPdf.toStdString();
    EXPECT_EQ(data->RecNo(), 42) << "the dataset returns where it was";
    EXPECT_FALSE(data->ControlsDisabled());
    const QStringList text = pdfPages(pdf());
    ASSERT_EQ(text.size(), pages);
    QStringList rows;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_TRUE(text[p].contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(pages)));
        for (const char *header : {"Código", "Descrição", "Preço"}) EXPECT_TRUE(text[p].contains(q(header))) << header;
        rows << produtosNa(text[p]);
        if (p == 0) {
            EXPECT_EQ(produtosNa(text[p]).size(), layout.first);
        }
    }
    QStringList expected;
    for (int n = 1; n <= 100; ++n) expected << produto(n);
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(text[0].contains(q("150,00"))) << "the price of row 100 is not on page 1";
    EXPECT_TRUE(text[pages - 1].contains(q("150,00")));
}

// Page 3 alone: the dataset skips exactly the rows of pages 1 and 2; the progress window
// counts the pages of the range.
TEST_P(ListagemImpressa, APageAlonePrintsFromItsFirstRow)
{
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run tools/deps.sh";
    addProducts(250);
    auto data = products();
    const Layout layout = layoutOf(data.get());
    const int pages = layout.pages(250);
    ASSERT_GE(pages, 4);
    range = {3, 3};
    QStringList progress;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (T_fmProgresso *w = fmProgresso::Window(); w && w->isVisible() && !progress.contains(w->lbProgresso->text()))
            progress << w->lbProgresso->text();
    });
    watch.start(0);

    TDataSetReport(data.get(), q("Produtos")).Imprimir();

    const QStringList text = pdfPages(pdf());
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(text[0].contains(QStringLiteral("Página 3 de %1").arg(pages)));
    const QStringList rows = produtosNa(text[0]);
    ASSERT_EQ(rows.size(), layout.later);
    EXPECT_EQ(rows.first(), produto(layout.first + layout.later + 1));
    EXPECT_EQ(rows.last(), produto(layout.first + 2 * layout.later));
    EXPECT_EQ(progress, QStringList{q("Imprimindo a página 1 de 1")});
    EXPECT_EQ(fmProgresso::Window(), nullptr) << "the progress window closes";
}

// A record wider than a line: its columns take three lines, each under its headers, for
// every record of the page.
TEST_P(ListagemImpressa, RecordsOfThreeLinesRepeatTheirHeaders)
{
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run tools/deps.sh";
    addProducts(4);
    auto data = products();
    auto printer = ListaTabela::NewPrinter();
    const int width = TListagem(printer.get(), printer.get()).ColunasPorLinha() - 2;
    // each column more than half a line: one column a line
    for (const char *name : {"Código", "Nome", "Preço"}) data->FieldByName(q(name))->DisplayWidth = width / 2 + 2;
    const Layout layout = layoutOf(data.get());
    ASSERT_EQ(layout.lines, 3);

    TDataSetReport(data.get(), q("Produtos")).Imprimir();

    const QStringList text = pdfPages(pdf());
    ASSERT_EQ(text.size(), 1);
    for (const char *header : {"Código", "Descrição", "Preço"})
        EXPECT_EQ(text[0].count(q(header)), 4) << header << " above each of the four records";
    EXPECT_EQ(produtosNa(text[0]), (QStringList{produto(1), produto(2), produto(3), produto(4)}));
}

// Nothing to list: one page with the titles, the headers and the footer.
TEST_P(ListagemImpressa, AnEmptyDatasetGivesOnePage)
{
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run tools/deps.sh";
    auto data = products();
    data->SetIndexFieldNames(q("Nome"));

    TDataSetReport(data.get(), q("Produtos")).Imprimir();

    EXPECT_EQ(offered, std::make_tuple(1, 1, 1));
    const QStringList text = pdfPages(pdf());
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(text[0].contains(q("Produtos por Descrição"))) << "the title names the order";
    for (const char *header : {"Código", "Descrição", "Preço"}) EXPECT_TRUE(text[0].contains(q(header))) << header;
    EXPECT_TRUE(text[0].contains(q("Página 1 de 1")));
}

// "Cancelar" in the progress window: the page being printed ends the document.
TEST_P(ListagemImpressa, CancellingTheProgressWindowStopsAfterThePage)
{
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run tools/deps.sh";
    addProducts(200);
    auto data = products();
    const int pages = layoutOf(data.get()).pages(200);
    ASSERT_GE(pages, 3);
    QString shown;
    QTimer operador;
    QObject::connect(&operador, &QTimer::timeout, [&] {
        T_fmProgresso *w = fmProgresso::Window();
        if (!w || !w->isVisible()) return;
        shown = w->lbProgresso->text();
        operador.stop();
        QTest::mouseClick(w->buCancelar, Qt::LeftButton);
    });
    operador.start(0);

    TDataSetReport(data.get(), q("Produtos")).Imprimir();

    EXPECT_EQ(shown, QStringLiteral("Imprimindo a página 1 de %1").arg(pages));
    EXPECT_EQ(pdfPages(pdf()).size(), 1);
    EXPECT_EQ(fmProgresso::Window(), nullptr);
}

// A file that cannot be written: the operator reads which one and what to do; the dataset
// stays on its row.
TEST_P(ListagemImpressa, AnUnwritableFileIsReportedAndTheRowKept)
{
    addProducts(3);
    auto data = products();
    data->SetRecNo(2);
    const QString file = pdf() + q(".pasta/que/não/existe.pdf");
    ListaTabela::PdfFileDialog = [&](QWidget *, const QString &) { return file; };
    const QString message = MessageOf([&] { TDataSetReport(data.get(), q("Produtos")).Imprimir(); });
    EXPECT_TRUE(message.startsWith(q("Desculpe, não foi possível gravar o arquivo \"") + file)) << message.toStdString();
    EXPECT_TRUE(message.contains(q("Verifique se a pasta existe"))) << message.toStdString();
    EXPECT_EQ(data->RecNo(), 2);
    EXPECT_FALSE(data->ControlsDisabled());
}

// The operator gives up in the print dialog or the file dialog: nothing is written.
TEST_P(ListagemImpressa, GivingUpInEitherDialogWritesNothing)
{
    addProducts(3);
    auto data = products();
    ListaTabela::PrintDialog = [](QWidget *, QPrinter &, int, int &, int &) { return false; };
    TDataSetReport(data.get(), q("Produtos")).Imprimir();
    EXPECT_FALSE(QFile::exists(pdf()));
    ListaTabela::PrintDialog = [](QWidget *, QPrinter &, int, int &, int &) { return true; };
    ListaTabela::PdfFileDialog = [](QWidget *, const QString &) { return QString(); };
    TDataSetReport(data.get(), q("Produtos")).Imprimir();
    EXPECT_FALSE(QFile::exists(pdf()));
}

INSTANTIATE_ENGINES(ListagemImpressa);

// The preview, modal, driven from the keyboard and the zoom buttons.
class ListagemPreview : public ListagemTest {};

TEST_P(ListagemPreview, PagesFollowTheKeysAndTheZoomFollowsTheButtons)
{
    addProducts(150);
    auto data = products();
    const int pages = layoutOf(data.get()).pages(150);
    ASSERT_GE(pages, 3);
    data->SetRecNo(5);

    bool ran = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the preview did not close";
        if (auto *w = OpenWindow<T_fmPreviewDB>()) w->reject();
    });
    guard.start(20000);
    QTimer starter;
    QObject::connect(&starter, &QTimer::timeout, [&] {
        auto *preview = OpenWindow<T_fmPreviewDB>();
        if (!preview) return;
        starter.stop();
        ran = true;
        preview->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
        EXPECT_EQ(preview->windowTitle(), q("Preview"));
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        QWidget *focused = QApplication::focusWidget();
        EXPECT_TRUE(!focused || focused == preview) << "no control holds the focus: " << focused->objectName().toStdString();
        auto *pagina = preview->findChild<QLabel *>(q("sbStatusPagina"));
        ASSERT_NE(pagina, nullptr);
        auto page = [&] { return pagina->text(); };
        auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : preview;
            QKeyEvent down(QEvent::KeyPress, k, mods);
            QApplication::sendEvent(target, &down);
            QKeyEvent up(QEvent::KeyRelease, k, mods);
            QApplication::sendEvent(target, &up);
        };
        const QString of = QStringLiteral(" de %1").arg(pages);
        EXPECT_EQ(page(), q("Página 1") + of);
        key(Qt::Key_PageDown);
        EXPECT_EQ(page(), q("Página 2") + of);
        key(Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(page(), QStringLiteral("Página %1").arg(pages) + of);
        key(Qt::Key_PageDown);
        EXPECT_EQ(preview->Pagina(), pages) << "no page after the last";
        key(Qt::Key_PageUp);
        EXPECT_EQ(page(), QStringLiteral("Página %1").arg(pages - 1) + of);
        key(Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(page(), q("Página 1") + of);
        key(Qt::Key_PageUp);
        EXPECT_EQ(preview->Pagina(), 1);

        // the page image is the printer's grid of cells; at 100% the paint box is its size
        const QImage &image = preview->Bitmap();
        const TListagem *cells = preview->Lista()->Listagem();
        EXPECT_EQ(image.size(), QSize(cells->ColunasPorLinha() * cells->CellWidth(),
                                      cells->LinhasPorPagina() * cells->CellHeight()));
        EXPECT_EQ(preview->pbVisualiza->size(), image.size());
        const QSize view = preview->sbVisualiza->viewport()->size();
        auto click = [&](const char *name) {
            auto *button = preview->findChild<QToolButton *>(q(name));
            ASSERT_NE(button, nullptr) << name;
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_TRUE(button->isChecked()) << name;
        };
        click("buPaginaInteira");
        const double whole = double(view.height() - 10) / image.height();
        EXPECT_DOUBLE_EQ(preview->Zoom(), whole);
        EXPECT_EQ(preview->pbVisualiza->height(), int(std::lround(image.height() * whole)));
        EXPECT_LE(preview->pbVisualiza->height(), view.height()) << "the whole page fits";
        EXPECT_EQ(page(), q("Página 1") + of) << "the page stays on zoom";
        click("buLarguraDaPagina");
        EXPECT_DOUBLE_EQ(preview->Zoom(), double(view.width() - 50) / image.width());
        EXPECT_LE(preview->pbVisualiza->width(), view.width());
        click("bu100");
        EXPECT_DOUBLE_EQ(preview->Zoom(), 1.0);
        EXPECT_EQ(preview->pbVisualiza->size(), image.size());
        key(Qt::Key_I, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(preview->Zoom(), whole) << "Ctrl+I is the whole page";

        // the arrows scroll the page
        click("bu100");
        QScrollBar *vertical = preview->sbVisualiza->verticalScrollBar();
        ASSERT_GT(vertical->maximum(), 0) << "a page at 100% is taller than the box";
        key(Qt::Key_Down);
        EXPECT_EQ(vertical->value(), 2 * vertical->singleStep());

        QTest::mouseClick(preview->findChild<QToolButton *>(q("buFechar")), Qt::LeftButton);
        EXPECT_FALSE(preview->isVisible());
    });
    starter.start(5);

    TDataSetReport(data.get(), q("Produtos")).Visualizar();

    EXPECT_TRUE(ran) << "the preview was never shown";
    EXPECT_EQ(data->RecNo(), 5) << "the dataset returns where it was";
    EXPECT_FALSE(data->ControlsDisabled());
}

INSTANTIATE_ENGINES(ListagemPreview);
