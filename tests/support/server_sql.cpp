/*
 * Lets tests written in SQLite's SQL work on a PostgreSQL book. Statements pass through three
 * textual rewrites, for replacing inserts, refusing triggers and table names, and then go to
 * on_server; functions that PostgreSQL lacks under SQLite's names are created in the database
 * beforehand by add_sqlite_functions. The dump takes another path: it holds one connection of its
 * own, lists the tables and then reads them one after the other. The rewrites match fixed
 * statement shapes, so a statement in another shape goes through them unchanged.
 */
#include "server_sql.h"

#include <libpq-fe.h>

#include <regex>

#include "server_books.h"
#include "store/records.h"
#include "store/table_layouts.h"

namespace {

// In day, 01/01/0001 is day 1. The printf loop takes one conversion a round, with the text before
// it, and stops when none is left: '%05.2f' with 3.5 rounds to 3.50 and pads to 03.50. The concat
// functions return the other operand when one is NULL, so the aggregates need no starting state
// and skip NULL values.
const char* const SQLITE_FUNCTIONS = R"sql(
CREATE FUNCTION day(text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
    $$SELECT (pg_catalog.to_date($1, 'MM/DD/YYYY') - DATE '0001-01-01' + 1)::bigint$$;
CREATE FUNCTION printf(format text, VARIADIC arguments double precision[]) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    done text := '';
    rest text := format;
    parts text[];
    argument int := 1;
    digits text;
BEGIN
    LOOP
        parts := pg_catalog.regexp_match(rest, '^([^%]*)%(0?)([0-9]*)(?:\.([0-9]+))?([df])(.*)$');
        EXIT WHEN parts IS NULL;
        IF parts[5] = 'd' THEN
            digits := pg_catalog.trunc(arguments[argument])::bigint::text;
        ELSE
            digits := pg_catalog.round(arguments[argument]::numeric, coalesce(parts[4], '6')::int)::text;
        END IF;
        IF parts[3] <> '' THEN
            digits := pg_catalog.lpad(digits, parts[3]::int, CASE WHEN parts[2] = '0' THEN '0' ELSE ' ' END);
        END IF;
        done := done || parts[1] || digits;
        rest := parts[6];
        argument := argument + 1;
    END LOOP;
    RETURN done || rest;
END$$;
CREATE FUNCTION tallyon_test_concat(text, text) RETURNS text LANGUAGE sql IMMUTABLE AS
    $$SELECT CASE WHEN $1 IS NULL THEN $2 WHEN $2 IS NULL THEN $1 ELSE $1 || ',' || $2 END$$;
CREATE AGGREGATE group_concat(text) (SFUNC = tallyon_test_concat, STYPE = text);
CREATE FUNCTION tallyon_test_concat(text, text, text) RETURNS text LANGUAGE sql IMMUTABLE AS
    $$SELECT CASE WHEN $1 IS NULL THEN $2 WHEN $2 IS NULL THEN $1 ELSE $1 || $3 || $2 END$$;
CREATE AGGREGATE group_concat(text, text) (SFUNC = tallyon_test_concat, STYPE = text);
CREATE FUNCTION unicode(text) RETURNS int LANGUAGE sql IMMUTABLE AS $$SELECT pg_catalog.ascii($1)$$;
)sql";

// A connection for one use; problem holds the server's message when it failed.
struct Server {
    // A failed connection still leaves an object to be finished, so callers ask ready() first and
    // the destructor runs PQfinish either way.
    explicit Server(const std::string& connection) : db(PQconnectdb(connection.c_str())) {
        if (PQstatus(db) == CONNECTION_OK)
            PQsetNoticeProcessor(
                db, [](void*, const char*) {}, nullptr);
    }
    ~Server() { PQfinish(db); }
    // A copy would finish the same connection twice.
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    bool ready() const { return PQstatus(db) == CONNECTION_OK; }
    PGconn* db;
};

// Each row of the query as a line of its values, NULL for none.
bool append_rows(PGconn* db, const std::string& query, std::string* out) {
    PGresult* result = PQexec(db, query.c_str());
    // A failed query adds nothing to out, because the loop is entered only when rows came back.
    bool read = PQresultStatus(result) == PGRES_TUPLES_OK;
    for (int row = 0; read && row < PQntuples(result); ++row) {
        for (int column = 0; column < PQnfields(result); ++column) {
            // The bar goes between values and not after the last: 1, NULL and x give 1|NULL|x.
            // PQgetvalue returns an empty text for NULL, hence the separate test for it.
            if (column) *out += '|';
            *out += PQgetisnull(result, row, column) ? std::string("NULL") : PQgetvalue(result, row, column);
        }
        *out += '\n';
    }
    PQclear(result);
    return read;
}

std::string quoted_tables(const std::string& statements) {
    std::string names;
    for (int slot = 0; slot <= SLOT_AUDIT; ++slot) names += std::string(names.empty() ? "" : "|") + table_name(slot);
    // With tables A and B the pattern is \b(A|B)\b, so a name inside a longer word is left alone.
    return std::regex_replace(statements, std::regex("\\b(" + names + ")\\b"), "\"$1\"");
}

// INSERT OR REPLACE INTO table VALUES ('key', ...: the record of that key goes first.
std::string replacing_inserts(const std::string& statements) {
    std::string said;
    // The match ends just after the closing quote of the key, so the remaining values are copied
    // as they stand. A key that is not in quotes does not match.
    const std::regex insert(R"(INSERT OR REPLACE INTO (\w+) VALUES \('([^']*)')");
    std::sregex_iterator end;
    size_t at = 0;
    for (std::sregex_iterator it(statements.begin(), statements.end(), insert); it != end; ++it) {
        const std::smatch& m = *it;
        // Used for a table that is not among the slots; for the others the first field of the
        // layout is the key.
        std::string key_column = "number";
        for (int slot = 0; slot <= SLOT_AUDIT; ++slot)
            if (m[1] == table_name(slot)) key_column = table_fields(slot)[0].name;
        said += statements.substr(at, size_t(m.position(0)) - at);
        // INSERT OR REPLACE INTO T VALUES ('7', 1) becomes DELETE FROM T WHERE number = '7';
        // INSERT INTO T VALUES ('7', 1), when T has the key column number.
        said += "DELETE FROM " + m[1].str() + " WHERE " + key_column + " = '" + m[2].str() + "'; INSERT INTO " +
                m[1].str() + " VALUES ('" + m[2].str() + "'";
        // Positions count from the start of the whole text for later matches too, so at can index
        // statements directly.
        at = size_t(m.position(0) + m.length(0));
    }
    return said + statements.substr(at);
}

std::string refusing_triggers(const std::string& statements) {
    // The groups are the trigger's name, the operation, the table, the optional condition and the
    // message.
    const std::regex create(
        R"(CREATE TRIGGER (\w+) BEFORE (INSERT|UPDATE|DELETE) ON (\w+)(?: WHEN (.*?))? BEGIN SELECT RAISE\((?:ABORT|ROLLBACK), '([^']*)'\); END)",
        std::regex::icase);
    // In a replacement $$ stands for one dollar sign, so $$$$ writes the $$ that quotes the
    // function body. The function comes first because the trigger refers to it. It returns OLD on
    // a delete, where NEW is null and returning null would silently skip the row.
    std::string said = std::regex_replace(
        statements, create,
        "CREATE FUNCTION \"tallyon_test_$1\"() RETURNS trigger LANGUAGE plpgsql AS $$$$BEGIN IF coalesce(($4), true) "
        "THEN RAISE EXCEPTION '$5'; END IF; RETURN CASE TG_OP WHEN 'DELETE' THEN OLD ELSE NEW END; END$$$$; "
        "CREATE TRIGGER \"$1\" BEFORE $2 ON $3 FOR EACH ROW EXECUTE FUNCTION \"tallyon_test_$1\"()");
    // A trigger without a condition leaves coalesce((), true), which says "always".
    said = std::regex_replace(said, std::regex(R"(coalesce\(\(\), true\))"), "true");
    const std::regex drop(R"(DROP TRIGGER (?:IF EXISTS )?(\w+))", std::regex::icase);
    // PostgreSQL wants the table's name to drop a trigger and the SQLite statement has none, so
    // the block looks it up in pg_trigger. With no such trigger the loop does nothing. The
    // function goes last, since the trigger depends on it.
    return std::regex_replace(
        said, drop,
        "DO $$$$DECLARE t record; BEGIN FOR t IN SELECT tgname, tgrelid::regclass AS rel FROM pg_trigger WHERE "
        "tgname = '$1' LOOP EXECUTE format('DROP TRIGGER %I ON %s', t.tgname, t.rel); END LOOP; END$$$$; "
        "DROP FUNCTION IF EXISTS \"tallyon_test_$1\"()");
}

}  // namespace

std::string postgres_sql(const std::string& statements) {
    // Table names are quoted last: the other two rewrites look for bare words as table names and
    // would not match quoted ones.
    return quoted_tables(refusing_triggers(replacing_inserts(statements)));
}

std::string add_sqlite_functions(const std::string& connection) { return on_server(connection, SQLITE_FUNCTIONS); }

testing::AssertionResult sql_on_server(const std::string& connection, const std::string& statements) {
    // A lock that the test's own engine holds would be waited for in vain.
    const std::string said = "SET lock_timeout = '20s'; " + postgres_sql(statements);
    // The setting and the statements travel in one string, so the timeout holds for this
    // connection and a failing statement undoes those before it, unless the statements control
    // transactions themselves.
    std::string problem = on_server(connection, said);
    if (problem.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << said << ": " << problem;
}

std::string query_on_server(const std::string& connection, const std::string& query) {
    std::string first;
    // The message is dropped, so a failed query and one without rows both give an empty text.
    on_server(connection, postgres_sql(query), &first);
    return first;
}

std::string server_books_dump(const std::string& connection, const std::string& left_out) {
    Server server(connection);
    if (!server.ready()) return "";
    std::string names;
    // One column a row makes each line of names one table name, ended by a newline, so the search
    // for the line's end below always finds one.
    if (!append_rows(server.db,
                     "SELECT relname FROM pg_catalog.pg_class WHERE relkind = 'r' AND relnamespace = "
                     "pg_catalog.to_regnamespace(pg_catalog.current_schema()) "
                     "AND relname NOT IN ('tallyon_engine', 'tallyon_confirmations') "
                     "ORDER BY relname COLLATE \"C\"",
                     &names))
        return "";
    std::string dump;
    for (size_t at = 0; at < names.size();) {
        size_t end = names.find('\n', at);
        const std::string name = names.substr(at, end - at);
        at = end + 1;
        dump += "[" + name + "]\n";
        // The heading of the table left out stays in the dump; only its records are skipped.
        if (name == left_out) continue;
        // A table that cannot be read empties the whole result, so a partial dump is never taken
        // for a full one.
        if (!append_rows(server.db, "SELECT * FROM \"" + name + "\" ORDER BY 1", &dump)) return "";
    }
    return dump;
}
