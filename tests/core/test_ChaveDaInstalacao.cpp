// The installation key on the whole schema, both engines: made once per database, the same for
// stations that start at the same moment, never in the shared settings or the statement trace;
// and which logins count as open.

#include "SchemaDatabase.h"
#include "StationProcess.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/ChaveDaInstalacao.h"
#include "core/db/ChavesDasReplicacoes.h"
#include "core/db/DataBase.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class ChaveDaInstalacaoTest : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (!IsSkipped()) ChaveDaInstalacao::Esquece();
    }
    void TearDown() override
    {
        ChaveDaInstalacao::Esquece();
        SchemaDatabaseTest::TearDown();
    }
    int linhas()
    {
        return Funcoes::VarAsInteger(DataBase::ResultQuery(q("SELECT COUNT(*) FROM ChaveDaInstalação")));
    }
};

// The first use makes 32 random bytes and keeps them; later uses, and a run that forgot what it
// read, get the same; the statements carry the key only as a bound value, so the trace never
// shows it.
TEST_P(ChaveDaInstalacaoTest, FeitaUmaVezEGuardadaSoNaSuaTabela)
{
    QStringList trace;
    TConnection::SetStatementTrace([&trace](const QString &sql) { trace << sql; });
    const QByteArray chave = ChaveDaInstalacao::Chave();
    TConnection::SetStatementTrace({});
    ASSERT_EQ(chave.size(), ChaveDaInstalacao::Tamanho);
    EXPECT_NE(chave, QByteArray(ChaveDaInstalacao::Tamanho, '\0'));
    const QString hex = QString::fromLatin1(chave.toHex());
    EXPECT_FALSE(trace.isEmpty());
    for (const QString &sql : trace) EXPECT_FALSE(sql.contains(hex, Qt::CaseInsensitive)) << sql.toStdString();

    EXPECT_EQ(ChaveDaInstalacao::Chave(), chave);
    ChaveDaInstalacao::Esquece();
    EXPECT_EQ(ChaveDaInstalacao::Chave(), chave);
    EXPECT_EQ(linhas(), 1);

    // Another database has a key of its own.
    TestDatabase outro(GetParam());
    auto conexao = outro.connect();
    CreateSchema(*conexao, GetParam());
    TConnection *antes = TConnection::Default();
    TConnection::SetDefault(conexao.get());
    const QByteArray outra = ChaveDaInstalacao::Chave();
    TConnection::SetDefault(antes);
    EXPECT_EQ(outra.size(), ChaveDaInstalacao::Tamanho);
    EXPECT_NE(outra, chave);
    EXPECT_EQ(ChaveDaInstalacao::Chave(), chave);
}

// Stations starting together on a new database each may make a key: one row stays and all of
// them use it.
TEST_P(ChaveDaInstalacaoTest, EstacoesQueComecamJuntasUsamAMesmaChave)
{
    QTemporaryDir saida;
    StationBarrier barrier;
    std::vector<std::unique_ptr<StationProcess>> estacoes;
    for (int role : {1, 2, 3, 4})
        estacoes.push_back(std::make_unique<StationProcess>(q("ChaveDaInstalacaoEstacao.Le"), db().connectionString(), role,
                                                            QMap<QString, QString>{{q("SAIDA"), saida.path()}}, &barrier));
    for (auto &e : estacoes) e->Start();
    ASSERT_TRUE(barrier.Release(4));
    for (auto &e : estacoes) ASSERT_TRUE(e->Finish()) << e->Output().toStdString();

    EXPECT_EQ(linhas(), 1);
    const QByteArray chave = ChaveDaInstalacao::Chave();
    for (int role : {1, 2, 3, 4}) {
        QFile f(QDir(saida.path()).filePath(QString::number(role)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QByteArray::fromHex(f.readAll()), chave) << "station " << role;
    }
}

// Open logins are rows of Conexões without an exit time.
TEST_P(ChaveDaInstalacaoTest, ConexoesAbertas)
{
    const int aberta = Funcoes::InfoSessao().Sessao;
    const int fechada = int(DataBase::InsertReturningID(
        q("INSERT INTO Conexões (Aplicativo, Computador, DataDaSaída) VALUES (1, 1, GETDATE())"), {}, q("Código")));
    const struct {
        int conexao;
        bool aberta;
    } casos[] = {{aberta, true}, {fechada, false}, {fechada + 100, false}, {0, false}, {-1, false}};
    for (const auto &c : casos) EXPECT_EQ(ChaveDaInstalacao::ConexaoAberta(c.conexao), c.aberta) << c.conexao;
}

// The replicas' secrets: one per unit and sub-replica, replaced when made again, and a copy
// that keeps only its own. The statements carry them as bound values only.
TEST_P(ChaveDaInstalacaoTest, ChavesDasReplicacoes)
{
    const QByteArray a = ChavesDasReplicacoes::Nova(), b = ChavesDasReplicacoes::Nova();
    ASSERT_EQ(a.size(), ChavesDasReplicacoes::Tamanho);
    EXPECT_NE(a, b);
    QStringList trace;
    TConnection::SetStatementTrace([&trace](const QString &sql) { trace << sql; });
    ChavesDasReplicacoes::Guarda(3, 0, a);
    ChavesDasReplicacoes::Guarda(3, 1, b);
    ChavesDasReplicacoes::Guarda(3, 0, b);
    TConnection::SetStatementTrace({});
    for (const QString &sql : trace) EXPECT_FALSE(sql.contains(QString::fromLatin1(b.toHex()), Qt::CaseInsensitive));
    EXPECT_EQ(ChavesDasReplicacoes::Chave(3, 0), b);
    EXPECT_EQ(ChavesDasReplicacoes::Chave(3, 1), b);
    EXPECT_TRUE(ChavesDasReplicacoes::Chave(4, 0).isEmpty());
    EXPECT_THROW(ChavesDasReplicacoes::Guarda(5, 0, QByteArray("curta")), std::exception);
    ChavesDasReplicacoes::MantemSo(3, 1);
    EXPECT_TRUE(ChavesDasReplicacoes::Chave(3, 0).isEmpty());
    EXPECT_EQ(ChavesDasReplicacoes::Chave(3, 1), b);
}

INSTANTIATE_ENGINES(ChaveDaInstalacaoTest);

// One station above: reads (or makes) the key as soon as all are let go, and writes it down.
TEST(ChaveDaInstalacaoEstacao, Le)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    ASSERT_TRUE(Station::WaitForStart());
    const QByteArray chave = ChaveDaInstalacao::Chave();
    ASSERT_EQ(chave.size(), ChaveDaInstalacao::Tamanho);
    QFile f(QDir(Station::Var(q("SAIDA"))).filePath(QString::number(Station::Role())));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(chave.toHex());
}
