#pragma once
// A SELECT read on a connection of its own, in a thread of its own, while the caller goes on
// with its connection: a report that needs several independent statements has the longest
// one run beside the others instead of after them.
//
// The statement runs beside only where a second connection sees what the caller's sees: not
// inside the caller's transaction (its changes are not committed yet) nor on a SQLite
// database in memory (another connection opens another database). There, and when the second
// connection cannot be opened or the statement fails on it, the statement runs on the
// caller's connection when its rows are asked for, so that any error is raised and shown as
// every other statement's.
//
// A PostgreSQL connection is kept by the thread between readings (opening one costs the server
// tens of milliseconds) and closed, with its thread, after 15 seconds unused; a SQLite file is
// opened for each reading.

#include "core/db/Conexao.h"

#include <functional>
#include <future>

class TLeituraParalela {
public:
    using TCadaLinha = std::function<bool(const QVector<QVariant> &)>;
    using TPasso = std::function<void(TConnection &)>;

    TLeituraParalela(TConnection *Conexao, const QString &Sql, const QVariantList &Parametros = {});
    // The rows handed one by one to CadaLinha, in the reading's thread, until it answers false:
    // a reading that decides as it goes how far to read. Antes and Depois, when given, run on
    // the same connection before and after the rows. Should the reading beside fail, Recomeca
    // is called and the whole is done again, on the caller's connection, by Espera.
    TLeituraParalela(TConnection *Conexao, const QString &Sql, const QVariantList &Parametros, TCadaLinha CadaLinha,
                     std::function<void()> Recomeca, TPasso Antes = {}, TPasso Depois = {});
    ~TLeituraParalela();
    TLeituraParalela(const TLeituraParalela &) = delete;
    TLeituraParalela &operator=(const TLeituraParalela &) = delete;

    // The rows, waiting for the statement as needed; asked once.
    TSqlRows Linhas();
    // Waits for a reading of rows handed one by one; asked once.
    void Espera();
    // Whether the statement was given to the connection of its own.
    bool EmParalelo() const { return linhas_.valid(); }

    // Whether a second connection with this one's connection string sees the same data.
    static bool PodeLerAoLado(const TConnection *Conexao);
    // How long the second connection waits unused before it is closed (tests shorten it).
    static void SetEsperaOciosa(int Milissegundos);

private:
    TConnection *conexao_;
    QString sql_;
    QVariantList parametros_;
    TCadaLinha cadaLinha_;
    std::function<void()> recomeca_;
    TPasso antes_, depois_;
    std::future<TSqlRows> linhas_;
};
