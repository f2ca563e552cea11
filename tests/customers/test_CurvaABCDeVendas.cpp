// The ABC curve of sales on both engines, from its dialog: the ranking numbered and summed to
// 100 %, the fourth week that takes the days 22 to 31, free lines that leave every share at
// zero without a division by zero, the summary of the launches, and the export read back.

#include "FixtureFavorecidos.h"
#include "Planilha.h"
#include "customers/fmDICurvaABC_Vendas.h"
#include "shell/DataBaseForm.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/Relatorio.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>

using namespace Qt::StringLiterals;

namespace {

class CurvaABCDeVendas : public FixtureDeFavorecidos<T_fmDICurvaABC_Vendas> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dados_.isValid());
        dadosAntes_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dados_.path().toUtf8());
        // November 2026: CERVEJA 100,00 and PASTEL 60,00 sold over four days, a free AGUA on
        // the 30th, a cancelled sale and a purchase round that do not count; on 1 December
        // only a free AGUA.
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS'), (2, 'SALGADOS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra) VALUES "
                 "(1, 'CERVEJA', 'P', 1, 'UN', 'UN', 4), (2, 'PASTEL', 'P', 2, 'UN', 'UN', 2), (3, 'AGUA', 'P', 1, 'UN', 'UN', 1)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, DataDaInclusão, DataDeEmissão, Status, "
                 "Abatimento, ValorDoFrete) VALUES "
                 "(40001, 1, 16, '1.01', 7, '2026-11-03 20:00:00', '2026-11-03 22:00:00', 0, 5, 0), "
                 "(40002, 1, 22, '1.01', 7, '2026-11-10 20:00:00', '2026-11-10 22:00:00', 0, 0, 7), "
                 "(40003, 1, 17, '1.01', 8, '2026-11-22 20:00:00', '2026-11-22 22:00:00', 0, 0, 0), "
                 "(40004, 1, 17, '1.01', 8, '2026-11-30 20:00:00', '2026-11-30 22:00:00', 0, 0, 0), "
                 "(40005, 1, 17, '1.01', 8, '2026-11-15 20:00:00', '2026-11-15 22:00:00', 1, 0, 0), "
                 "(40006, 1, 16, '1.01', 8, '2026-12-01 20:00:00', '2026-12-01 22:00:00', 0, 0, 0)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES "
                 "(401, 40001, -1, 1), (402, 40002, -1, 1), (403, 40003, -1, 1), (404, 40004, -1, 1), (405, 40005, -1, 1), "
                 "(406, 40003, 1, 1), (407, 40006, -1, 1)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "
                 "(401, 1, 0, 1, 5, 1, 10, 50), (402, 1, 0, 2, 3, 1, 10, 30), (403, 1, 0, 1, 5, 1, 10, 50), "
                 "(403, 2, 0, 2, 3, 1, 10, 30), (403, 2, 1, 3, 9, 1, 10, 90), (404, 1, 0, 3, 2, 1, 0, 0), "
                 "(405, 1, 0, 1, 100, 1, 10, 1000), (406, 1, 0, 1, 100, 1, 10, 1000), (407, 1, 0, 3, 4, 1, 0, 0)",
             })
            conn().Execute(QString::fromUtf8(sql));
        DialogosDeVendas::Mostra = [this](T_R_ &r, int tag) {
            ++execucoes;
            texto.clear();
            if (tag == 2) {
                r.ExportToExcel();
                return;
            }
            if (r.Prepare()) texto = r.qrRelatorio->AsText();
        };
        DataBaseForm::OpenSpreadsheet = [this](const QString &f) {
            abertas << f;
            return true;
        };
    }
    void TearDown() override
    {
        DialogosDeVendas::Mostra = [](T_R_ &r, int t) { t == 1 ? r.Print() : r.Preview(); };
        DataBaseForm::OpenSpreadsheet = {};
        if (!IsSkipped()) qputenv("XDG_DATA_HOME", dadosAntes_);
        FixtureDeFavorecidos::TearDown();
    }
    // Types a date into a picker as the operator does: day, month and year.
    void data(QDateEdit *d, const QString &ddmmyyyy)
    {
        foca(d->objectName());
        d->setSelectedSection(QDateTimeEdit::DaySection);
        Teclado::Digita(ddmmyyyy);
        ASSERT_EQ(d->date().toString(u"ddMMyyyy"_s), ddmmyyyy);
    }
    void periodo(const QString &de, const QString &ate)
    {
        data(form->dpDataInicial, de);
        data(form->dpDataFinal, ate);
    }
    void agrupa(const QString &caption)
    {
        foca(u"cbAgrupar"_s);
        auto *cb = form->cbAgrupar;
        // a new search, not the continuation of the last one typed
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Teclado::Digita(caption);
        ASSERT_EQ(cb->currentText(), caption);
    }
    QStringList linhasCom(const QString &t) const
    {
        QStringList r;
        for (const QString &l : texto.split(u'\n'))
            if (l.contains(t)) r << l.simplified();
        return r;
    }

    int execucoes = 0;
    QString texto;
    QStringList abertas;
    QTemporaryDir dados_;
    QByteArray dadosAntes_;
};

} // namespace

// Ranked by turnover: CERVEJA 100,00 (62,50 %), PASTEL 60,00 (37,50 %), the free AGUA last at
// 0 %; the running share ends at 100,00 %. Composition lines, the cancelled sale and the
// purchase round stay out. The summary counts four launches, a discount of 5,00 and a fee of
// 7,00.
TEST_P(CurvaABCDeVendas, TheRankingIsNumberedAndRunsTo100Percent)
{
    abre();
    periodo(u"01112026"_s, u"30112026"_s);
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_EQ(execucoes, 1);
    const QStringList cerveja = linhasCom(u"CERVEJA"_s), pastel = linhasCom(u"PASTEL"_s), agua = linhasCom(u"AGUA"_s);
    ASSERT_EQ(cerveja.size(), 1) << texto.toStdString();
    EXPECT_TRUE(cerveja[0].startsWith(u"001° "_s)) << cerveja[0].toStdString();
    EXPECT_TRUE(cerveja[0].contains(u"100,00 60,00 62,50% 62,50%"_s)) << cerveja[0].toStdString();
    EXPECT_TRUE(pastel.value(0).startsWith(u"002° "_s));
    EXPECT_TRUE(pastel.value(0).contains(u"37,50% 100,00%"_s)) << pastel.value(0).toStdString();
    EXPECT_TRUE(agua.value(0).startsWith(u"003° "_s));
    EXPECT_TRUE(agua.value(0).contains(u"0,00% 100,00%"_s)) << agua.value(0).toStdString();
    EXPECT_TRUE(linhasCom(u"Total Geral:"_s).value(0).contains(u"3 Itens"_s));
    EXPECT_TRUE(linhasCom(u"4 lancamentos"_s).size() == 1) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Descontos (-):"_s).value(0).endsWith(u"5,00"_s));
    EXPECT_TRUE(linhasCom(u"Total Líquido (=):"_s).value(0).endsWith(u"162,00"_s));
}

// Grouped by week, the sales of the 22nd and the 30th both fall in the fourth week; the first
// and second weeks hold one sale each. A second run with the grouping changed uses it.
TEST_P(CurvaABCDeVendas, TheWeekGroupingPutsTheLastDaysInTheFourthWeek)
{
    abre();
    periodo(u"01112026"_s, u"30112026"_s);
    agrupa(u"Semana"_s);
    Teclado::Pressiona(Qt::Key_F12);
    EXPECT_TRUE(linhasCom(u"4ª semana"_s).contains(u"4ª semana"_s)) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"Total de 4ª semana:"_s).size(), 1);
    EXPECT_TRUE(linhasCom(u"Total de 4ª semana:"_s).value(0).contains(u"3 Itens"_s)) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Total de 1ª semana:"_s).value(0).contains(u"1 Item "_s));
    EXPECT_TRUE(linhasCom(u"Total de 2ª semana:"_s).value(0).contains(u"1 Item "_s));
    EXPECT_TRUE(linhasCom(u"3ª semana"_s).isEmpty());

    agrupa(u"Mês"_s);
    Teclado::Pressiona(Qt::Key_F12);
    EXPECT_EQ(execucoes, 2);
    EXPECT_EQ(linhasCom(u"Total de novembro:"_s).size(), 1) << texto.toStdString();
}

// Only free lines: the grand total is zero and every share reads 0,00 %.
TEST_P(CurvaABCDeVendas, OnlyFreeLinesGiveZeroShares)
{
    abre();
    periodo(u"01122026"_s, u"01122026"_s);
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_EQ(linhasCom(u"AGUA"_s).size(), 1) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"AGUA"_s)[0].contains(u"0,00% 0,00%"_s)) << texto.toStdString();
}

// A period without sales warns with the criteria; "E&xportar" writes the rows to a
// spreadsheet that reads back with the products and their totals.
TEST_P(CurvaABCDeVendas, AnEmptyPeriodWarnsAndTheExportReadsBack)
{
    abre();
    periodo(u"01102026"_s, u"31102026"_s);
    boxes().answer(Funcoes::IDOK);
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_FALSE(boxes().shown().isEmpty());
    EXPECT_TRUE(boxes().shown().last().text.startsWith(
        u"Perdão, os critérios do relatório Curva ABC de vendas resultaram em uma consulta vazia."_s))
        << boxes().shown().last().text.toStdString();
    EXPECT_TRUE(texto.isEmpty());

    periodo(u"01112026"_s, u"30112026"_s);
    QTest::mouseClick(form->buExportar, Qt::LeftButton);
    ASSERT_EQ(abertas.size(), 1);
    EXPECT_TRUE(abertas[0].startsWith(dados_.path()));
    const QByteArray folha = Planilha::Parte(abertas[0], u"xl/worksheets/sheet1.xml"_s) +
                             Planilha::Parte(abertas[0], u"xl/sharedStrings.xml"_s);
    EXPECT_TRUE(folha.contains("CERVEJA")) << folha.left(2000).toStdString();
    EXPECT_TRUE(folha.contains("PASTEL"));
    EXPECT_TRUE(folha.contains(">100<") || folha.contains(">100.0"));
}

// Alt+V is "Visualizar": the seller's label, whatever the site calls its sellers, takes
// another letter, so that the keys preview instead of stopping at the button as a shortcut
// shared by two controls does.
TEST_P(CurvaABCDeVendas, AltVBelongsToVisualizarAlone)
{
    abre();
    const QKeySequence altV(Qt::ALT | Qt::Key_V);
    QStringList donos;
    for (QLabel *l : form->findChildren<QLabel *>())
        if (QKeySequence::mnemonic(l->text()) == altV) donos << l->text();
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (QKeySequence::mnemonic(b->text()) == altV) donos << b->text();
    EXPECT_EQ(donos, QStringList{u"&Visualizar"_s});
}

INSTANTIATE_ENGINES(CurvaABCDeVendas);
