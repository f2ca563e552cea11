#pragma once
// SQLSearch: lets the operator pick one row of an SQL statement (the search form of
// UFormSearch) and answers the value of its key field.

#include "core/db/Conexao.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>


class TLookupSQL : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QPointer<TConnection> ConStr;   // the database searched (not owned)
    QStringList SQL;                // the statement, as lines
    QString NomeForm;               // the form's caption
    QString CampoChave;             // the field whose value is answered

    // The value the last search answered (empty when the operator cancelled).
    const QString &retorno() const { return retorno_; }
    // Runs the search on ConStr with the text of SQL and CampoChave trimmed; returns retorno.
    QString Executa();

private:
    QString retorno_;
};

namespace SQLSearch {

// A TLookupSQL over Connection, Statement, KeyField and Caption, run once: Value := its
// answer (empty when the operator cancelled or the statement failed).
void fnLookupSQL(TConnection *Connection, const QString &Statement, const QString &KeyField, QString &Value,
                 const QString &Caption);

} // namespace SQLSearch
