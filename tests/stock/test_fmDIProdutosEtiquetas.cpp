// The product labels: the internal EAN-13 of a product code and its bars read back from a
// rendered label; the dialog, driven with the keyboard on both engines, lists the products
// with stock (whole units in "Estoque atual"), counts the selection, skips a quantity typed
// with decimals, and a sheet of model 310 holds 30 labels.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "cash/CodigoDeBarras.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"
#include "shell/fmDLMyInputBox.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDIProdutosEtiquetas.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace etiquetas {

// Reads the 13 digits of the 95 modules of an EAN-13 (empty when they are not one).
QString decodificaEAN13(const QList<bool> &m)
{
    // The 95 modules are a start guard of 3, six digits of 7, a middle guard of 5, six more digits
    // of 7 and an end guard of 3. Checking the size first keeps the index reads below in range.
    if (m.size() != 95) return {};
    // Gives n modules starting at de as a text of ones and zeros, with 1 for dark, to compare with
    // the code tables.
    const auto bits = [&](int de, int n) {
        QString s;
        for (int i = de; i < de + n; ++i) s += m[i] ? u'1' : u'0';
        return s;
    };
    // The guards sit at 0, at 3 + 6 x 7 = 45 and at 50 + 6 x 7 = 92. If one is wrong, the digits
    // between them would be read out of step.
    if (bits(0, 3) != u"101" || bits(45, 5) != u"01010" || bits(92, 3) != u"101") return {};
    // The position in the table is the digit. The other two code sets are derived from this one:
    // inverted gives the right half, inverted and mirrored gives the second set of the left half.
    // For 0 that is 0001101, 1110010 and 0100111.
    static const char *L[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                              "0110001", "0101111", "0111011", "0110111", "0001011"};
    // The text is taken by value, so the table entry is not changed.
    const auto inverte = [](QString s, bool espelho) {
        for (QChar &c : s) c = c == u'1' ? u'0' : u'1';
        if (espelho) std::reverse(s.begin(), s.end());
        return s;
    };
    // The first of the 13 digits has no bars of its own. It is told by which of the two sets, L or
    // G, each of the six left digits uses: LLGGLG is entry 2, so the code starts with 2.
    static const char *paridades[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                      "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    QString esquerda, paridade;
    for (int d = 0; d < 6; ++d) {
        // Left digits start at 3, 10, 17, 24, 31 and 38.
        const QString s = bits(3 + 7 * d, 7);
        int achado = -1;
        for (int v = 0; v < 10; ++v) {
            // The comma joins both assignments under the one condition. The L and G patterns do
            // not overlap, so a digit adds one letter and paridade ends with six.
            if (s == QLatin1String(L[v])) achado = v, paridade += u'L';
            else if (s == inverte(QLatin1String(L[v]), true)) achado = v, paridade += u'G';
        }
        if (achado < 0) return {};
        esquerda += QString::number(achado);
    }
    QString direita;
    for (int d = 0; d < 6; ++d) {
        // Right digits start at 50, after the middle guard, and use one code set, so there is no
        // parity to note.
        const QString s = bits(50 + 7 * d, 7);
        int achado = -1;
        for (int v = 0; v < 10; ++v)
            if (s == inverte(QLatin1String(L[v]), false)) achado = v;
        if (achado < 0) return {};
        direita += QString::number(achado);
    }
    // Puts the digit found from the parity in front of the twelve that were read. A pattern that
    // is not in the table falls through to the empty result. The check digit is returned as read,
    // so callers compare all 13 digits.
    for (int p = 0; p < 10; ++p)
        if (paridade == QLatin1String(paridades[p])) return QString::number(p) + esquerda + direita;
    return {};
}

TEST(EAN13, TheProductsInternalCodeCarriesTheCheckDigit)
{
    // The prefix 29 is followed by the code in ten digits and the check digit. For 123 the twelve
    // digits, weighted 1 and 3 in turn, add up to 2 + 27 + 3 + 2 + 9 = 43, and 7 more reach 50.
    // Zero and a code of eleven digits give an empty text.
    const struct {
        qint64 codigo;
        const char *ean;
    } casos[] = {{123, "2900000001237"}, {1, "2900000000018"}, {9999999999LL, "2999999999991"}, {0, ""}, {10000000000LL, ""}};
    for (const auto &c : casos) EXPECT_EQ(CodigoDeBarras::EAN13DoProduto(c.codigo), u8(c.ean)) << c.codigo;
    QString completo;
    // Twelve digits go in; the thirteenth is calculated and the full number comes back through the
    // second argument.
    const QList<bool> modulos = CodigoDeBarras::EAN13(u"290000000123"_s, &completo);
    EXPECT_EQ(completo, u"2900000001237"_s);
    QString bits;
    for (bool b : modulos) bits += b ? u'1' : u'0';
    EXPECT_EQ(decodificaEAN13(modulos), u"2900000001237"_s) << bits.toStdString();
    // Eleven digits, or a character that is not a digit, give no modules at all.
    EXPECT_TRUE(CodigoDeBarras::EAN13(u"29000000012"_s).isEmpty());
    EXPECT_TRUE(CodigoDeBarras::EAN13(u"29000000012x"_s).isEmpty());
}

// The modules of a row of pixels: runs of dark and light measured in modules.
QList<bool> lePixels(const QImage &imagem, int y, int de, int ate)
{
    // Each run is a colour, true for dark, and its length in pixels. The row must cross the bars
    // and no other print, because whatever is dark counts as a bar.
    QList<std::pair<bool, int>> corridas;
    for (int x = de; x < ate; ++x) {
        const bool escuro = qGray(imagem.pixel(x, y)) < 128;
        // Light pixels before the first bar are the margin and are skipped. Light runs after the
        // last bar are removed further down, so the width measured is that of the symbol alone.
        if (corridas.isEmpty() && !escuro) continue;
        if (!corridas.isEmpty() && corridas.last().first == escuro) ++corridas.last().second;
        else corridas.append({escuro, 1});
    }
    while (!corridas.isEmpty() && !corridas.last().first) corridas.removeLast();
    int total = 0;
    for (const auto &c : corridas) total += c.second;
    // The symbol starts and ends with a dark bar, so its width is exactly 95 modules. With 950
    // pixels a module is 10, and a run of 21 pixels rounds to 2 modules.
    const double modulo = total / 95.0;
    QList<bool> m;
    for (const auto &c : corridas)
        for (int i = 0; i < int(std::lround(c.second / modulo)); ++i) m << c.first;
    // Rounding on a poor image can give a number other than 95, which the decoder answers with an
    // empty text.
    return m;
}

// Product 123 in stock (two units of it closed last month).
class EtiquetasDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The period is the month before the current one. Going back through the date also handles
        // January, which leads to December of the year before.
        const QDate d = Funcoes::BeginOfMonth(TDateTime::today()).date().addMonths(-1);
        // The period's key is year, month and two zeros: December 2024 gives 20241200.
        const int mes = d.year() * 10000 + d.month() * 100;
        // The stock of 7.6 shows that fractions are cut, since rounding would give 8. TAXA gets
        // stock too, so its absence from the list comes from its type. GELO is the product kept in
        // sector 2.
        for (const QString &sql : {
                 u"INSERT INTO Setores (Código, Descrição) VALUES (1, 'BAR')"_s,
                 u"INSERT INTO Setores (Código, Descrição) VALUES (2, 'COZINHA')"_s,
                 u"INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')"_s,
                 u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) VALUES "
                    "(123, 'CERVEJA', 'P', 1, 'UN', 'UN', 1234.5), (124, 'ÁGUA', 'P', 1, 'UN', 'UN', 2), "
                    "(125, 'GELO', 'P', 1, 'UN', 'UN', 1), (126, 'TAXA', 'S', 1, 'UN', 'UN', 1)"),
                 u"INSERT INTO Períodos (Código) VALUES (%1)"_s.arg(mes),
                 u8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES "
                    "(123, %1, 1, 1, 7.6), (124, %1, 1, 1, 3), (125, %1, 1, 2, 4), (126, %1, 1, 1, 5)")
                     .arg(mes),
             })
            ASSERT_NO_THROW(conn().Execute(sql)) << sql.toStdString();
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        FuncoesGerais::NumeroDeUnidades(true);
        RelatoriosDeProdutos::Instala();
        salvo_ = T_fmDIProdutosEtiquetas::Mostra;
        T_fmDIProdutosEtiquetas::Mostra = [this](T_R_ &r, int) {
            // The hook receives the base report type, and the selection belongs to this dialog's
            // own report class, so a cast is needed.
            auto &rl = static_cast<T_fmDIProdutosEtiquetas_RL &>(r);
            selecoes << rl.Selecao;
            // A report that does not prepare is recorded with 0 pages, so the three lists stay
            // equal in length.
            paginas << (r.Prepare() ? r.qrRelatorio->PageCount() : 0);
            int n = 0;
            // One detail band is one label, so counting those bands over the pages gives the
            // labels printed.
            for (const TPage &p : r.qrRelatorio->Pages())
                for (const TPlacedBand &b : p.Bands) n += b.Type == rbDetail;
            rotulos << n;
        };
    }
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        // The replaced hook captured this fixture and must not be called once it is gone.
        T_fmDIProdutosEtiquetas::Mostra = salvo_;
        if (!IsSkipped()) {
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
            FuncoesGerais::NumeroDeUnidades(true);
        }
        SchemaDatabaseTest::TearDown();
    }
    void abre(const std::function<void(T_fmDIProdutosEtiquetas *)> &acao)
    {
        JanelaModal::Com<T_fmDIProdutosEtiquetas>([] { Janelas::Abre(u"T_fmDIProdutosEtiquetas"_s); }, acao);
    }
    static void aperta(QWidget *w, const QString &nome)
    {
        // The cast is to the common button class, so the helper serves push buttons and radio
        // buttons alike.
        auto *b = qobject_cast<QAbstractButton *>(JanelaModal::Controle(w, nome));
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    static QStringList lista(const QTreeWidget *l)
    {
        QStringList r;
        // One text for each row, in the order shown: code and description, a bar, then the
        // quantity.
        for (int i = 0; i < l->topLevelItemCount(); ++i) r << l->topLevelItem(i)->text(0) + u'|' + l->topLevelItem(i)->text(1);
        return r;
    }
    // Ticks the entry at row with the space bar.
    static void marca(QTreeWidget *l, int linha)
    {
        l->setFocus(Qt::OtherFocusReason);
        // The key acts on the current item, so the row is made current first. Space toggles the
        // tick, so a second call on the same row would remove it.
        l->setCurrentItem(l->topLevelItem(linha));
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }

    // F2 on the entry at row, the quantity typed into the input box.
    static void digitaQuantidade(T_fmDIProdutosEtiquetas *w, int linha, const QString &qde)
    {
        w->lvEtiquetas->setFocus(Qt::OtherFocusReason);
        w->lvEtiquetas->setCurrentItem(w->lvEtiquetas->topLevelItem(linha));
        // The input box is modal, so the key that opens it and the steps done in it are passed
        // separately; the second part types while the box is open.
        JanelaModal::Com<T_fmDLMyInputBox>([] { Teclado::Pressiona(Qt::Key_F2); },
                                           [&](T_fmDLMyInputBox *box) {
                                               EXPECT_EQ(box->windowTitle(), u"Etiquetas"_s);
                                               // Selecting the old quantity lets the typed one
                                               // replace it instead of being added to it.
                                               box->edRetorno->selectAll();
                                               Teclado::Digita(qde);
                                               Teclado::Pressiona(Qt::Key_F12);
                                           });
        // Later keys go to the active window, so the dialog must be active again before the helper
        // returns.
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // Entry n of selecoes, paginas and rotulos belongs to the same print request.
    QList<QList<TBasicRecInfo>> selecoes;
    QList<int> paginas, rotulos;

private:
    std::function<void(T_R_ &, int)> salvo_;
};

TEST_P(EtiquetasDb, WholeUnitsInStockTypedQuantitiesAndASheetAndOneMore)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    abre([&](T_fmDIProdutosEtiquetas *w) {
        // printing before choosing is refused
        aperta(w, u"buOK"_s);
        aperta(w, u"rbEstoque"_s);
        aperta(w, u"buProxima"_s);
        // Page 1 holds the list of labels. Without it the following steps would act on controls
        // that are not shown.
        ASSERT_EQ(w->pcEtiquetas->currentIndex(), 1);
        // the service is no stock item; by description
        EXPECT_EQ(lista(w->lvEtiquetas), (QStringList{u"0124 ÁGUA|3"_s, u"0123 CERVEJA|7"_s, u"0125 GELO|4"_s}));
        EXPECT_EQ(w->lbSelecao->text(), u"Nenhum item selecionado"_s);
        // The list is filled but nothing is ticked, which brings the second of the two messages
        // checked at the end.
        aperta(w, u"buOK"_s);
        // Rows follow the description, so 1 is CERVEJA with 7 and 2 is GELO with 4, which makes 11
        // labels.
        marca(w->lvEtiquetas, 1);
        marca(w->lvEtiquetas, 2);
        EXPECT_EQ(w->lbSelecao->text(), u"2 itens, 11 etiquetas"_s);
        // GELO: 2,5 typed counts nothing and the product is skipped
        digitaQuantidade(w, 2, u"2,5"_s);
        EXPECT_EQ(w->lvEtiquetas->topLevelItem(2)->text(1), u"2,5"_s);
        // GELO stays ticked and is still counted as an item, but its quantity adds no labels: 7 +
        // 0.
        EXPECT_EQ(w->lbSelecao->text(), u"2 itens, 7 etiquetas"_s);
        // The first request that reaches the printer, with the 7 labels of CERVEJA.
        aperta(w, u"buOK"_s);
        // CERVEJA: 31 labels
        digitaQuantidade(w, 1, u"31"_s);
        aperta(w, u"buOK"_s);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    const QStringList vistas = caixas.texts();
    ASSERT_GE(vistas.size(), 2);
    EXPECT_TRUE(vistas[0].contains(u"Por favor, selecione as quantidades e os produtos a serem impressos."_s)) << vistas[0].toStdString();
    EXPECT_TRUE(vistas[1].contains(u"Desculpe, não há produtos selecionados para a impressão."_s)) << vistas[1].toStdString();
    // Four presses of the button gave two reports; the two refused ones stopped before the hook.
    ASSERT_EQ(selecoes.size(), 2);
    ASSERT_EQ(selecoes[0].size(), 1);
    EXPECT_EQ(selecoes[0][0].Codigo, 123);
    EXPECT_EQ(selecoes[0][0].Quantidade, 7);
    EXPECT_EQ(rotulos[0], 7);
    EXPECT_EQ(paginas[0], 1);
    EXPECT_EQ(rotulos[1], 31);
    // With 30 labels to a sheet, the thirty-first starts a second page.
    EXPECT_EQ(paginas[1], 2) << "a sheet of 30 and one more";
}

TEST_P(EtiquetasDb, NoStockInTheSectorIsToldEvenOnePerProduct)
{
    if (IsSkipped()) return;
    // This sector has no inventory rows, so no product has stock in it.
    conn().Execute(u8("INSERT INTO Setores (Código, Descrição) VALUES (3, 'ADEGA')"));
    ScriptedMessageBoxes &caixas = ScriptedMessageBoxes::install();
    abre([&](T_fmDIProdutosEtiquetas *w) {
        w->lcSetor->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(u"AD"_s);
        // One label for each product does not depend on how much there is, yet products without
        // stock are still left out.
        aperta(w, u"rbUma"_s);
        aperta(w, u"buProxima"_s);
        EXPECT_EQ(w->lvEtiquetas->topLevelItemCount(), 0);
        // Goes back to the first page to choose another sector in the same dialog, with the
        // one-per-product choice still on.
        w->pcEtiquetas->setCurrentIndex(0);
        w->lcSetor->setFocus(Qt::OtherFocusReason);
        // End chooses the last sector, COZINHA, where GELO is kept.
        Teclado::Pressiona(Qt::Key_End);
        aperta(w, u"buProxima"_s);
        // The quantity is 1 and not the 4 in stock, because of the one-per-product choice.
        EXPECT_EQ(lista(w->lvEtiquetas), QStringList{u"0125 GELO|1"_s});
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_FALSE(caixas.shown().isEmpty());
    EXPECT_TRUE(caixas.texts()[0].contains(u"Desculpe, não há produtos com estoque nas condições informadas."_s));
}

// The bars of a rendered label of model 301 read back as the product's code.
TEST_P(EtiquetasDb, TheBarsOfARenderedLabelDecodeToTheProductsCode)
{
    if (IsSkipped()) return;
    // The layout comes back as a plain pointer, and the unique_ptr takes over deleting it.
    std::unique_ptr<T_fmDIProdutosEtiquetas_RL> rl(T_fmDIProdutosEtiquetas::Layout(301));
    // The selection is filled in directly with one label of product 123, so neither the dialog nor
    // the hook takes part.
    rl->Selecao = {TBasicRecInfo{123, 1}};
    ASSERT_TRUE(rl->Prepare());
    const TQuickRep &rep = *rl->qrRelatorio;
    ASSERT_EQ(rep.PageCount(), 1);
    // The scale is high so that narrow bars cover several pixels and their widths can be told
    // apart: a bar 0.25 wide covers 10 pixels.
    constexpr double dpm = 40;
    QImage imagem(int(rep.PaperSize().width() * dpm), int(rep.PaperSize().height() * dpm), QImage::Format_RGB32);
    imagem.fill(Qt::white);
    {
        QPainter p(&imagem);
        rep.PaintPage(p, 1, dpm);
    }
    const QString arquivo = QDir(qEnvironmentVariable("GESTAOBAR_ARTEFATOS", QDir::tempPath()))
                                .filePath(u"etiqueta-301-%1.png"_s.arg(isPostgres() ? u"pg"_s : u"sqlite"_s));
    if (imagem.save(arquivo)) std::printf("page image: %s\n", qPrintable(arquivo));
    // With a single label selected, the first band is that label.
    const TPlacedBand &etiqueta = rep.Pages()[0].Bands.front();
    // a row through the bars' middle, across the label's first column
    const int y = int((etiqueta.Rect.top() + 1.1 + 5) * dpm);
    // Band positions are in paper units and are multiplied by the scale to get pixels. The row
    // read lies 1.1 + 5 = 6.1 below the label's top, which is 244 pixels, and the label's own
    // edges limit the columns read.
    const QList<bool> modulos = lePixels(imagem, y, int(etiqueta.Rect.left() * dpm), int(etiqueta.Rect.right() * dpm));
    EXPECT_EQ(decodificaEAN13(modulos), u"2900000001237"_s) << modulos.size();
    // The bar between texts keeps a match from running across two neighbouring ones.
    QString textos;
    for (const TPlacedText &t : etiqueta.Texts) textos += t.Text + u'|';
    EXPECT_TRUE(textos.contains(u"0123 CERVEJA"_s)) << textos.toStdString();
    // The price of 1234.5 is printed with a point for thousands and two decimals after a comma.
    EXPECT_TRUE(textos.contains(u"1.234,50"_s)) << textos.toStdString();
}

INSTANTIATE_ENGINES(EtiquetasDb);

} // namespace etiquetas
