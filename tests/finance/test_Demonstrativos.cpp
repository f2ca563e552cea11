// The user-defined statements on both engines: the lines evaluated in order with their three
// running totals (a subgroup total printed as its absolute value, a second general total that
// carries only what came after the first, titles and unknown types adding nothing), a history
// line covering the histories below it by level, the date bases, the branch, net sales and the
// cost of the goods sold over a stock fixture; the register's lines, the report dialog and the
// printed layout.

#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "finance/Demonstrativos.h"
#include "finance/diContas_RL.h"
#include "finance/fmDBDemonstrativos.h"
#include "records/FuncoesGerais.h"
#include "shell/relatorios/Relatorio.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>

namespace Dm = Demonstrativos;

namespace {

class Demonstrativo : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')",
                 // 10103 sits below 101 in the chart
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                 "('1.0103', 'VENDAS A PRAZO', '10103', 1, 1, 0, 2147483647)",
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, DataDeEmissão) VALUES "
                 "(500, 1, '1.01', '2026-03-02 10:00:00.000'), (501, 2, '1.0103', '2026-03-03 10:00:00.000'), "
                 "(502, 1, '1.70', '2026-02-10 10:00:00.000'), (600, 1, '2.01', '2026-03-04 10:00:00.000')",
                 // paid in March: 100 (101, branch 1), 50 (10103, branch 2), 150 rent; 70 of the
                 // contracts paid in March on a February launch; 40 open, emitted in March;
                 // one removed account (Natureza 0)
                 "INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "ValorPago, DataDePagamento) VALUES "
                 "(1, 500, 1, 1, '2026-03-02 00:00:00.000', 100, 100, '2026-03-05 10:00:00.000'), "
                 "(2, 501, 1, 1, '2026-03-03 00:00:00.000', 50, 50, '2026-03-06 10:00:00.000'), "
                 "(3, 502, 1, 1, '2026-02-10 00:00:00.000', 70, 70, '2026-03-07 10:00:00.000'), "
                 "(4, 600, -1, 1, '2026-03-04 00:00:00.000', 150, 150, '2026-03-08 10:00:00.000'), "
                 "(5, 500, 1, 1, '2026-04-02 00:00:00.000', 40, NULL, NULL), "
                 "(6, 500, 0, 1, '2026-03-02 00:00:00.000', 999, 999, '2026-03-05 10:00:00.000')",
             })
            conn().Execute(u8(sql));
    }
    void TearDown() override
    {
        diContas::Mostra = [](T_R_ &r, int tag) {
            if (tag == 1) r.Print();
            else r.Preview();
        };
        FinanceiroDb::TearDown();
    }
    static Dm::TParametros marco(int competencia, qint16 unidade = 0)
    {
        Dm::TParametros p;
        p.Competencia = competencia;
        p.Unidade = unidade;
        p.Inicio = TDateTime::encode(2026, 3, 1);
        p.Fim = Funcoes::EndOfDay(true, TDateTime::encode(2026, 3, 31));
        return p;
    }
    // "text=value" per printed line, "text" alone when the value is hidden.
    static QStringList impresso(const QList<Dm::TImpressa> &linhas)
    {
        QStringList r;
        for (const Dm::TImpressa &l : linhas)
            r << (l.MostraValor ? l.Texto + u'=' + Funcoes::MyFormatFloat(false, 2, l.Valor) : l.Texto);
        return r;
    }
    void linhas(int demonstrativo, const QList<Dm::TLinha> &ls)
    {
        conn().Execute(u8("INSERT INTO Demonstrativos (Código, Descrição) VALUES (:C, :D)"),
                       {demonstrativo, u8("RESULTADO")});
        int ordem = 0;
        for (const Dm::TLinha &l : ls)
            conn().Execute(u8("INSERT INTO Demonstrativos_Detalhes (Demonstrativo, Ordem, Operação, Tipo, Descrição, "
                              "Histórico) VALUES (:D, :O, :Op, :T, :De, :H)"),
                           {demonstrativo, ++ordem, l.Operacao, l.Tipo,
                            l.Descricao.isEmpty() ? QVariant() : QVariant(l.Descricao),
                            l.Historico.isEmpty() ? QVariant() : QVariant(l.Historico)});
    }
    static QList<Dm::TLinha> exemplo()
    {
        return {
            {u8("\""), Dm::tpDescricao, u8("RESULTADO"), {}},
            {u8("-"), Dm::tpHistorico, {}, u8("2.01")},
            {u8("=*"), Dm::tpTotal, u8("SUBTOTAL"), {}},
            {u8("==*"), Dm::tpTotal, u8("GRUPO"), {}},
            {u8("+"), Dm::tpHistorico, {}, u8("1")},
            {u8("==="), Dm::tpTotal, u8("TOTAL GERAL"), {}},
            {u8("+"), Dm::tpHistorico, {}, u8("1.01")},
            {u8("+"), Dm::tpDescricao, u8("SEM VALOR"), {}},
            {u8("+"), 99, {}, {}},
            {u8("==="), Dm::tpTotal, u8("TOTAL GERAL"), {}},
        };
    }
};

TEST_P(Demonstrativo, TheLinesKeepThreeRunningTotals)
{
    if (IsSkipped()) return;
    Dm::TDemonstrativo motor(marco(3));
    const QList<Dm::TImpressa> r = motor.Avalia(exemplo());
    EXPECT_EQ(impresso(r), (QStringList{u8("RESULTADO"), u8("ALUGUEL=150,00"),
                                        // the subgroup's -150 printed as 150, the group's as -150
                                        u8("SUBTOTAL=150,00"), u8("GRUPO=-150,00"),
                                        // 1 covers 101, 10103 and 170: 100 + 50 + 70
                                        u8("RECEITAS=220,00"), u8("TOTAL GERAL=70,00"),
                                        // 101 covers 10103, not 170
                                        u8("VENDAS=150,00"), u8("SEM VALOR"), u8("?\?\?=0,00"),
                                        // the second general total: only what came after the first
                                        u8("TOTAL GERAL=150,00")}));
    EXPECT_EQ(r.at(0).Estilo, Dm::esTitulo);
    EXPECT_EQ(r.at(2).Estilo, Dm::esSubGrupo);
    EXPECT_EQ(r.at(3).Estilo, Dm::esGrupo);
    EXPECT_EQ(r.at(5).Estilo, Dm::esGeral);
    EXPECT_EQ(r.at(7).Estilo, Dm::esTitulo);
    // a new pass starts from zero
    EXPECT_EQ(impresso(motor.Avalia(exemplo())), impresso(r));
}

TEST_P(Demonstrativo, TheBasisAndTheBranchChooseTheAccounts)
{
    if (IsSkipped()) return;
    struct Caso {
        const char *nome;
        int competencia;
        qint16 unidade;
        const char *historico;
        const char *valor;
    } casos[] = {
        // payment: what was paid in March, the February launch included, the open one not
        {"payment", 3, 0, "1", "220"},
        // emission: principal values of the launches emitted in March, the open 40 included
        {"emission", 1, 0, "1", "190"},
        // due date: due in March
        {"due date", 2, 0, "1", "150"},
        {"branch 2", 3, 2, "1", "50"},
        {"branch 1", 3, 1, "1.0103", "0"},
        {"expense", 3, 0, "2", "150"},
        // a line without a history (or with one no longer in the chart) sums nothing, not all
        {"no history", 3, 0, "", "0"},
        {"unknown history", 3, 0, "9.99", "0"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Dm::TDemonstrativo motor(marco(c.competencia, c.unidade));
        EXPECT_EQ(motor.ValorDoHistorico(u8(c.historico)).toString(), u8(c.valor));
    }
}

TEST_P(Demonstrativo, SalesAndTheCostOfGoodsSoldOverAStockFixture)
{
    if (IsSkipped()) return;
    for (const char *sql : {
             "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
             "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, UNAFator, PreçoDeCompra) VALUES "
             "(14, 'CERVEJA', 'I', 1, 'UN', 'UN', 1, 2), (15, 'SERVIÇO', 'S', 1, 'UN', 'UN', 1, 3)",
             "INSERT INTO Períodos (Código) VALUES (20260100), (20260200)",
             "INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) VALUES "
             "(14, 20260100, 1, 0, 10), (14, 20260200, 1, 0, 10), (15, 20260200, 1, 0, 5)",
             // a purchase of 5 (10 + charges 2 - rebate 1), a cancelled purchase, two sales
             // (4 + freight 3, and 6) and a cancelled sale; the cancelled ones never delivered
             "INSERT INTO Lançamentos (Código, Unidade, Tipo, DataDeEmissão, Status, Encargos, Abatimento, "
             "ValorDoFrete) VALUES "
             "(700, 1, 201, '2026-03-01 09:00:00.000', 0, 2, 1, NULL), "
             "(701, 1, 201, '2026-03-01 09:00:00.000', 1, NULL, NULL, NULL), "
             "(702, 1, 16, '2026-03-10 20:00:00.000', 0, NULL, NULL, 3), "
             "(703, 2, 16, '2026-03-11 20:00:00.000', 0, NULL, NULL, NULL), "
             "(704, 1, 16, '2026-03-12 20:00:00.000', 1, NULL, NULL, NULL)",
             "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, DataDaEntrega) VALUES "
             "(700, 700, 1, 1, '2026-03-01 09:00:00.000'), (701, 701, 1, 1, NULL), "
             "(702, 702, -1, 1, '2026-03-10 20:00:00.000'), (703, 703, -1, 1, '2026-03-11 20:00:00.000'), "
             "(704, 704, -1, 1, NULL)",
             "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "
             "(700, 1, 0, 14, 5, 1, 2, 10), (701, 1, 0, 14, 50, 1, 2, 100), (702, 1, 0, 14, 1, 1, 4, 4), "
             "(703, 1, 0, 14, 3, 1, 2, 6), (704, 1, 0, 14, 9, 1, 9, 81)",
         })
        conn().Execute(u8(sql));
    Dm::TDemonstrativo motor(marco(3));
    EXPECT_EQ(motor.Vendas().toString(), u8("13"));
    EXPECT_EQ(motor.Compras().toString(), u8("11"));
    const TDateTime vespera = Funcoes::EndOfDay(true, TDateTime::encode(2026, 2, 28));
    const TDateTime fim = marco(3).Fim;
    // 10 at the opening; 10 + 5 - 1 - 3 at the closing; the service is not stock
    const Currency abertura = Funcoes::Rounded(Funcoes::Arredondar2(), 2, FuncoesGerais::PrecoDeCusto(14, 0, vespera) * 10.0);
    const Currency fechamento = Funcoes::Rounded(Funcoes::Arredondar2(), 2, FuncoesGerais::PrecoDeCusto(14, 0, fim) * 11.0);
    ASSERT_FALSE(abertura.isZero());
    EXPECT_EQ(motor.ValorDoEstoque(vespera), abertura);
    EXPECT_EQ(motor.ValorDoEstoque(fim), fechamento);
    EXPECT_EQ(motor.CMV(), abertura + Currency(11) - fechamento);
    const QList<Dm::TImpressa> r = motor.Avalia(QList<Dm::TLinha>{{u8("+"), Dm::tpVenda, {}, {}}, {u8("-"), Dm::tpCMV, {}, {}},
                                                           {u8("==="), Dm::tpTotal, u8("LUCRO"), {}}});
    EXPECT_EQ(r.at(0).Texto, u8("Vendas (Curva ABC)"));
    EXPECT_EQ(r.at(1).Texto, u8("CMV (Custo da mercadoria vendida)"));
    EXPECT_EQ(r.at(2).Valor, Currency(13) - motor.CMV());
}

TEST_P(Demonstrativo, TheRegisterEditsItsLinesAndTheDialogPrintsTheStatement)
{
    if (IsSkipped()) return;
    linhas(1, exemplo());
    conn().Execute(u8("INSERT INTO Demonstrativos (Código, Descrição) VALUES (2, 'VAZIO')"));
    T_fmDBDemonstrativos w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.tbDados->First();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.Demonstrativo(), 1);
    auto *m = w.dgDemonstratrivos->model();
    ASSERT_EQ(m->rowCount(), 10);
    EXPECT_EQ(m->index(0, 1).data().toString(), u8("01 RESULTADO"));
    EXPECT_EQ(m->index(1, 0).data().toString(), u8("-"));
    EXPECT_EQ(m->index(1, 1).data().toString(), u8("02 ALUGUEL"));
    EXPECT_EQ(m->index(2, 0).data().toString(), u8("Total do SubGrupo"));
    EXPECT_TRUE(w.buRelatorio->isEnabled());

    // a new line: continuous entry, Ordem after the greatest, a total forces its type
    {
        T_fmDBDemonstrativos_Detalhes d(&w);
        d.Mode = ds::mdInsert;
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(w.tbDemonstrativos_Detalhes->FieldByName(u8("Ordem"))->AsInteger(), 11);
        w.tbDemonstrativos_Detalhes->FieldByName(u8("Operação"))->SetAsString(u8("==*"));
        EXPECT_EQ(w.tbDemonstrativos_Detalhes->FieldByName(u8("Tipo"))->AsInteger(), int(Dm::tpTotal));
        EXPECT_FALSE(d.cbTipo->isEnabled());
        EXPECT_FALSE(d.lcHistorico->isEnabled());
        digita(&d, "edDescricao", u8("FIM"));
        d.buOK->click();
        // the next new line is waiting; cancelling drops it
        EXPECT_EQ(w.tbDemonstrativos_Detalhes->State(), dsInsert);
        d.buCancelar->click();
    }
    EXPECT_EQ(valor(u8("SELECT Descrição FROM Demonstrativos_Detalhes WHERE Demonstrativo = 1 AND Ordem = 11")).toString(),
              u8("FIM"));
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Demonstrativos_Detalhes WHERE Demonstrativo = 1")).toInt(), 11);

    // deleting asks first
    w.tbDemonstrativos_Detalhes->Last();
    caixas().answer(Funcoes::IDNO);
    w.buNivelExcluir->click();
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Demonstrativos_Detalhes WHERE Demonstrativo = 1")).toInt(), 11);
    caixas().answer(Funcoes::IDYES);
    w.buNivelExcluir->click();
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Demonstrativos_Detalhes WHERE Demonstrativo = 1")).toInt(), 10);
    ASSERT_FALSE(caixas().shown().isEmpty());
    EXPECT_EQ(caixas().shown().last().text, u8("Você deseja realmente exluir esse registro?"));

    // the report over March, by payment
    QString texto, titulo;
    int acao = -1;
    diContas::Mostra = [&](T_R_ &r, int tag) {
        acao = tag;
        ASSERT_TRUE(r.Prepare());
        texto = r.qrRelatorio->AsText();
        titulo = r.qrRelatorio->ReportTitle;
    };
    {
        T_fmDBDemonstrativos_DL d(1, u8("RESULTADO"), &w);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.cbCompetencia->setCurrentIndex(2);
        d.dpDataInicial->setDate(QDate(2026, 3, 1));
        d.dpDataFinal->setDate(QDate(2026, 3, 31));
        d.buOK->click();
    }
    EXPECT_EQ(acao, 0);
    EXPECT_EQ(titulo, u8("Demonstrativo: RESULTADO"));
    // two branches: the dialog starts on this computer's (1), which leaves the 50 of branch 2 out
    for (const char *s : {"SUBTOTAL", "150,00", "-150,00", "RECEITAS", "170,00", "?\?\?", ";Unidade: MATRIZ"})
        EXPECT_TRUE(texto.contains(u8(s))) << s << "\n" << texto.toStdString();
    const QString periodo = u8("Pagamento ") + Funcoes::AmaciaPeriodo(1, true, marco(3).Inicio, marco(3).Fim);
    EXPECT_TRUE(texto.contains(periodo)) << periodo.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("SEM VALOR            0,00")));

    // a statement without lines: nothing to edit or print
    w.tbDados->Last();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Demonstrativo(), 2);
    EXPECT_EQ(w.dgDemonstratrivos->model()->rowCount(), 0);
    EXPECT_TRUE(w.buNivelNovo->isEnabled());
    EXPECT_FALSE(w.buRelatorio->isEnabled());
    EXPECT_FALSE(w.buNivelEditar->isEnabled());

    // a new statement takes the next free code; no line can be added before it is saved
    w.tbDados->Append();
    EXPECT_FALSE(w.tbDados->FieldByName(u8("Código"))->IsNull());
    EXPECT_FALSE(w.buNivelNovo->isEnabled());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    digita(&w, "edDescricao", u8("CUSTOS"));
    w.tbDados->Post();
    EXPECT_EQ(valor(u8("SELECT COUNT(*) FROM Demonstrativos WHERE Descrição = 'CUSTOS'")).toInt(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.buNivelNovo->isEnabled());
}

INSTANTIATE_ENGINES(Demonstrativo);

} // namespace
