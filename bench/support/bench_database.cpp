/*
 * Holds one SQLite connection for the life of a Database object: the constructor opens it, the
 * destructor closes it, and the calls between share it. A statement from prepare() belongs to the
 * caller, who must finalize it before the object goes, because sqlite3_close leaves a connection
 * open while statements remain.
 */
#include "bench_database.h"

#include "bench_support.h"
#include "platform/engine.h"

Database::Database(const std::filesystem::path& dir, Mode mode) {
    // Neither choice has SQLITE_OPEN_CREATE, so a missing database fails here and is not replaced
    // by an empty one.
    int flags = mode == writing ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(engine_database_path(dir.string()).c_str(), &db, flags, nullptr) != SQLITE_OK)
        fail("cannot open " + dir.string());
    if (mode == writing) {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
    }
}

Database::~Database() { sqlite3_close(db); }

void Database::exec(const std::string& sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) fail(sql + ": " + (error ? error : ""));
}

sqlite3_stmt* Database::prepare(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    return statement;
}

long Database::number(const std::string& sql) const {
    sqlite3_stmt* statement = prepare(sql);
    // A step that fails gives -1 just as an empty result does.
    long value = sqlite3_step(statement) == SQLITE_ROW ? long(sqlite3_column_int64(statement, 0)) : -1;
    sqlite3_finalize(statement);
    return value;
}

void Database::step(sqlite3_stmt* statement) const {
    if (sqlite3_step(statement) != SQLITE_DONE) fail(sqlite3_errmsg(db));
    // A reset keeps the bound values, so the caller rebinds only the ones that change.
    sqlite3_reset(statement);
}
