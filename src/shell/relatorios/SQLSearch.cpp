/*
 * Runs the modal row search of TFormSearch for one SQL statement, through a TLookupSQL object or
 * one call that fills a temporary one.
 */
#include "shell/relatorios/SQLSearch.h"

#include "shell/relatorios/UFormSearch.h"

QString TLookupSQL::Executa()
{
    QString value;
    // The returned bool is dropped: value stays empty on false, so a cancelled search clears the
    // last answer.
    TFormSearch::Busca(ConStr, value, NomeForm, CampoChave.trimmed(), SQL.join(u'\n').trimmed());
    retorno_ = value;
    return retorno_;
}

namespace SQLSearch {

void fnLookupSQL(TConnection *Connection, const QString &Statement, const QString &KeyField, QString &Value,
                 const QString &Caption)
{
    TLookupSQL lookup;
    lookup.ConStr = Connection;
    lookup.SQL = Statement.split(u'\n');
    lookup.CampoChave = KeyField;
    lookup.NomeForm = Caption;
    Value = lookup.Executa();
}

} // namespace SQLSearch
