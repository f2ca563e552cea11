// The receivables report on both engines: only receivables of a customer, the overdue and
// not-yet-due columns counted against today, percentages of an empty block against 1, the
// branch of the launch (analytic) against the customer's (synthetic), a period that reaches
// the end of its last day, the missing agreement's text, and the financial position that is
// refused until its layout is installed.

#include "AjudaDosRelatorios.h"
#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "finance/diContas_RL.h"
#include "finance/fmDIReceitas.h"
#include "shell/relatorios/Relatorio.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>

namespace {

class Receitas : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const TDateTime hoje = TDateTime::today();
        const auto dia = [](TDateTime d) { return Funcoes::FormatDateTime(u8("yyyy-mm-dd"), d); };
        ultimo_ = Funcoes::EndOfMonth(hoje);
        const QString ultimoDia = dia(ultimo_), seguinte = dia(Funcoes::EndOfMonth(hoje) + 1);
        for (const QString &sql : {
                 u8("INSERT INTO Unidades (Código, Nome, Sigla) VALUES (2, 'FILIAL', 'FIL')"),
                 u8("INSERT INTO Convênios (Código, Nome) VALUES (1, 'UNIMED')"),
                 u8("UPDATE Clientes SET Unidade = 2, UF = 'SP', Cidade = 'SANTOS', Bairro = 'CENTRO' WHERE Código = 7"),
                 u8("UPDATE Clientes SET Unidade = 1, Convênio = 1 WHERE Código = 8"),
                 // ANA's launch in the head office, BETO's in the branch; one of a supplier, one
                 // of nobody, one edited the first moment of next month
                 u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Fornecedor, DataDeEmissão, DataDeEdição) VALUES "
                    "(700, 1, '1.01', 7, NULL, '") + dia(hoje) + u8(" 10:00:00.000', '") + ultimoDia + u8(" 18:00:00.000'), "
                    "(701, 2, '1.01', 8, NULL, '") + dia(hoje) + u8(" 11:00:00.000', '") + dia(hoje) + u8(" 11:00:00.000'), "
                    "(702, 1, '2.01', NULL, 5, '") + dia(hoje) + u8(" 11:00:00.000', '") + dia(hoje) + u8(" 11:00:00.000'), "
                    "(703, 1, '1.01', NULL, NULL, '") + dia(hoje) + u8(" 11:00:00.000', '") + dia(hoje) + u8(" 11:00:00.000'), "
                    "(704, 1, '1.01', 8, NULL, '") + dia(hoje) + u8(" 11:00:00.000', '") + seguinte + u8(" 00:00:00.000')"),
                 u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                    "ValorPago, DataDePagamento) VALUES "
                    "(1, 700, 1, 1, '") + dia(hoje) + u8(" 00:00:00.000', 100, NULL, NULL), "
                    "(2, 700, 1, 1, '") + dia(hoje - 1) + u8(" 00:00:00.000', 50, 50, '") + dia(hoje - 1) + u8(" 09:00:00.000'), "
                    "(3, 701, 1, 1, '") + dia(hoje - 1) + u8(" 00:00:00.000', 30, NULL, NULL), "
                    "(4, 702, -1, 1, '") + dia(hoje) + u8(" 00:00:00.000', 999, NULL, NULL), "
                    "(5, 703, 1, 1, '") + dia(hoje) + u8(" 00:00:00.000', 888, NULL, NULL), "
                    "(6, 704, 1, 1, '") + dia(hoje - 1) + u8(" 00:00:00.000', 7, NULL, NULL)"),
             })
            conn().Execute(sql);
    }
    void TearDown() override
    {
        diContas::Mostra = [](T_R_ &r, int tag) { tag == 1 ? r.Print() : r.Preview(); };
        fmDIReceitas::PosicaoFinanceira = {};
        FinanceiroDb::TearDown();
    }
    static void escolhe(QWidget *form, const char *nome, const QString &item)
    {
        AjudaDosRelatorios::Escolhe(form, nome, item);
    }
    // Runs the dialog with acao typing into it, then "&Visualizar"; the report's text.
    QString relatorio(const std::function<void(T_fmDIReceitas &)> &acao, QString *criterios = nullptr)
    {
        AjudaDosRelatorios::Captura captura;
        T_fmDIReceitas d;
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        acao(d);
        d.buOK->click();
        if (captura.m.Vezes > 0) {
            EXPECT_EQ(captura.m.Tag, 0);
        }
        if (criterios) *criterios = captura.m.Criterios;
        return captura.m.Texto;
    }
    TDateTime ultimo_;
};

TEST_P(Receitas, SyntheticTableCountsTodayAsNotYetDueAndYesterdayPaidAsOverdue)
{
    if (IsSkipped()) return;
    const QString texto = relatorio([](T_fmDIReceitas &d) {
        escolhe(&d, "cbRelatorio", u8("Receitas sintéticas"));
        escolhe(&d, "cbCompetencia", u8("(Todas)"));
        escolhe(&d, "cbAgrupar", u8("Unidade"));
    });
    const auto linha = [&](const QString &inicio) { return AjudaDosRelatorios::Linha(texto, inicio); };
    // the customer's branch: ANA (FILIAL) owes 100 due today and paid 50 due yesterday; BETO
    // (MATRIZ) 30 + 7 overdue and nothing to come, whose percentages go against 1
    EXPECT_EQ(linha(u8("FILIAL")), u8("FILIAL - 0,0% 50,00 100,0% 50,00 33,3% 100,00 100,0% - 0,0% 100,00 66,7% 150,00"))
        << texto.toStdString();
    EXPECT_EQ(linha(u8("MATRIZ")), u8("MATRIZ 37,00 100,0% - 0,0% 37,00 100,0% - 0,0% - 0,0% - 0,0% 37,00"))
        << texto.toStdString();
    for (const char *s : {"V E N C I D A S", "A   V E N C E R", "Total:"}) EXPECT_TRUE(texto.contains(u8(s))) << s;
    // the payable and the launch without a customer are never summed
    EXPECT_FALSE(texto.contains(u8("999"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u8("888"))) << texto.toStdString();
}

TEST_P(Receitas, AnalyticListGroupsByTheLaunchBranchAndReachesTheEndOfTheLastDay)
{
    if (IsSkipped()) return;
    QString criterios;
    // the dialog's defaults: "Edição" over this month, grouped by branch
    const QString texto = relatorio([](T_fmDIReceitas &) {}, &criterios);
    const qsizetype matriz = texto.indexOf(u8("MATRIZ")), filial = texto.indexOf(u8("FILIAL"));
    ASSERT_GE(matriz, 0) << texto.toStdString();
    ASSERT_GE(filial, 0) << texto.toStdString();
    // the launch's branch: ANA's accounts under MATRIZ, BETO's under FILIAL
    const qsizetype ana = texto.indexOf(u8("ANA")), beto = texto.indexOf(u8("BETO"));
    EXPECT_TRUE(ana > matriz && (filial < matriz || ana < filial)) << texto.toStdString();
    EXPECT_TRUE(beto > filial && (matriz < filial || beto < matriz)) << texto.toStdString();
    // ANA's launch was edited at 18:00 of the last day: inside; 704 at 00:00 of next month: outside
    EXPECT_TRUE(texto.contains(FuncoesGerais::MultID(1) + u' ')) << texto.toStdString();
    EXPECT_FALSE(texto.contains(FuncoesGerais::MultID(6) + u' ')) << texto.toStdString();
    for (const char *s : {"Total Geral:", "3 Contas", "2 Contas", "1 Conta", "VENDAS"})
        EXPECT_TRUE(texto.contains(u8(s))) << s << "\n" << texto.toStdString();
    EXPECT_TRUE(criterios.startsWith(u8("Edição "))) << criterios.toStdString();
}

TEST_P(Receitas, GroupingTextsOfMissingValuesAreClosed)
{
    if (IsSkipped()) return;
    struct TCaso {
        int agrupar;
        const char *ana, *beto;
    } casos[] = {
        {6, "(Não Informado)", "UNIMED"},
        {7, "SP", "(NI)"},
        {8, "SP SANTOS", "(NI) (Não Informada)"},
        {9, "SP SANTOS CENTRO", "(NI) (Não Informada) (Não Informado)"},
    };
    for (const TCaso &c : casos) {
        fmDIReceitas::TParametros p;
        p.Competencia = 0;
        p.Agrupar = c.agrupar;
        const auto condicoes = fmDIReceitas::Condicoes(p, false);
        TQuery q;
        q.SetSQL(fmDIReceitas::SqlAnalitico(p, condicoes));
        RelatoriosFinanceiros::AplicaValores(&q, condicoes.Valores);
        DataBase::AbreDataSet(&q);
        QMap<QString, QString> grupos;
        for (q.First(); !q.Eof(); q.Next())
            grupos.insert(q.FieldByName(u8("ClientesNome"))->AsString(), q.FieldByName(u8("Grupo"))->AsString());
        EXPECT_EQ(grupos.value(u8("ANA")), u8(c.ana)) << c.agrupar;
        EXPECT_EQ(grupos.value(u8("BETO")), u8(c.beto)) << c.agrupar;
    }
}

TEST_P(Receitas, FinancialPositionIsRefusedUntilItsLayoutIsInstalledThenGetsTheFilters)
{
    if (IsSkipped()) return;
    relatorio([](T_fmDIReceitas &d) {
        escolhe(&d, "cbRelatorio", u8("Posição financeira"));
        escolhe(&d, "cbCompetencia", u8("Vencimento"));
    });
    ASSERT_EQ(caixas().shown().size(), 1);
    EXPECT_TRUE(caixas().shown().first().text.contains(u8("não está disponível"))) << caixas().shown().first().text.toStdString();

    fmDIReceitas::TPosicao recebida;
    int vezes = 0;
    fmDIReceitas::PosicaoFinanceira = [&](const fmDIReceitas::TPosicao &p, int tag) {
        recebida = p;
        ++vezes;
        EXPECT_EQ(tag, 0);
    };
    relatorio([](T_fmDIReceitas &) {});
    ASSERT_EQ(vezes, 1);
    EXPECT_EQ(recebida.Natureza, 1);
    EXPECT_EQ(recebida.Faixa, 4);
    EXPECT_EQ(recebida.Ate, Funcoes::EndOfDay(true, ultimo_));
    EXPECT_TRUE(recebida.Criterios.startsWith(u8("Vencimento "))) << recebida.Criterios.toStdString();
    EXPECT_TRUE(recebida.Filtros.isEmpty());
}

INSTANTIATE_ENGINES(Receitas);

} // namespace
