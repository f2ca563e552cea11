// libpq, the PostgreSQL client, opened at the first call of one of the functions this program
// calls (core/config/BibliotecaSobDemanda.h): a run on SQLite never loads it. The Qt driver
// that opens the connection loads it too; both find the same copy.
#include "core/config/BibliotecaSobDemanda.h"

#include <libpq-fe.h>

// Each function here repeats the name and signature that libpq-fe.h declares, so callers link to
// it as to the library's own. The macro line supplies `real`, the library's function, which gets
// the arguments unchanged.
int PQbackendPID(const PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQbackendPID);
    return real(conn);
}

// Every statement's end clears its result, none on SQLite: nothing to clear opens nothing, as
// the library's own does nothing.
void PQclear(PGresult *res)
{
    // Must stay ahead of the macro line, which is what opens the library.
    if (!res) return;
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQclear);
    real(res);
}

// The text lies inside res and is gone after PQclear.
char *PQcmdStatus(PGresult *res)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQcmdStatus);
    return real(res);
}

// The count comes as text, empty after a statement that counts no rows, so a caller converts it.
char *PQcmdTuples(PGresult *res)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQcmdTuples);
    return real(res);
}

int PQconsumeInput(PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQconsumeInput);
    return real(conn);
}

// The result describes columns and holds no rows; like every PGresult handed out, it is released
// with PQclear.
PGresult *PQdescribePrepared(PGconn *conn, const char *stmt)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQdescribePrepared);
    return real(conn, stmt);
}

// Until PQexitPipelineMode succeeds, PQexec and PQexecPrepared fail on this connection; statements
// go through the PQsend functions.
int PQenterPipelineMode(PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQenterPipelineMode);
    return real(conn);
}

// The text belongs to the connection and the next operation on it may replace it: copy it, never
// free it.
char *PQerrorMessage(const PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQerrorMessage);
    return real(conn);
}

PGresult *PQexec(PGconn *conn, const char *query)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQexec);
    return real(conn, query);
}

// A null entry in paramValues sends SQL NULL, which an empty string does not.
PGresult *PQexecPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues, const int *paramLengths, const int *paramFormats, int resultFormat)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQexecPrepared);
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

// Answers 0 while results are still unread, so PQgetResult has to drain them first.
int PQexitPipelineMode(PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQexitPipelineMode);
    return real(conn);
}

// The modifier is packed: numeric(10,2) gives 10 * 65536 + 2 + 4 = 655366, and -1 means there is
// none.
int PQfmod(const PGresult *res, int field_num)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQfmod);
    return real(res, field_num);
}

char *PQfname(const PGresult *res, int field_num)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQfname);
    return real(res, field_num);
}

// For memory libpq allocated itself, such as PQunescapeBytea's; a PGresult goes to PQclear
// instead.
void PQfreemem(void *ptr)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQfreemem);
    real(ptr);
}

Oid PQftype(const PGresult *res, int field_num)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQftype);
    return real(res, field_num);
}

// Called again until it returns null; stopping earlier leaves the connection busy for the next
// statement. Each result is cleared separately.
PGresult *PQgetResult(PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQgetResult);
    return real(conn);
}

// PQgetvalue gives an empty string for NULL too, so only this call tells the two apart.
int PQgetisnull(const PGresult *res, int tup_num, int field_num)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQgetisnull);
    return real(res, tup_num, field_num);
}

// Counts bytes, not characters; a binary value may hold zero bytes, where strlen would stop short.
int PQgetlength(const PGresult *res, int tup_num, int field_num)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQgetlength);
    return real(res, tup_num, field_num);
}

char *PQgetvalue(const PGresult *res, int tup_num, int field_num)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQgetvalue);
    return real(res, tup_num, field_num);
}

int PQnfields(const PGresult *res)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQnfields);
    return real(res);
}

int PQntuples(const PGresult *res)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQntuples);
    return real(res);
}

const char *PQparameterStatus(const PGconn *conn, const char *paramName)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQparameterStatus);
    return real(conn, paramName);
}

int PQpipelineSync(PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQpipelineSync);
    return real(conn);
}

PGresult *PQprepare(PGconn *conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQprepare);
    return real(conn, stmtName, query, nParams, paramTypes);
}

char *PQresultErrorField(const PGresult *res, int fieldcode)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQresultErrorField);
    return real(res, fieldcode);
}

// A null res is passed on, unlike in PQclear: libpq reports it as PGRES_FATAL_ERROR, so the
// library is opened even then.
ExecStatusType PQresultStatus(const PGresult *res)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQresultStatus);
    return real(res);
}

// Returns once the statement is handed over: 1 says only that it was sent, and its errors arrive
// with PQgetResult.
int PQsendQueryParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes, const char *const *paramValues, const int *paramLengths, const int *paramFormats, int resultFormat)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQsendQueryParams);
    return real(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsendQueryPrepared(PGconn *conn, const char *stmtName, int nParams, const char *const *paramValues, const int *paramLengths, const int *paramFormats, int resultFormat)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQsendQueryPrepared);
    return real(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}

int PQsocket(const PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQsocket);
    return real(conn);
}

ConnStatusType PQstatus(const PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQstatus);
    return real(conn);
}

PGTransactionStatusType PQtransactionStatus(const PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQtransactionStatus);
    return real(conn);
}

// Returns newly allocated memory, null on failure, which the caller releases with PQfreemem.
unsigned char *PQunescapeBytea(const unsigned char *strtext, size_t *retbuflen)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQunescapeBytea);
    return real(strtext, retbuflen);
}

// Takes effect only between a PQsend call and its first PQgetResult; otherwise it returns 0 and
// the rows come all together.
int PQsetSingleRowMode(PGconn *conn)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQsetSingleRowMode);
    return real(conn);
}

PGresult *PQmakeEmptyPGresult(PGconn *conn, ExecStatusType status)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBPQ, PQmakeEmptyPGresult);
    return real(conn, status);
}
