// The copy of a whole database under a new name beside it, on both engines.

#include "TestDatabase.h"
#include "core/db/ReplicaDoBanco.h"
#include "core/values/Exception.h"
#include "core/values/Utf8.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

// Copies a live database under a second name, opens the copy as a database of its own and checks
// that deleting its rows leaves the original alone. The copy's name is the current database name
// plus a suffix, built in one place so that the tests and the clean-up mean the same database. The
// clean-up runs before the base class tears down, because its connection string is derived from
// conn(). A second test connects as a role without CREATEDB and expects a refusal that leaves no
// copy behind.
class ReplicaDoBancoDb : public DatabaseTest {
protected:
    void TearDown() override
    {
        if (!IsSkipped() && isPostgres()) {
            // PostgreSQL cannot drop the database a session is connected to, so the statement runs
            // from the postgres database. FORCE ends sessions still open on the copy, and IF
            // EXISTS covers a test that made none.
            TConnection admin(ReplicaDoBanco::ConnectionStringDaCopia(conn(), QStringLiteral("postgres")));
            admin.Open();
            admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(copia()));
        }
        DatabaseTest::TearDown();
    }
    QString copia() { return ReplicaDoBanco::NomeDoBanco(conn()) + u8("_07"); }
};

TEST_P(ReplicaDoBancoDb, CopiaInteiraAoLado)
{
    conn().Execute(u8("CREATE TABLE Clientes (Código INTEGER NOT NULL PRIMARY KEY, Nome VARCHAR(20))"));
    conn().Execute(u8("INSERT INTO Clientes VALUES (1, 'ANA'), (2, 'JOÃO')"));
    EXPECT_FALSE(ReplicaDoBanco::Existe(conn(), copia()));
    ReplicaDoBanco::Copia(conn(), copia(), u8("RP_20261215103000123.bak"));
    EXPECT_TRUE(ReplicaDoBanco::Existe(conn(), copia()));
    if (!isPostgres()) {
        const QFileInfo arquivo(ReplicaDoBanco::Local(conn(), copia()));
        EXPECT_EQ(arquivo.dir(), QFileInfo(conn().DataSource()).dir());
        // Masking out the owner's read and write bits must leave 0, so a group, other or execute
        // bit fails the check.
        EXPECT_EQ(arquivo.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser), 0);
    }
    TConnection outra(ReplicaDoBanco::ConnectionStringDaCopia(conn(), copia()));
    outra.Open();
    EXPECT_EQ(ReplicaDoBanco::NomeDoBanco(outra), copia());
    EXPECT_EQ(outra.Select(u8("SELECT COUNT(*) FROM Clientes WHERE Nome IN ('ANA', 'JOÃO')")).rows.first().first().toInt(), 2);
    outra.Execute(u8("DELETE FROM Clientes"));
    ReplicaDoBanco::Encolhe(outra);
    outra.Close();
    // The copy lost its rows, so a count of 2 here shows that the DELETE did not reach the
    // original.
    EXPECT_EQ(conn().Select(u8("SELECT COUNT(*) FROM Clientes")).rows.first().first().toInt(), 2);

    // a copy of the same name is never overwritten
    EXPECT_THROW(ReplicaDoBanco::Copia(conn(), copia(), u8("RP_1.bak")), EDatabaseError);
}

// A role that may not make databases hears so before anything is copied.
TEST_P(ReplicaDoBancoDb, SemDireitoDeCriarBancos)
{
    if (!isPostgres()) GTEST_SKIP() << "SQLite has no roles";
    const QString papel = QStringLiteral("gb_sem_createdb_%1").arg(QCoreApplication::applicationPid());
    const TemporaryRole semCriar(conn(), papel, QStringLiteral("NOCREATEDB"));
    {
        QString texto = conn().ConnectionString();
        texto.replace(QRegularExpression(QStringLiteral("User ID=[^;]*")), QStringLiteral("User ID=") + papel);
        // Where there was no User ID to replace, the role is appended, or the connection would not
        // be made as that role.
        if (!texto.contains(QStringLiteral("User ID="))) texto += QStringLiteral(";User ID=") + papel;
        TConnection semDireito(texto);
        semDireito.Open();
        try {
            ReplicaDoBanco::Copia(semDireito, copia(), u8("RP_1.bak"));
            ADD_FAILURE() << "copiou";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.kind(), EDatabaseError::Permissao);
            EXPECT_EQ(e.message(), u8("Desculpe, o usuário do banco de dados não tem permissão para criar bancos de dados "
                                      "(CREATEDB).\nPeça ao administrador do banco de dados que dê essa permissão."));
        }
        EXPECT_FALSE(ReplicaDoBanco::Existe(conn(), copia()));
    }
}

INSTANTIATE_ENGINES(ReplicaDoBancoDb);
