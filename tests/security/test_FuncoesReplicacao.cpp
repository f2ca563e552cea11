/*
 * Checks how the rows of Replicações become the replication record kept for the whole process, and
 * when that record is read again. The fixture creates the tables and three units, and each test
 * replaces the rows through setRows before asking for the record. Passing true to
 * Unidade_Replicacao forces a new read, needed after every change of rows because the record
 * outlives a single test. Unidade_Exclusiva2 and RequerNaReplicacao take no such argument and
 * follow the record last read.
 */
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "core/schema/SchemaModel.h"
#include "security/FuncoesReplicacao.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

using namespace Funcoes;

class FuncoesReplicacaoDb : public DatabaseTest {
protected:
    void SetUp() override
    {
        SetUpFromTemplate(QStringLiteral("tabelas"), CreateSchemaTables);
        if (IsSkipped() || HasFatalFailure()) return;
        for (int unit : {1, 2, 3})
            conn().Execute(QStringLiteral("INSERT INTO Unidades (Código, Nome) VALUES (:U, :N)"),
                           {unit, QStringLiteral("Unidade %1").arg(unit)});
    }
    // Deletes first, so an empty list leaves the table empty.
    void setRows(const QList<QVariantList> &rows)   // unit, publication, status
    {
        conn().Execute(QStringLiteral("DELETE FROM Replicações"));
        for (const QVariantList &r : rows)
            conn().Execute(QStringLiteral("INSERT INTO Replicações (Unidade, Publicação, Status, Parâmetros) "
                                          "VALUES (:U, :P, :S, 'SmallInt=1..100;Int=1..1000')"),
                           r);
    }
};

TEST_P(FuncoesReplicacaoDb, TheOwnRowDecidesThePlace)
{
    struct Case {
        const char *what;
        QList<QVariantList> rows;
        bool replicado;
        int unidade, publicacao, exclusiva;
    };
    // The bit of value 4 in the status marks this database's own row: 3 is 1 + 2 and lacks it, 5
    // is 4 + 1 and has it.
    const std::vector<Case> cases = {
        {"no rows", {}, false, 0, 0, 0},
        {"only other databases", {{1, 0, 0}, {3, 0, 0}}, false, 0, 0, 0},
        {"other status bits only", {{3, 0, 3}}, false, 0, 0, 0},
        {"owner with its replicas", {{1, 0, 4}, {2, 0, 0}, {3, 0, 0}}, true, 1, 0, 0},
        {"replica of unit 3", {{3, 0, 4}}, true, 3, 0, 3},
        {"sub-replica of the head office", {{1, 2, 4}}, true, 1, 2, 1},
        {"bit 4 among others", {{2, 1, 5}}, true, 2, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setRows(c.rows);
        // Reloads on each turn, otherwise every case would see the first one's record.
        const TReplicacao &r = Unidade_Replicacao(true);
        EXPECT_EQ(r.Replicado, c.replicado);
        EXPECT_EQ(r.Unidade, c.unidade);
        EXPECT_EQ(r.Publicacao, c.publicacao);
        EXPECT_EQ(Unidade_Exclusiva2(), c.exclusiva);
        EXPECT_EQ(MessageOf([] { RequerNaReplicacao(QStringLiteral("auto numeração")); }),
                  c.replicado ? QStringLiteral("Desculpe, a operação \"auto numeração\" é requerida em um banco "
                                               "de dados replicado.")
                              : NoError);
    }
}

// The record is read once and kept until a caller asks for a re-read.
TEST_P(FuncoesReplicacaoDb, KeptUntilReloaded)
{
    setRows({});
    EXPECT_FALSE(Unidade_Replicacao(true).Replicado);
    setRows({{3, 0, 4}});
    // The table already names unit 3, but without a reload the earlier answer stands.
    EXPECT_FALSE(Unidade_Replicacao().Replicado);
    EXPECT_EQ(Unidade_Exclusiva2(), 0);
    EXPECT_EQ(Unidade_Replicacao(true).Unidade, 3);
    EXPECT_EQ(Unidade_Exclusiva2(), 3);
}

INSTANTIATE_ENGINES(FuncoesReplicacaoDb);
