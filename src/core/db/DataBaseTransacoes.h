#pragma once
// DataBase: identifier claims in `Seqüências` and the nested transactions of the default
// connection.
//
// Claims. Tables without an identity column take their integer keys from claims: a claim is a
// row (Tabela, Tipo "S", ID) in `Seqüências`, whose key makes a second claim of the same number
// impossible, so workstations never hand out one number twice. Each branch works inside its
// own range [minimum, maximum) given by the caller; nothing here ever deletes or reuses a
// claim outside the caller's range.
//
// Transactions. Nested routines each ask for a transaction; only the outermost
// MyBeginTransaction really begins and only the outermost MyCommitTransaction really commits.
// A rollback at an inner level cannot undo only its own writes, so it marks the whole
// transaction as failed: the outermost commit then rolls everything back and raises instead of
// committing the half that is left. A transaction the caller began on the connection itself is
// the caller's: these routines never begin, commit or roll it back.
//
// A save is written
//     AssertTransaction();
//     TTransacao t;          // MyBeginTransaction
//     ... the writes ...
//     t.Commit();            // MyCommitTransaction; leaving without it rolls back
// or with the free routines: MyBeginTransaction, the writes, MyCommitTransaction, and
// MyRollBackTransaction when anything fails. MyFinallyTransaction, a clean-up that also runs
// after a commit, is safe only at the outermost level: nested code uses TTransacao.
//
// A part of a save whose failure the code expects and answers itself (an insert that another
// station may have made first) runs under a TPontoDeRetorno instead: its failure undoes that
// part only, and the rest of the transaction goes on.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <functional>
#include <memory>

namespace DataBase {

// ---- Identifier claims

// Inserts the claim (table, kind, number): true when it was inserted, false when the number
// was already claimed. Any other failure raises.
bool New_SEQ(const QString &table, const QString &kind, int number);

// Claims and returns the lowest free number above the highest claim of the table in
// [minimum, maximum) (a minimum of 0 or below is 1; a maximum of 0 or below is 2147483647; the
// maximum itself is never handed out). With a key field, a number that a row of the table
// already uses is passed over. A range without claims starts at its minimum. When the top of
// the range is reached, the claims of the range older than one day are given back and the
// range is walked again from its minimum; a second time raises "Desculpe, a seqüência máxima
// para a tabela '...' foi alcançada, não é possível continuar.".
int New_ID(const QString &table, const QString &keyField, int minimum, int maximum);
int Get_ID(const QString &table, const QString &keyField, int minimum, int maximum);   // New_ID
int Seq_ID(const QString &table, const QString &keyField, int minimum, int maximum);   // New_ID
// Called after a record with a claimed key is posted; nothing to do.
void Set_ID();
// Gives back an unused claim, unless it is the table's only claim (the next claim then
// continues above it).
void Cancel_ID(const QString &table, int number);
// Deletes the claims of the range [minimum, maximum) older than one day, except the highest
// claim of each table in the range. Run when the program ends; claims of other branches are
// never touched.
void Clean_IDs(int minimum, int maximum);

// ---- Clocks and the guarded save

// The server's clock: SELECT SrvNow() on the default connection, or the clock set below.
TDateTime ServerNow();
// Replaces the server's clock (an empty function restores the query) and forgets the last
// clock check.
void SetServerClock(std::function<TDateTime()> clock);

// Refuses a save when this computer's clock and the server's differ by more than an hour.
// Asks the server at most once every 30 minutes after a check that passed.
void AssertDateTime();
// Before a save begins its transaction: the clock check, then a refusal ("Desculpe, há uma
// gravação de dados pendente.") when the default connection is still inside a transaction.
void AssertTransaction();
// Statements run synchronously on our connections: there is never one to wait for.
void ExecutePendings();
// SQL written with double-quoted literals: every double quote becomes a single quote.
QString PrepareCommand(const QString &sql);

// ---- Nested transactions on the default connection

void MyBeginTransaction();
void MyCommitTransaction();
void MyRollBackTransaction();
void MyFinallyTransaction();   // MyRollBackTransaction
// The nesting depth (0 outside; -1 after a commit followed by MyFinallyTransaction).
int TransactionDepth();

// One level of nested transaction for the length of a scope: begins on construction; Commit()
// commits the level; leaving the scope without Commit() rolls it back.
class TTransacao {
public:
    TTransacao();
    ~TTransacao();
    TTransacao(const TTransacao &) = delete;
    TTransacao &operator=(const TTransacao &) = delete;
    void Commit();

private:
    bool ended_ = false;
};

// One level of nested transaction, as TTransacao, with a savepoint at its start: the part of a
// save that may fail without failing the rest. Commit() keeps the part's work in the level.
// Leaving the scope without Commit() undoes the part's work only, back to the savepoint: what
// the transaction did before stays and can still be committed, and the failures of nested
// levels inside the part (a writer's own TTransacao) go with their work instead of marking the
// whole transaction failed. Alone it is a transaction of its own. While it lives, a statement
// that fails on PostgreSQL does not give up the transaction (TConnection::TToleratedFailures).
class TPontoDeRetorno {
public:
    TPontoDeRetorno();
    ~TPontoDeRetorno();
    TPontoDeRetorno(const TPontoDeRetorno &) = delete;
    TPontoDeRetorno &operator=(const TPontoDeRetorno &) = delete;
    void Commit();

private:
    struct TEstado;
    std::unique_ptr<TEstado> estado_;
    bool liberado_ = false;   // the savepoint was released: only the level is left
    bool ended_ = false;
};

} // namespace DataBase
