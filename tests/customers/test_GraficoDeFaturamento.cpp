// The turnover chart on both engines, from its dialog: 25 categories with the first 20 in bars
// and the rest summed into "5 restantes", an empty count giving one bar of the whole total, the
// percentage over each bar, and the chart written to a PNG file owned by its user.

#include "FixtureFavorecidos.h"
#include "customers/fmDTFaturamento.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace {

class GraficoDeVendas : public FixtureDeFavorecidos<T_fmDTFaturamento> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // 25 categories of one product each, category n sold for n x 10,00 on 10/11/2026
        QStringList categorias, produtos, linhas;
        for (int n = 1; n <= 25; ++n) {
            categorias << u"(%1, 'CATEGORIA %2')"_s.arg(n).arg(n, 2, 10, QChar(u'0'));
            produtos << u"(%1, 'PRODUTO %1', 'P', %1, 'UN', 'UN')"_s.arg(n);
            linhas << u"(700, %1, 0, %1, 1, 1, %2, %2)"_s.arg(n).arg(n * 10);
        }
        conn().Execute(u"INSERT INTO Categorias (Código, Descrição) VALUES "_s + categorias.join(u", "_s));
        conn().Execute(u"INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES "_s + produtos.join(u", "_s));
        conn().Execute(u"INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, DataDeEmissão, Status) VALUES "
                       "(70000, 1, 16, '1.01', '2026-11-10 20:00:00', 0)"_s);
        conn().Execute(u"INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (700, 70000, -1, 1)"_s);
        conn().Execute(u"INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "_s +
                       linhas.join(u", "_s));
        T_fmDTFaturamento::Mostra = [this](T_fmDTFaturamento_GR &g) {
            ++execucoes;
            valores.clear();
            rotulos.clear();
            for (int i = 0; i < g.Barras->count(); ++i) valores << g.Barras->at(i);
            if (auto *eixo = qobject_cast<QBarCategoryAxis *>(g.chGrafico->chart()->axes(Qt::Horizontal).value(0)))
                rotulos = eixo->categories();
            marcas = g.Marcas;
            titulo = g.chGrafico->chart()->title();
            GraficoDeFaturamento::ArquivoDaFigura = [this](QWidget *, const QString &) { return saida_.filePath(u"grafico.png"_s); };
            QTest::mouseClick(g.buSalvar, Qt::LeftButton);
        };
    }
    void TearDown() override
    {
        T_fmDTFaturamento::Mostra = [](T_fmDTFaturamento_GR &g) { g.exec(); };
        GraficoDeFaturamento::ArquivoDaFigura = {};
        FixtureDeFavorecidos::TearDown();
    }
    void data(QDateEdit *d, const QString &ddmmyyyy)
    {
        foca(d->objectName());
        d->setSelectedSection(QDateTimeEdit::DaySection);
        Teclado::Digita(ddmmyyyy);
        ASSERT_EQ(d->date().toString(u"ddMMyyyy"_s), ddmmyyyy);
    }
    int execucoes = 0;
    QList<double> valores;
    QStringList rotulos, marcas;
    QString titulo;
    QTemporaryDir saida_;
};

} // namespace

// N = 20: the twenty largest categories in bars, largest first, and "5 restantes" with the
// five smallest (10 + 20 + 30 + 40 + 50). The chart goes to a PNG file only its owner reads.
TEST_P(GraficoDeVendas, TheFirstNGetBarsAndTheRestOneMore)
{
    abre();
    data(form->dpDataInicial, u"01112026"_s);
    data(form->dpDataFinal, u"30112026"_s);
    escreve(u"edPrimeiros"_s, u"20"_s);
    ok();
    ASSERT_EQ(execucoes, 1);
    ASSERT_EQ(valores.size(), 21);
    EXPECT_EQ(valores.first(), 250);
    EXPECT_EQ(valores[19], 60);
    EXPECT_EQ(valores.last(), 150);
    EXPECT_EQ(rotulos.first(), u"CATEGORIA 25"_s);
    EXPECT_EQ(rotulos.last(), u"5 restantes"_s);
    // 250 of 3.250
    EXPECT_EQ(marcas.first(), u"7,7%"_s);
    EXPECT_TRUE(titulo.startsWith(u"Faturamento por Categoria"_s)) << titulo.toStdString();
    const QString png = saida_.filePath(u"grafico.png"_s);
    QImage figura(png);
    EXPECT_FALSE(figura.isNull());
    EXPECT_GT(figura.width(), 100);
    EXPECT_EQ(QFileInfo(png).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // an empty count: one bar with the whole total
    escreve(u"edPrimeiros"_s, QString());
    Teclado::Pressiona(Qt::Key_Backspace);
    Teclado::Pressiona(Qt::Key_Backspace);
    ok();
    ASSERT_EQ(execucoes, 2);
    ASSERT_EQ(valores.size(), 1);
    EXPECT_EQ(valores.first(), 3250);
    EXPECT_EQ(rotulos.value(0), u"25 restantes"_s);
}

// The bars of rows by the rules alone: a rest summing to zero adds no bar, names are cut to
// 40 characters, months keep their calendar order.
TEST(BarrasDoGrafico, TheRestAndTheOrder)
{
    using GraficoDeFaturamento::TBarra;
    const std::vector<TBarra> linhas{{u"B"_s, Currency(5)}, {u"A"_s, Currency(10)}, {u"C"_s, Currency(-5)}, {QString(50, u'X'), Currency(1)}};
    auto b = GraficoDeFaturamento::Barras(linhas, 2, false);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].Descricao, u"A"_s);
    EXPECT_EQ(b[2].Descricao, u"2 restantes"_s);
    EXPECT_EQ(b[2].Valor, Currency(-4));
    b = GraficoDeFaturamento::Barras({{u"X"_s, Currency(5)}, {u"Y"_s, Currency(3)}, {u"Z"_s, Currency(-3)}}, 1, false);
    EXPECT_EQ(b.size(), 1u);
    b = GraficoDeFaturamento::Barras(linhas, 10, false);
    EXPECT_EQ(b[2].Descricao.size(), 40);
    b = GraficoDeFaturamento::Barras({{u"24/11"_s, Currency(1)}, {u"24/10"_s, Currency(9)}}, 5, true);
    EXPECT_EQ(b[0].Descricao, u"24/10"_s);
}

INSTANTIATE_ENGINES(GraficoDeVendas);
