// The statement shapes every record writer shares, and the kept statements and key claims
// on a real database.

#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGravaComum.h"

#include <gtest/gtest.h>

using namespace FuncoesGrava;

// A plain TEST, as it compares texts and values only and runs no statement.
TEST(FuncoesGravaComum, InsertAndUpdateTextsFollowTheColumnList)
{
    TColunas c;
    // The order of these calls fixes the order of the names, the parameters and the values. The
    // three lists have to stay in step, as a value that slips one place would land in another
    // column.
    c.Valor(QStringLiteral("Lançamento"), 7)
        .NuloSeZero(QStringLiteral("SP"), qint64(0))
        .NuloSeZero(QStringLiteral("ValorPago"), Currency::fromString(QStringLiteral("1,5")))
        .NuloSeVazio(QStringLiteral("Memorando"), QString());
    EXPECT_EQ(c.Nomes(), QStringLiteral("Lançamento,SP,ValorPago,Memorando"));
    EXPECT_EQ(c.Parametros(), QStringLiteral(":Lançamento,:SP,:ValorPago,:Memorando"));
    // The two extra texts add a column and its SQL expression after the listed ones. They go in as
    // they stand and bind no value.
    EXPECT_EQ(TextoInsert(QStringLiteral("INSERT INTO X ("), c, QStringLiteral(",DataDeEdição"), QStringLiteral(",0")),
              QStringLiteral("INSERT INTO X (Lançamento,SP,ValorPago,Memorando,DataDeEdição) VALUES "
                             "(:Lançamento,:SP,:ValorPago,:Memorando,0)"));
    // The edition date comes first and its expression is taken from SrvNow(), so the expected text
    // follows whatever the database layer uses for the current time.
    EXPECT_EQ(TextoUpdate(QStringLiteral("UPDATE X SET "), c, QStringLiteral(" WHERE (Código = :K)")),
              QStringLiteral("UPDATE X SET DataDeEdição = ") + DataBase::SrvNow() +
                  QStringLiteral(",Lançamento = :Lançamento,SP = :SP,ValorPago = :ValorPago,Memorando = :Memorando"
                                 " WHERE (Código = :K)"));

    // Zero and empty become Null; other values pass as they are; WHERE parameters follow.
    c.Parametro(99);
    // Four columns and one loose parameter make five values. The 99 has no column name and comes
    // last, where :K stands in the WHERE text.
    const QVariantList v = c.Valores();
    // Stops here on a wrong size, because the lines below index the list.
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(v[0].toInt(), 7);
    EXPECT_TRUE(Funcoes::VarIsNull(v[1]));
    EXPECT_EQ(v[2].value<Currency>(), Currency::fromString(QStringLiteral("1,5")));
    EXPECT_TRUE(Funcoes::VarIsNull(v[3]));
    EXPECT_EQ(v[4].toInt(), 99);
}

class FuncoesGravaComumDb : public SchemaDatabaseTest {
protected:
    void TearDown() override
    {
        FinalizaFuncoesGrava();
        // The hook is global and a test sets it to a lambda holding a reference to a local list.
        // It must be emptied before another test could call it.
        RequerNaReplicacao = {};
        SchemaDatabaseTest::TearDown();
    }
};

TEST_P(FuncoesGravaComumDb, KeptInsertReturnsItsOwnKeyAndBuildsItsTextOnce)
{
    // The test relies on the table numbering its own rows, since the insert gives no Código.
    ASSERT_TRUE(Sequenced(QStringLiteral("Recibos")));
    TComandoGuardado insert;
    int builds = 0;
    // The text is built through a callback, so that counting its calls shows how often the kept
    // statement asks for it.
    const auto monta = [&] {
        ++builds;
        return QStringLiteral("INSERT INTO Recibos (Natureza,Unidade,ValorPago,DataDaInclusão,Status) VALUES "
                              "(:N,:U,:V,") + DataBase::SrvNow() + QStringLiteral(",0)");
    };
    const QVariantList valores{1, 1, QVariant::fromValue(Currency::fromString(QStringLiteral("10")))};
    const qint64 a = insert.ExecutaRetornando(monta, valores, QStringLiteral("Código"));
    const qint64 b = insert.ExecutaRetornando(monta, valores, QStringLiteral("Código"));
    EXPECT_GT(a, 0);
    // The second run must return the key of its own row and not repeat the first one, although the
    // text and the values are the same.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(builds, 1);

    // The plain kept insert too: its text is built once and forgotten at the end; it holds no
    // pool slot, as its values are bound on each run.
    TComandoGuardado plain;
    int plainBuilds = 0;
    const auto montaPlain = [&plainBuilds] {
        ++plainBuilds;
        return QStringLiteral("INSERT INTO Recibos (Natureza,Unidade,DataDaInclusão,Status) VALUES (:N,:U,") +
               DataBase::SrvNow() + QStringLiteral(",0)");
    };
    // The pool index offered now. The same index after the two runs proves that the plain insert
    // took no slot.
    const int freeBefore = DataBase::LocateIndex();
    EXPECT_EQ(plain.Executa(montaPlain, {1, 1}), 1);
    EXPECT_EQ(plain.Executa(montaPlain, {-1, 1}), 1);
    EXPECT_EQ(plainBuilds, 1);
    EXPECT_EQ(DataBase::LocateIndex(), freeBefore);
    // Two rows from each statement make 4, so every run wrote its own row.
    EXPECT_EQ(Funcoes::VarAsInteger(DataBase::QueryServer(QStringLiteral("COUNT(*) FROM Recibos"))), 4);
    FinalizaFuncoesGrava();
    EXPECT_TRUE(plain.Texto().isEmpty());
    EXPECT_TRUE(insert.Texto().isEmpty());
    // After the texts are forgotten the same object can still be used: it builds its text again,
    // which takes the count from 1 to 2.
    plain.Executa(montaPlain, {1, 1});
    EXPECT_EQ(plainBuilds, 2);
    FinalizaFuncoesGrava();   // before the local statements go
}

TEST_P(FuncoesGravaComumDb, AKeptSlotWhoseFirstRunFailsIsStillGivenBack)
{
    // Remembers the first free slot, so that the end of the test can tell whether the failing
    // statements left one occupied.
    const int slot = DataBase::LocateIndex();
    TComandoGuardado insert;
    // A receipt link to nothing: the foreign key refuses the very first run.
    EXPECT_THROW(insert.Executa([] { return QStringLiteral("INSERT INTO Recibos_Contas (Recibo, Conta) VALUES (:R, :C)"); },
                                {1, 1}),
                 EDatabaseError);
    // The column does not exist, so this query fails when it is opened and not when it is
    // declared.
    TConsultaGuardada query(QStringLiteral("SELECT Inexistente FROM Recibos WHERE Código = :C"));
    EXPECT_THROW(query.Abre(1), Exception);
    FinalizaFuncoesGrava();
    EXPECT_EQ(DataBase::LocateIndex(), slot);
    EXPECT_EQ(DataBase::PoolKind(slot), DataBase::pkFree);
    // Two statements failed, so two neighbouring slots are checked: the first could be free again
    // while the second was still held.
    EXPECT_EQ(DataBase::PoolKind(slot + 1), DataBase::pkFree);
}

TEST_P(FuncoesGravaComumDb, SequencedIsAskedOnceAndReplicationGuardsOwnNumbering)
{
    QStringList required;
    // Records every operation the writer asks the hook about, which lets the test count the
    // questions.
    RequerNaReplicacao = [&](const QString &operation) { required << operation; };
    EXPECT_TRUE(Sequenced(QStringLiteral("Lançamentos")));
    EXPECT_TRUE(required.isEmpty());
    // Seqüências numbers nothing itself: a replicated database must be asked each time.
    EXPECT_FALSE(Sequenced(QStringLiteral("Computadores_Configs")));
    EXPECT_FALSE(Sequenced(QStringLiteral("Computadores_Configs")));
    // Two calls, two entries: the negative answer does not silence the hook on the second call.
    EXPECT_EQ(required, QStringList(2, QStringLiteral("auto numeração")));
}

TEST_P(FuncoesGravaComumDb, NewCodesStayInTheBranchRange)
{
    // Branch 1 starts at the floor; branch 2 at its own range.
    EXPECT_EQ(NovoCodigo(QStringLiteral("Pedidos"), 10001), 10001);
    // No order was inserted in between, so the next code follows the one already handed out and
    // not the highest row in the table.
    EXPECT_EQ(NovoCodigo(QStringLiteral("Pedidos"), 10001), 10002);
    // With a floor of 0 the first code is 1.
    EXPECT_EQ(NovoCodigo(QStringLiteral("Recibos"), 0), 1);
    conn().Execute(QStringLiteral("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"));
    conn().Execute(QStringLiteral("UPDATE Computadores SET Unidade = 2 WHERE Código = 1"));
    // The workstation's branch was changed directly in the table, so the configuration already
    // read must be dropped. The assertion below makes sure that the new branch is in force.
    Funcoes::ResetConfig();
    ASSERT_EQ(Funcoes::UnidadeLocal(), 2);
    // Branch 2 starts at 20000001, and the floor of 10001 that applied to branch 1 has no effect
    // on it.
    EXPECT_EQ(NovoCodigo(QStringLiteral("Pedidos"), 10001), 20000001);
}

INSTANTIATE_ENGINES(FuncoesGravaComumDb);
