/*
 * Keeps the open SQLite databases and their tables, each counted by its users and shared among
 * them. Opening a table means acquiring its database, found by canonical path, and then the table,
 * found by the schema's spelling; releasing the table gives both uses back. Key indexes are read
 * on demand and dropped when SQLite reports that another connection has written. Inside a batch
 * the first write to a database begins a transaction, which keeps the database open until
 * end_batch_transactions has ended it.
 */
#include "platform/engine_state.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/engine.h"

namespace {

// How long an SQLite call waits for another connection's lock before it reports that the database
// is busy.
constexpr int busy_wait_ms = 2000;

// Resolves links and relative parts, so that different spellings of one directory give one path
// and so one shared connection. realpath allocates its result, which must be freed, and fails when
// the directory does not exist. The root is treated apart because it is the one canonical path
// that ends in a slash.
bool canonical_database_path(const std::string& directory, std::string* path) {
    char* real = realpath(directory.empty() ? "." : directory.c_str(), nullptr);
    if (!real) return false;
    std::string canonical = real;
    std::free(real);
    *path = canonical == "/" ? "/tallyon.db" : engine_database_path(canonical);
    return true;
}

// A step that must yield one row, for pragmas and lookups with a single answer.
int single_row(const Statement& statement, int64_t* value) {
    StatementRun run(statement);
    int result = run.step();
    // A step that ends without a row gives SQLITE_DONE, which is no error code; it is turned into
    // SQLITE_ERROR because the callers need a value.
    if (result != SQLITE_ROW) return result == SQLITE_DONE ? SQLITE_ERROR : result;
    *value = sqlite3_column_int64(run.get(), 0);
    return SQLITE_OK;
}

int use_write_ahead_log(sqlite3* db) {
    Statement mode;
    int result = mode.prepare(db, "PRAGMA journal_mode=WAL");
    if (result != SQLITE_OK) return result;
    StatementRun run(mode);
    result = run.step();
    if (result != SQLITE_ROW) return result;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
    return text && strcasecmp(text, "wal") == 0 ? SQLITE_OK : SQLITE_BUSY;
}

// Opens the connection and sets it up in order, stopping at the first step that fails. The data
// version read last is the starting point that refresh compares with.
int16_t open_database(const std::string& path, bool create, Database& database) {
    database.path = path;
    int result = database.connection.open(path, create);
    if (result != SQLITE_OK) return status_from_sqlite(result);
    sqlite3* db = database.db();
    // Set before the journal mode is changed, since that change may itself have to wait for a
    // lock.
    sqlite3_busy_timeout(db, busy_wait_ms);
    // WAL with FULL makes every commit durable when it returns, power loss included.
    if ((result = use_write_ahead_log(db)) != SQLITE_OK ||
        (result = execute(db, "PRAGMA synchronous=FULL")) != SQLITE_OK ||
        (result = database.data_version.prepare(db, "PRAGMA data_version")) != SQLITE_OK ||
        (result = single_row(database.data_version, &database.seen_version)) != SQLITE_OK)
        return status_from_sqlite(result);
    return ENGINE_OK;
}

// Finds the table in any case of its name and hands back the schema's spelling, which the callers
// use as the table's key.
int16_t schema_name(Database& database, const std::string& name, std::string* found) {
    Statement lookup;
    // In LIKE an underscore matches any character, so it is escaped to shut out only SQLite's own
    // tables, whose names begin with "sqlite_". NOCASE folds ASCII letters only.
    int result = lookup.prepare(database.db(),
                                "SELECT name FROM sqlite_schema WHERE type = 'table'"
                                " AND name = ?1 COLLATE NOCASE"
                                " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(lookup);
    bind_text(run.get(), 1, name);
    result = run.step();
    if (result == SQLITE_DONE) return ENGINE_NO_SUCH_TABLE;
    if (result != SQLITE_ROW) return status_from_sqlite(result);
    *found = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
    return ENGINE_OK;
}

// Only these three words are accepted, in any case; a column declared VARCHAR or without a type is
// refused, although SQLite itself would take it.
bool column_kind(const char* declared, ColumnKind* kind) {
    if (!declared) return false;
    if (strcasecmp(declared, "TEXT") == 0) *kind = ColumnKind::text;
    else if (strcasecmp(declared, "INTEGER") == 0) *kind = ColumnKind::integer;
    else if (strcasecmp(declared, "REAL") == 0) *kind = ColumnKind::real;
    else return false;
    return true;
}

// The columns in field order; field 1 must be the whole primary key and a text.
int16_t read_columns(Database& database, const std::string& name, std::vector<Column>* columns) {
    Statement info;
    int result = info.prepare(database.db(),
                              "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(info);
    bind_text(run.get(), 1, name);
    while ((result = run.step()) == SQLITE_ROW) {
        Column column;
        column.name = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        const auto* declared = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 1));
        // pk is 0 for a column outside the primary key, else its place in the key counted from 1.
        bool key = sqlite3_column_int(run.get(), 2) != 0;
        // columns is empty only while the first column is read, so this demands that the first is
        // in the key and the others are not. Column 1 with pk 1 compares true with true and
        // passes; a column 2 with pk 2 compares true with false and is refused.
        if (!column_kind(declared, &column.kind) || key != columns->empty())
            return ENGINE_BAD_TABLE;
        columns->push_back(std::move(column));
    }
    if (result != SQLITE_DONE) return status_from_sqlite(result);
    // No rows at all is not an SQLite error, so a table without columns is caught here, ahead of
    // the read of the first one.
    if (columns->empty() || (*columns)[0].kind != ColumnKind::text) return ENGINE_BAD_TABLE;
    return ENGINE_OK;
}

// Both the SELECTs and the INSERT use this list, so values read and values bound follow the order
// of columns.
std::string column_list(const std::vector<Column>& columns) {
    std::string list;
    for (const Column& column : columns) {
        if (!list.empty()) list += ", ";
        list += quote_identifier(column.name);
    }
    return list;
}

// A count of 3 gives "?1, ?2, ?3".
std::string parameter_list(size_t count) {
    std::string list;
    for (size_t i = 1; i <= count; ++i) list += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return list;
}

// Each column has the same parameter number as in the INSERT, so a row is bound alike for both.
// The key is among the assignments, so an update can change it.
std::string assignment_list(const std::vector<Column>& columns) {
    std::string list;
    for (size_t i = 0; i < columns.size(); ++i)
        list += (i ? ", " : "") + quote_identifier(columns[i].name) + " = ?" + std::to_string(i + 1);
    return list;
}

// Prepares the table's statements once, for use as long as the table is open. The chain stops at
// the first failure and returns its code.
int prepare_statements(Table& table) {
    sqlite3* db = table.database->db();
    const std::string name = quote_identifier(table.name);
    const std::string key = quote_identifier(table.columns[0].name);
    const std::string select = "SELECT " + column_list(table.columns) + " FROM " + name;
    // The UPDATE finds its row by the parameter after the last column. With 3 columns the new
    // values are ?1 to ?3 and the key to look for is ?4, apart from the new key in ?1.
    const std::string after_key = std::to_string(table.columns.size() + 1);
    TableStatements& sql = table.sql;
    int result;
    // The neighbour queries compare strictly, so the given key itself is left out and need not
    // exist: among A, C and D, after B gives C and before B gives A. Past either end they yield no
    // row.
    if ((result = sql.row.prepare(db, select + " WHERE " + key + " = ?1")) != SQLITE_OK ||
        (result = sql.first.prepare(db, select + " ORDER BY " + key + " LIMIT 1")) != SQLITE_OK ||
        (result = sql.after.prepare(
             db, select + " WHERE " + key + " > ?1 ORDER BY " + key + " LIMIT 1")) != SQLITE_OK ||
        (result = sql.before.prepare(db, select + " WHERE " + key + " < ?1 ORDER BY " + key +
                                             " DESC LIMIT 1")) != SQLITE_OK ||
        (result = sql.keys.prepare(db, "SELECT " + key + " FROM " + name + " ORDER BY " + key)) !=
            SQLITE_OK ||
        (result = sql.insert.prepare(db, "INSERT INTO " + name + " (" + column_list(table.columns) +
                                             ") VALUES (" +
                                             parameter_list(table.columns.size()) + ")")) !=
            SQLITE_OK ||
        (result = sql.update.prepare(db, "UPDATE " + name + " SET " +
                                             assignment_list(table.columns) + " WHERE " + key +
                                             " = ?" + after_key)) != SQLITE_OK ||
        (result = sql.erase.prepare(db, "DELETE FROM " + name + " WHERE " + key + " = ?1")) !=
            SQLITE_OK)
        return result;
    return SQLITE_OK;
}

}  // namespace

EngineState& engine() {
    static EngineState state;
    return state;
}

// Splits at the last slash and leaves it on the directory, so "/names" gives "/" rather than an
// empty text. "data/names" gives "data/" and "names"; a bare "names" gives "."; "data/" has no
// name and gives false.
bool split_table_path(const char* path, TablePath* parts) {
    if (!path) return false;
    std::string text = path;
    size_t slash = text.rfind('/');
    parts->directory = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    parts->name = slash == std::string::npos ? text : text.substr(slash + 1);
    return !parts->name.empty();
}

int16_t use_table(int16_t handle, TableHandle** table) {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    // Handles count from 1, so handle 1 is at index 0. The test for less than 1 comes first:
    // handle 0 would pass the size test and index before the start. An empty slot is refused like
    // a number out of range.
    if (handle < 1 || size_t(handle) > state.tables.size() || !state.tables[handle - 1])
        return ENGINE_BAD_HANDLE;
    *table = state.tables[handle - 1].get();
    return ENGINE_OK;
}

// Records are numbered on their own, so the same number can be valid both as a table handle and as
// a record handle.
int16_t use_record(int16_t handle, RecordBuffer** record) {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    if (handle < 1 || size_t(handle) > state.records.size() || !state.records[handle - 1])
        return ENGINE_BAD_HANDLE;
    *record = state.records[handle - 1].get();
    return ENGINE_OK;
}

int16_t use_pair(int16_t table, int16_t record, TableHandle** t, RecordBuffer** r) {
    if (int16_t status = use_table(table, t)) return status;
    if (int16_t status = use_record(record, r)) return status;
    // Handles of one table share its Table, so a buffer opened on one of them also fits another
    // handle of that table.
    return (*r)->table == (*t)->table ? ENGINE_OK : ENGINE_BAD_HANDLE;
}

// Returns the open database for the path or opens it, and counts one use, which must be given back
// through release_database or, once a table is acquired, through release_table. On failure nothing
// is counted.
Database* acquire_database(const std::string& directory, bool create, int16_t* status) {
    std::string path;
    if (!canonical_database_path(directory, &path)) {
        *status = ENGINE_NO_SUCH_TABLE;
        return nullptr;
    }
    auto& databases = engine().databases;
    auto it = databases.find(path);
    if (it == databases.end()) {
        auto database = std::make_unique<Database>();
        // The database enters the map only once it is fully set up; a failure here destroys it and
        // closes what was opened.
        if ((*status = open_database(path, create, *database))) return nullptr;
        it = databases.emplace(path, std::move(database)).first;
    }
    ++it->second->users;
    *status = ENGINE_OK;
    return it->second.get();
}

// Erasing destroys the database, so the pointer must not be used after its last release. With a
// batch's transaction open it stays, as closing the connection would roll back writes not yet
// committed.
void release_database(Database* database) {
    if (--database->users == 0 && !database->in_batch) engine().databases.erase(database->path);
}

bool table_exists(Database& database, const std::string& name, int16_t* status) {
    std::string found;
    *status = schema_name(database, name, &found);
    // A missing table is an answer, not an error; the caller gets false with ENGINE_OK.
    if (*status == ENGINE_NO_SUCH_TABLE) *status = ENGINE_OK;
    return *status == ENGINE_OK && !found.empty();
}

Table* acquire_table(Database& database, const std::string& name, int16_t* status) {
    std::string found;
    if ((*status = schema_name(database, name, &found))) return nullptr;
    // The key is the schema's spelling, so opens in different cases share one Table.
    auto it = database.tables.find(found);
    if (it == database.tables.end()) {
        auto table = std::make_unique<Table>();
        table->database = &database;
        table->name = found;
        // Columns come before statements, which are built from them. The table enters the map only
        // after both succeed, so a failure leaves no half-made entry behind.
        if ((*status = read_columns(database, found, &table->columns))) return nullptr;
        if (int result = prepare_statements(*table)) {
            *status = status_from_sqlite(result);
            return nullptr;
        }
        it = database.tables.emplace(found, std::move(table)).first;
    }
    ++it->second->users;
    return it->second.get();
}

void release_table(Table* table) {
    // Read before the erase below, which destroys the table on its last use. The table goes before
    // the database because releasing the database may destroy it with all its tables.
    Database* database = table->database;
    if (--table->users == 0) database->tables.erase(table->name);
    release_database(database);
}

// Tables and prepared statements stay; only what was read from the rows is dropped. The new
// generation marks records loaded earlier as stale.
void forget_cached_state(Database& database) {
    for (auto& [name, table] : database.tables) {
        table->index_valid = false;
        table->index.clear();
        ++table->generation;
    }
}

// SQLite changes data_version for a connection only when another one has committed. The engine's
// own writes leave it alone, so they do not cost the key indexes here.
int16_t refresh(Database& database) {
    int64_t version = 0;
    if (int result = single_row(database.data_version, &version))
        return status_from_sqlite(result);
    if (version != database.seen_version) {
        database.seen_version = version;
        forget_cached_state(database);
    }
    return ENGINE_OK;
}

int16_t ensure_index(Table& table) {
    // Must come before the test of index_valid, which it may clear.
    if (int16_t status = refresh(*table.database)) return status;
    if (table.index_valid) return ENGINE_OK;
    std::vector<std::string> keys;
    StatementRun run(table.sql.keys);
    int result;
    while ((result = run.step()) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        // The length is taken from SQLite so that a key with a zero byte inside is kept whole. It
        // is asked for after the text, so it counts the bytes of the UTF-8 form.
        keys.emplace_back(key ? key : "", size_t(sqlite3_column_bytes(run.get(), 0)));
    }
    // Keys are gathered apart and handed over only after a complete read, so an error midway never
    // leaves a partial index marked valid.
    if (result != SQLITE_DONE) return status_from_sqlite(result);
    table.index.assign(std::move(keys));
    table.index_valid = true;
    return ENGINE_OK;
}

// Outside a batch nothing is begun, and each statement commits by itself. IMMEDIATE takes the
// write lock at once, so a competing writer is met here rather than at a later statement of the
// batch.
int16_t begin_write(Database& database) {
    if (!engine().batch || database.in_batch) return ENGINE_OK;
    if (int result = execute(database.db(), "BEGIN IMMEDIATE")) return status_from_sqlite(result);
    database.in_batch = true;
    return ENGINE_OK;
}

void after_write_failure(Database& database) {
    // Some errors, such as a full disk, make SQLite roll back the whole transaction by itself;
    // autocommit being on again is the sign of it. The index may then hold keys of undone writes
    // and is dropped. Otherwise the transaction still stands and the batch goes on.
    if (database.in_batch && sqlite3_get_autocommit(database.db())) {
        database.in_batch = false;
        forget_cached_state(database);
    }
}

// Each database has its own transaction, so one may commit while another fails. The loop goes on
// after a failure and returns the first error.
int16_t end_batch_transactions(bool commit) {
    int16_t status = ENGINE_OK;
    for (auto& [path, database] : engine().databases) {
        if (!database->in_batch) continue;
        int result = execute(database->db(), commit ? "COMMIT" : "ROLLBACK");
        if (result != SQLITE_OK || !commit) {
            if (result != SQLITE_OK && !status) status = status_from_sqlite(result);
            // A COMMIT that fails, for instance because the database is busy, can leave the
            // transaction open; it is rolled back so that the connection does not keep its locks.
            if (!sqlite3_get_autocommit(database->db())) execute(database->db(), "ROLLBACK");
            // Reached after a rollback or a failed commit, when the index may list keys that the
            // table no longer has. After a successful commit the index is kept.
            forget_cached_state(*database);
        }
        database->in_batch = false;
    }
    return status;
}

// Closes the databases that release_database left open for a batch, once their transactions have
// ended. erase returns the next iterator, so the loop never steps from an erased element.
void close_unused_databases() {
    auto& databases = engine().databases;
    for (auto it = databases.begin(); it != databases.end();)
        it = it->second->users == 0 && !it->second->in_batch ? databases.erase(it) : std::next(it);
}
