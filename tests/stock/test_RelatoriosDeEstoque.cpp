// The stock reports from their dialogs, on both engines, over one small month of movements:
// November 2026 after a closed October that left 10 CERVEJA in the bar.
//   02/11 10:00 purchase (201) from DISTRIBUIDORA: +24 CERVEJA (bar), +10 FARINHA (kitchen)
//   05/11 21:00 sale (16) to JOAO: -5 CERVEJA, -2 PIZZA (a recipe)
//   06/11 08:00 transfer (210): -3 GELO from the bar, +3 GELO into the kitchen
//   10/11 00:00 count adjustment (215) order 105: -1 CERVEJA; entry (205) order 106: +2 CERVEJA
//   15/11 cancelled order: 100 CERVEJA that count nowhere
//   a purchase with two orders requested on 20/11 (+4 FARINHA) and 20/12 (+6 FARINHA), both
//   delivered on 21/12
// AGUA never moved.

#include "JanelaModal.h"
#include "Planilha.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TextoDoPdf.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DataBaseForm.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeEstoque.h"
#include "stock/fmDIBalancete.h"
#include "stock/fmDICMV.h"
#include "stock/fmDIExtrato.h"
#include "stock/fmDIInventario.h"
#include "stock/fmDIMovimento.h"
#include "stock/fmDSMovimento_RL.h"
#include "cash/ImpressoraDoCaixa_TLView.h"
#include "platform/BibliotecaFiscal.h"
#include "platform/ImpressoraFiscalEmulada.h"
#include "printing/ImpressoraDoCaixa_IF.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/Impressoras.h"
#include "printing/ImpressoraDoCaixa.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace relatorios_de_estoque {

// Fixture that runs each stock report through its own dialog and keeps what was printed. SetUp
// seeds the database and replaces RelatoriosDeEstoque::Mostra, so a button pressed in a dialog
// ends in a lambda that fills texto, porControle and papel instead of opening a preview. A test
// opens a dialog with abre, types into it with data, escolhe and aperta, closes it with Escape,
// and then reads the last run through linhasCom, textos or cores. The hooks are process-wide and
// capture the fixture, so TearDown has to undo them.
class RelatoriosEstoque : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure raised in the base SetUp only returns from that function, so it
        // has to be tested here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dados_.isValid());
        // Kept so that TearDown can put it back. Until then the data directory is a temporary one,
        // and nothing of the user's own configuration is read or written through this variable.
        dadosAntes_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dados_.path().toUtf8());
        Constantes::InitConstantes();
        // Rows go in before the rows that refer to them: branches, sectors, parties and products
        // first, then documents (Lançamentos), their orders (Pedidos) and the order lines. An
        // order's Natureza gives its sign: 1 comes in, -1 goes out, 0 is cancelled. A line moves
        // QDE * Fator units. The transfer is one document, 10003, with two orders: 103 out of
        // sector 1 and 104 into sector 2.
        for (const char *sql : {
                 "UPDATE Unidades SET Sigla = 'MTZ' WHERE Código = 1",
                 "INSERT INTO Unidades (Código, Nome, Sigla) VALUES (2, 'FILIAL NORTE', 'NOR'), (3, 'FILIAL SUL', 'SUL')",
                 "INSERT INTO Setores (Código, Descrição, Sigla) VALUES (1, 'BAR', 'BAR'), (2, 'COZINHA', 'COZ')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS'), (2, 'MERCEARIA')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (0, '(GERAL)'), (5, 'DISTRIBUIDORA')",
                 "INSERT INTO Clientes (Código, Nome) VALUES (7, 'JOAO')",
                 "INSERT INTO Históricos (Código, Descrição, Nível) VALUES ('101', 'MOVIMENTO', '1')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Fornecedor, PreçoDeCompra, PreçoDeVenda) "
                 "VALUES (1, 'CERVEJA', 'P', 1, 'UN', 'UN', 5, 4, 10), (2, 'FARINHA', 'I', 2, 'KG', 'KG', NULL, 3, 0), "
                 "(3, 'PIZZA', 'C', 2, 'UN', 'UN', NULL, 0, 30), (4, 'GELO', 'P', 1, 'KG', 'KG', NULL, 1, 2), "
                 "(5, 'AGUA', 'P', 1, 'UN', 'UN', NULL, 1, 3)",
                 // FARINHA's only supplier is a supplier line, not its main supplier
                 "INSERT INTO Produtos_Fornecedores (Produto, Fornecedor) VALUES (2, 5)",
                 "INSERT INTO Períodos (Código) VALUES (20261000)",
                 "INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES (1, 20261000, 1, 1, 10)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, Fornecedor, DataDaInclusão, DataDeEmissão, "
                 "Memorando, NF, NFSérie) VALUES "
                 "(10001, 1, 201, '101', NULL, 5, '2026-11-02 09:00:00.000', '2026-11-02 10:00:00.000', NULL, 123, '1'), "
                 "(10002, 1, 16, '101', 7, NULL, '2026-11-05 20:00:00.000', '2026-11-05 21:00:00.000', 'MESA 4', NULL, NULL), "
                 "(10003, 1, 210, '101', NULL, NULL, '2026-11-06 08:00:00.000', '2026-11-06 08:00:00.000', NULL, NULL, NULL), "
                 "(10004, 1, 215, '101', NULL, NULL, '2026-11-10 00:00:00.000', '2026-11-10 00:00:00.000', NULL, NULL, NULL), "
                 "(10005, 1, 205, '101', NULL, NULL, '2026-11-10 00:00:00.000', '2026-11-10 00:00:00.000', NULL, NULL, NULL), "
                 "(10006, 1, 205, '101', NULL, NULL, '2026-11-15 00:00:00.000', '2026-11-15 00:00:00.000', NULL, NULL, NULL), "
                 "(10007, 1, 201, '101', NULL, 5, '2026-12-21 08:00:00.000', '2026-12-21 08:00:00.000', NULL, NULL, NULL)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaRequisição, DataDaEntrega) VALUES "
                 "(101, 10001, 1, 1, '2026-11-02 10:00:00.000', '2026-11-02 10:00:00.000'), "
                 "(102, 10002, -1, 1, '2026-11-05 21:00:00.000', '2026-11-05 21:00:00.000'), "
                 "(103, 10003, -1, 1, '2026-11-06 08:00:00.000', '2026-11-06 08:00:00.000'), "
                 "(104, 10003, 1, 1, '2026-11-06 08:00:00.000', '2026-11-06 08:00:00.000'), "
                 "(105, 10004, -1, 1, '2026-11-10 00:00:00.000', '2026-11-10 00:00:00.000'), "
                 "(106, 10005, 1, 1, '2026-11-10 00:00:00.000', '2026-11-10 00:00:00.000'), "
                 "(107, 10006, 0, 1, '2026-11-15 00:00:00.000', '2026-11-15 00:00:00.000'), "
                 "(108, 10007, 1, 1, '2026-11-20 08:00:00.000', '2026-12-21 08:00:00.000'), "
                 "(109, 10007, 1, 1, '2026-12-20 08:00:00.000', '2026-12-21 08:00:00.000')",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) VALUES "
                 "(101, 1, 0, 1, 1, 24, 1, 4, 96), (101, 2, 0, 2, 2, 10, 1, 3, 30), "
                 "(102, 1, 0, 1, 1, 5, 1, 10, 50), (102, 2, 0, 3, 2, 2, 1, 30, 60), "
                 "(103, 1, 0, 4, 1, 3, 1, 1, 3), (104, 1, 0, 4, 2, 3, 1, 1, 3), "
                 "(105, 1, 0, 1, 1, 1, 1, 4, 4), (106, 1, 0, 1, 1, 2, 1, 4, 8), "
                 "(107, 1, 0, 1, 1, 100, 1, 4, 400), "
                 "(108, 1, 0, 2, 2, 4, 1, 3, 12), (109, 1, 0, 2, 2, 6, 1, 3, 18)",
             })
            conn().Execute(QString::fromUtf8(sql));
        // The configuration is closed and reset after the data directory has changed, so that
        // settings held from an earlier test do not carry over into this one.
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        // Asked for after the seed, which adds branches 2 and 3 and both sectors, so the counts
        // are those of the seeded tables.
        FuncoesGerais::NumeroDeUnidades(true);
        FuncoesGerais::NumeroDeSetores(true);
        RelatoriosDeEstoque::Instala();
        // The search code hands over a plain QObject while the form code wants a widget. An object
        // that is not a widget has no field and gives null.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Saved before the replacement below; TearDown restores this very function.
        salvo_ = RelatoriosDeEstoque::Mostra;
        // Stands in for the report's display. Tag 2 is the export, which writes the spreadsheet
        // and prints nothing; other tags prepare the report and copy its text, paper and controls
        // out, because the report object is gone once the dialog has finished with it.
        RelatoriosDeEstoque::Mostra = [this](T_R_ &r, int tag) {
            // Exports count as runs too. The count also names the PDF below, so that two previews
            // of one test do not write to the same file.
            ++execucoes;
            // Emptied before anything else: after an export, or when Prepare returns false, texto
            // is empty instead of still holding the previous run. A test that exports and previews
            // must therefore preview last.
            texto.clear();
            if (tag == 2) {
                r.ExportToExcel();
                return;
            }
            // Cleared only on the preview path, so an export leaves the controls of the preview
            // before it in place.
            porControle.clear();
            if (r.Prepare()) {
                texto = r.qrRelatorio->AsText();
                papel = r.qrRelatorio->PaperSize();
                // The PDF is written and read back while the report still exists; textoDoPdf stays
                // as it was when lePdf is off.
                if (lePdf) {
                    const QString arquivo = dados_.filePath(u"relatorio%1.pdf"_s.arg(execucoes));
                    EXPECT_TRUE(r.qrRelatorio->ExportToPdf(arquivo));
                    textoDoPdf = TextoDoPdf::Le(arquivo);
                }
                // the controls go with the report: what each printed is kept by its name
                for (const TPage &p : r.qrRelatorio->Pages())
                    for (const TPlacedBand &b : p.Bands)
                        for (const TPlacedText &t : b.Texts)
                            if (t.Control) porControle[t.Control->objectName()] << std::pair{t.Text, t.Color.name()};
            }
        };
        // Takes the place of opening the exported file: the path is noted in abertas and success
        // is reported, so no spreadsheet program starts during the tests.
        DataBaseForm::OpenSpreadsheet = [this](const QString &f) {
            abertas << f;
            return true;
        };
    }
    // GoogleTest calls TearDown after a skipped SetUp as well, hence the test below before the
    // environment and the caches are touched.
    void TearDown() override
    {
        RelatoriosDeEstoque::Desinstala();
        RelatoriosDeEstoque::Mostra = salvo_;
        // This lambda captured the fixture too. Left in place it would write into a destroyed
        // object in the next test that exports.
        DataBaseForm::OpenSpreadsheet = {};
        if (!IsSkipped()) {
            qputenv("XDG_DATA_HOME", dadosAntes_);
            FuncoesBusca::FieldForControl = {};
            FuncoesBusca::FinalizaFuncoesBusca();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::FinalizaCusto();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
        }
        // The base goes last, the reverse of SetUp, so the finalizers above run while its part of
        // the fixture is still up.
        SchemaDatabaseTest::TearDown();
    }

    // Opens the window registered under classe and runs acao on it as a W while it is open. W has
    // to be written out by the caller, since a lambda cannot be deduced into std::function<void(W
    // *)>. The action has to close the window itself; the tests do so with Escape.
    template <typename W> void abre(const QString &classe, const std::function<void(W *)> &acao)
    {
        JanelaModal::Com<W>([classe] { Janelas::Abre(classe); }, acao);
    }
    // The events are processed at once so that the focus change has been delivered before the
    // first key is typed; otherwise that key could go to the control that had the focus before.
    static void foca(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // A date typed into a picker as the operator does: day, month and year.
    static void data(QDateEdit *d, const QString &ddmmyyyy)
    {
        foca(d);
        // Typing starts in the day section, and a full section passes the cursor to the next one:
        // 10112026 becomes day 10, month 11, year 2026. Starting in another section would spread
        // the same eight digits wrongly, which the check below would show.
        d->setSelectedSection(QDateTimeEdit::DaySection);
        Teclado::Digita(ddmmyyyy);
        EXPECT_EQ(d->date().toString(u"ddMMyyyy"_s), ddmmyyyy);
    }
    static void hora(QTimeEdit *t, const QString &hhmmss)
    {
        foca(t);
        t->setSelectedSection(QDateTimeEdit::HourSection);
        Teclado::Digita(hhmmss);
        EXPECT_EQ(t->time().toString(u"HHmmss"_s), hhmmss);
    }
    // Picks an item by the list's own type-ahead search. The whole text of the item must be given,
    // because the result is compared with it; tests that rely on a first letter call foca and
    // Teclado::Digita directly.
    static void escolhe(QComboBox *c, const QString &texto)
    {
        foca(c);
        // a new search, not the continuation of the last one typed
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Teclado::Digita(texto);
        EXPECT_EQ(c->currentText(), texto);
    }
    // Presses a button by its object name as the keyboard would. Moving the focus first makes the
    // field being edited lose it, so a value just typed is taken over before the report runs. The
    // ASSERT leaves only this function: after a wrong name the caller goes on without the press.
    static void aperta(QWidget *w, const char *botao)
    {
        auto *b = qobject_cast<QPushButton *>(JanelaModal::Controle(w, QString::fromLatin1(botao)));
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    // Space toggles, so it is sent only to rows that are ticked; pressing it on every row would
    // tick the empty ones. The current row is set first because the key acts on that row.
    static void desmarcaTudo(QListWidget *lista)
    {
        foca(lista);
        for (int i = 0; i < lista->count(); ++i) {
            lista->setCurrentRow(i);
            if (lista->item(i)->checkState() == Qt::Checked) Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
        }
    }
    // The printed lines that hold t, blanks squeezed.
    QStringList linhasCom(const QString &t) const
    {
        // Both the search and the result use the squeezed line, so t must have single blanks:
        // "0001 CERVEJA 7,00" is found however wide the gap between the columns is. Lines come
        // back in printed order, which the tests rely on when they index them.
        QStringList r;
        for (const QString &l : texto.split(u'\n'))
            if (l.simplified().contains(t)) r << l.simplified();
        return r;
    }
    // What the control named printed, with its colour.
    QStringList cores(const QString &controle) const
    {
        // Each entry is the text, an equals sign and the colour name, such as "-5,000=#ff0000". A
        // control that printed nothing gives an empty list, since value() returns a default for an
        // unknown name.
        QStringList r;
        for (const auto &[t, cor] : porControle.value(controle)) r << t + u'=' + cor;
        return r;
    }

    // The texts the control named printed, in order.
    QStringList textos(const QString &controle) const
    {
        QStringList r;
        for (const auto &[t, cor] : porControle.value(controle)) r << t;
        return r;
    }

    // Runs of any kind since SetUp, previews and exports alike; 0 proves that a dialog refused
    // before it reached the report.
    int execucoes = 0;
    bool lePdf = false;   // each preview also saved as PDF and read back into textoDoPdf
    QString texto, textoDoPdf;
    // Control name to its printed texts with their colours, in page, band and text order. A
    // control in a detail band has one pair per row.
    QHash<QString, QList<std::pair<QString, QString>>> porControle;
    // Paper size of the last successful preview; the tests use it only to tell an upright page
    // from a lying one.
    QSizeF papel;
    // Paths of the spreadsheets that would have been opened, in order.
    QStringList abertas;

private:
    std::function<void(T_R_ &, int)> salvo_;
    // Temporary data directory, which also receives the PDFs. As a member it is removed with the
    // fixture, after TearDown has pointed the environment back.
    QTemporaryDir dados_;
    QByteArray dadosAntes_;
};


// ---- the statement

TEST_P(RelatoriosEstoque, TheStatementCountsAMovementAtItsStartOnceAndEntriesFirst)
{
    if (IsSkipped()) return;
    // by time, then by order code: the opening balance stops before 10/11 00:00 (29), the
    // entry and the exit of that instant come among the movements
    for (const auto &[ordem, primeiro, segundo] : {std::tuple{u"Hora"_s, u"31"_s, u"30"_s}, std::tuple{u"Código"_s, u"28"_s, u"30"_s}}) {
        // The binding is copied into a capture of the same name, because capturing a structured
        // binding directly is not portable before C++20. Both runs open with 10 + 24 - 5 = 29. By
        // time the entry of 2 prints first, giving 31 and then 30; by code order 105 takes 1 away
        // first, giving 28 and then 30.
        abre<T_fmDIExtrato>(u"T_fmDIExtrato"_s, [&, ordem = ordem](T_fmDIExtrato *w) {
            data(w->dpDataInicial, u"10112026"_s);
            data(w->dpDataFinal, u"30112026"_s);
            JanelaModal::Digita(w, u"edProduto"_s, u"1"_s);
            EXPECT_EQ(w->edProduto_Descricao->text(), u"CERVEJA"_s);
            // A single product makes the category filter meaningless, so finding the product by
            // its code disables the category.
            EXPECT_FALSE(w->lcCategoria->isEnabled());
            escolhe(w->cbOrdem, ordem);
            aperta(w, "buOK");
            // The dialog stays open after a report; without the Escape it would go on waiting for
            // input and abre would not return.
            Teclado::Pressiona(Qt::Key_Escape);
        });
        const QStringList produto = linhasCom(u"Produto: 0001 CERVEJA"_s);
        ASSERT_EQ(produto.size(), 1) << texto.toStdString();
        EXPECT_TRUE(produto[0].endsWith(u"Estoque 29"_s)) << produto[0].toStdString();
        // The history's text keeps the movement lines only. Another line that holds the date, as a
        // heading with the period may, is dropped.
        const QStringList movimentos = linhasCom(u"10/11/2026"_s).filter(u"MOVIMENTO"_s);
        ASSERT_EQ(movimentos.size(), 2) << texto.toStdString();
        EXPECT_TRUE(movimentos[0].endsWith(primeiro)) << movimentos[0].toStdString();
        EXPECT_TRUE(movimentos[1].endsWith(segundo)) << movimentos[1].toStdString();
    }
    // what a single product's balance at the start instant would have said: both counted
    EXPECT_DOUBLE_EQ(FuncoesPedidos::SaldoDoProduto(1, 0, 0, TDateTime::encode(2026, 11, 10)), 30);
}

// Runs the statement over the whole month without a product or a grouping, so each product prints
// its own block and a date finds one line per product moved on that day.
TEST_P(RelatoriosEstoque, TheStatementNamesThePartyRunsTheBalanceAndKeepsARecipesOpening)
{
    if (IsSkipped()) return;
    abre<T_fmDIExtrato>(u"T_fmDIExtrato"_s, [&](T_fmDIExtrato *w) {
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbAgrupar, u"Não Agrupar"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // the supplier of the purchase, the customer of the sale, memo and invoice
    const QStringList compra = linhasCom(u"02/11/2026"_s);
    // Order 101 has two lines, CERVEJA and FARINHA, so its date is found twice, CERVEJA first.
    ASSERT_EQ(compra.size(), 2) << texto.toStdString();
    EXPECT_TRUE(compra[0].contains(u"101, MTZ, BAR, MOVIMENTO de DISTRIBUIDORA nf 123 1"_s)) << compra[0].toStdString();
    const QStringList venda = linhasCom(u"05/11/2026"_s);
    // The sale prints under CERVEJA and under PIZZA. Unlike the movement and the balance, the
    // statement does list the recipe.
    ASSERT_EQ(venda.size(), 2) << texto.toStdString();
    EXPECT_TRUE(venda[0].contains(u"MOVIMENTO de JOAO MESA 4"_s)) << venda[0].toStdString();
    // CERVEJA 10 +24 -5 -1 +2; the recipe keeps its opening balance through its exit
    EXPECT_TRUE(venda[0].endsWith(u"5 29"_s)) << venda[0].toStdString();
    EXPECT_TRUE(venda[1].endsWith(u"2 -"_s)) << venda[1].toStdString();
    // the transfer of GELO ends at zero; a product without movements prints its balance only
    EXPECT_EQ(linhasCom(u"0005 AGUA"_s).size(), 1);
    // All five products count as items, with AGUA, which has no movement, among them.
    EXPECT_TRUE(linhasCom(u"Total Geral: 5 itens"_s).size() == 1) << texto.toStdString();
    // the cancelled order does not print
    EXPECT_TRUE(linhasCom(u"15/11/2026"_s).isEmpty());
}

TEST_P(RelatoriosEstoque, TheStatementPrintsANegativeRunningBalanceInRed)
{
    if (IsSkipped()) return;
    // Five GELO leave on the evening before the transfer. GELO has no opening stock, so its
    // balance is below zero from the first line on. The order hangs on document 10002, which is
    // why it prints as a sale to JOAO.
    conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
                      "(110, 10002, -1, 1, '2026-11-05 22:00:00.000')"));
    conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator) VALUES (110, 1, 0, 4, 1, 5, 1)"));
    // a branch without a short name goes by its name
    conn().Execute(u8("UPDATE Unidades SET Sigla = '' WHERE Código = 1"));
    abre<T_fmDIExtrato>(u"T_fmDIExtrato"_s, [&](T_fmDIExtrato *w) {
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        JanelaModal::Digita(w, u"edProduto"_s, u"4"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // MATRIZ stands where MTZ was: an empty short name is treated like a missing one.
    EXPECT_EQ(linhasCom(u"00.110, MATRIZ, BAR, MOVIMENTO de JOAO"_s).size(), 1) << texto.toStdString();
    // GELO: out 5 (-5); at 06/11 08:00 the transfer's entry first (-2), then its exit (-5)
    EXPECT_EQ(cores(u"qrexSaldo"_s), (QStringList{u"-5,000=#ff0000"_s, u"-2,000=#ff0000"_s, u"-5,000=#ff0000"_s}))
        << texto.toStdString();
}

// The statement and the movement as their previews' PDFs read back: the page, between the
// time it was printed and its footer, line by line with blanks squeezed.
TEST_P(RelatoriosEstoque, TheStatementAndTheMovementReadBackFromTheirPdfs)
{
    if (IsSkipped()) return;
    // Reading the PDF back needs an external program; without it the test is skipped and does not
    // count as a failure.
    if (!TextoDoPdf::Disponivel()) GTEST_SKIP() << "pdftotext is not installed";
    // Has to be set before the first dialog opens, since the display hook looks at it on each
    // preview.
    lePdf = true;
    // Reads textoDoPdf at the moment of the call, so it must be called after each dialog and
    // before the next one overwrites the text. The first and last non-blank lines are cut off
    // because they change from run to run.
    const auto pagina = [this] {
        QStringList r;
        for (const QString &l : textoDoPdf.split(u'\n'))
            if (!l.simplified().isEmpty()) r << l.simplified();
        return r.mid(1, r.size() - 2).join(u'\n').toStdString();
    };
    // CERVEJA's opening balance and running balance, the supplier's and the customer's names,
    // the entry of 10/11 00:00 before the exit of that instant
    abre<T_fmDIExtrato>(u"T_fmDIExtrato"_s, [&](T_fmDIExtrato *w) {
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        JanelaModal::Digita(w, u"edProduto"_s, u"1"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // The balance runs 10 + 24 = 34, - 5 = 29, + 2 = 31, - 1 = 30. The last figures are the
    // product's own totals: 24 + 2 in and 5 + 1 out. They print with three decimals although the
    // lines of a product counted in UN show whole numbers.
    EXPECT_EQ(pagina(), QStringList({
                                        u"Extrato"_s,
                                        u"Saldo em nov/2026"_s,
                                        u"Data Pedido/Unidade/Setor/Histórico/Favorecido/Memorando/NF Entrada Saída Saldo"_s,
                                        u"DISTRIBUIDORA"_s,
                                        u"Produto: 0001 CERVEJA Estoque 10"_s,
                                        u"02/11/2026 10:00 00.101, MTZ, BAR, MOVIMENTO de DISTRIBUIDORA nf 123 1 24 - 34"_s,
                                        u"05/11/2026 21:00 00.102, MTZ, BAR, MOVIMENTO de JOAO MESA 4 - 5 29"_s,
                                        u"10/11/2026 00:00 00.106, MTZ, BAR, MOVIMENTO de 2 - 31"_s,
                                        u"10/11/2026 00:00 00.105, MTZ, BAR, MOVIMENTO de - 1 30"_s,
                                        u"26,000 6,000"_s,
                                        u"Total: 1 item"_s,
                                        u"Total Geral: 1 item"_s,
                                    })
                            .join(u'\n')
                            .toStdString());
    // exits before entries, each group's and each nature's totals, the balance of both
    abre<T_fmDIMovimento>(u"T_fmDIMovimento"_s, [&](T_fmDIMovimento *w) {
        escolhe(w->cbCompetencia, u"Entrega"_s);
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // By delivery date only orders 101 to 106 fall in November, so FARINHA shows 10 and not the 4
    // and 6 delivered in December. The balance takes exits from entries: 39 - 9 = 30 pieces and
    // 137,00 - 57,00 = 80,00.
    EXPECT_EQ(pagina(), QStringList({
                                        u"Movimentação dos Produtos"_s,
                                        u"Entrega em nov/2026"_s,
                                        u"Grupo Prc. Médio QDE Total"_s,
                                        u"SAÍDAS"_s,
                                        u"(GERAL)"_s,
                                        u"0001 CERVEJA 7,00 6 54,00"_s,
                                        u"0004 GELO 1,00 3 3,00"_s,
                                        u"Total de (GERAL): 9 57,00"_s,
                                        u"Total de SAÍDAS: 9 57,00"_s,
                                        u"ENTRADAS"_s,
                                        u"(GERAL)"_s,
                                        u"0001 CERVEJA 4,00 26 104,00"_s,
                                        u"0002 FARINHA 3,00 10 30,00"_s,
                                        u"0004 GELO 1,00 3 3,00"_s,
                                        u"Total de (GERAL): 39 137,00"_s,
                                        u"Total de ENTRADAS: 39 137,00"_s,
                                        u"Saldo: 30,00 80,00"_s,
                                    })
                            .join(u'\n')
                            .toStdString());
}

TEST_P(RelatoriosEstoque, TheRegisterOpensTheStatementForItsProductBranchAndSectorOverAWeek)
{
    if (IsSkipped()) return;
    // Created without being shown, so that the properties below are in place before the dialog
    // starts and reads them. There is no parent, so the unique_ptr on the next line is its owner.
    QWidget *w = Janelas::Cria(u"T_fmDIExtrato"_s, nullptr);
    std::unique_ptr<QWidget> dono(w);
    w->setProperty("Unidade", 1);
    w->setProperty("Setor", 2);
    w->setProperty("Produto", 2);
    // A TDateTime counts in days, so taking 7 from today's value gives the same moment one week
    // earlier.
    w->setProperty("DataInicial", QVariant::fromValue(TDateTime(TDateTime::today().value() - 7)));
    // The window already exists, so exec() is started here directly instead of going through abre.
    // The action sees the dialog once it has taken over the properties.
    JanelaModal::Com<T_fmDIExtrato>([w] { qobject_cast<QDialog *>(w)->exec(); }, [](T_fmDIExtrato *e) {
        EXPECT_EQ(e->dpDataInicial->date(), QDate::currentDate().addDays(-7));
        EXPECT_EQ(e->dpDataFinal->date(), QDate::currentDate());
        EXPECT_EQ(e->edProduto_Descricao->text(), u"FARINHA"_s);
        EXPECT_EQ(e->lcSetor->currentText(), u"COZINHA"_s);
        // The visible fields could be right while the report still got something else; this checks
        // that the same sector and product reach the criteria.
        EXPECT_EQ(e->Criterios().Setor, 2);
        EXPECT_EQ(e->Criterios().Produto, 2);
        Teclado::Pressiona(Qt::Key_Escape);
    });
}

// Every product's balance read at once equals each product's own balance where nothing
// happens at the instant.
TEST_P(RelatoriosEstoque, OpeningBalancesReadTogetherEqualEachProductsOwn)
{
    if (IsSkipped()) return;
    // Nothing moves at either instant, which matters: SaldoDoProduto counts a movement at the very
    // moment asked for and the statement's opening balance does not. On 10/11 00:00 they would
    // give 30 and 29.
    for (const TDateTime momento : {TDateTime::encode(2026, 11, 3), TDateTime::encode(2026, 11, 20)}) {
        // Zero means no filter: first everything, then branch 1 with sector 1, then sector 2 in
        // any branch.
        for (const auto &[unidade, setor] : {std::pair<qint16, qint16>{0, 0}, std::pair<qint16, qint16>{1, 1}, std::pair<qint16, qint16>{0, 2}}) {
            // One call returns the balances of all products by code. A product absent from the
            // result reads as 0 through value(), which is what AGUA's own balance must be.
            const QHash<qint32, double> saldos = fmDIExtrato::SaldosIniciais(unidade, setor, momento);
            for (qint32 produto = 1; produto <= 5; ++produto)
                EXPECT_DOUBLE_EQ(saldos.value(produto), FuncoesPedidos::SaldoDoProduto(produto, unidade, setor, momento))
                    << produto << " " << unidade << "/" << setor;
        }
    }
}

// Every product's movements read at once and walked product by product are each product's
// own movements, in the order chosen, with what the line tells of its order: for orders,
// branches, sectors and a filtered list. An order whose document has no history shows no line,
// as it never did.
namespace extrato_por_produto {
// The yardstick for TMovimentos: one plain query per product, written out here and sharing only
// the SQL dialect helpers with the report. Each line comes back as description, nature and signed
// quantity, joined with bars. Categoria is not looked at; the caller expects an empty list for a
// product outside the category.
QStringList linhas(qint32 produto, const fmDIExtrato::TCriterios &c)
{
    using namespace DataBase;
    // The branch goes by its short name, or by its full name when the short one is empty or null.
    // The party is the customer if the document has one, otherwise the supplier. Sector, customer
    // and supplier are outer joins, so a line without them still shows; the history is an inner
    // join and drops its document.
    QString sql = u"SELECT R.Pedido, P.DataDaEntrega, "_s + SrvIsNull(SrvNullIf(u"U.Sigla"_s, u"''"_s), u"U.Nome"_s) +
                  u" AS Unidade, S.Descrição AS Setor, H.Descrição AS Histórico, "_s +
                  SrvIIf(u"L.Cliente IS NULL"_s, u"F.Nome"_s, u"N.Nome"_s) +
                  u" AS Favorecido, L.Memorando, L.NF, L.NFSérie, P.Natureza, R.QDE * R.Fator AS Q "
                  "FROM (((((((Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código) INNER JOIN Lançamentos L ON "
                  "P.Lançamento = L.Código) INNER JOIN Produtos T ON R.Produto = T.Código) INNER JOIN Unidades U ON P.Unidade = "
                  "U.Código) INNER JOIN Históricos H ON L.Histórico = H.Código) LEFT JOIN Setores S ON R.Setor = S.Código) LEFT "
                  "JOIN Clientes N ON L.Cliente = N.Código) LEFT JOIN Fornecedores F ON L.Fornecedor = F.Código "
                  "WHERE (P.Natureza <> 0) AND (R.Produto = %1) AND (P.DataDaEntrega BETWEEN "_s.arg(produto) +
                  SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u')';
    // Zero leaves the filter out. With a sector given, a line whose sector is null fails the
    // comparison and disappears.
    if (c.Unidade > 0) sql += u" AND (P.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Setor > 0) sql += u" AND (R.Setor = %1)"_s.arg(c.Setor);
    // Order 1 sorts by order code alone. Order 2 sorts by calendar day and any other by the exact
    // instant; both then put entries before exits, since the nature sorts descending, and break
    // ties by order code.
    sql += c.Ordem == 1 ? u" ORDER BY R.Pedido"_s
                        : u" ORDER BY "_s + (c.Ordem == 2 ? SrvForceDate(u"P.DataDaEntrega"_s) : u"P.DataDaEntrega"_s) +
                              u", P.Natureza DESC, R.Pedido"_s;
    TQuery q;
    q.LockType = ltReadOnly;
    q.SetSQL(sql);
    q.Open();
    QStringList r;
    const auto t = [&q](const char *campo) { return q.FieldByName(QString::fromUtf8(campo))->AsString().trimmed(); };
    for (q.First(); !q.Eof(); q.Next()) {
        // Rebuilds the text the report composes, for instance "00.106, MTZ, BAR, MOVIMENTO de".
        // Without a party a blank is left after "de", which is trimmed when the line is stored.
        QString d = FuncoesGerais::MultID(q.FieldByName(u"Pedido"_s)->AsFloat()) + u", "_s + t("Unidade") + u", "_s + t("Setor") +
                    u", "_s + t("Histórico") + u" de "_s + t("Favorecido");
        if (!t("Memorando").isEmpty()) d += u' ' + t("Memorando");
        // An invoice number of 0 counts as no invoice, like an empty one; otherwise " nf 0" would
        // appear on the line.
        if (!t("NF").isEmpty() && t("NF") != u"0") d += u" nf "_s + t("NF") + u' ' + t("NFSérie");
        // The sign comes from the nature, so an exit of 5 reads -5, matching Entrada() less
        // Saida() on the other side.
        r << d.trimmed() + u'|' + t("Natureza") + u'|' +
             QString::number(q.FieldByName(u"Natureza"_s)->AsInteger() * q.FieldByName(u"Q"_s)->AsFloat());
    }
    return r;
}
} // namespace extrato_por_produto

// Walks one opened result product by product and compares each part with a query of that product
// alone. The three documents added below sit on the edges: order 111 must show nowhere, order 112
// has a GELO line without a sector and takes out 1 * 6 CERVEJA at the same instant as the
// transfer, which exercises the tie-breaking.
TEST_P(RelatoriosEstoque, TheStatementsMovementsReadAtOnceAreEachProductsOwn)
{
    if (IsSkipped()) return;
    // a document with no history; a line with no sector; a second branch's exit
    for (const char *sql :
         {"INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDeEmissão) VALUES "
          "(10008, 1, 205, NULL, '2026-11-12 09:00:00.000'), (10009, 2, 206, '101', '2026-11-06 08:00:00.000')",
          "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
          "(111, 10008, 1, 1, '2026-11-12 09:00:00.000'), (112, 10009, -1, 2, '2026-11-06 08:00:00.000')",
          "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator) VALUES "
          "(111, 1, 0, 1, 1, 3, 1), (112, 1, 0, 4, NULL, 2, 1), (112, 2, 0, 1, 2, 1, 6)"})
        conn().Execute(u8(sql));
    FuncoesGerais::NumeroDeUnidades(true);
    std::vector<fmDIExtrato::TCriterios> casos;
    for (int ordem : {1, 2, 3}) {
        fmDIExtrato::TCriterios c;
        c.Inicio = TDateTime::encode(2026, 11, 1);
        // Runs to the end of December so that both orders delivered on 21/12 are in the result;
        // they share an instant and a nature and are told apart by order code only.
        c.Fim = TDateTime::encode(2026, 12, 31, 23, 59, 59);
        c.Ordem = ordem;
        // Each order yields two cases: first without filters, then the same criteria narrowed to
        // branch 1 and sector 1.
        casos.push_back(c);
        c.Unidade = 1;
        c.Setor = 1;
        casos.push_back(c);
    }
    // The last case, order 3 with branch 1 and sector 1, is turned into order 3 over category 1
    // alone. That makes six cases, one of them by category.
    casos.back().Unidade = 0, casos.back().Setor = 0, casos.back().Categoria = 1;
    for (const fmDIExtrato::TCriterios &c : casos) {
        TQuery movimentos;
        movimentos.LockType = ltReadOnly;
        fmDIExtrato::TMovimentos todos;
        todos.Abre(&movimentos, c);
        for (qint32 produto = 1; produto <= 5; ++produto) {
            // Category 1 holds CERVEJA, GELO and AGUA, products 1, 4 and 5. For the other two the
            // walk must give nothing even though they have movements in the period.
            const bool daLista = c.Categoria == 0 || produto == 1 || produto == 4 || produto == 5;
            QStringList lidas;
            // Comeca positions on the product and Proximo advances and tells whether there is a
            // line, so Proximo must be called before the first line is read.
            for (todos.Comeca(produto); todos.Proximo();)
                lidas << todos.Descricao() + u'|' + movimentos.FieldByName(u"Natureza"_s)->AsString() + u'|' +
                             QString::number(todos.Entrada() - todos.Saida());
            EXPECT_EQ(lidas, daLista ? extrato_por_produto::linhas(produto, c) : QStringList())
                << "produto " << produto << ", ordem " << c.Ordem << ", unidade " << c.Unidade << ", setor " << c.Setor
                << ", categoria " << c.Categoria;
        }
    }
}

// ---- the movement

TEST_P(RelatoriosEstoque, TheMovementPrintsExitsFirstAndTheBalanceOfBoth)
{
    if (IsSkipped()) return;
    abre<T_fmDIMovimento>(u"T_fmDIMovimento"_s, [&](T_fmDIMovimento *w) {
        EXPECT_EQ(w->windowTitle(), u"Movimento do Estoque"_s);
        escolhe(w->cbCompetencia, u"Entrega"_s);
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        aperta(w, "buOK");
        // Running the report does not close the dialog, so a second run with other criteria is
        // possible.
        EXPECT_TRUE(w->isVisible());
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // Positions in the whole text stand for the order of the sections. The exits must be found at
    // all before the comparison below means anything.
    const qsizetype saidas = texto.indexOf(u"SAÍDAS"_s), entradas = texto.indexOf(u"ENTRADAS"_s);
    ASSERT_GE(saidas, 0) << texto.toStdString();
    EXPECT_GT(entradas, saidas);
    // one general group; exits without their sign: CERVEJA 5 + 1 at 10,00 and 4,00
    EXPECT_EQ(linhasCom(u"Total de (GERAL):"_s).size(), 2) << texto.toStdString();
    const QStringList cerveja = linhasCom(u"0001 CERVEJA"_s);
    ASSERT_EQ(cerveja.size(), 2) << texto.toStdString();
    // The middle price is the plain mean of the line prices, (10,00 + 4,00) / 2 = 7,00. It is not
    // weighted by quantity, which would give 54,00 / 6 = 9,00.
    EXPECT_EQ(cerveja[0], u"0001 CERVEJA 7,00 6 54,00"_s);
    EXPECT_EQ(cerveja[1], u"0001 CERVEJA 4,00 26 104,00"_s);
    EXPECT_TRUE(linhasCom(u"PIZZA"_s).isEmpty()) << "a recipe keeps no stock";
    // in 24 + 10 + 3 + 2 = 39 for 137,00; out 6 + 3 = 9 for 57,00
    const QStringList saldo = linhasCom(u"Saldo:"_s);
    ASSERT_EQ(saldo.size(), 1) << texto.toStdString();
    EXPECT_EQ(saldo[0], u"Saldo: 30,00 80,00"_s);
}

// The balance of both natures, entries less exits: in parentheses and red when the exits
// weigh more. 05-06/11: out 5 CERVEJA at 10,00 and the transfer's 3 GELO, in the same 3 GELO.
TEST_P(RelatoriosEstoque, TheMovementsBalanceIsRedInParenthesesWhenNegative)
{
    if (IsSkipped()) return;
    // The expected values are in the form cores returns, text and colour together, so one
    // comparison covers the parentheses and the red.
    const struct {
        QString inicio, fim;
        QStringList qde, total;
    } casos[] = {
        {u"01112026"_s, u"30112026"_s, {u"30,00=#000000"_s}, {u"80,00=#000000"_s}},
        {u"05112026"_s, u"06112026"_s, {u"(5,00)=#ff0000"_s}, {u"(50,00)=#ff0000"_s}},
    };
    for (const auto &c : casos) {
        abre<T_fmDIMovimento>(u"T_fmDIMovimento"_s, [&](T_fmDIMovimento *w) {
            escolhe(w->cbCompetencia, u"Entrega"_s);
            data(w->dpDataInicial, c.inicio);
            data(w->dpDataFinal, c.fim);
            aperta(w, "buOK");
            Teclado::Pressiona(Qt::Key_Escape);
        });
        SCOPED_TRACE(c.inicio.toStdString());
        // The lists have one entry each, so this also shows that the balance is printed once and
        // not per group or per nature.
        EXPECT_EQ(cores(u"qrexSaldoQDE"_s), c.qde) << texto.toStdString();
        EXPECT_EQ(cores(u"qrexSaldoTotal"_s), c.total);
    }
}

TEST_P(RelatoriosEstoque, TheMovementsPeriodFollowsTheDateChosen)
{
    if (IsSkipped()) return;
    const struct {
        QString competencia;
        QString farinha;   // FARINHA's entries
    } casos[] = {
        // the order requested in November, not its sibling requested in December
        {u"Requisição"_s, u"0002 FARINHA 3,00 14 42,00"_s},
        {u"Entrega"_s, u"0002 FARINHA 3,00 10 30,00"_s},
        // no period at all: both orders of December too
        {u"(Todas)"_s, u"0002 FARINHA 3,00 20 60,00"_s},
    };
    for (const auto &c : casos) {
        abre<T_fmDIMovimento>(u"T_fmDIMovimento"_s, [&](T_fmDIMovimento *w) {
            escolhe(w->cbCompetencia, c.competencia);
            // Without a date column there is no period, and the pickers are disabled. Typing into
            // them would then have no effect and the check inside data would fail, hence the
            // condition below.
            EXPECT_EQ(w->dpDataInicial->isEnabled(), c.competencia != u"(Todas)");
            if (w->dpDataInicial->isEnabled()) {
                data(w->dpDataInicial, u"01112026"_s);
                data(w->dpDataFinal, u"30112026"_s);
            }
            aperta(w, "buOK");
            Teclado::Pressiona(Qt::Key_Escape);
        });
        // FARINHA only ever comes in, so there is one line per run. By request date 10 + 4 = 14
        // for 30,00 + 12,00; without a period 10 + 4 + 6 = 20 for 30,00 + 12,00 + 18,00.
        EXPECT_EQ(linhasCom(u"FARINHA"_s), QStringList{c.farinha}) << c.competencia.toStdString() << "\n" << texto.toStdString();
    }
}

TEST_P(RelatoriosEstoque, TheMovementGroupsByPartyAndBindsTheSupplierTyped)
{
    if (IsSkipped()) return;
    // Runs the report twice from one open dialog, first for all parties and then with a supplier
    // typed in. The second run replaces the first in texto, so the checks below see the filtered
    // one.
    abre<T_fmDIMovimento>(u"T_fmDIMovimento"_s, [&](T_fmDIMovimento *w) {
        escolhe(w->cbCompetencia, u"Emissão"_s);
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbAgrupamento, u"Favorecido"_s);
        aperta(w, "buOK");
        JanelaModal::Digita(w, u"edFornecedor"_s, u"5"_s);
        EXPECT_EQ(w->edFornecedorNome->text(), u"DISTRIBUIDORA"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(execucoes, 2);
    // the last run: the purchase's supplier only
    EXPECT_EQ(linhasCom(u"Total de DISTRIBUIDORA:"_s).size(), 1) << texto.toStdString();
    // The transfer's document has neither supplier nor customer, so a supplier filter leaves it
    // out.
    EXPECT_TRUE(linhasCom(u"GELO"_s).isEmpty()) << texto.toStdString();
    // entries only: no balance
    EXPECT_TRUE(linhasCom(u"Saldo:"_s).isEmpty()) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Fornecedor: DISTRIBUIDORA"_s).size() == 1) << texto.toStdString();
    fmDIMovimento::TCriterios c;
    c.Fornecedor = u"5"_s;
    c.Cliente = u"7"_s;
    c.Fornecedor2 = u"5"_s;
    QVariantList valores;
    const QString sql = fmDIMovimento::Sql(c, valores);
    EXPECT_FALSE(sql.contains(u"= 5)"_s) || sql.contains(u"= 7)"_s)) << "codes are bound, never pasted";
    // Codes given as text come out as 64-bit integers, in the order customer, supplier, second
    // supplier. The order matters because the values are bound by position to the parameters of
    // the statement.
    EXPECT_EQ(valores, (QVariantList{7LL, 5LL, 5LL}));
}

// Choices 1 to 5 map to one column each. Any other number gives an empty name, and with it a
// statement without a date condition.
TEST_P(RelatoriosEstoque, ADateChoiceMapsToItsFixedColumn)
{
    const QStringList colunas{u"L.DataDaInclusão"_s, u"L.DataDeEdição"_s, u"L.DataDeEmissão"_s, u"P.DataDaRequisição"_s,
                              u"P.DataDaEntrega"_s};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(fmDIMovimento::ColunaDaCompetencia(i), colunas[i - 1]);
    EXPECT_TRUE(fmDIMovimento::ColunaDaCompetencia(9).isEmpty());
    EXPECT_TRUE(fmDIMovimento::ColunaDaCompetencia(6).isEmpty());
}

// The movement sums its lines per product before it reads names: the same rows, figures and
// order as summing every line under its product's and group's names, for every grouping and
// filter. Two suppliers of one name make one group; a line with no factor has no unit price.
namespace movimento_por_linhas {
// The yardstick for fmDIMovimento::Sql: joins every line to its names first and sums afterwards,
// grouped by those names. Sector, category and supplier are pasted into the text, so this
// statement has no parameters. It knows only the criteria used by the cases below; Cliente and
// Fornecedor are not read.
QString sql(const fmDIMovimento::TCriterios &c)
{
    using namespace DataBase;
    // Without a grouping each line joins the supplier row of code 0, so that all fall into
    // "(GERAL)"; with no such row the inner join would return nothing. Each form of juncao also
    // closes the fourth parenthesis opened after FROM, so a new grouping must do the same.
    QString grupo = u"Fr.Nome"_s, juncao = u"INNER JOIN Fornecedores Fr ON 0 = Fr.Código)"_s;
    if (c.Agrupamento == 1) grupo = u"C.Descrição"_s, juncao = u"INNER JOIN Categorias C ON Pr.Categoria = C.Código)"_s;
    // By party: the supplier's name, or the customer's when there is no supplier. The outer joins
    // keep documents that have neither, such as the transfer, in a group whose name is null.
    if (c.Agrupamento == 2)
        grupo = SrvIsNull(u"Fr.Nome"_s, u"Cl.Nome"_s),
        juncao = u"LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código"_s;
    // A factor of 0 becomes null, so the division yields null instead of an error and AVG passes
    // over that line. If a product has no other line, its average is null as well. Quantity and
    // total carry the sign of the nature, so exits are negative here, while the printed report
    // shows them without it.
    QString s = u"SELECT P.Natureza, "_s + grupo + u" AS Grupo, Pr.Código, Pr.Descrição, AVG(R.Preço / "_s +
                SrvNullIf(u"R.Fator"_s, u"0"_s) +
                u") AS PreçoMédio, SUM(P.Natureza * R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal * P.Natureza) AS PreçoTotal "
                "FROM ((((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
                "P.Código = R.Pedido) INNER JOIN Produtos Pr ON R.Produto = Pr.Código) "_s +
                juncao + u" WHERE (P.Natureza <> 0) AND (R.QDE <> 0) AND (Pr.Tipo IN ("_s + RelatoriosDeEstoque::TiposSql(c.Tipos) +
                u"))"_s;
    // An unknown choice has no column, and the period is then ignored altogether.
    if (const QString coluna = fmDIMovimento::ColunaDaCompetencia(c.Competencia); !coluna.isEmpty())
        s += u" AND ("_s + coluna + u" BETWEEN "_s + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim) + u')';
    if (c.Setor > 0) s += u" AND (R.Setor = %1)"_s.arg(c.Setor);
    if (c.Categoria > 0) s += u" AND (Pr.Categoria = %1)"_s.arg(c.Categoria);
    // EXISTS only tests for a supplier line. A join would repeat the movement once for each
    // matching row and inflate the sums.
    if (!c.Fornecedor2.isEmpty())
        s += u" AND EXISTS(SELECT * FROM Produtos_Fornecedores WHERE (Produto = Pr.Código) AND (Fornecedor = %1))"_s.arg(c.Fornecedor2);
    // Grouping by name and not by code is what merges two suppliers of one name. The product code
    // at the end of the sort fixes the order of products with equal descriptions, so that both
    // statements can be compared line by line.
    s += u" GROUP BY P.Natureza, "_s + grupo + u", Pr.Código, Pr.Descrição ORDER BY P.Natureza, "_s + grupo + u", "_s +
         SrvOrderText(u"Pr.Descrição"_s) + u", Pr.Código"_s;
    return s;
}

QStringList linhas(const QString &sql, const QVariantList &valores)
{
    TQuery q;
    q.LockType = ltReadOnly;
    q.SetSQL(sql);
    // Values are assigned by index, so the list must follow the order in which the parameters
    // appear in the statement; an empty list leaves a statement without parameters as it is.
    for (int i = 0; i < valores.size(); ++i) q.Parameters().Items(i).Value = valores.at(i);
    q.Open();
    QStringList r;
    // Six decimals make the two ways of summing comparable as text without tiny floating-point
    // differences showing. Null prints as a dash, which keeps a missing average apart from an
    // average of zero.
    const auto numero = [&q](const char *campo) {
        TField *f = q.FieldByName(QString::fromUtf8(campo));
        return f->IsNull() ? u"-"_s : QString::number(f->AsFloat(), 'f', 6);
    };
    for (q.First(); !q.Eof(); q.Next())
        r << QStringList{q.FieldByName(u"Natureza"_s)->AsString(), q.FieldByName(u"Grupo"_s)->AsString(),
                         q.FieldByName(u"Código"_s)->AsString(), q.FieldByName(u8("Descrição"))->AsString(), numero("PreçoMédio"),
                         numero("QDE"), numero("PreçoTotal")}
                 .join(u'|');
    return r;
}
} // namespace movimento_por_linhas

TEST_P(RelatoriosEstoque, TheMovementSummedPerProductFirstEqualsTheSumOfItsLines)
{
    if (IsSkipped()) return;
    // Supplier 6 has the same name as supplier 5. Order 111 adds 12 CERVEJA at 5,00, then AGUA
    // with a factor of 0, which adds 6,00 to the total but no quantity and no unit price, and 2
    // GELO packs of 2, which are 4 units at 1,5 / 2 = 0,75 each.
    for (const char *sql :
         {"INSERT INTO Fornecedores (Código, Nome) VALUES (6, 'DISTRIBUIDORA')",
          "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Fornecedor, DataDaInclusão, DataDeEmissão) VALUES "
          "(10008, 1, 201, '101', 6, '2026-11-12 09:00:00.000', '2026-11-12 09:00:00.000')",
          "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaRequisição, DataDaEntrega) VALUES "
          "(111, 10008, 1, 1, '2026-11-12 09:00:00.000', '2026-11-12 09:00:00.000')",
          "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) VALUES "
          "(111, 1, 0, 1, 1, 12, 1, 5, 60), (111, 2, 0, 5, 2, 6, 0, 1, 6), (111, 3, 0, 4, 2, 2, 2, 1.5, 3)"})
        conn().Execute(u8(sql));
    const auto criterios = [](int competencia, int agrupamento) {
        fmDIMovimento::TCriterios c;
        c.Competencia = competencia;
        c.Agrupamento = agrupamento;
        c.Inicio = TDateTime::encode(2026, 11, 1);
        c.Fim = TDateTime::encode(2026, 11, 30, 23, 59, 59);
        return c;
    };
    std::vector<fmDIMovimento::TCriterios> casos;
    // Three groupings by three date choices: issue, delivery and, with 9, no period at all. That
    // gives nine cases, and the three below add the sector, the category with a single kind, and
    // the supplier line.
    for (int agrupamento : {0, 1, 2})
        for (int competencia : {3, 5, 9}) casos.push_back(criterios(competencia, agrupamento));
    auto c = criterios(5, 2);
    c.Setor = 2;
    casos.push_back(c);
    c = criterios(9, 1);
    c.Categoria = 1;
    // Replaces the default list of kinds with "P" alone.
    c.Tipos = {u"P"_s};
    casos.push_back(c);
    c = criterios(4, 2);
    c.Fornecedor2 = u"5"_s;
    casos.push_back(c);
    for (const fmDIMovimento::TCriterios &caso : casos) {
        QVariantList valores;
        // Sql fills valores while the arguments are being evaluated. linhas takes the list by
        // reference and reads it only once it runs, so it sees the filled list whatever the order
        // of evaluation.
        const QStringList obtidas = movimento_por_linhas::linhas(fmDIMovimento::Sql(caso, valores), valores);
        const QStringList esperadas = movimento_por_linhas::linhas(movimento_por_linhas::sql(caso), {});
        // Two empty results would be equal as well, so each case must find at least one row to
        // prove anything.
        EXPECT_FALSE(esperadas.isEmpty());
        EXPECT_EQ(obtidas, esperadas) << "competência " << caso.Competencia << ", agrupamento " << caso.Agrupamento
                                      << ", setor " << caso.Setor << ", categoria " << caso.Categoria;
    }
    // the case the names merge: both DISTRIBUIDORA's purchases of CERVEJA in one row
    fmDIMovimento::TCriterios porFavorecido = criterios(5, 2);
    // Expected row: the mean price (4 + 5) / 2 = 4,5, the quantity 24 + 12 = 36 and the total 96 +
    // 60 = 156. The 2 CERVEJA of the count adjustment have no supplier and stay out of this group.
    QVariantList valores;
    EXPECT_TRUE(movimento_por_linhas::linhas(fmDIMovimento::Sql(porFavorecido, valores), valores)
                    .contains(u"1|DISTRIBUIDORA|1|CERVEJA|4.500000|36.000000|156.000000"_s));
}

// ---- the kinds list, in every report that has one

TEST_P(RelatoriosEstoque, NoKindTickedIsRefusedWithTheFocusOnTheList)
{
    if (IsSkipped()) return;
    // Takes the place of the message boxes: their texts are recorded and nobody has to close them.
    // Without it the refusal would wait for an answer.
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    // Generic in the dialog's type, because the two dialogs share only the names clTipos and buOK.
    // abre wraps it for each type.
    const auto semTipos = [this](auto *w) {
        desmarcaTudo(w->clTipos);
        aperta(w, "buOK");
        EXPECT_EQ(QApplication::focusWidget(), w->clTipos);
        Teclado::Pressiona(Qt::Key_Escape);
    };
    abre<T_fmDIMovimento>(u"T_fmDIMovimento"_s, semTipos);
    abre<T_fmDIBalancete>(u"T_fmDIBalancete"_s, semTipos);
    abre<T_fmDIInventario>(u"T_fmDIInventario"_s, [&](T_fmDIInventario *w) {
        // The list has to be on the page in front before it can take the focus and the key presses
        // of desmarcaTudo.
        w->pgPaginas->setCurrentIndex(3);
        desmarcaTudo(w->clTipos);
        // back on the first page: the refusal brings the list's page forward
        w->pgPaginas->setCurrentIndex(0);
        aperta(w, "buOK");
        EXPECT_EQ(w->pgPaginas->currentIndex(), 3);
        EXPECT_EQ(QApplication::focusWidget(), w->clTipos);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // The refusal comes before the report: the display hook was never reached.
    EXPECT_EQ(execucoes, 0);
    // One message per dialog, three in all; a second message from the same press would show here.
    ASSERT_EQ(caixas.shown().size(), 3);
    for (const QString &t : caixas.texts()) EXPECT_EQ(t, u"Por favor, marque ao menos um tipo de produto em \"Tipos\"."_s);
    // the services, fees and recipes cannot be ticked
    abre<T_fmDIBalancete>(u"T_fmDIBalancete"_s, [&](T_fmDIBalancete *w) {
        QStringList marcaveis;
        // Looks at the item flags and not at the ticks: an item without the checkable flag cannot
        // be ticked by the user at all.
        for (int i = 0; i < w->clTipos->count(); ++i)
            if (w->clTipos->item(i)->flags() & Qt::ItemIsUserCheckable) marcaveis << w->clTipos->item(i)->text();
        EXPECT_EQ(marcaveis, (QStringList{u"Produto"_s, u"Insumo"_s, u"Fabricação"_s, u"Beneficiamento"_s, u"Perda"_s,
                                          u"Patrimônio"_s}));
        Teclado::Pressiona(Qt::Key_Escape);
    });
}

// ---- the balance

TEST_P(RelatoriosEstoque, TheBalanceSplitsTheMonthByKind)
{
    // Two runs from one dialog; the text checked is that of the second, from 10/11 on. Its opening
    // stock is 10 + 24 - 5 = 29, and the entry of 2 and the adjustment of 1 at the first instant
    // of the period lead to 30.
    if (IsSkipped()) return;
    abre<T_fmDIBalancete>(u"T_fmDIBalancete"_s, [&](T_fmDIBalancete *w) {
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        aperta(w, "buOK");
        // from the instant of the adjustment on: in the columns, not in the opening stock
        data(w->dpDataInicial, u"10112026"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_EQ(execucoes, 2);
    //                 Inicial Compras Entradas Tr+ Aj+ Vendas Saídas Tr- Aj- Final
    EXPECT_EQ(linhasCom(u"CERVEJA"_s), QStringList{u"0001 CERVEJA 29 - 2 - - - - - 1 30"_s}) << texto.toStdString();
    // From 10/11 on GELO has neither stock nor movement, so it gets no line.
    EXPECT_TRUE(linhasCom(u"GELO"_s).isEmpty());
}

TEST_P(RelatoriosEstoque, TheBalanceOfTheWholeMonthKeepsATransferThatCancelsOut)
{
    if (IsSkipped()) return;
    abre<T_fmDIBalancete>(u"T_fmDIBalancete"_s, [&](T_fmDIBalancete *w) {
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbOrdem, u"Código"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // Read across: 10 opening + 24 bought + 2 other entries - 5 sold - 1 adjusted = 30. Products
    // in KG print with three decimals and those in UN without.
    EXPECT_EQ(linhasCom(u"0001 CERVEJA"_s), QStringList{u"0001 CERVEJA 10 24 2 - - 5 - - 1 30"_s}) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"0002 FARINHA"_s), QStringList{u"0002 FARINHA - 10,000 - - - - - - - 10,000"_s});
    // Opening and closing stock are both zero, and the transfer adds and removes the same 3. The
    // line is kept because there was movement in the period, not because of the balance.
    EXPECT_EQ(linhasCom(u"0004 GELO"_s), QStringList{u"0004 GELO - - - 3,000 - - - 3,000 - -"_s});
    // one group named after the general supplier row, three products
    EXPECT_EQ(linhasCom(u"Total de (GERAL): 3 itens"_s).size(), 1) << texto.toStdString();
    // Sorted by code as chosen; the positions in the text show which line came first.
    EXPECT_TRUE(texto.indexOf(u"0001 CERVEJA"_s) < texto.indexOf(u"0002 FARINHA"_s));
}

TEST_P(RelatoriosEstoque, TheBalancesSupplierIsAnySupplierLineAndTheExportReadsBack)
{
    if (IsSkipped()) return;
    abre<T_fmDIBalancete>(u"T_fmDIBalancete"_s, [&](T_fmDIBalancete *w) {
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        foca(w->lcFornecedor);
        // One letter is enough: the list search goes to the first entry that starts with it, and
        // the next line confirms that the code of DISTRIBUIDORA reached the criteria.
        Teclado::Digita(u"D"_s);
        EXPECT_EQ(w->Criterios().Fornecedor, u"5"_s);
        // The export goes first because it leaves texto empty; the preview after it supplies the
        // lines checked below. Both use the same criteria.
        aperta(w, "buExportar");
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // FARINHA is supplied through a supplier line; CERVEJA's main supplier is not one
    EXPECT_EQ(linhasCom(u"CERVEJA"_s).size(), 0) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"FARINHA"_s).size(), 1) << texto.toStdString();
    ASSERT_EQ(abertas.size(), 1);
    // All parts of the file are strung together, so a text is found whether it is stored in the
    // sheet or in a shared part. This shows what the file contains, not in which cell it stands.
    QByteArray folha;
    for (const QByteArray &parte : Planilha::Partes(abertas[0])) folha += parte;
    EXPECT_TRUE(folha.contains("FARINHA"));
    EXPECT_TRUE(folha.toLower().contains("estoquefinal"));
    EXPECT_FALSE(folha.contains("CERVEJA"));
}

// ---- the inventory

TEST_P(RelatoriosEstoque, TheInventoryValuesAtThePriceChosen)
{
    if (IsSkipped()) return;
    // Value is stock times the chosen price: 30 CERVEJA give 300,00 at the sale price and 120,00
    // at the purchase price. A price of zero, like FARINHA's sale price, prints as a dash with a
    // value of 0,00, just as when no price is chosen.
    const struct {
        QString preco;
        QString cerveja, farinha;
    } casos[] = {
        {u"Venda"_s, u"0001 CERVEJA 10,0000 30 UN 300,00"_s, u"0002 FARINHA - 10,000 KG 0,00"_s},
        {u"Compra"_s, u"0001 CERVEJA 4,0000 30 UN 120,00"_s, u"0002 FARINHA 3,0000 10,000 KG 30,00"_s},
        {u"(Nenhum)"_s, u"0001 CERVEJA - 30 UN 0,00"_s, u"0002 FARINHA - 10,000 KG 0,00"_s},
    };
    for (const auto &c : casos) {
        abre<T_fmDIInventario>(u"T_fmDIInventario"_s, [&](T_fmDIInventario *w) {
            data(w->dpDataFinal, u"30112026"_s);
            escolhe(w->cbPreco, c.preco);
            aperta(w, "buOK");
            Teclado::Pressiona(Qt::Key_Escape);
        });
        EXPECT_EQ(linhasCom(u"CERVEJA"_s), QStringList{c.cerveja}) << c.preco.toStdString() << "\n" << texto.toStdString();
        EXPECT_EQ(linhasCom(u"FARINHA"_s), QStringList{c.farinha}) << c.preco.toStdString();
        EXPECT_TRUE(linhasCom(u"AGUA"_s).isEmpty()) << "a product that never moved has no stock row";
    }
}

TEST_P(RelatoriosEstoque, TheCountSheetListsWhatEverMovedWithALineToWriteOn)
{
    if (IsSkipped()) return;
    abre<T_fmDIInventario>(u"T_fmDIInventario"_s, [&](T_fmDIInventario *w) {
        escolhe(w->cbFormulario, u"Contagem"_s);
        // A count sheet leaves the quantity to be written by hand, so the choice of quantities is
        // disabled.
        EXPECT_FALSE(w->cbQDE->isEnabled());
        escolhe(w->cbPreco, u"Compra"_s);
        data(w->dpDataFinal, u"30112026"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // GELO's stock is back at zero and is listed; AGUA never moved
    EXPECT_EQ(linhasCom(u"GELO"_s).size(), 1) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"AGUA"_s).isEmpty()) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"Obs"_s).size(), 1) << texto.toStdString();
    // no quantity is printed, only the rule under its cell
    EXPECT_EQ(linhasCom(u"0001 CERVEJA"_s), QStringList{u"0001 CERVEJA 4,0000 UN"_s}) << texto.toStdString();
    // One rule per listed product: CERVEJA, FARINHA and GELO.
    EXPECT_EQ(porControle.value(u"qrshContagem"_s).size(), 3);
}

// The transfer stayed inside one branch, so by branch GELO cancels out, but by sector it leaves -3
// in BAR and 3 in COZINHA. Both rows must print, BAR's first and in red.
TEST_P(RelatoriosEstoque, TheInventoryBySectorHasOneRowPerProductAndSector)
{
    if (IsSkipped()) return;
    abre<T_fmDIInventario>(u"T_fmDIInventario"_s, [&](T_fmDIInventario *w) {
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbAgrupar, u"Setor"_s);
        escolhe(w->cbPreco, u"Compra"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_EQ(linhasCom(u"GELO"_s), (QStringList{u"0004 GELO 1,0000 -3,000 KG -3,00"_s, u"0004 GELO 1,0000 3,000 KG 3,00"_s}))
        << texto.toStdString();
    EXPECT_EQ(cores(u"qrexEstoque"_s).filter(u"-3,000"_s), QStringList{u"-3,000=#ff0000"_s});
}

TEST_P(RelatoriosEstoque, TheInventoryByBranchHasOneRowPerProductAndBranch)
{
    if (IsSkipped()) return;
    // 2 KG of GELO come into the northern branch; the head office's GELO went out of one
    // sector and into the other
    for (const char *sql : {"INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDaInclusão, DataDeEmissão) VALUES "
                            "(10008, 2, 205, '101', '2026-11-12 00:00:00.000', '2026-11-12 00:00:00.000')",
                            "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaRequisição, DataDaEntrega) VALUES "
                            "(110, 10008, 1, 2, '2026-11-12 00:00:00.000', '2026-11-12 00:00:00.000')",
                            "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) "
                            "VALUES (110, 1, 0, 4, 1, 2, 1, 1, 2)"})
        conn().Execute(QString::fromUtf8(sql));
    // Grouped by branch, FILIAL NORTE comes before MATRIZ. That is why the row with 2,000 is
    // expected first although its branch has the higher code.
    abre<T_fmDIInventario>(u"T_fmDIInventario"_s, [&](T_fmDIInventario *w) {
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbAgrupar, u"Unidade"_s);
        escolhe(w->cbPreco, u"Compra"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // one row per product and branch: the head office's two sectors of GELO add up to nothing
    EXPECT_EQ(linhasCom(u"GELO"_s), (QStringList{u"0004 GELO 1,0000 2,000 KG 2,00"_s, u"0004 GELO 1,0000 - KG 0,00"_s}))
        << texto.toStdString();
    // MATRIZ keeps a single group total even though its GELO is spread over two sectors.
    EXPECT_EQ(linhasCom(u"Total de MATRIZ:"_s).size(), 1) << texto.toStdString();
}

TEST_P(RelatoriosEstoque, TheSegmentedInventoryShowsOnlyTheChosenColumns)
{
    if (IsSkipped()) return;
    abre<T_fmDIInventario>(u"T_fmDIInventario"_s, [&](T_fmDIInventario *w) {
        // the last form of the list
        foca(w->cbFormulario);
        // Two entries start with the same words, so the End key is used to reach the last one
        // instead of typing its text.
        Teclado::Pressiona(Qt::Key_End);
        EXPECT_EQ(w->cbFormulario->currentText(), u"Inventário segmentado por setor"_s);
        // Page 1 chooses branches and page 2 sectors; only the page that belongs to the chosen
        // form is shown.
        EXPECT_FALSE(w->pgPaginas->isTabVisible(1));
        EXPECT_TRUE(w->pgPaginas->isTabVisible(2));
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbPreco, u"Venda"_s);
        w->pgPaginas->setCurrentIndex(2);
        // The choosers open one after another: each is enabled once the one before it has a value.
        // The columns must therefore be filled from left to right.
        EXPECT_FALSE(w->lcSetores[1]->isEnabled());
        foca(w->lcSetores[0]);
        Teclado::Digita(u"B"_s);
        EXPECT_TRUE(w->lcSetores[1]->isEnabled());
        foca(w->lcSetores[1]);
        Teclado::Digita(u"C"_s);
        EXPECT_TRUE(w->lcSetores[2]->isEnabled());
        EXPECT_FALSE(w->lcSetores[3]->isEnabled());
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // two columns (BAR, COZ); the value at the purchase price whatever was chosen
    const QStringList cabecalho = linhasCom(u"Est. Total"_s);
    ASSERT_EQ(cabecalho.size(), 1) << texto.toStdString();
    EXPECT_TRUE(cabecalho[0].endsWith(u"Est. Total BAR COZ"_s)) << cabecalho[0].toStdString();
    // After the price come total stock, unit, value and one column per sector. The total of GELO
    // is zero and prints as a dash, while BAR shows -3 and COZ 3.
    EXPECT_EQ(linhasCom(u"GELO"_s), QStringList{u"0004 GELO 1,00 - KG - -3 3"_s}) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"CERVEJA"_s), QStringList{u"0001 CERVEJA 4,00 30 UN 120,00 30 -"_s});
    // few columns: the page stands upright
    EXPECT_LT(papel.width(), papel.height());
}

// Three branches chosen: three columns after the total, the other six left out, and the page
// stands upright. Only the head office moved anything.
TEST_P(RelatoriosEstoque, TheInventorySegmentedByThreeBranchesPrintsUpright)
{
    if (IsSkipped()) return;
    // Branches 2 and 3 both start with FILIAL in the seed, so one typed letter could not tell them
    // apart. The new names make M, N and S unambiguous.
    conn().Execute(u8("UPDATE Unidades SET Nome = 'NORTE' WHERE Código = 2"));
    conn().Execute(u8("UPDATE Unidades SET Nome = 'SUL' WHERE Código = 3"));
    abre<T_fmDIInventario>(u"T_fmDIInventario"_s, [&](T_fmDIInventario *w) {
        // from the first form, the second one that starts with I
        foca(w->cbFormulario);
        Teclado::Pressiona(Qt::Key_Home);
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(QApplication::keyboardInputInterval() + 50);
            Teclado::Digita(u"I"_s);
        }
        EXPECT_EQ(w->cbFormulario->currentText(), u"Inventário segmentado por unidade"_s);
        EXPECT_TRUE(w->pgPaginas->isTabVisible(1));
        EXPECT_FALSE(w->pgPaginas->isTabVisible(2));
        data(w->dpDataFinal, u"30112026"_s);
        w->pgPaginas->setCurrentIndex(1);
        int n = 0;
        for (const QString &letra : {u"M"_s, u"N"_s, u"S"_s}) {
            // Filled in order, since a chooser stays disabled until the one before it has a value;
            // three choices leave the fourth open and the fifth closed.
            foca(w->lcUnidades[size_t(n++)]);
            Teclado::Digita(letra);
        }
        EXPECT_TRUE(w->lcUnidades[3]->isEnabled());
        EXPECT_FALSE(w->lcUnidades[4]->isEnabled());
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    const QStringList cabecalho = linhasCom(u"Est. Total"_s);
    ASSERT_EQ(cabecalho.size(), 1) << texto.toStdString();
    EXPECT_TRUE(cabecalho[0].endsWith(u"Est. Total MTZ NOR SUL"_s)) << cabecalho[0].toStdString();
    // All 30 are in the head office, so its column repeats the total and the other two print
    // dashes.
    EXPECT_EQ(linhasCom(u"CERVEJA"_s), QStringList{u"0001 CERVEJA 4,00 30 UN 120,00 30 - -"_s}) << texto.toStdString();
    EXPECT_LT(papel.width(), papel.height());
}

// ---- the cost of goods sold

TEST(PercentualDoCMV, NoSalesDivideByOne)
{
    // With sales of 0 the divisor becomes 1, so 5 gives 5 / 1 * 100 = 500 and no division by zero;
    // with sales of 10 the same cost is 50 percent.
    EXPECT_DOUBLE_EQ(fmDICMV::Percentual(5, 0), 500);
    EXPECT_DOUBLE_EQ(fmDICMV::Percentual(5, 10), 50);
}

TEST_P(RelatoriosEstoque, TheCMVCountsAMovementOfTheDaysLastHalfSecondOnce)
{
    if (IsSkipped()) return;
    // +7 CERVEJA 300 ms before the period starts: in the opening stock, not lost between days
    conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
                      "(111, 10005, 1, 1, '2026-11-05 23:59:59.700')"));
    conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator) VALUES (111, 1, 0, 1, 1, 7, 1)"));
    // The period starts on 06/11, after the sale and after the movement added above. CERVEJA opens
    // with 10 + 24 - 5 + 7 = 36; the adjustment and the entry of 10/11 are all it moves
    // afterwards, so it ends at 36 + 2 - 1 = 37.
    abre<T_fmDICMV>(u"T_fmDICMV"_s, [&](T_fmDICMV *w) {
        data(w->dpDataInicial, u"06112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbAgrupar, u"Não Agrupar"_s);
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // AGUA, CERVEJA, FARINHA, GELO; the recipe is no product here
    EXPECT_EQ(textos(u"qrexIQ"_s), (QStringList{u"-"_s, u"36"_s, u"10"_s, u"-"_s})) << texto.toStdString();
    // GELO's transfer of 06/11 lies in the period, yet neither entries nor exits show it.
    EXPECT_EQ(textos(u"qrexEQ"_s), (QStringList{u"-"_s, u"2"_s, u"-"_s, u"-"_s}));
    EXPECT_EQ(textos(u"qrexSQ"_s), (QStringList{u"-"_s, u"1"_s, u"-"_s, u"-"_s}));
    EXPECT_EQ(textos(u"qrexFQ"_s), (QStringList{u"-"_s, u"37"_s, u"10"_s, u"-"_s}));
    // no sales in the period: the cost itself times 100. At 4,00 a CERVEJA and 3,00 a FARINHA
    // all month, 174,00 + 8,00 - 178,00 = 4,00
    EXPECT_EQ(textos(u"qrexCalculo4"_s), QStringList{u"0,00"_s});
    EXPECT_EQ(textos(u"qrexCalculo3"_s), QStringList{u"4,00"_s});
    EXPECT_EQ(textos(u"qrexCMV"_s), QStringList{u"400,00%"_s});
}

// The amounts at cost over November, worked by hand. CERVEJA costs 10 % over its price: 4,00
// at the register before the month (nothing bought in the 30 days before), the average of
// November's purchases after it, 24 at 4,00 and 12 at 5,50: 162 / 36 = 4,50, so 4,95. AGUA,
// 3 left from October, moves nothing in November; its purchase of 25/11 (6 at 2,00, delivered
// in December) only changes its cost: the same 3 valued again at the end cost. FARINHA was
// bought at its register price; GELO's transfer is left out.
TEST_P(RelatoriosEstoque, TheCMVValuesEachStockAtTheCostOfItsInstant)
{
    if (IsSkipped()) return;
    for (const char *sql : {
             "UPDATE Produtos SET PercentualDeCusto = 10 WHERE Código = 1",
             "INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES (5, 20261000, 1, 1, 3)",
             "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Fornecedor, DataDeEmissão) VALUES "
             "(10020, 1, 201, '101', 5, '2026-11-20 10:00:00.000'), (10021, 1, 201, '101', 5, '2026-11-25 10:00:00.000')",
             "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
             "(130, 10020, 1, 1, '2026-11-20 10:00:00.000'), (131, 10021, 1, 1, '2026-12-02 10:00:00.000')",
             "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) VALUES "
             "(130, 1, 0, 1, 1, 12, 1, 5.5, 66), (131, 1, 0, 5, 1, 6, 1, 2, 12)",
         })
        conn().Execute(QString::fromUtf8(sql));
    abre<T_fmDICMV>(u"T_fmDICMV"_s, [&](T_fmDICMV *w) {
        data(w->dpDataInicial, u"01112026"_s);
        data(w->dpDataFinal, u"30112026"_s);
        escolhe(w->cbAgrupar, u"Não Agrupar"_s);
        // The key toggles the box, so it is pressed only when the box is not ticked yet; the test
        // does not depend on the state in which the dialog opens.
        if (!w->chIgnorarTransferencias->isChecked()) {
            foca(w->chIgnorarTransferencias);
            Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
        }
        aperta(w, "buOK");
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // AGUA, CERVEJA, FARINHA, GELO
    const struct {
        // CERVEJA by hand: 10 at 4,40 = 44,00 to start with; in come 24 + 2 + 12 = 38 at 4,95 =
        // 188,10; out go 5 + 1 = 6 at 4,95 = 29,70; 42 at 4,95 = 207,90 are left. AGUA's 3 are
        // worth 3,00 at the start and, at 2,00 each, 6,00 at the end.
        const char *controle;
        QStringList valores;
    } colunas[] = {
        {"qrexPrecoDeCusto", {u"2,0000"_s, u"4,9500"_s, u"3,0000"_s, u"1,0000"_s}},
        {"qrexIQ", {u"3"_s, u"10"_s, u"-"_s, u"-"_s}},
        {"qrexIP", {u"3,00"_s, u"44,00"_s, u"0,00"_s, u"0,00"_s}},
        {"qrexEQ", {u"-"_s, u"38"_s, u"10"_s, u"-"_s}},
        {"qrexEP", {u"0,00"_s, u"188,10"_s, u"30,00"_s, u"0,00"_s}},
        {"qrexSQ", {u"-"_s, u"6"_s, u"-"_s, u"-"_s}},
        {"qrexSP", {u"0,00"_s, u"29,70"_s, u"0,00"_s, u"0,00"_s}},
        {"qrexFQ", {u"3"_s, u"42"_s, u"10"_s, u"-"_s}},
        {"qrexFP", {u"6,00"_s, u"207,90"_s, u"30,00"_s, u"0,00"_s}},
        // the totals, then initial + purchases - final, sales (CERVEJA 50, PIZZA 60)
        {"qrexGeralIP", {u"47,00"_s}},
        {"qrexGeralEP", {u"218,10"_s}},
        {"qrexGeralFP", {u"243,90"_s}},
        {"qrexCalculo0", {u"47,00"_s}},
        {"qrexCalculo1", {u"218,10"_s}},
        {"qrexCalculo2", {u"243,90"_s}},
        {"qrexCalculo3", {u"21,20"_s}},
        {"qrexCalculo4", {u"110,00"_s}},
        {"qrexCMV", {u"19,27%"_s}},
    };
    // The totals add the products: 3,00 + 44,00 = 47,00 at the start, 188,10 + 30,00 = 218,10 in,
    // 6,00 + 207,90 + 30,00 = 243,90 at the end. The cost is 47,00 + 218,10 - 243,90 = 21,20, and
    // over sales of 110,00 that is 19,27 %.
    for (const auto &c : colunas)
        EXPECT_EQ(textos(QString::fromLatin1(c.controle)), c.valores) << c.controle << "\n" << texto.toStdString();
}

TEST_P(RelatoriosEstoque, TheCMVsTransfersAndSellerChangeOnlyWhatTheyShould)
{
    if (IsSkipped()) return;
    // The flag is bound as a parameter and not written into the text, because the engines do not
    // share one literal for a boolean.
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (8, 'GARCOM', :V)"), QVariantList{true});
    conn().Execute(u8("UPDATE Pedidos SET Vendedor = 8 WHERE Código = 102"));
    // another sale, by nobody in particular
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDeEmissão) VALUES "
                      "(10008, 1, 16, '101', '2026-11-07 12:00:00.000')"));
    conn().Execute(u8("INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
                      "(112, 10008, -1, 1, '2026-11-07 12:00:00.000')"));
    conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator, Preço, PreçoTotal) VALUES "
                      "(112, 1, 0, 1, 1, 1, 1, 10, 10)"));
    // Sales are 50 + 60 from order 102 plus 10 from order 112, 120,00 in all; filtered by GARCOM
    // only order 102 is left, 110,00. Including transfers changes GELO's entries and exits from a
    // dash to 3 each and leaves the sales alone.
    const struct {
        bool ignorar;
        QString vendedor;
        QStringList geloEQ, geloSQ;
        QString vendas;
    } casos[] = {
        {true, {}, {u"-"_s}, {u"-"_s}, u"120,00"_s},
        {false, {}, {u"3"_s}, {u"3"_s}, u"120,00"_s},
        {true, u"G"_s, {u"-"_s}, {u"-"_s}, u"110,00"_s},
    };
    // CERVEJA's line from the first run. The third run, with the seller, must repeat it; the
    // second is not compared because it includes transfers.
    QStringList cervejaAntes;
    for (const auto &c : casos) {
        abre<T_fmDICMV>(u"T_fmDICMV"_s, [&](T_fmDICMV *w) {
            data(w->dpDataInicial, u"01112026"_s);
            data(w->dpDataFinal, u"30112026"_s);
            escolhe(w->cbAgrupar, u"Não Agrupar"_s);
            // Compared with the wanted state and toggled only when they differ, so each case sets
            // the box whatever its state on opening.
            if (w->chIgnorarTransferencias->isChecked() != c.ignorar) {
                foca(w->chIgnorarTransferencias);
                Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
            }
            if (!c.vendedor.isEmpty()) {
                foca(w->lcVendedor);
                Teclado::Digita(c.vendedor);
            }
            aperta(w, "buOK");
            Teclado::Pressiona(Qt::Key_Escape);
        });
        SCOPED_TRACE(c.vendas.toStdString());
        // Rows come as AGUA, CERVEJA, FARINHA, GELO, so what remains from the fourth on is GELO
        // alone.
        EXPECT_EQ(textos(u"qrexEQ"_s).mid(3), c.geloEQ) << texto.toStdString();
        EXPECT_EQ(textos(u"qrexSQ"_s).mid(3), c.geloSQ);
        EXPECT_EQ(textos(u"qrexCalculo4"_s), QStringList{c.vendas});
        // CERVEJA's stock figures are the same whatever the seller
        const QStringList cerveja = linhasCom(u"0001 CERVEJA"_s);
        if (c.ignorar) {
            if (cervejaAntes.isEmpty()) cervejaAntes = cerveja;
            else EXPECT_EQ(cerveja, cervejaAntes);
        }
    }
}

// ---- the text reports at the cash printer's width
// MASSA (F) is made of FARINHA; PIZZA (C) of FARINHA and MASSA, with its preparation notes;
// BOLO (F, inactive) of FARINHA. In November one manufacturing made 5 MASSA of 3 FARINHA (a
// cancelled order and a recipe sub-line besides), one processing turned 10 CARNE into 8 BIFE
// and 2 APARA (a loss); a pending manufacturing of 100 MASSA is not closed yet.

class TextosDeEstoque : public RelatoriosEstoque {
protected:
    // Adds the recipes, one manufacturing and one processing to the base month. The base SetUp
    // must come first: the recipes refer to its products 2 and 3, the documents to its history and
    // branch.
    void SetUp() override
    {
        RelatoriosEstoque::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Ativo, Observações) VALUES "
                 "(6, 'MASSA', 'F', 2, 'KG', 'KG', 1, NULL), (7, 'BOLO', 'F', 2, 'UN', 'UN', 0, NULL), "
                 "(8, 'CARNE', 'I', 2, 'KG', 'KG', 1, NULL), (9, 'BIFE', 'B', 2, 'KG', 'KG', 1, NULL), "
                 "(10, 'APARA', 'R', 2, 'KG', 'KG', 1, NULL)",
                 "UPDATE Produtos SET Observações = 'Abrir a massa.' || CHAR(10) || 'Assar por quinze minutos em forno bem "
                 "quente até dourar as bordas.' WHERE Código = 3",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES (3, 2, 0.3), (3, 6, 0.25), (6, 2, 0.6), (7, 2, 1)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDeEmissão) VALUES "
                 "(10010, 1, 221, '101', '2026-11-12 10:00:00.000'), (10011, 1, 223, '101', '2026-11-13 10:00:00.000'), "
                 "(10012, 1, 221, '101', NULL)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
                 "(120, 10010, 1, 1, '2026-11-12 10:00:00.000'), (121, 10010, -1, 1, '2026-11-12 10:00:00.000'), "
                 "(124, 10010, 0, 1, '2026-11-12 10:00:00.000'), "
                 "(122, 10011, -1, 1, '2026-11-13 10:00:00.000'), (123, 10011, 1, 1, '2026-11-13 10:00:00.000'), "
                 "(125, 10012, 1, 1, NULL)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Fator) VALUES "
                 "(120, 1, 0, 6, 2, 5, 1), (121, 1, 0, 2, 2, 3, 1), (121, 1, 1, 2, 2, 99, 1), (124, 1, 0, 6, 2, 50, 1), "
                 "(122, 1, 0, 8, 2, 10, 1), (123, 1, 0, 9, 2, 8, 1), (123, 2, 0, 10, 2, 2, 1), (125, 1, 0, 6, 2, 100, 1)",
             }) {
            QString sql8 = QString::fromUtf8(sql);
            // PostgreSQL names the function CHR. The line break has to be a real one in the notes,
            // since the report wraps each of their lines.
            if (conn().Provider() == prPostgreSQL) sql8.replace(u"CHAR(10)"_s, u"CHR(10)"_s);
            conn().Execute(sql8);
        }
    }
    // The text compared byte for byte with its expected file in tests/fixtures/estoque
    // (GESTAOBAR_REGRAVA_ESTOQUE=1 writes each file anew from the current output).
    static void confere(const QString &nome, const QString &texto)
    {
        // Found from this source file's own location and not from the working directory, so the
        // source tree must be at hand when the tests run.
        const QString caminho = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(u"../fixtures/estoque/"_s + nome);
        // The files end with a line break and the report's text does not, so one is added before
        // comparing.
        const QByteArray impresso = (texto + u'\n').toUtf8();
        // After rewriting, the comparison below reads back what was just written and passes. The
        // file object closes at the end of this block, so the text is on disk before esperado
        // opens it.
        if (qEnvironmentVariableIsSet("GESTAOBAR_REGRAVA_ESTOQUE")) {
            QFile f(caminho);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
            f.write(impresso);
        }
        EXPECT_EQ(impresso.toStdString(), esperado(nome).toStdString()) << nome.toStdString();
    }
    // Returns the whole file including its last line break. A file that cannot be opened fails the
    // test and yields an empty text.
    static QString esperado(const QString &nome)
    {
        QFile f(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(u"../fixtures/estoque/"_s + nome));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        return QString::fromUtf8(f.readAll());
    }
    // The column heading at width W: with 40, "Produto" is padded to 29 columns before " Qde", and
    // the rule is 29 dashes, a blank and 10 dashes, exactly 40.
    static QString cabecalho(int W)
    {
        return u"Produto"_s.leftJustified(W - 11) + u" Qde\n"_s + QString(W - 11, u'-') + u" ----------"_s;
    }
    // Criteria for the whole of November. The type's name goes along with its number and must
    // match it: 221 is manufacturing and anything else is named as processing.
    static fmDSMovimento_RL_AnaliseDeProducao::TCriterios analise(int tipo)
    {
        fmDSMovimento_RL_AnaliseDeProducao::TCriterios c;
        c.Inicio = TDateTime::encode(2026, 11, 1);
        c.Fim = TDateTime::encode(2026, 11, 30, 23, 59, 59);
        c.Tipo = tipo;
        c.NomeDoTipo = tipo == 221 ? u"Fabricação"_s : u"Beneficiamento"_s;
        return c;
    }
};

TEST_P(TextosDeEstoque, ProductionAnalysisListsThePrimarySideFirstAndLossesApart)
{
    if (IsSkipped()) return;
    for (const int W : {40, 48}) {
        SCOPED_TRACE(W);
        // manufacturing: what was made first; pending documents, cancelled orders and
        // recipe sub-lines left out
        const QString fabricacao = fmDSMovimento_RL_AnaliseDeProducao::Texto(analise(221), W);
        confere(u"analise_fabricacao_%1.txt"_s.arg(W), fabricacao);
        // Order of the sections checked apart from the file, so that it still holds when the
        // expected files are written anew.
        EXPECT_LT(fabricacao.indexOf(u"\nENTRADAS\n"_s), fabricacao.indexOf(u"\nSAÍDAS\n"_s));
        // processing: what was processed first, the loss after the products of its side
        const QString beneficiamento = fmDSMovimento_RL_AnaliseDeProducao::Texto(analise(223), W);
        confere(u"analise_beneficiamento_%1.txt"_s.arg(W), beneficiamento);
        EXPECT_LT(beneficiamento.indexOf(u"\nSAÍDAS\n"_s), beneficiamento.indexOf(u"\nENTRADAS\n"_s));
        EXPECT_LT(beneficiamento.indexOf(u"\nENTRADAS\n"_s), beneficiamento.indexOf(u"\nPERDAS\n"_s));
    }
    // a primary product keeps its whole documents; nothing found says so
    auto c = analise(221);
    // Filtering by what was made picks the documents, not the lines: the FARINHA used up in the
    // same document is still listed.
    c.Produto1 = 6;
    c.DescricaoDoProduto1 = u"MASSA"_s;
    const QString com = fmDSMovimento_RL_AnaliseDeProducao::Texto(c, 40);
    EXPECT_TRUE(com.contains(u"0002 FARINHA"_s)) << com.toStdString();
    EXPECT_TRUE(com.simplified().contains(u"Produto primário: MASSA"_s)) << com.toStdString();
    // CARNE belongs to the processing document and to no manufacturing, so the filter finds
    // nothing and the text ends with the notice.
    c.Produto1 = 8;
    EXPECT_TRUE(fmDSMovimento_RL_AnaliseDeProducao::Texto(c, 40).endsWith(u"\nNenhum registro com as condições fornecidas."_s));
}

TEST_P(TextosDeEstoque, TechnicalSheetsListTheActiveRecipesUnderTheirCategories)
{
    if (IsSkipped()) return;
    // PIZZA and MASSA under MERCEARIA, the inactive BOLO left out; PIZZA's preparation notes
    // wrapped two columns short of the line, two blanks in
    for (const int W : {40, 48}) {
        SCOPED_TRACE(W);
        // Empty criteria mean every product and every category; in the calls below the first
        // number is the product and the second the category.
        const QString fichas = fmDSMovimento_RL_FichasTecnicas::Texto({}, W);
        confere(u"fichas_tecnicas_%1.txt"_s.arg(W), fichas);
        // Wrapping and padding must keep within the paper: a longer line would be broken by the
        // printer and spoil the columns.
        for (const QString &l : fichas.split(u'\n')) EXPECT_LE(l.size(), W) << l.toStdString();
        EXPECT_FALSE(fichas.contains(u"BOLO"_s));
    }
    // one product, inactive as it is: no category heading
    confere(u"fichas_tecnicas_bolo_40.txt"_s, fmDSMovimento_RL_FichasTecnicas::Texto({7, 0}, 40));
    // CERVEJA has no recipe. The column heading is printed all the same, followed by the notice in
    // place of the sheets.
    EXPECT_EQ(fmDSMovimento_RL_FichasTecnicas::Texto({1, 0}, 40),
              cabecalho(40) + u"\nNenhum registro com as condições fornecidas."_s);
}

TEST_P(TextosDeEstoque, TheSheetsDialogPreviewsAtTheCashPrintersWidth)
{
    if (IsSkipped()) return;
    // The cash printer is global, so it is released however the test is left, even by a failed
    // ASSERT.
    const auto solta = qScopeGuard([] { ImpressoraDoCaixa::Libera(); });
    // no cash printer: 40 columns; a text cash printer: its own width
    for (const int W : {40, 48}) {
        SCOPED_TRACE(W);
        // Each round starts without a printer; the 40-column round stays that way and so checks
        // the default width.
        ImpressoraDoCaixa::Libera();
        if (W != 40)
            ImpressoraDoCaixa::Instala(
                std::make_unique<TImpressoraDoCaixa_MT>(1, 0, u"MEM:;DRIVER=TEXT;COLUNAS=%1;CODEPAGE=850"_s.arg(W), 1));
        QString texto, titulo;
        abre<T_fmDSMovimento_RL_FichasTecnicas>(u"T_fmDSMovimento_RL_FichasTecnicas"_s, [&](T_fmDSMovimento_RL_FichasTecnicas *w) {
            JanelaModal::Digita(w, u"edProduto"_s, u"6"_s);
            EXPECT_EQ(w->edProduto_Descricao->text(), u"MASSA"_s);
            EXPECT_FALSE(w->lcCategoria->isEnabled());
            // The viewer opens modally from inside the click, so the click does not return until
            // the viewer is closed. Its text has to be read, and its cancel button pressed, in the
            // inner action.
            JanelaModal::Com<T_ImpressoraDoCaixa_TLView>(
                [w] { qobject_cast<QPushButton *>(JanelaModal::Controle(w, u"buOK"_s))->click(); },
                [&](T_ImpressoraDoCaixa_TLView *v) {
                    texto = v->reView->toPlainText();
                    titulo = v->windowTitle();
                    v->buCancelar->click();
                });
            EXPECT_TRUE(w->isVisible());
            // When the viewer closes, the dialog may not be the active window yet. The Escape is a
            // key press and would miss it, so the test waits for the activation.
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            Teclado::Pressiona(Qt::Key_Escape);
        });
        EXPECT_EQ(titulo, u"Fichas técnicas"_s);
        confere(u"fichas_tecnicas_massa_%1.txt"_s.arg(W), texto);
    }
}

// The emulated fiscal printer as the station's cash printer: the sheets go to its roll as a
// management report even from "Visualizar"; the analysis only from "Imprimir", its preview
// staying on screen. The roll has no accents.
TEST_P(TextosDeEstoque, OnTheFiscalPrinterTheReportsReachItsRoll)
{
    if (IsSkipped()) return;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.path();
    {
        // The fiscal library's own settings file, written in the library's encoding, points to the
        // temporary folder, so that whatever it reads or writes there goes away with the test.
        QFile ini(pasta + u"/BEMAFI32.INI"_s);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(Plataforma::CodecDasBibliotecas().encode(u"[Sistema]\r\nPath="_s + pasta + u"\r\n"_s));
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Whatever library is asked for is looked up in the temporary folder, where the emulated
    // printer lives.
    Plataforma::TBibliotecaFiscal::DefineLocalizador([pasta](const QString &) { return pasta; });
    // The driver's pauses are replaced with nothing, so the test does not sit through the waits
    // meant for a real device.
    TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
    ImpressoraDoCaixa_IF::SetRelogio([] { return TDateTime::now(); });
    // Emptied here and again at the end, so that neither this test nor the next meets a printer
    // remembered from before.
    Impressoras::EsvaziaCache();
    auto emulada = Plataforma::TImpressoraFiscalEmulada::Da(pasta);
    auto programacao = emulada->Programacao();
    programacao.FormasDePagamento[0] = u"Dinheiro"_s;
    // The changed settings take effect only when handed back; this is done before the printer is
    // installed and starts to use them.
    emulada->Programa(programacao);
    ImpressoraDoCaixa::Instala(TImpressoraDoCaixa_IFBM::Cria(1, u"MEM:"_s, 1));
    // Declared after dir, so it runs before the temporary folder is removed. The cash printer is
    // released first, while the emulated device and the hooks it uses are still there.
    const auto limpa = qScopeGuard([pasta] {
        ImpressoraDoCaixa::Libera();
        Plataforma::TImpressoraFiscalEmulada::Esquece(pasta);
        Plataforma::TBibliotecaFiscal::DefineLocalizador({});
        TImpressoraDoCaixa_IFBM::SetEspera({});
        ImpressoraDoCaixa_IF::SetRelogio({});
        Impressoras::EsvaziaCache();
    });
    // The width comes from the installed printer and also picks the expected file, so a file for
    // that width must exist.
    const int W = ImpressoraDoCaixa::Global()->Colunas();
    const auto bobina = [pasta] { return Plataforma::TImpressoraFiscalEmulada::Da(pasta)->Bobina(); };
    // Splits each accented letter into the letter and its mark and removes the marks, so
    // "Fabricação" becomes "Fabricacao". This brings the expected texts to the form in which the
    // roll holds them.
    const auto semAcentos = [](QString t) {
        t = t.normalized(QString::NormalizationForm_D);
        t.remove(QRegularExpression(u"\\p{Mn}"_s));
        return t;
    };
    // The title and the lines of the one management report printed since the roll read antes.
    const auto relatorio = [&](const QString &antes, QString &titulo) {
        // The roll only grows here, so cutting off the length it had before leaves what was
        // printed since.
        const QStringList linhas = bobina().mid(antes.size()).split(u'\n');
        const qsizetype inicio = linhas.indexOf(u"RELATORIO GERENCIAL"_s), fim = linhas.indexOf(u"FIM RELATORIO GERENCIAL"_s);
        EXPECT_EQ(linhas.count(u"RELATORIO GERENCIAL"_s), 1) << linhas.join(u'\n').toStdString();
        if (inicio < 0 || fim < inicio + 1) return QStringList();
        titulo = linhas.at(inicio + 1).trimmed();
        return linhas.mid(inicio + 2, fim - inicio - 2);
    };

    // the sheets from "Visualizar": no viewer, the roll holds the text of the printer's width
    QString antes = bobina(), titulo;
    abre<T_fmDSMovimento_RL_FichasTecnicas>(u"T_fmDSMovimento_RL_FichasTecnicas"_s, [&](T_fmDSMovimento_RL_FichasTecnicas *w) {
        JanelaModal::Digita(w, u"edProduto"_s, u"6"_s);
        // No viewer opens on this path, so the button is pressed in the plain way and the call
        // returns by itself.
        aperta(w, "buOK");
        EXPECT_TRUE(w->isVisible());
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // The last character of the expected file is the line break that confere adds, and the roll's
    // text does not have it.
    EXPECT_EQ(relatorio(antes, titulo).join(u'\n').toStdString(),
              semAcentos(esperado(u"fichas_tecnicas_massa_%1.txt"_s.arg(W))).chopped(1).toStdString());
    EXPECT_EQ(titulo, u"FICHAS TECNICAS"_s);

    // the analysis from "Visualizar" on screen only, then from "Imprimir" on the roll
    antes = bobina();
    abre<T_fmDSMovimento_RL_AnaliseDeProducao>(
        u"T_fmDSMovimento_RL_AnaliseDeProducao"_s, [&](T_fmDSMovimento_RL_AnaliseDeProducao *w) {
            data(w->dpDataInicial, u"01112026"_s);
            data(w->dpDataFinal, u"30112026"_s);
            escolhe(w->cbTipo, u"Fabricação"_s);
            bool visto = false;
            JanelaModal::Com<T_ImpressoraDoCaixa_TLView>(
                [w] { qobject_cast<QPushButton *>(JanelaModal::Controle(w, u"buOK"_s))->click(); },
                [&](T_ImpressoraDoCaixa_TLView *v) {
                    visto = v->reView->toPlainText().contains(u"0006 MASSA"_s);
                    v->buCancelar->click();
                });
            EXPECT_TRUE(visto);
            // The roll is unchanged after the preview, so the report found at the end can only
            // come from the second button.
            EXPECT_EQ(bobina(), antes);
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            aperta(w, "buImprimir");
            Teclado::Pressiona(Qt::Key_Escape);
        });
    const QStringList analise = relatorio(antes, titulo);
    EXPECT_EQ(titulo, u"ANALISE DE PRODUCAO"_s);
    // the criteria name the branch the dialog proposes; the figures are the expected text's
    EXPECT_EQ(analise.mid(0, 2), (QStringList{u"C R I T E R I O S"_s, u"Fabricacao;em nov/2026;MATRIZ"_s}))
        << analise.join(u'\n').toStdString();
    // The roll and the expected file have different criteria lines, because the dialog fills in a
    // branch and analise does not. Both are therefore compared from the column heading on.
    const QString figuras = semAcentos(esperado(u"analise_fabricacao_%1.txt"_s.arg(W))).chopped(1);
    EXPECT_EQ(analise.mid(analise.indexOf(u"Produto"_s.leftJustified(W - 11) + u" Qde"_s)).join(u'\n').toStdString(),
              figuras.mid(figuras.indexOf(u"Produto"_s)).toStdString());
}

// A TEST_P does not run unless its fixture is instantiated. TextosDeEstoque needs a line of its
// own: it inherits the helpers of RelatoriosEstoque but not its tests.
INSTANTIATE_ENGINES(TextosDeEstoque);
INSTANTIATE_ENGINES(RelatoriosEstoque);

} // namespace relatorios_de_estoque
