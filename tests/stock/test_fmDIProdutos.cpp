// The product listing, driven from its dialog with the keyboard on both engines: the unit and
// tax texts, "(nv)" for a product not for sale with its cost still printed, the products
// without a main supplier first when grouped by supplier, a recipe's lines with their partial
// costs and their sum, a chosen product that ignores the filters, and the register's own
// layout for one product; a page kept as a PNG.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/FuncoesForm.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDIProdutos.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace listagem {

// Both text builders are called as static functions here, so no database or dialog is needed. Each
// check prints its expected text on failure, because the rows of a table share one check and could
// not be told apart otherwise.
TEST(TextosDoProduto, UnitAndTaxTexts)
{
    // A factor of 1 is left out, and so is a second unit equal to the first. CX, 12, UN gives "CX
    // 12UN"; KG, 1, G keeps the differing unit and gives "KGG" without a space; PC, 2.5, PC gives
    // "PC 2,5", with a decimal comma.
    const struct {
        const char *una;
        double fator;
        const char *une, *esperado;
    } unidades[] = {{"UN", 1, "UN", "UN"}, {"CX", 12, "UN", "CX 12UN"}, {"KG", 1, "G", "KGG"}, {"PC", 2.5, "PC", "PC 2,5"}};
    for (const auto &u : unidades)
        EXPECT_EQ(fmDIProdutos::TextoDaUnidade(u8(u.una), u.fator, u8(u.une)), u8(u.esperado)) << u.esperado;
    // The tax code picks the wording. "I" gives "ISN" even with a rate of 18, so the rate is
    // ignored there, and IPI is added only when it is not zero: C, 12, 10 gives "ICMS 12% IPI
    // 10%", while C, 18, 0 stops at "ICMS 18%".
    const struct {
        const char *tributacao;
        double aliquota, ipi;
        const char *esperado;
    } impostos[] = {{"C", 18, 0, "ICMS 18%"}, {"S", 5, 0, "ISS 5%"}, {"I", 18, 0, "ISN"}, {"C", 12, 10, "ICMS 12% IPI 10%"},
                    {"U", 0, 0, "SBS"}};
    for (const auto &t : impostos)
        EXPECT_EQ(fmDIProdutos::TextoDaTributacao(u8(t.tributacao), t.aliquota, t.ipi), u8(t.esperado)) << t.esperado;
}

// Category 1 BEBIDAS: REFRI in boxes of 12 from ZETA; AGUA without a main supplier; SUCO not
// for sale (purchase 4,00) from ABC. Category 2 LANCHES: COMBO, a recipe of REFRI, AGUA and
// SUCO with notes; VELHO inactive.
class ListagemDeProdutos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base class returns from its SetUp alone, so it has to be
        // tested again here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // Rows that others refer to go in first: categories and suppliers, then products, then the
        // recipe lines that join two products. The first statement that throws ends SetUp and
        // prints its SQL.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (2, 'LANCHES')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (10, 'ZETA DIST')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (11, 'ABC BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNAFator, UNE, PreçoDeCompra, "
                 "PercentualDeLucro, PreçoDeVenda, Fornecedor, Tributação, Alíquota) "
                 "VALUES (1, 'REFRI', 'P', 1, 'CX', 12, 'UN', 24, 100, 5, 10, 'C', 18)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, "
                 "PreçoDeVenda) VALUES (2, 'AGUA', 'P', 1, 'UN', 'UN', 1, 50, 3)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PercentualDeLucro, "
                 "PreçoDeVenda, Disponível, Fornecedor) VALUES (3, 'SUCO', 'I', 1, 'UN', 'UN', 4, 50, 7, 0, 11)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PercentualDeLucro, PreçoDeVenda, "
                 "Observações) VALUES (4, 'COMBO', 'C', 2, 'UN', 'UN', 100, 20, 'Servir gelado.')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, PreçoDeVenda, Ativo) "
                 "VALUES (5, 'VELHO', 'P', 2, 'UN', 'UN', 1, 1, 0)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Fator) VALUES (4, 1, 2, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Fator) VALUES (4, 2, 1, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Fator, Observações) VALUES (4, 3, 0.5, 2, 'meio')",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        RelatoriosDeProdutos::Instala();
        // The search code passes a plain QObject, so it is cast to a widget first; an object that
        // is not a widget gets a null field.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // The hook is static and outlives the test, so its previous value is kept for TearDown to
        // put back.
        salvo_ = T_fmDIProdutos::Mostra;
        // Takes the place of showing the report: it prepares the report and records what it holds.
        // The lambda captures this fixture, so it must not stay installed after the test ends.
        T_fmDIProdutos::Mostra = [this](T_R_ &r, int tag) {
            tags << tag;
            // A report that does not prepare adds an empty text and its tag, but nothing to bandas
            // or pdfs, so the lists can differ in length after a failure.
            if (!r.Prepare()) {
                textos << QString();
                return;
            }
            textos << r.qrRelatorio->AsText();
            // The pages are flattened into one list of bands. Each band becomes a map from control
            // name to printed text, with the band's own name under the extra key "_banda".
            QList<QMap<QString, QString>> lista;
            for (const TPage &p : r.qrRelatorio->Pages())
                for (const TPlacedBand &b : p.Bands) {
                    QMap<QString, QString> m{{u"_banda"_s, b.Name}};
                    // Texts without a control have no name to file them under and are left out. If
                    // a control printed twice in one band, the later text would replace the
                    // earlier.
                    for (const TPlacedText &t : b.Texts)
                        if (t.Control) m[t.Control->objectName()] = t.Text;
                    lista << m;
                }
            bandas << lista;
            guardaPagina(*r.qrRelatorio);
            pdfs << textoDoPdf(*r.qrRelatorio);
        };
    }
    // The base class goes last, after the hooks and cached values of this fixture have been
    // dropped.
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        T_fmDIProdutos::Mostra = salvo_;
        // A skipped test left SetUp before this state was set up, so there is none to clear.
        if (!IsSkipped()) {
            FuncoesBusca::FieldForControl = {};
            FuncoesBusca::FinalizaFuncoesBusca();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::FinalizaCusto();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    // The report written to a PDF file and read back by pdftotext; empty without the tool.
    QString textoDoPdf(const TQuickRep &rep)
    {
        // An empty answer tells the caller to leave out the PDF checks, so the tests also pass on
        // a machine without the tool.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) return {};
        // The folder and the PDF in it are deleted when this object goes out of scope, after the
        // output has been read.
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(u"produtos.pdf"_s);
        if (!rep.ExportToPdf(arquivo)) return {};
        QProcess leitor;
        // The -layout option keeps the columns of the page side by side, and the final "-" sends
        // the text to standard output, where it is read below.
        leitor.start(u"pdftotext"_s, {u"-layout"_s, arquivo, u"-"_s});
        leitor.waitForFinished(30000);
        return QString::fromUtf8(leitor.readAllStandardOutput());
    }
    // The first page of the last report as a PNG in the test's output folder.
    void guardaPagina(const TQuickRep &rep)
    {
        // The environment variable chooses the output folder; without it the image goes to the
        // system's temporary folder.
        const QString pasta = qEnvironmentVariable("GESTAOBAR_ARTEFATOS", QDir::tempPath());
        // The factor 4 must match the scale given to PaintPage, or the page would not fill the
        // image. A paper width of 210 gives 840 pixels.
        QImage imagem(int(rep.PaperSize().width() * 4), int(rep.PaperSize().height() * 4), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the background has to be painted before the
        // page.
        imagem.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&imagem);
            rep.PaintPage(p, 1, 4);
        }
        // The engine's name is part of the file name, so the second engine does not overwrite the
        // first one's page. A later report on the same engine does replace it.
        const QString arquivo = QDir(pasta).filePath(u"listagem-de-produtos-%1.png"_s.arg(isPostgres() ? u"pg"_s : u"sqlite"_s));
        if (imagem.save(arquivo)) std::printf("page image: %s\n", qPrintable(arquivo));
    }
    // Opens the dialog by its registered class name and runs the given steps on it. The steps in
    // these tests end by closing the dialog, and the recorded reports are checked afterwards.
    void abre(const std::function<void(T_fmDIProdutos *)> &acao)
    {
        JanelaModal::Com<T_fmDIProdutos>([] { Janelas::Abre(u"T_fmDIProdutos"_s); }, acao);
    }
    // Chooses an entry of a combo box by typing the start of its text. An empty text leaves the
    // first entry chosen.
    static void escolhe(QWidget *w, const QString &nome, const QString &texto)
    {
        QWidget *c = JanelaModal::Controle(w, nome);
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // with its next step.
        ASSERT_NE(c, nullptr);
        c->setFocus(Qt::OtherFocusReason);
        // Home makes the search start from the first entry, whatever was chosen before.
        Teclado::Pressiona(Qt::Key_Home);
        if (!texto.isEmpty()) Teclado::Digita(texto);
    }
    static void visualiza(QWidget *w)
    {
        auto *b = qobject_cast<QPushButton *>(JanelaModal::Controle(w, u"buOK"_s));
        ASSERT_NE(b, nullptr);
        // Space presses the button that has the focus, so the focus has to be moved first.
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    static void fecha(QWidget *w)
    {
        // Escape is sent only while the dialog is still open, so that it cannot reach another
        // window.
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    }
    // The line of the report that holds all the texts given, in that order.
    static QString linhaCom(const QString &texto, const QStringList &partes)
    {
        for (const QString &l : texto.split(u'\n')) {
            qsizetype de = 0;
            bool todas = true;
            for (const QString &p : partes) {
                de = l.indexOf(p, de);
                if (de < 0) {
                    todas = false;
                    break;
                }
                de += p.size();
            }
            if (todas) return l;
        }
        return {};
    }

    // The first band of the last report whose control shows the text given: its texts by control.
    QMap<QString, QString> banda(const QString &controle, const QString &texto) const
    {
        // At least one report must have been prepared, because last() needs a list that is not
        // empty. With no match the map is empty, and the values read from it are empty texts that
        // fail the comparisons.
        for (const auto &m : bandas.last())
            if (m.value(controle) == texto) return m;
        return {};
    }
    // The bands of the last report, by name, in order.
    QStringList nomes() const
    {
        // Positions match those in bandas.last(), so an index found here can be used there.
        QStringList r;
        for (const auto &m : bandas.last()) r << m.value(u"_banda"_s);
        return r;
    }

    QStringList textos, pdfs;
    // Reports on the outside, then the bands of one report, then texts by control name.
    QList<QList<QMap<QString, QString>>> bandas;
    QList<int> tags;

private:
    std::function<void(T_R_ &, int)> salvo_;
};

TEST_P(ListagemDeProdutos, GroupedBySupplierWithUnitsCostsAndRecipes)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([this](T_fmDIProdutos *w) {
        // The typed text has to reach far enough into the entry to tell it from others with the
        // same start.
        escolhe(w, u"cbAgrupar"_s, u"Por F"_s);
        escolhe(w, u"cbSituacao"_s, u"A"_s);
        visualiza(w);
        fecha(w);
    });
    ASSERT_EQ(textos.size(), 1);
    EXPECT_EQ(tags, QList<int>{0});
    const QString t = textos.first();
    // the groups: no supplier first, then by name; the inactive product is out
    const qsizetype sem = t.indexOf(u" <Sem Fornecedor>"_s), abc = t.indexOf(u"ABC BEBIDAS"_s), zeta = t.indexOf(u"ZETA DIST"_s);
    // indexOf gives -1 for a missing text, and -1 would pass the "less than" check below.
    // Requiring 0 or more here also makes a missing ABC or ZETA fail, since it would come before
    // this group.
    ASSERT_GE(sem, 0) << t.toStdString();
    EXPECT_LT(sem, abc);
    EXPECT_LT(abc, zeta);
    EXPECT_FALSE(t.contains(u"VELHO"_s));
    const auto refri = banda(u"qrexProduto"_s, u"0001 REFRI"_s);
    EXPECT_EQ(refri.value(u"qrexUnidade"_s), u"CX 12UN"_s);
    EXPECT_EQ(refri.value(u"qrexTributacao"_s), u"ICMS 18%"_s);
    EXPECT_EQ(banda(u"qrexProduto"_s, u"0002 AGUA"_s).value(u"qrexUnidade"_s), u"UN"_s);
    // not for sale: its purchase price and cost print, the rest "(nv)"
    const auto suco = banda(u"qrexProduto"_s, u"0003 SUCO"_s);
    ASSERT_FALSE(suco.isEmpty()) << t.toStdString();
    // The expected cost comes from the program's own cost function, so this checks what is printed
    // and not the cost formula. The check above zero keeps an empty cost from passing.
    const Currency custoDoSuco = FuncoesGerais::PrecoDeCusto(3);
    EXPECT_GT(custoDoSuco, Currency());
    EXPECT_EQ(suco.value(u"qrdbPrecoDeCompra"_s), u"4,00"_s);
    EXPECT_EQ(suco.value(u"qrexPrecoDeCusto"_s), Funcoes::FormatFloat(u",##0.00"_s, custoDoSuco.toDouble()));
    for (const char *c : {"qrexPrecoIdeal", "qrdbPrecoDeVenda", "qrexDiferenca"}) EXPECT_EQ(suco.value(u8(c)), u"(nv)"_s) << c;

    // the recipe: three lines, each with its partial cost, and their sum
    double soma = 0;
    QStringList componentes;
    // The detail lines are picked by band name and their partial costs added up from the printed
    // texts, which use a decimal comma and so need the Brazilian locale.
    for (const auto &m : bandas.last())
        if (m.value(u"_banda"_s) == u"qrbnComposicao") {
            componentes << m.value(u"qrexComponente"_s) + u'|' + m.value(u"qrexQDE"_s) + u'|' + m.value(u"qrexFator"_s) + u'|' +
                               m.value(u"qrexQDELiquida"_s);
            soma += QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(m.value(u"qrexCustoParcial"_s));
        }
    // Lines come by description and not in the order they were inserted, which was REFRI, AGUA,
    // SUCO. The last part is quantity times factor: SUCO has 0.5 x 2 = 1, REFRI 2 x 1 = 2.
    EXPECT_EQ(componentes, (QStringList{u"0002 AGUA|1 UN|1|1 UN"_s, u"0001 REFRI|2 UN|1|2 UN"_s, u"0003 SUCO|0,5 UN|2|1 UN"_s}));
    EXPECT_GT(soma, 0);
    const auto rodape = banda(u"_banda"_s, u"qrbnComposicaoRodape"_s);
    // The tolerance absorbs floating point error but stays under a cent, so a sum that is off by
    // 0.01 fails.
    EXPECT_NEAR(QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(rodape.value(u"qrexCustoDaComposicao"_s)), soma, 0.006);
    // the header only over a product that has lines: once, right after the recipe's row
    EXPECT_EQ(nomes().count(u"qrbnComposicaoCabecalho"_s), 1);
    const qsizetype cabecalho = nomes().indexOf(u"qrbnComposicaoCabecalho"_s);
    EXPECT_EQ(bandas.last()[cabecalho - 1].value(u"qrexProduto"_s), u"0004 COMBO"_s);
    EXPECT_TRUE(t.contains(u"Modo de preparo:"_s));
    EXPECT_TRUE(t.contains(u"Servir gelado."_s));
    // Five products were inserted, and the inactive one is not counted.
    EXPECT_TRUE(t.contains(u"Total Geral: 4 itens"_s)) << t.toStdString();
    EXPECT_TRUE(t.contains(u"Total de ZETA DIST: 1 item"_s));
    // the printed page says the same
    if (!pdfs.first().isEmpty()) {
        for (const char *texto : {"CX 12UN", "<Sem Fornecedor>", "Custo da Composição:", "(nv)", "Modo de preparo:"})
            EXPECT_TRUE(pdfs.first().contains(u8(texto))) << texto << pdfs.first().toStdString();
    }
}

TEST_P(ListagemDeProdutos, AChosenProductIgnoresTheFiltersWhichAreDisabled)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([this](T_fmDIProdutos *w) {
        // inactive only and ICMS: VELHO would be alone, and it is exempt
        escolhe(w, u"cbSituacao"_s, u"I"_s);
        escolhe(w, u"cbTributacao"_s, u"IC"_s);
        // AGUA is active, so it would be missing from the report if the "Inativos" filter still
        // applied.
        JanelaModal::Digita(w, u"edProduto"_s, u"2"_s);
        EXPECT_FALSE(w->cbSituacao->isEnabled());
        EXPECT_FALSE(w->lcCategoria->isEnabled());
        EXPECT_EQ(w->cbSituacao->currentText(), u"Inativos"_s) << "a disabled filter keeps its value";
        EXPECT_EQ(w->edDescricao->text(), u"AGUA"_s);
        visualiza(w);
        // Emptying the product code gives the filters back. This comes after the report was
        // requested, so it does not affect the text recorded.
        JanelaModal::Digita(w, u"edProduto"_s, QString());
        EXPECT_TRUE(w->cbSituacao->isEnabled());
        EXPECT_EQ(w->edDescricao->text(), u"(Todos)"_s);
        fecha(w);
    });
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].contains(u"AGUA"_s));
    for (const char *outro : {"REFRI", "SUCO", "COMBO", "VELHO"}) EXPECT_FALSE(textos[0].contains(u8(outro))) << outro;
}

TEST_P(ListagemDeProdutos, TheRegistersLayoutHasNoGroupSummaryOrZebra)
{
    if (IsSkipped()) return;
    // Prints without opening the dialog, yet passes through the same hook, which is why one text
    // is recorded.
    T_fmDIProdutos::ImprimeProduto(1);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].contains(u"REFRI"_s));
    EXPECT_TRUE(textos[0].contains(u"ZETA DIST"_s));
    EXPECT_FALSE(textos[0].contains(u"Total Geral"_s));
    // This report is built directly and does not reach the hook, so the test has to prepare it and
    // read it itself. Product 2 has no supplier, which this layout words differently from the
    // grouped listing.
    T_fmDIProdutos_RL r;
    r.SoEsteProduto(2);
    ASSERT_TRUE(r.Prepare());
    EXPECT_TRUE(r.qrRelatorio->AsText().contains(u"(Não Informado)"_s));
    for (const TPlacedBand &b : r.qrRelatorio->Pages()[0].Bands) {
        EXPECT_NE(b.Type, rbGroupHeader);
        // A zebra would show as a background colour on detail bands, so those found have to be
        // white.
        if (b.Type == rbDetail) {
            EXPECT_EQ(b.Color, QColor(Qt::white));
        }
    }
}

// Runs the TEST_P cases above on both engines; isPostgres() tells them apart at run time.
INSTANTIATE_ENGINES(ListagemDeProdutos);

} // namespace listagem
