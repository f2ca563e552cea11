#pragma once
// Database tests run on SQLite and on PostgreSQL, each test process in a database of its own.
// PostgreSQL is reached through PGHOST/PGPORT/PGUSER; without PGHOST its cases are skipped,
// except under CI (CI=true), where a missing server is a failure.

#include "Conexao.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

std::vector<TProvider> TestEngines();
std::string EngineName(const ::testing::TestParamInfo<TProvider> &info);

// A new, empty database, dropped (PostgreSQL) or deleted (SQLite) when the object goes.
class TestDatabase {
public:
    explicit TestDatabase(TProvider provider);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    TProvider provider() const { return provider_; }
    QString connectionString() const { return connectionString_; }
    // A connection of its own, opened; several may be had for concurrency tests.
    std::unique_ptr<TConnection> connect() const;

private:
    TProvider provider_;
    QString connectionString_;
    QString path_;      // SQLite folder
    QString name_;      // PostgreSQL database
};

// Base of parameterised database tests: db() is fresh for each test, conn() is its open
// connection, installed as the default connection for the test's duration.
class DatabaseTest : public ::testing::TestWithParam<TProvider> {
protected:
    void SetUp() override;
    void TearDown() override;
    TestDatabase &db() { return *db_; }
    TConnection &conn() { return *conn_; }
    bool isPostgres() const { return GetParam() == prPostgreSQL; }

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<TConnection> conn_;
};

#define INSTANTIATE_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(TestEngines()), EngineName)
