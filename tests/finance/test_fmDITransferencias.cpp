// The stock transfers report on both engines: "(Todas)" sets no period, the grouped report
// counts only the origin side, products without a supplier fall under "(Não Informado)" and
// those without a category are not summed by category, a sector choice drops the live-round
// condition, and each document names the destination round's branch as the origin does.

#include "AjudaDosRelatorios.h"
#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataSetSQL.h"
#include "finance/fmDITransferencias.h"

#include <QtWidgets/QPushButton>

namespace {

using AjudaDosRelatorios::Linha;

// The stock of one branch is sent to the bar of another, and both sides are on file. Each test
// either drives the dialog through executa and reads the captured report, or builds the query
// itself from parameters.
class Transferencias : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // tested here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Each transfer is one launch with two orders holding the same items: Natureza -1 leaves
        // branch 1, Natureza 1 enters branch 2. A report that summed both orders would show double
        // amounts. The beer quantities 12, 6, 100 and 50 differ so that a wrong total tells which
        // launch slipped in or dropped out.
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome, Sigla) VALUES (2, 'FILIAL', 'FIL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE'), (2, 'BAR')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Fornecedor) VALUES "
                 "(10, 'CERVEJA', 'P', 1, 'UN', 'UN', 5), (11, 'GELO', 'P', 1, 'KG', 'KG', NULL)",
                 // two transfers of March from the head office's stock to the branch's bar, one of
                 // last year, and one undone (status 16)
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Tipo, Status, DataDeEmissão, Memorando) VALUES "
                 "(600, 1, '1.01', 210, 0, '2026-03-02 10:00:00.000', 'REPOSICAO'), "
                 "(601, 1, '1.01', 210, 0, '2026-03-03 10:00:00.000', NULL), "
                 "(602, 1, '1.01', 210, 0, '2025-03-03 10:00:00.000', NULL), "
                 "(603, 1, '1.01', 210, 16, '2026-03-04 10:00:00.000', NULL)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Setor) VALUES "
                 "(900, 600, -1, 1, 1), (901, 600, 1, 2, 2), (902, 601, -1, 1, 1), (903, 601, 1, 2, 2), "
                 "(904, 602, -1, 1, 1), (905, 602, 1, 2, 2), (906, 603, -1, 1, 1), (907, 603, 1, 2, 2)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, Setor, QDE, Preço, PreçoTotal, Fator) VALUES "
                 "(900, 1, 0, 10, 1, 12, 3, 36, 1), (901, 1, 0, 10, 2, 12, 3, 36, 1), "
                 "(900, 2, 0, 11, 1, 5, 2, 10, 1), (901, 2, 0, 11, 2, 5, 2, 10, 1), "
                 "(902, 1, 0, 10, 1, 6, 3, 18, 1), (903, 1, 0, 10, 2, 6, 3, 18, 1), "
                 "(904, 1, 0, 10, 1, 100, 3, 300, 1), (905, 1, 0, 10, 2, 100, 3, 300, 1), "
                 "(906, 1, 0, 10, 1, 50, 3, 150, 1), (907, 1, 0, 10, 2, 50, 3, 150, 1)",
             })
            conn().Execute(u8(sql));
        // These two calls come after the inserts because only then do the second branch and the
        // two sectors exist.
        FuncoesGerais::NumeroDeUnidades(true);
        FuncoesGerais::NumeroDeSetores(true);
    }
    // Types March 2026 as the period, lets mais change the rest, and presses OK. Since mais runs
    // last, a test can still choose "(Todas)" over the dates already typed. The capture is created
    // before the dialog, so it is in place when the click produces the report, and what it caught
    // is returned by value.
    AjudaDosRelatorios::TMostrado executa(const std::function<void(T_fmDITransferencias &)> &mais)
    {
        AjudaDosRelatorios::Captura captura;
        T_fmDITransferencias d;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        AjudaDosRelatorios::DigitaData(&d, "dpDataInicial", u8("01032026"));
        AjudaDosRelatorios::DigitaData(&d, "dpDataFinal", u8("31032026"));
        mais(d);
        d.buOK->click();
        return captura.m;
    }
};

TEST_P(Transferencias, EachDocumentWithTheItemsOfItsOriginRound)
{
    if (IsSkipped()) return;
    const auto m = executa([](T_fmDITransferencias &d) { AjudaDosRelatorios::Escolhe(&d, "cbAgrupar", u8("(Não Agrupar)")); });
    ASSERT_EQ(m.Vezes, 1);
    const QString &t = m.Texto;
    EXPECT_EQ(m.Titulo, u8("Transferências"));
    // the destination's own branch, like the origin's
    EXPECT_EQ(Linha(t, u8("Lançamento:")),
              u8("Lançamento: ") + FuncoesGerais::MultID(600) + u8(" 02/03/2026, REPOSICAO Origem: MATRIZ ESTOQUE Destino: FILIAL BAR"))
        << t.toStdString();
    // One total for each document: 600 and 601 are printed, 602 belongs to 2025 and 603 has status
    // 16.
    EXPECT_EQ(t.count(u8("Total dos produtos:")), 2) << t.toStdString();
    // Launch 600 has two items, 12 + 5 = 17 units and 36.00 + 10.00 = 46.00. Counting the
    // destination order too would give 34 and 92.00.
    EXPECT_TRUE(t.contains(u8("Total dos produtos: 2 17 46,00"))) << t.toStdString();
    // The space after the number keeps it from matching the beginning of a longer one.
    EXPECT_FALSE(t.contains(FuncoesGerais::MultID(602) + u' ')) << "last year's";
    EXPECT_FALSE(t.contains(FuncoesGerais::MultID(603) + u' ')) << "undone";
    EXPECT_TRUE(m.Criterios.startsWith(u8("Emissão "))) << m.Criterios.toStdString();
}

TEST_P(Transferencias, GroupedReportsCountTheOriginSideOnly)
{
    if (IsSkipped()) return;
    // In March beer adds up to 12 + 6 = 18 units and 36 + 18 = 54.00. With every date the 100
    // units of launch 602 join in, giving 118 and 354.00, and the ice brings the category to 123
    // and 364.00. The 50 units of launch 603 would make it 173.
    struct TCaso {
        const char *agrupar, *competencia;
        QStringList linhas;
    } casos[] = {
        // March's two transfers: 18 beers and 5 kg of ice leave, counted once
        {"Fornecedor", "Emissão", {u8("BEBIDAS SA"), u8("0010 CERVEJA UN 3,00 18 54,00"), u8("(Não Informado)")}},
        // every transfer but the undone one: last year's too, and no period in the criteria
        {"Categoria", "(Todas)", {u8("BEBIDAS"), u8("0010 CERVEJA UN 3,00 118 354,00"), u8("Total de BEBIDAS: 2 123 364,00")}},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.agrupar);
        const auto m = executa([&](T_fmDITransferencias &d) {
            AjudaDosRelatorios::Escolhe(&d, "cbCompetencia", u8(c.competencia));
            AjudaDosRelatorios::Escolhe(&d, "cbAgrupar", u8(c.agrupar));
        });
        ASSERT_EQ(m.Vezes, 1);
        EXPECT_EQ(m.Titulo, u8("Transferências Resumidas"));
        // Searching for the text and comparing the result with that same text demands that the
        // printed line has nothing after it.
        for (const QString &l : c.linhas) EXPECT_EQ(Linha(m.Texto, l), l) << m.Texto.toStdString();
        if (QString::fromUtf8(c.competencia) == u8("(Todas)")) {
            EXPECT_TRUE(m.Criterios.isEmpty()) << m.Criterios.toStdString();
        }
    }
}

TEST_P(Transferencias, UnitAndSectorChoicesAreBoundConditions)
{
    if (IsSkipped()) return;
    // The branch is only a destination and the stock only an origin in this data, so asking for
    // them on the opposite side must find nothing. That shows that each choice is tied to its own
    // side of the transfer.
    struct TCaso {
        const char *nome;
        std::function<void(fmDITransferencias::TParametros &)> ajusta;
        QList<int> lancamentos;
        bool rodadaViva;
    } casos[] = {
        {"origem na matriz", [](auto &p) { p.UnidadeOrigem = {1, u8("MATRIZ")}; }, {600, 601}, true},
        {"origem na filial", [](auto &p) { p.UnidadeOrigem = {2, u8("FILIAL")}; }, {}, true},
        {"destino no bar", [](auto &p) { p.SetorDestino = {2, u8("BAR")}; }, {600, 601}, false},
        {"destino no estoque", [](auto &p) { p.SetorDestino = {1, u8("ESTOQUE")}; }, {}, false},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        fmDITransferencias::TParametros p;
        p.Competencia = 3;
        p.De = TDateTime::encode(2026, 3, 1);
        // The end carries the time of day, because a bare date would mean midnight at the start of
        // the 31st and lose that day.
        p.Ate = TDateTime::encode(2026, 3, 31, 23, 59, 59, 997);
        p.Agrupar = 0;
        c.ajusta(p);
        // The same conditions object feeds both the SQL text and the values bound to it, so the
        // two cannot drift apart. The values are applied after the text is set and before the
        // query is opened.
        const auto condicoes = fmDITransferencias::Condicoes(p);
        EXPECT_EQ(condicoes.Linhas.join(u' ').contains(u8("(Natureza <> 0)")), c.rodadaViva);
        TQuery q;
        q.SetSQL(fmDITransferencias::Sql(p, condicoes));
        RelatoriosFinanceiros::AplicaValores(&q, condicoes.Valores);
        DataBase::AbreDataSet(&q);
        QList<int> achados;
        for (q.First(); !q.Eof(); q.Next()) achados << q.FieldByName(u8("Lançamento"))->AsInteger();
        // The comparison covers order and repetition: launch 600 has two items and must still come
        // back as a single row, ahead of 601.
        EXPECT_EQ(achados, c.lancamentos);
    }
}

INSTANTIATE_ENGINES(Transferencias);

} // namespace
