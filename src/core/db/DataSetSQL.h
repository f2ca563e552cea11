#pragma once
// Datasets over SQL: TQuery (a SELECT, editable by primary key), TTable (one whole table) and
// TCommand (a statement that returns no rows). `:Name` parameters are set by name or position.
//
// Posting writes one statement per change to the main table of the SELECT (the first table
// after FROM), located by its primary key as the engine's catalogue gives it (without one, by
// the original values of every column of that table), writing only that table's columns. An
// insert reads the row back with RETURNING, so identity keys and defaults reach the fields. A
// change to a row another connection changed meanwhile overwrites the columns changed here
// (last write wins); a row another connection deleted (or whose key it changed) is refused.

#include "core/db/Conexao.h"
#include "core/db/DataSet.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

// Same ordinals as the data module's pool uses.
enum TLockType : int { ltUnspecified = 0, ltReadOnly = 1, ltPessimistic = 2, ltOptimistic = 3, ltBatchOptimistic = 4 };
enum TCursorType : int { ctUnspecified = 0, ctOpenForwardOnly = 1, ctKeyset = 2, ctDynamic = 3, ctStatic = 4 };

// The connection a dataset or command uses: the connection tag ("", "default", "segurança" in
// any case) or the assigned connection. Another tag raises "A conexão '<tag>' não é
// reconhecida pelo sistema."; no connection at all raises too.
TConnection *ResolveConnection(TConnection *assigned, const QString &connectionTag);

struct TParameter {
    QString Name;
    QVariant Value;   // Empty or Null: bound as Null
};

// The parameters of a statement in order of first appearance (a name used twice is one).
class TParameters {
public:
    int Count() const { return int(items_.size()); }
    TParameter &Items(int index);                      // 0-based
    const TParameter &Items(int index) const;
    TParameter &ParamByName(const QString &name);      // raises when absent
    TParameter *FindParam(const QString &name);        // nullptr when absent
    void SetAllNull();
    QVariantList Values() const;
    // Takes the names of sql, keeping the values of names that stay.
    void ParseSQL(const QString &sql);

private:
    QList<TParameter> items_;
};

class TQuery : public TDataSet {
    Q_OBJECT
public:
    using TDataSet::TDataSet;

    QString SQL() const { return sql_; }
    void SetSQL(const QString &sql);                   // closes an open query
    TParameters &Parameters() { return params_; }

    QPointer<TConnection> Connection;                  // forgotten when the connection goes
    QString ConnectionString;                          // connection tag
    TLockType LockType = ltOptimistic;
    TCursorType CursorType = ctKeyset;
    bool Prepared = false;                             // accepted; statements are prepared anyway

    TConnection *ActiveConnection() const { return ResolveConnection(Connection, ConnectionString); }
    // The table posts write to: the first table after FROM ("" when there is none).
    QString MainTable() const;

protected:
    void InternalOpen(QList<TFieldDef> &defs, QList<QVector<QVariant>> &rows) override;
    void InternalClose() override;
    void InternalPost(QVector<QVariant> &values, const QVector<QVariant> *original) override;
    void InternalDelete(const QVector<QVariant> &values) override;
    bool InternalCanModify() const override;
    void InternalRefresh(QList<QVector<QVariant>> &rows) override;
    bool InternalHasMore() const override { return hasMore_; }
    QList<int> InternalUniqueKey() const override { return pageKey_; }
    bool InternalNaturalOrder(QList<int> &columns, QList<bool> &descending) const override;
    bool InternalCanFilter(const FilterExpr *filter) const override;
    qint64 InternalCount(const TPart &part) override;
    void InternalFetch(const TPart &part, QList<QVector<QVariant>> &rows) override;

private:
    struct Column {
        int index;        // in the row vectors
        QString name;     // as the table has it
    };
    void readTable(TConnection &c, const QList<TColumnInfo> &columns, QList<TFieldDef> &defs, bool wantKey);
    QString whereKey(const QVector<QVariant> &values, QVariantList &params) const;
    // The statement reading a part of the result (or counting it), its parameters after the
    // query's own.
    QString partSql(const TPart &part, bool count, QVariantList &params) const;

    QString sql_;
    TParameters params_;
    QPointer<TConnection> openedOn_;
    QString table_;                  // main table found at open
    QList<Column> written_;          // columns of the main table in the rows
    int identity_ = -1;              // the engine-numbered key among them
    QList<Column> key_;              // primary key columns (or every written column)
    bool hasMore_ = false;           // the open read only the first rows of a larger result
    QList<int> pageKey_;             // the main table's primary key among the columns
};

// A TQuery over one table; ordering by the inherited IndexFieldNames.
class TTable : public TQuery {
    Q_OBJECT
public:
    using TQuery::TQuery;
    QString TableName() const { return tableName_; }
    void SetTableName(const QString &name);

private:
    QString tableName_;
};

class TCommand : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString CommandText() const { return text_; }
    void SetCommandText(const QString &text);
    TParameters &Parameters() { return params_; }
    QPointer<TConnection> Connection;
    QString ConnectionString;        // connection tag
    bool Prepared = false;           // accepted
    int Tag = 0;
    // Runs the statement; the rows it touched.
    int Execute();

private:
    QString text_;
    TParameters params_;
};
