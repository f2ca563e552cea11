/*
 * Builds and removes the database triggers that refuse or mend rows breaking the replication
 * rules, writing each in the dialect of the connection's engine. A caller works out a range, reads
 * tables, keys and columns from the catalogue, and the functions that make guards describe each
 * one in a Guarda, which cria turns into PL/pgSQL functions or SQLite triggers. Both forms test
 * the suspension state before their own condition, and TSuspensas sets that state for one
 * transaction. On SQLite the range and date guards also share key bookkeeping through registered
 * functions, since a row may change its key after it was inserted.
 */
#include "core/db/GuardasDaReplicacao.h"

#include "core/db/Conexao.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace GuardasDaReplicacao {

namespace {

// PostgreSQL: the transaction-local setting the guards' bodies test. SQLite: the connection's
// registered functions fn_guardas_suspensas() and fn_suspende_guardas(on), whose flag the end
// of any transaction clears (FuncoesServidor.cpp).
const QString kSuspensas = QStringLiteral("gestaobar.guardas_suspensas");

// The SQLSTATE of a guard's refusal on PostgreSQL; SQLite's refusals carry
// SQLITE_CONSTRAINT_TRIGGER (fn_recusa, registered on every SQLite connection with the server
// functions, like the per-connection switch fn_guardas_suspensas/fn_suspende_guardas).
const QString kCodigoDaRecusa = QStringLiteral("R0001");
// The extended code is 19 + 7 * 256 = 1811, kept as text because Recusa compares it with the
// driver's native code string.
const QString kCodigoDaRecusaSQLite = QStringLiteral("1811");

bool isPostgres(const TConnection &c) { return c.Provider() == prPostgreSQL; }

// Names pasted into the guards' text come from the database's own catalogue or the lists
// below; anything else is refused rather than written into a statement.
const QString &identificador(const QString &name)
{
    // Letters of any alphabet are accepted, so Históricos_Previsões passes; a space, quote, dot or
    // leading digit does not. The names are written into the statements unquoted and would
    // otherwise change their meaning.
    static const QRegularExpression plain(QStringLiteral(R"(^[\p{L}_][\p{L}\p{N}_]*$)"));
    if (!plain.match(name).hasMatch()) Funcoes::Nunca(QStringLiteral("Nome impróprio para uma guarda: ") + name);
    return name;
}

QString literal(const QString &text)
{
    // Works on a copy and doubles each quote before adding the outer ones: d'água becomes
    // 'd''água'.
    QString s = text;
    return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString agora(const TConnection &c)
{
    // Gives an SQL expression, not a time, so the clock is read when the trigger runs. Both forms
    // are local time with milliseconds; SQLite's %f is seconds and fraction, which matches the
    // stored date text.
    return isPostgres(c) ? QStringLiteral("LOCALTIMESTAMP(3)") : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

QStringList primeiraColuna(const TSqlRows &rows)
{
    QStringList list;
    // PostgreSQL returns names in its folded form, so each passes through CanonicalName before it
    // is compared or used to name a guard.
    for (const auto &row : rows.rows) list << CanonicalName(row[0].toString());
    return list;
}

// The table's name as the schema spells it (PostgreSQL keeps it folded).
QString tabelaReal(TConnection &c, const QString &table)
{
    // Ordinary and partitioned tables count, and only those the search path finds without a schema
    // name, because the guards name their tables without one. An empty result means there is no
    // such table.
    const TSqlRows r = isPostgres(c)
        ? c.Select(QStringLiteral("SELECT relname FROM pg_class WHERE relkind IN ('r', 'p') AND pg_table_is_visible(oid)"
                                  " AND lower(relname) = lower(:N)"), {table})
        : c.Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :N COLLATE NOCASE"), {table});
    return r.rows.isEmpty() ? QString() : CanonicalName(r.rows.first()[0].toString());
}

QStringList tabelas(TConnection &c)
{
    // The underscore is escaped because LIKE would take it for any character; this leaves out
    // SQLite's own tables such as sqlite_sequence.
    return primeiraColuna(isPostgres(c)
        ? c.Select(QStringLiteral("SELECT relname FROM pg_class WHERE relkind IN ('r', 'p') AND pg_table_is_visible(oid)"
                                  " ORDER BY relname"))
        : c.Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                  " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")));
}

QStringList colunas(TConnection &c, const QString &table)
{
    // PostgreSQL keeps system columns under numbers below 1 and leaves dropped columns in the
    // catalogue, so both are filtered out. An unknown table gives an empty list on either engine.
    return primeiraColuna(isPostgres(c)
        ? c.Select(QStringLiteral("SELECT a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid"
                                  " WHERE c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid)"
                                  " AND lower(c.relname) = lower(:T) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                   {table})
        : c.Select(QStringLiteral("SELECT name FROM pragma_table_info(:T) ORDER BY cid"), {table}));
}

// --------------------------------------------------------------------------------------------
// Making one guard

enum Evento { Insercao = 1, Alteracao = 2, Exclusao = 4 };

// One guard: `refusal` is the condition (over NEW/OLD) that refuses the row with `message`
// (an SQL text expression), or, with `correction`, the statements that mend it.
struct Guarda {
    QString table;
    QString name;
    // A sum of Evento bits: 3 is insert and update, 7 all three. PostgreSQL takes them in one
    // trigger, SQLite needs a trigger for each.
    int events = 0;
    QString comment;       // a line kept in the guard's text
    // PostgreSQL: the checks, in PL/pgSQL; SQLite: per event, the WHEN condition and the body.
    QString pgBody;
    // Asked once per event, because an insert has no OLD row and a delete no NEW row, and SQLite
    // rejects a trigger that names the absent one.
    std::function<QString(Evento)> sqliteWhen;
    std::function<QString(Evento)> sqliteBody;
    // True when the body must change the stored row or see the number the engine gave it; refusals
    // that need neither stay BEFORE.
    bool sqliteAfter = false;
};

QString recusaPg(const QString &message)
{
    // The message is pasted as an SQL expression, so plain text must go through literal first. The
    // code set here is the one Recusa looks for.
    return QStringLiteral("RAISE EXCEPTION USING ERRCODE = '%1', MESSAGE = %2;").arg(kCodigoDaRecusa, message);
}

QString recusaSqlite(const QString &message) { return QStringLiteral("SELECT fn_recusa(%1);").arg(message); }

void dropSqlite(TConnection &c, const QString &name)
{
    // A guard is stored under its bare name or under the suffixed ones, depending on its number of
    // events. All four are tried, so remaking a guard with other events leaves no old trigger
    // behind.
    for (const QString &suffix : {QString(), QStringLiteral("_I"), QStringLiteral("_U"), QStringLiteral("_D")})
        c.Execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + name + suffix);
}

// Replaces any earlier guard of the same name, so the callers can be run again with new ranges or
// another unit. Table and guard names are checked here; other names pasted into conditions and
// bodies are checked by whoever builds them.
void cria(TConnection &c, const Guarda &g)
{
    identificador(g.table);
    identificador(g.name);
    if (isPostgres(c)) {
        // PostgreSQL keeps 63 bytes of a name and cuts the rest without a word.
        if (g.name.toLower().toUtf8().size() > 63) Funcoes::Nunca(QStringLiteral("Nome de guarda longo demais: ") + g.name);
        QStringList events;
        if (g.events & Insercao) events << QStringLiteral("INSERT");
        if (g.events & Alteracao) events << QStringLiteral("UPDATE");
        if (g.events & Exclusao) events << QStringLiteral("DELETE");
        // A BEFORE row trigger must return the row to go on with: returning NULL would silently
        // skip it. On DELETE there is no NEW row, so OLD is returned. This ending is used twice,
        // for the early exit when suspended and after the checks.
        const QString fim = (g.events & Exclusao) ? QStringLiteral("  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n  RETURN NEW;\n")
                                                  : QStringLiteral("  RETURN NEW;\n");
        // The second argument of current_setting makes a setting that was never set come back as
        // NULL instead of raising an error; NULL = '1' is not true, so the checks run. The line
        // break after the comment matters, since without it the "--" line would swallow the code
        // that follows.
        c.Execute(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                                 "BEGIN\n%2"
                                 "  IF current_setting('%3', true) = '1' THEN\n  %4  END IF;\n"
                                 "%5%6END $$")
                      .arg(g.name, g.comment.isEmpty() ? QString() : QStringLiteral("  ") + g.comment + u'\n', kSuspensas,
                           QString(fim).replace(QStringLiteral("\n  "), QStringLiteral("\n    ")), g.pgBody, fim));
        // The function is replaced in place, but CREATE TRIGGER fails when the name is taken on
        // that table, so an existing trigger goes first. PostgreSQL folded the unquoted name when
        // storing it, hence the lower-case comparison.
        if (!c.Select(QStringLiteral("SELECT 1 FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
                                     " WHERE pg_table_is_visible(c.oid) AND lower(c.relname) = lower(:T)"
                                     " AND t.tgname = lower(:N)"), {g.table, g.name}).rows.isEmpty())
            c.Execute(QStringLiteral("DROP TRIGGER %1 ON %2").arg(g.name, g.table));
        // BEFORE lets the function change NEW ahead of the write, which the date guards rely on.
        c.Execute(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                      .arg(g.name, events.join(QStringLiteral(" OR ")), g.table));
        return;
    }
    dropSqlite(c, g.name);
    const QList<QPair<Evento, QString>> all{{Insercao, QStringLiteral("INSERT")},
                                            {Alteracao, QStringLiteral("UPDATE")},
                                            {Exclusao, QStringLiteral("DELETE")}};
    // Clearing the lowest bit leaves something only when more than one is set: 3 & 2 = 2 means
    // several, 4 & 3 = 0 means one.
    const bool several = (g.events & (g.events - 1)) != 0;
    for (const auto &[event, word] : all) {
        if (!(g.events & event)) continue;
        // The first letter of the event gives _I, _U or _D; dropSqlite must know the same
        // suffixes.
        const QString name = several ? g.name + u'_' + word.at(0) : g.name;
        // The parentheses around the condition are needed because some conditions contain OR. AND
        // binds tighter, so without them the second alternative would fire even while the guards
        // are suspended.
        c.Execute(QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4 FOR EACH ROW\n"
                                 "WHEN fn_guardas_suspensas() = 0 AND (%5)\n"
                                 "BEGIN\n%6  %7\nEND")
                      .arg(name, g.sqliteAfter ? QStringLiteral("AFTER") : QStringLiteral("BEFORE"), word, g.table,
                           g.sqliteWhen(event), g.comment.isEmpty() ? QString() : QStringLiteral("  ") + g.comment + u'\n',
                           g.sqliteBody(event)));
    }
}

// The condition that the row's key columns are the NEW row's.
QString mesmaChave(const QStringList &key)
{
    QStringList parts;
    // For a key of A and B this gives "A = NEW.A AND B = NEW.B".
    for (const QString &k : key) parts << QStringLiteral("%1 = NEW.%1").arg(identificador(k));
    return parts.join(QStringLiteral(" AND "));
}

void criaGuardaDeData(TConnection &c, const QString &table, const QStringList &key, const QString &column, bool update)
{
    Guarda g;
    g.table = table;
    // Different suffixes let a table with both date columns carry both guards. The inclusion date
    // is checked on insert alone; the edit date also on update, so changing a row last edited
    // yesterday without setting the column still stamps it with the present time.
    g.name = Nome(table, update ? QStringLiteral("IU_Edição") : QStringLiteral("I_Inclusão"));
    g.events = update ? (Insercao | Alteracao) : Insercao;
    // The column goes into the trigger text, and cria checks only the table and guard names.
    identificador(column);
    // A date more than 12 minutes away from the server's clock (or none) becomes the
    // server's time: the replication compares these dates between databases.
    g.pgBody = QStringLiteral("  IF NEW.%1 IS NULL OR abs(extract(epoch FROM NEW.%1 - LOCALTIMESTAMP)) > 720 THEN\n"
                              "    NEW.%1 := %2;\n  END IF;\n")
                   .arg(column, agora(c));
    // An SQLite trigger cannot assign to NEW, so the row is written first and corrected by an
    // UPDATE afterwards.
    g.sqliteAfter = true;
    g.sqliteWhen = [column](Evento) {
        // julianday gives NULL for text it cannot read as a date, which also counts as wrong. Its
        // unit is the day, so times 1440 gives minutes: a difference of 0.01 day is 14.4 minutes
        // and is corrected.
        return QStringLiteral("NEW.%1 IS NULL OR julianday(NEW.%1) IS NULL"
                              " OR abs(julianday(NEW.%1) - julianday('now', 'localtime')) * 1440 > 12").arg(column);
    };
    const QString now = agora(c);
    // A row the range guard moved (it may fire first) is found under its new key.
    const QString where = key.size() == 1 ? QStringLiteral("%1 = fn_chave_final(%2, NEW.%1)").arg(identificador(key.first()), literal(table))
                                          : mesmaChave(key);
    // This UPDATE also sets off the table's update triggers. The date it writes is inside the 12
    // minutes, so the edit-date condition is false for it and the correction does not repeat.
    g.sqliteBody = [=](Evento) { return QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4;").arg(table, column, now, where); };
    cria(c, g);
}

void criaGuardaDeStatus(TConnection &c, const QString &table)
{
    const QString message = literal(QStringLiteral("Desculpe, operação não permitida para um registro exportado."));
    Guarda g;
    g.table = table;
    g.name = Nome(table, QStringLiteral("D_Status"));
    g.events = Exclusao;
    // Only the bit of value 2 counts: a Status of 3 blocks the delete, 5 does not, and NULL is
    // read as 0.
    g.pgBody = QStringLiteral("  IF COALESCE(OLD.Status, 0) & 2 <> 0 THEN\n    %1\n  END IF;\n").arg(recusaPg(message));
    g.sqliteWhen = [](Evento) { return QStringLiteral("(COALESCE(OLD.Status, 0) & 2) <> 0"); };
    g.sqliteBody = [=](Evento) { return recusaSqlite(message); };
    cria(c, g);
}

} // namespace

// =============================================================================================
// Suspension

TSuspensas::TSuspensas(TConnection &Connection) : connection_(Connection)
{
    // Outside a transaction PostgreSQL's local setting would end with the very SELECT that makes
    // it, and the guards would still be on for the writes that follow.
    if (!connection_.InTransaction())
        Funcoes::Nunca(QStringLiteral("As guardas da replicação só são suspensas dentro de uma transação."));
    // The last argument of set_config ties the value to the current transaction, so a commit or
    // rollback drops it even if the destructor never runs.
    if (isPostgres(connection_))
        connection_.Select(QStringLiteral("SELECT set_config(:N, '1', true)"), {kSuspensas});
    else
        connection_.Select(QStringLiteral("SELECT fn_suspende_guardas(1)"));
}

TSuspensas::~TSuspensas()
{
    // The suspension is one value, not a count: of two nested objects on a connection, the first
    // to end turns the guards on again for both. Exceptions are caught because one leaving a
    // destructor would terminate the program.
    try {
        // PostgreSQL's setting ends with its transaction. SQLite clears the flag when a
        // transaction that wrote ends; one that only read leaves it to this.
        if (!isPostgres(connection_))
            connection_.Select(QStringLiteral("SELECT fn_suspende_guardas(0)"));
        else if (connection_.InTransaction())
            connection_.Select(QStringLiteral("SELECT set_config(:N, '0', true)"), {kSuspensas});
    } catch (const std::exception &) {
        // a failed PostgreSQL transaction can only be rolled back, and the setting with it
    }
}

bool Recusa(const EDatabaseError &Erro)
{
    return Erro.nativeCode() == kCodigoDaRecusa || Erro.nativeCode() == kCodigoDaRecusaSQLite;
}

// =============================================================================================
// Ranges

TIntervalos IntervalosDoProprietario() { return {{1, 199}, {100001, 119999999}}; }

TIntervalos IntervalosDaReplica(int Unidade, bool TemSubReplicacao, int SubReplicacao)
{
    // With 20 the highest key is 2099999999, still below the 32-bit limit of 2147483647; unit 21
    // would run past it.
    if (Unidade < 1 || Unidade > 20)
        Funcoes::MyExcept_Sorry(QStringLiteral("a replicação do banco de dados só é possível para as unidades de código entre 1 e 20."));
    const qint64 u = Unidade;
    // The sub-replica number is not looked at here, so any value passes when there are none. Unit
    // 5 gets 5001..5999 and 500000001..599999999.
    if (!TemSubReplicacao) return {{u * 1000 + 1, u * 1000 + 999}, {u * 100000000 + 1, u * 100000000 + 99999999}};
    // Number 0 takes the first two tenths of the unit, for unit 5 5001..5199 and
    // 500000001..519999999. This is why the numbered ones start at 2.
    if (SubReplicacao == 0) return {{u * 1000 + 1, u * 1000 + 199}, {u * 100000000 + 1, u * 100000000 + 19999999}};
    if (SubReplicacao < 2 || SubReplicacao > 9)
        Funcoes::MyExcept_Sorry(QStringLiteral("a replicação do banco de dados só é possível para as publicações entre 2 e 9."));
    const qint64 s = SubReplicacao;
    // Each numbered sub-replica has one tenth of its unit: unit 5 with 3 gives 5301..5399 and
    // 530000001..539999999. The tenths do not overlap, so sub-replicas of a unit cannot hand out
    // the same key.
    return {{u * 1000 + s * 100 + 1, u * 1000 + s * 100 + 99},
            {u * 100000000 + s * 10000000 + 1, u * 100000000 + s * 10000000 + 9999999}};
}

QString Parametros(const TIntervalos &i)
{
    // For the owner's ranges the text is "SmallInt=1..199;Int=100001..119999999".
    return QStringLiteral("SmallInt=%1..%2;Int=%3..%4").arg(i.SmallInt.Inicio).arg(i.SmallInt.Fim).arg(i.Int.Inicio).arg(i.Int.Fim);
}

// =============================================================================================
// Catalogue

QString Nome(const QString &Tabela, const QString &Sufixo) { return QStringLiteral("TR_R_") + Tabela + u'_' + Sufixo; }

const QStringList &TabelasTrancadas()
{
    // One string split at blanks: each piece but the last must end with a blank. Without it two
    // names run together, and CriaCadeados passes over a name it does not find, leaving both
    // tables unlocked without an error.
    static const QStringList list = QString::fromUtf8(
        "AgentesCobradores Bancos Categorias CheckIns ContasCorrentes Convênios DadosAdicionais Demonstrativos "
        "Demonstrativos_Detalhes Feriados FormasDePagamento Fornecedores Fornecedores_Regras Grupos Históricos "
        "Históricos_Previsões Observações PlanosDePagamento Produtos Produtos_Ambientes Produtos_Composições "
        "Produtos_Fornecedores Produtos_Inventários Produtos_Preços Produtos_Unidades Regras Regras_Direitos Setores "
        "TiposDeAtendimento TiposDeCliente TiposDeOcorrência Unidades Unidades_Ambientes").split(u' ');
    return list;
}

const QStringList &TabelasDaUnidade()
{
    // Every table listed here needs a column Unidade, because the unit guards read it from NEW and
    // OLD.
    static const QStringList list = QString::fromUtf8("Atendimentos Computadores Balanços Ocorrências Lançamentos Pedidos Recibos")
                                        .split(u' ');
    return list;
}

bool TabelaExiste(TConnection &Connection, const QString &Tabela) { return !tabelaReal(Connection, Tabela).isEmpty(); }

QStringList ChavePrimaria(TConnection &c, const QString &Tabela)
{
    // The order is that of the key, not of the columns: PRIMARY KEY (B, A) gives B, A. PostgreSQL
    // gets it by numbering the index's column list, SQLite from pk, which is the 1-based place in
    // the key and 0 outside it.
    return primeiraColuna(isPostgres(c)
        ? c.Select(QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid"
                                  " CROSS JOIN LATERAL unnest(CAST(i.indkey AS int2[])) WITH ORDINALITY k(attnum, ord)"
                                  " JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = k.attnum"
                                  " WHERE i.indisprimary AND pg_table_is_visible(c.oid) AND lower(c.relname) = lower(:T)"
                                  " ORDER BY k.ord"), {Tabela})
        : c.Select(QStringLiteral("SELECT name FROM pragma_table_info(:T) WHERE pk > 0 ORDER BY pk"), {Tabela}));
}

bool TemColuna(TConnection &Connection, const QString &Tabela, const QString &Coluna)
{
    return colunas(Connection, Tabela).contains(Coluna, Qt::CaseInsensitive);
}

QList<TIdentidade> Identidades(TConnection &c)
{
    QList<TIdentidade> list;
    if (isPostgres(c)) {
        // indkey counts from 0, so indkey[0] is the first key column. pg_get_serial_sequence
        // parses its table argument as an identifier, hence quote_ident, but takes the column name
        // literally; it is NULL when the column owns no sequence.
        const TSqlRows rows = c.Select(QStringLiteral(
            "SELECT c.relname, a.attname, format_type(a.atttypid, NULL) FROM pg_index i"
            " JOIN pg_class c ON c.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace"
            " JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = i.indkey[0]"
            " WHERE i.indisprimary AND n.nspname = current_schema()"
            " AND pg_get_serial_sequence(quote_ident(n.nspname) || '.' || quote_ident(c.relname), a.attname) IS NOT NULL"
            " AND format_type(a.atttypid, NULL) IN ('integer', 'smallint') ORDER BY c.relname"));
        for (const auto &r : rows.rows)
            list << TIdentidade{CanonicalName(r[0].toString()), CanonicalName(r[1].toString()), r[2].toString() == u"smallint"};
        return list;
    }
    // SQLite's identity is a lone INTEGER PRIMARY KEY (the row id).
    const TSqlRows rows = c.Select(QStringLiteral(
        "SELECT m.name, p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p"
        " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND p.pk = 1"
        " AND UPPER(p.type) = 'INTEGER' AND (SELECT COUNT(*) FROM pragma_table_info(m.name) WHERE pk > 0) = 1"
        " ORDER BY m.name"));
    for (const auto &r : rows.rows) list << TIdentidade{CanonicalName(r[0].toString()), CanonicalName(r[1].toString()), false};
    return list;
}

qint64 MaiorChave(TConnection &c, const TIdentidade &t, qint64 Limite)
{
    // The limit keeps out keys that came from databases with higher ranges: with 5001, 5002 and
    // 7003 stored and a limit of 5999 the answer is 5002.
    const TSqlRows r = c.Select(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 <= :L")
                                    .arg(identificador(t.Coluna), identificador(t.Tabela)), {Limite});
    // MAX over no rows still returns one row, holding NULL, so the null test is what yields 0 for
    // an empty table.
    return r.rows.isEmpty() || Funcoes::VarIsNull(r.rows.first()[0]) ? 0 : r.rows.first()[0].toLongLong();
}

qint64 CriaGuardaDeIntervalo(TConnection &c, const TIdentidade &t, const TIntervalo &Intervalo, bool Proprietario)
{
    // Checked before cria sees them, because both names go into conditions and messages first.
    const QString table = identificador(t.Tabela);
    const QString key = identificador(t.Coluna);
    const QString lo = QString::number(Intervalo.Inicio);
    const QString hi = QString::number(Intervalo.Fim);
    Guarda g;
    g.table = table;
    g.name = Nome(table, QStringLiteral("I_Intervalo"));
    g.events = Insercao;
    // Keep this wording exactly: the low bound is read back out of the stored guard text when a
    // connection starts.
    g.comment = QStringLiteral("-- Intervalo: %1..%2;").arg(lo, hi);
    // The owner's guard tests the upper end only, so lower keys already in use remain acceptable
    // there, while a replica is held to both ends.
    const QString fora = Proprietario ? QStringLiteral("NEW.%1 > %2").arg(key, hi)
                                      : QStringLiteral("NEW.%1 < %2 OR NEW.%1 > %3").arg(key, lo, hi);
    // Builds an SQL expression rather than a finished sentence, since the offending key is known
    // only when the trigger runs. The fixed parts are quoted separately and joined to it with ||.
    auto message = [&](const QString &keyText) {
        return literal(QStringLiteral("Desculpe, identificador ")) + QStringLiteral(" || ") + keyText + QStringLiteral(" || ")
               + literal(QStringLiteral(" fora do intervalo permitido %1: %2..%3.").arg(table, lo, hi));
    };
    g.pgBody = QStringLiteral("  IF %1 THEN\n    %2\n  END IF;\n")
                   .arg(fora, recusaPg(message(QStringLiteral("CAST(NEW.%1 AS text)").arg(key))));
    // SQLite gives a new row its number only after the BEFORE triggers, past the highest key
    // of the table: after an import that may be another database's. A row the engine
    // numbered outside the range moves to the range's next key (the access layer reads the
    // move back: TConnection::InsertedKey); a key given outside it is refused.
    g.sqliteAfter = true;
    g.sqliteWhen = [=](Evento) { return fora; };
    const QString nome = literal(table);
    // Takes the highest key up to the range's end, or one less than its start if that is larger,
    // and adds 1. For 5001..5999 an empty table gives 5001, a highest key of 5010 gives 5011, and
    // a full range gives 6000, which the body refuses.
    const QString proxima = QStringLiteral("max(%1 - 1, (SELECT COALESCE(MAX(%2), 0) FROM %3 WHERE %2 <= %4)) + 1")
                                .arg(lo, key, table, hi);
    // The order matters: refuse first, then move the row, then report the old and new key. After
    // the move the new key is the highest within the limit, so MAX finds it again. The copied
    // message lambda still refers to this function's locals, so the body may only be called before
    // the function returns, as cria does.
    g.sqliteBody = [=](Evento) {
        return QStringLiteral("SELECT fn_recusa(%1) WHERE fn_toma_chave_automatica(%2) = 0 OR %3 > %4;\n"
                              "  UPDATE %5 SET %6 = %3 WHERE %6 = NEW.%6;\n"
                              "  SELECT fn_chave_renumerada(%2, NEW.%6, (SELECT MAX(%6) FROM %5 WHERE %6 <= %4));")
            .arg(message(QStringLiteral("NEW.") + key), nome, proxima, hi, table, key);
    };
    cria(c, g);
    if (!isPostgres(c)) {
        Guarda n;
        n.table = table;
        n.name = Nome(table, QStringLiteral("I_Numeração"));
        n.events = Insercao;
        // Fires on every unsuspended insert, in range or not, so the range guard has a note for
        // the row at hand. It runs BEFORE, while a key the engine has yet to number reads as -1;
        // by the AFTER trigger the real number is there and the difference is lost.
        n.sqliteWhen = [](Evento) { return QStringLiteral("1"); };
        n.sqliteBody = [=](Evento) { return QStringLiteral("SELECT fn_chave_automatica(%1, NEW.%2 = -1);").arg(nome, key); };
        cria(c, n);
    }

    // The table's own numbering goes on inside the range.
    const qint64 next = std::max(Intervalo.Inicio, MaiorChave(c, t, Intervalo.Fim) + 1);
    if (isPostgres(c)) {
        // The false makes the next insert receive this very value; true would skip it. The names
        // are lowered to match PostgreSQL's folded spelling.
        c.Select(QStringLiteral("SELECT setval(pg_get_serial_sequence(:T, :C), :V, false)"), {table.toLower(), key.toLower(), next});
        return next;
    }
    // SQLite numbers past the highest row and past the counter of an AUTOINCREMENT table:
    // the counter can only be moved when no row stands above the number.
    const TSqlRows top = c.Select(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table));
    // Unlike MaiorChave this has no limit, since SQLite numbers past any row, even one imported
    // from a higher range.
    const qint64 highest = top.rows.isEmpty() || Funcoes::VarIsNull(top.rows.first()[0]) ? 0 : top.rows.first()[0].toLongLong();
    const TSqlRows ddl = c.Select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :T COLLATE NOCASE"),
                                  {table});
    // Only an AUTOINCREMENT table has a counter, and sqlite_sequence need not exist in a database
    // without such tables, so the table's own CREATE text is asked first.
    const bool autoIncrement = !ddl.rows.isEmpty() && ddl.rows.first()[0].toString().contains(QStringLiteral("AUTOINCREMENT"),
                                                                                             Qt::CaseInsensitive);
    if (highest < next && autoIncrement) {
        // seq holds the last number used, so 5000 makes the next row 5001. A table that never had
        // an insert has no line there yet; the update then touches 0 rows and the line is added.
        if (c.Execute(QStringLiteral("UPDATE sqlite_sequence SET seq = :V WHERE name = :T COLLATE NOCASE"), {next - 1, table}) == 0)
            c.Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (:T, :V)"), {table, next - 1});
    }
    return next;
}

void CriaGuardasDeDatasEStatus(TConnection &c)
{
    for (const QString &table : tabelas(c)) {
        const QStringList key = ChavePrimaria(c, table);
        // Without a key the SQLite correction could not find the row it has to mend, so such
        // tables get none of these guards.
        if (key.isEmpty()) continue;
        const QStringList cols = colunas(c, table);
        auto has = [&](const QString &name) { return cols.contains(name, Qt::CaseInsensitive); };
        if (has(QStringLiteral("DataDaInclusão"))) criaGuardaDeData(c, table, key, QStringLiteral("DataDaInclusão"), false);
        if (has(QStringLiteral("DataDeEdição"))) criaGuardaDeData(c, table, key, QStringLiteral("DataDeEdição"), true);
        if (has(QStringLiteral("Status")) && table.compare(QStringLiteral("Agendas"), Qt::CaseInsensitive) != 0)
            criaGuardaDeStatus(c, table);
    }
}

void CriaGuardasDeUnidade(TConnection &c, int Unidade)
{
    const QString u = QString::number(Unidade);
    const QString message = literal(QStringLiteral("Desculpe, só é permitido operações na unidade %1.").arg(u));
    for (const QString &listed : TabelasDaUnidade()) {
        const QString table = tabelaReal(c, listed);
        if (table.isEmpty()) continue;
        Guarda g;
        g.table = table;
        g.name = Nome(table, QStringLiteral("IUD_Unidade"));
        g.events = Insercao | Alteracao | Exclusao;
        // A row without a unit is this unit's.
        const QString novo = QStringLiteral("COALESCE(NEW.Unidade, %1) <> %1").arg(u);
        // The old row is tested on its own so that an update cannot take over another unit's row:
        // in unit 5, changing Unidade from 7 to 5 passes the NEW test but fails this one.
        const QString velho = QStringLiteral("COALESCE(OLD.Unidade, %1) <> %1").arg(u);
        // An update goes through both tests, an insert only the first and a delete only the
        // second.
        g.pgBody = QStringLiteral("  IF TG_OP <> 'DELETE' AND %1 THEN\n    %3\n  END IF;\n"
                                  "  IF TG_OP <> 'INSERT' AND %2 THEN\n    %3\n  END IF;\n")
                       .arg(novo, velho, recusaPg(message));
        g.sqliteWhen = [=](Evento e) {
            return e == Insercao ? novo : e == Exclusao ? velho : novo + QStringLiteral(" OR ") + velho;
        };
        g.sqliteBody = [=](Evento) { return recusaSqlite(message); };
        cria(c, g);
    }
}

void CriaCadeados(TConnection &c)
{
    const QString message = literal(QStringLiteral("Desculpe, operação exclusiva do banco de dados proprietário."));
    for (const QString &listed : TabelasTrancadas()) {
        const QString table = tabelaReal(c, listed);
        if (table.isEmpty()) continue;
        Guarda g;
        g.table = table;
        g.name = Nome(table, QStringLiteral("IUD_Cadeado"));
        g.events = Insercao | Alteracao | Exclusao;
        g.pgBody = QStringLiteral("  %1\n").arg(recusaPg(message));
        // No row meets an exception: only a suspension lets a change through.
        g.sqliteWhen = [](Evento) { return QStringLiteral("1 = 1"); };
        g.sqliteBody = [=](Evento) { return recusaSqlite(message); };
        cria(c, g);
    }
}

QStringList Guardas(TConnection &c)
{
    // PostgreSQL stores the names in lower case, hence ILIKE, and its internal constraint triggers
    // are left out. The names are returned as the engine keeps them, so their case differs between
    // the two engines.
    const TSqlRows r = isPostgres(c)
        ? c.Select(QStringLiteral("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid"
                                  " WHERE NOT t.tgisinternal AND pg_table_is_visible(c.oid) AND t.tgname ILIKE 'tr\\_r\\_%'"
                                  " ORDER BY t.tgname"))
        : c.Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'TR\\_R\\_%' ESCAPE '\\'"
                                  " ORDER BY name"));
    QStringList list;
    for (const auto &row : r.rows) list << row[0].toString();
    return list;
}

} // namespace GuardasDaReplicacao
