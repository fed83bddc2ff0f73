#include "platform/engine/engine_state.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/engine.h"

// A database file that is a symbolic link is known by the file it leads to, so that every
// path to the books opens one database with one log beside it.
bool canonical_database_path(const std::string& directory, std::string* path) {
    char* real = realpath(directory.empty() ? "." : directory.c_str(), nullptr);
    if (!real) return false;
    std::string canonical = real;
    std::free(real);
    *path = canonical == "/" ? "/tallyon.db" : engine_database_path(canonical);
    if (char* file = realpath(path->c_str(), nullptr)) {
        *path = file;
        std::free(file);
    }
    return true;
}

namespace {

// A step that must yield one row, for pragmas and lookups with a single answer.
int single_row(const Statement& statement, int64_t* value) {
    StatementRun run(statement);
    int result = run.step();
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

int16_t open_database(const std::string& path, bool create, Database& database) {
    database.path = path;
    int result = database.connection.open(path, create);
    if (result != SQLITE_OK) return status_from_sqlite(result);
    sqlite3* db = database.db();
    // WAL with FULL makes every commit durable when it returns, power loss included.
    if ((result = use_write_ahead_log(db)) != SQLITE_OK ||
        (result = execute(db, "PRAGMA synchronous=FULL")) != SQLITE_OK ||
        (result = database.data_version.prepare(db, "PRAGMA data_version")) != SQLITE_OK ||
        (result = database.begin_reads.prepare(db, "BEGIN")) != SQLITE_OK ||
        (result = database.end_reads.prepare(db, "COMMIT")) != SQLITE_OK ||
        (result = single_row(database.data_version, &database.seen_version)) != SQLITE_OK)
        return status_from_sqlite(result);
    return ENGINE_OK;
}

bool file_of(const std::string& path, std::pair<dev_t, ino_t>* id) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    *id = {info.st_dev, info.st_ino};
    return true;
}

}  // namespace

EngineState& engine() {
    static EngineState state;
    return state;
}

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
    if (handle < 1 || size_t(handle) > state.tables.size() || !state.tables[handle - 1])
        return ENGINE_BAD_HANDLE;
    *table = state.tables[handle - 1].get();
    return ENGINE_OK;
}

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
    return (*r)->table == (*t)->table ? ENGINE_OK : ENGINE_BAD_HANDLE;
}

Database* acquire_database(const std::string& directory, bool create, int16_t* status) {
    std::string path;
    if (!canonical_database_path(directory, &path)) {
        *status = ENGINE_NO_SUCH_TABLE;
        return nullptr;
    }
    auto& databases = engine().databases;
    auto it = databases.find(path);
    std::pair<dev_t, ino_t> file_id{};
    bool there = file_of(path, &file_id);
    if (it != databases.end() && it->second->users == 0 && !it->second->in_batch &&
        (!there || it->second->file_id != file_id)) {
        databases.erase(it);  // the books were replaced or removed since they were last used
        it = databases.end();
    }
    if (it == databases.end()) {
        auto database = std::make_unique<Database>();
        if ((*status = open_database(path, create, *database))) return nullptr;
        file_of(path, &database->file_id);
        it = databases.emplace(path, std::move(database)).first;
    }
    ++it->second->users;
    *status = ENGINE_OK;
    return it->second.get();
}

void release_database(Database* database) { --database->users; }

void forget_cached_state(Database& database) {
    for (auto& [name, table] : database.tables) {
        table->index_whole = false;
        table->index_through.reset();
        table->index.clear();
        ++table->generation;
        ++table->snapshot;
    }
}

namespace {

int16_t notice_other_writes(Database& database) {
    int64_t version = 0;
    if (int result = single_row(database.data_version, &version)) return status_from_sqlite(result);
    if (version != database.seen_version) {
        database.seen_version = version;
        forget_cached_state(database);
    }
    return ENGINE_OK;
}

int run_once(const Statement& statement) {
    StatementRun run(statement);
    int result = run.step();
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

}  // namespace

// Asking data_version is the read that takes the transaction's snapshot.
int16_t begin_reads(Database& database) {
    if (database.reading || database.in_batch) return ENGINE_OK;
    if (int result = run_once(database.begin_reads)) return status_from_sqlite(result);
    if (int16_t status = notice_other_writes(database)) {
        execute(database.db(), "ROLLBACK");
        return status;
    }
    database.reading = true;
    return ENGINE_OK;
}

void end_reads(Database& database) {
    if (!database.reading) return;
    database.reading = false;
    if (run_once(database.end_reads) != SQLITE_OK && !sqlite3_get_autocommit(database.db()))
        execute(database.db(), "ROLLBACK");
}

int16_t ensure_index(Table& table) {
    if (int16_t status = begin_reads(*table.database)) return status;
    if (table.index_whole) return ENGINE_OK;
    // The keys come in order; those the index holds already are passed over.
    KeyIndex& index = table.index;
    StatementRun run(table.sql.keys);
    int result;
    while ((result = run.step()) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        std::string_view key(text ? text : "", size_t(sqlite3_column_bytes(run.get(), 0)));
        if (index.size() == 0 || key > index.back()) index.push_back(key);
    }
    if (result != SQLITE_DONE) {
        index.clear();
        table.index_through.reset();
        return status_from_sqlite(result);
    }
    table.index_whole = true;
    return ENGINE_OK;
}

bool index_knows(const Table& table, const std::string& key) {
    return table.index_whole || (table.index_through && key <= *table.index_through);
}

void extend_index(Table& table, const ReadAhead& block) {
    if (table.index_whole) return;
    const auto& through = table.index_through;
    if (block.after && (!through || *block.after > *through)) return;
    for (const Row& row : block.rows)
        if (!through || row_key(row) > *through) table.index.push_back(row_key(row));
    if (block.to_end) table.index_whole = true;
    else if (!through || block.through > *through) table.index_through = block.through;
}

void index_insert(Table& table, const std::string& key) {
    if (index_knows(table, key)) table.index.insert(key);
}

void index_erase(Table& table, const std::string& key) { table.index.erase(key); }

int16_t begin_write(Database& database) {
    end_reads(database);
    if (!engine().batch || database.in_batch) return ENGINE_OK;
    if (int result = execute(database.db(), "BEGIN IMMEDIATE")) return status_from_sqlite(result);
    if (int16_t status = notice_other_writes(database)) {
        execute(database.db(), "ROLLBACK");
        return status;
    }
    database.in_batch = true;
    return ENGINE_OK;
}

void after_write_failure(Database& database) {
    if (database.in_batch && sqlite3_get_autocommit(database.db())) {
        database.in_batch = false;
        forget_cached_state(database);
    }
}

int16_t end_batch_transactions(bool commit) {
    int16_t status = ENGINE_OK;
    for (auto& [path, database] : engine().databases) {
        if (!database->in_batch) continue;
        int result = execute(database->db(), commit ? "COMMIT" : "ROLLBACK");
        if (result != SQLITE_OK || !commit) {
            if (result != SQLITE_OK && !status) status = status_from_sqlite(result);
            if (!sqlite3_get_autocommit(database->db())) execute(database->db(), "ROLLBACK");
            forget_cached_state(*database);
        }
        database->in_batch = false;
    }
    return status;
}
