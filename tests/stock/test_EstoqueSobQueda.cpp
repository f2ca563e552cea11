// Stock writes under a kill, on both engines: another process of this test binary saves a count
// sheet, closes a count or closes twelve months, and is killed (SIGKILL, as a crash or a power
// cut would) while its transaction is held open at the point the test hook names. Nothing of
// that work may stay, and the database must take the same work again at once afterwards.
//
// Branch 1 (MATRIZ) with sector 1 (ESTOQUE). Products 10 CAFÉ and 12 AÇÚCAR; 10 CAFÉ and 5
// AÇÚCAR in the books; the month before the count is closed, and so is December 2019.

#include "SchemaDatabase.h"
#include "StationProcess.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "stock/Balancos.h"
#include "stock/EncerramentoDePeriodo.h"
#include "stock/MovimentoDeEstoque.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::StringLiterals;

namespace estoque_sob_queda {

QString u8k(const char *s) { return QString::fromUtf8(s); }

// Where the station stops: it leaves its mark and waits there to be killed.
void paraAqui()
{
    QFile marca(Station::Var(u"MARCA"_s));
    if (marca.open(QIODevice::WriteOnly)) marca.close();
    std::cout << "PARADA" << std::endl;
    QThread::sleep(120);
}

} // namespace estoque_sob_queda

using namespace estoque_sob_queda;

// The station: does the work CASO names and stops inside its transaction, at the hook's point
// ("folha": a sheet's save; "encerramento": a count's closing; "meses": after the sixth month
// of a run closing 2020). It ends killed, never passing.
TEST(EstoqueSobQuedaEstacao, ParaNoGancho)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    const QString caso = Station::Var(u"CASO"_s);
    Balancos::AntesDeConfirmar = [](const char *onde) {
        const QString c = Station::Var(u"CASO"_s);
        if ((c == u"folha"_s && QByteArrayView(onde) == "Inventario") || (c == u"encerramento"_s && QByteArrayView(onde) == "Encerra"))
            paraAqui();
    };
    EncerramentoDePeriodo::DepoisDoMes = [](int mes) {
        if (mes == 6) paraAqui();
    };
    ASSERT_TRUE(Station::WaitForStart());
    Balancos::TBalanco b;
    if (caso == u"meses"_s) {
        EncerramentoDePeriodo::Encerra(TDateTime::encode(2020, 1, 1), TDateTime::encode(2020, 12, 1), 0);
    } else {
        ASSERT_TRUE(Balancos::Aberto(b));
        if (caso == u"folha"_s) Balancos::GravaInventario(b.Codigo, u"FOLHA DA ESTAÇÃO"_s, {{10, 7}, {12, 2}});
        else Balancos::Encerra(b, Balancos::Posicao(b));
    }
    FAIL() << "not stopped at the hook: " << caso.toStdString();
}

class EstoqueSobQueda : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::FinalizaCusto();
        Constantes::InitConstantes();
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'ESTOQUE')",
                 "INSERT INTO Fornecedores (Código, Nome) VALUES (0, 'NENHUM')",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('215', 'INVENTÁRIOS', '215', 1, 215)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (10, 'CAFÉ', 'P', 1, 'UN', 'UN', 2, 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeCompra, Fracionado) "
                 "VALUES (12, 'AÇÚCAR', 'P', 1, 'UN', 'UN', 3, 0)",
                 "INSERT INTO Períodos (Código, Status) VALUES (20191200, 384)",
             })
            conn().Execute(u8k(sql));
        if (inteiro(u8k("SELECT COUNT(*) FROM Unidades WHERE Código = 1")) == 0)
            conn().Execute(u8k("INSERT INTO Unidades (Código, Nome) VALUES (1, 'MATRIZ')"));
        agora_ = Funcoes::CutSeconds(TDateTime::now());
        const QDate d = agora_.date().addMonths(-1);
        conn().Execute(u8k("INSERT INTO Períodos (Código, Status) VALUES (:C, 384)"), {d.year() * 10000 + d.month() * 100});
        entrada({{10, 10}, {12, 5}});
        Funcoes::ResetConfig();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::FinalizaCusto();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    // An entry delivered a minute before the count.
    void entrada(const QList<QPair<qint32, double>> &itens)
    {
        MovimentoDeEstoque::TDocumentoDePedidos d;
        d.Lancamento.Status = 512;
        d.Lancamento.Tipo = 205;
        d.Lancamento.Unidade = 1;
        d.Lancamento.Fornecedor = u"0"_s;
        d.Lancamento.DataDeEmissao = agora_ - 1.0 / 1440;
        MovimentoDeEstoque::TPedidoComLinhas pl;
        pl.Pedido.Natureza = 1;
        pl.Pedido.Unidade = 1;
        pl.Pedido.Setor = 1;
        pl.Pedido.DataDaRequisicao = d.Lancamento.DataDeEmissao;
        pl.Pedido.DataDaEntrega = d.Lancamento.DataDeEmissao;
        qint16 item = 0;
        for (const auto &[produto, qde] : itens) {
            FuncoesGrava::TInfoPedido_Produto l;
            l.Item = ++item;
            l.Produto = produto;
            l.Qde = qde;
            l.Fator = 1;
            l.Setor = 1;
            pl.Linhas << l;
        }
        d.Pedidos << pl;
        MovimentoDeEstoque::GravaPedidos(d);
    }
    int inteiro(const QString &sql, const QVariantList &params = {})
    {
        return Funcoes::VarAsInteger(conn().Select(sql, params).rows.value(0).value(0));
    }
    // Runs the station on CASO until it stands at its hook, then kills it.
    void mataNoGancho(const QString &caso)
    {
        QTemporaryDir marcas;
        ASSERT_TRUE(marcas.isValid());
        const QString marca = marcas.filePath(u"parada"_s);
        StationProcess estacao(u"EstoqueSobQuedaEstacao.ParaNoGancho"_s, db().connectionString(), 1,
                               {{u"CASO"_s, caso}, {u"MARCA"_s, marca}});
        estacao.Start();
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(marca) && estacao.Running() && t.elapsed() < 120000) QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(marca)) << qPrintable(estacao.Abandon());
        estacao.Kill();
        EXPECT_FALSE(estacao.Finish()) << "the station ends killed";
        EXPECT_FALSE(estacao.Output().contains(u"[  FAILED  ]"_s)) << qPrintable(estacao.Output());
    }

    TDateTime agora_;
};

TEST_P(EstoqueSobQueda, AStationKilledInTheMiddleOfASheetACountClosingOrAYearClosingLeavesNothingOfIt)
{
    // What must be true after the kill, and the same work done again by this station, which
    // must go through at once: no lock, journal or half-written row of the dead one in its way.
    struct Caso {
        const char *caso;
        std::function<void()> depois;
    };
    const auto abertoSemAjuste = [&] {
        Balancos::TBalanco b;
        EXPECT_TRUE(Balancos::Aberto(b)) << "the count stays open";
        EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Balanços WHERE (LançamentoDeAjuste IS NULL) AND (Válido = ") +
                          DataBase::SrvTrue() + u8k(")")),
                  1);
        EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Lançamentos WHERE Tipo = 215")), 0) << "no adjustment";
        return b;
    };
    const QList<Caso> casos = {
        {"folha",
         [&] {
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Inventários")), 0) << "no sheet";
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Inventários_Produtos")), 0);
             const Balancos::TBalanco b = abertoSemAjuste();
             EXPECT_GT(Balancos::GravaInventario(b.Codigo, {}, {{10, 7}}), 0);
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Inventários")), 1);
         }},
        {"encerramento",
         [&] {
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Inventários")), 1) << "the sheet saved before stays";
             const Balancos::TBalanco b = abertoSemAjuste();
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Pedidos")), 1) << "only the entry of the books";
             const Balancos::TEncerramento r = Balancos::Encerra(b, Balancos::Posicao(b));
             EXPECT_FALSE(r.Mudou);
             EXPECT_GT(r.Lancamento, 0);
         }},
        {"meses",
         [&] {
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Períodos WHERE Código BETWEEN 20200100 AND 20201200")), 0)
                 << "no month of the run";
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Produtos_Preços")), 0);
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Produtos_Inventários")), 0);
             EXPECT_EQ(EncerramentoDePeriodo::Encerra(TDateTime::encode(2020, 1, 1), TDateTime::encode(2020, 12, 1), 0), 12);
             EXPECT_EQ(inteiro(u8k("SELECT COUNT(*) FROM Períodos WHERE Código BETWEEN 20200100 AND 20201200")), 12);
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString caso = QString::fromLatin1(c.caso);
        if (caso == u"folha"_s) {
            Balancos::Abre(1, 1, agora_, 1, 3);
        } else if (caso == u"encerramento"_s) {
            // A count of its own, with a sheet that differs from the books.
            for (const char *sql : {"DELETE FROM Inventários_Produtos", "DELETE FROM Inventários", "DELETE FROM Balanços"})
                conn().Execute(u8k(sql));
            Balancos::Abre(1, 1, agora_, 1, 3);
            Balancos::TBalanco b;
            ASSERT_TRUE(Balancos::Aberto(b));
            Balancos::GravaInventario(b.Codigo, {}, {{10, 8}, {12, 6}});
        }
        mataNoGancho(caso);
        if (HasFatalFailure()) return;
        c.depois();
    }
}

INSTANTIATE_ENGINES(EstoqueSobQueda);
