#pragma once
// The database of one benchmark run, on either engine: SQLite on a temporary file, PostgreSQL
// only when PGHOST names a server (PGPORT, PGUSER as for the tests).
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/db/FuncoesServidor.h"
#include "core/schema/SchemaModel.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

inline QString pgConnectionString(const QString &catalog)
{
    QString source = qEnvironmentVariable("PGHOST");
    if (!qEnvironmentVariableIsEmpty("PGPORT")) source += u':' + qEnvironmentVariable("PGPORT");
    QString s = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2").arg(source, catalog);
    if (!qEnvironmentVariableIsEmpty("PGUSER")) s += QStringLiteral(";User ID=") + qEnvironmentVariable("PGUSER");
    return s;
}

// A database of one engine for one run of a benchmark (set up outside the timed loop): the
// schema, branch 1, computer 1, a login and one product, as the default connection; dropped at
// the end.
class Banco {
public:
    explicit Banco(TProvider engine)
    {
        QString cs;
        if (engine == prSQLite) {
            cs = QStringLiteral("Provider=SQLite;Data Source=") + arquivo();
        } else {
            static int n = 0;
            catalogo_ = QStringLiteral("gb_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
            TConnection admin(pgConnectionString(QStringLiteral("postgres")));
            admin.Open();
            admin.Execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(catalogo_));
            cs = pgConnectionString(catalogo_);
        }
        conexao_ = std::make_unique<TConnection>(cs);
        conexao_->Open();
        // Every commit waits for the disk, whatever the library's compiled default.
        if (engine == prSQLite) conexao_->Execute(QStringLiteral("PRAGMA synchronous = FULL"));
        static const SchemaModel::TSchema schema = SchemaModel::LoadSchemaFiles(SchemaModel::SchemaFilesIn(
            QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../schema"))));
        for (const QString &sql : SchemaModel::CreateSchemaSql(schema, engine)) conexao_->Execute(sql);
        EnsureServerFunctions(*conexao_);
        for (const char *sql : {
                 "INSERT INTO Unidades (Código, Nome) VALUES (1, 'MATRIZ')",
                 "INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (1, 'ESTAÇÃO 1', 'ESTACAO1', 1)",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN')",
                 "CREATE TABLE Marcas (Código INTEGER NOT NULL, Texto VARCHAR(20))",
             })
            conexao_->Execute(QString::fromUtf8(sql));
        sessao_ = conexao_->Select(QStringLiteral("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1) "
                                                  "RETURNING Código"))
                      .rows.value(0)
                      .value(0)
                      .toInt();
        Ativa();
    }
    // Makes this database the default one again, when a run keeps several.
    void Ativa()
    {
        if (TConnection::Default() == conexao_.get()) return;
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        TConnection::SetDefault(conexao_.get());
        Funcoes::InfoSessao().Computador = 1;
        Funcoes::InfoSessao().Sessao = sessao_;
        Funcoes::SetComputadorLocal(1);
        Funcoes::ResetConfig();
        Constantes::InitConstantes();
    }
    ~Banco()
    {
        // The kept statements and answers belong to this connection.
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        Funcoes::InfoSessao().Computador = 0;
        Funcoes::InfoSessao().Sessao = 0;
        Funcoes::SetComputadorLocal(0);
        Funcoes::ResetConfig();
        TConnection::SetDefault(nullptr);
        conexao_.reset();
        if (catalogo_.isEmpty()) return;
        TConnection admin(pgConnectionString(QStringLiteral("postgres")));
        admin.Open();
        admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(catalogo_));
    }
    Banco(const Banco &) = delete;
    Banco &operator=(const Banco &) = delete;
    TConnection &conexao() { return *conexao_; }
    TProvider motor() const { return catalogo_.isEmpty() ? prSQLite : prPostgreSQL; }
    // The SQLite file, or the PostgreSQL database on the server PGHOST names.
    QString arquivo() const { return pasta_.filePath(QStringLiteral("dados.db")); }
    const QString &catalogo() const { return catalogo_; }
    // The same database through the driver alone, as the bare baselines read it: a Qt
    // connection named `nome`, not yet opened (the caller removes it when done).
    QSqlDatabase Driver(const QString &nome) const
    {
        QSqlDatabase db;
        if (motor() == prSQLite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(arquivo());
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
            db.setHostName(qEnvironmentVariable("PGHOST"));
            if (!qEnvironmentVariableIsEmpty("PGPORT")) db.setPort(qEnvironmentVariableIntValue("PGPORT"));
            db.setUserName(qEnvironmentVariable("PGUSER"));
            db.setDatabaseName(catalogo_);
        }
        return db;
    }

    // A new open tab of table `atendimento`.
    FuncoesGrava::TInfoLancamento NovaComanda(int atendimento)
    {
        FuncoesGrava::TInfoLancamento l;
        l.Tipo = quint8(16 + Constantes::ATD_TIPOS[2]);
        l.Atendimento = atendimento;
        l.Unidade = 1;
        l.Cliente = QStringLiteral("0");
        FuncoesGrava::SetLancamento(1, l, false);
        return l;
    }

private:
    QTemporaryDir pasta_;
    QString catalogo_;
    std::unique_ptr<TConnection> conexao_;
    int sessao_ = 0;
};

// Work for the end of the run (databases kept across benchmarks), before the application goes.
inline std::vector<std::function<void()>> &Encerramentos()
{
    static std::vector<std::function<void()>> lista;
    return lista;
}
inline void AoTerminar(std::function<void()> f) { Encerramentos().push_back(std::move(f)); }

// engine:3 SQLite, engine:4 PostgreSQL (left out without PGHOST).
inline void motores(benchmark::internal::Benchmark *b)
{
    b->ArgName("engine")->Arg(prSQLite)->Unit(benchmark::kMicrosecond);
    if (!qEnvironmentVariableIsEmpty("PGHOST")) b->Arg(prPostgreSQL);
}

// The yardstick of the writes: the engine's bare one-row commit (BEGIN, one INSERT, COMMIT)
// at each iteration of the state, through the engine's own C library on a database of its own
// (beside the other bare commits, in bench_records.cpp).
void CommitPuro(benchmark::State &state, TProvider motor);

// The yardstick of a window or routine reading rows: the statement run through the driver
// alone (a Qt connection named `nome`) at each iteration of the state, the first `colunas`
// values of every row fetched. Gives the rows of the last iteration.
inline int LeituraPura(benchmark::State &state, const Banco &banco, const QString &nome, const QString &sql, int colunas)
{
    int linhas = 0;
    {
        QSqlDatabase db = banco.Driver(nome);
        db.open();
        for (auto _ : state) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.exec(sql);
            linhas = 0;
            while (q.next()) {
                for (int i = 0; i < colunas; ++i) benchmark::DoNotOptimize(q.value(i));
                ++linhas;
            }
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return linhas;
}

// The bare SELECT of a whole table, every row fetched and converted by the access layer (a
// window reads only the rows it shows): the number of rows.
inline int LeTabelaInteira(const QString &tabela)
{
    return int(TConnection::Default()->Select(QStringLiteral("SELECT * FROM ") + tabela).rows.size());
}

// Rows of `colunas` values inserted in batches of one multi-row statement (one kept statement
// text per batch keeps a benchmark's build short).
class Insercao {
public:
    Insercao(TConnection &c, const char *cabeca, int colunas, int lote = 200)
        : c_(c), cabeca_(QString::fromUtf8(cabeca)), colunas_(colunas), lote_(lote)
    {
    }
    ~Insercao() { descarrega(); }
    void linha(const QVariantList &valores)
    {
        valores_ += valores;
        if (++linhas_ == lote_) descarrega();
    }
    void descarrega()
    {
        if (linhas_ == 0) return;
        QStringList tuplas;
        for (int i = 0; i < linhas_; ++i) {
            QStringList nomes;
            for (int k = 0; k < colunas_; ++k) nomes << QStringLiteral(":p%1_%2").arg(i).arg(k);
            tuplas << u'(' + nomes.join(QStringLiteral(", ")) + u')';
        }
        c_.Execute(cabeca_ + QStringLiteral(" VALUES ") + tuplas.join(QStringLiteral(", ")), valores_);
        valores_.clear();
        linhas_ = 0;
    }

private:
    TConnection &c_;
    QString cabeca_;
    int colunas_;
    int lote_;
    QVariantList valores_;
    int linhas_ = 0;
};

} // namespace bench
