/*
 * Holds the engine's state for the whole process: the databases in use, the numbered handles and
 * the key index cached for each table. A directory is resolved to a place whose key finds a
 * Database already open or opens one, shared by its users. Reads run in a snapshot from
 * begin_reads to end_reads; begin_write ends that snapshot and, when a batch is on, opens the
 * batch's transaction. When others wrote or a batch is undone, the cached indexes are dropped and
 * built again from the backend.
 */
#include "platform/engine/engine_state.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/engine.h"

// A database file that is a symbolic link is known by the file it leads to, so that every
// path to the books opens one database with one log beside it.
bool canonical_database_path(const std::string& directory, std::string* path) {
    // An empty directory means the current one. realpath allocates the result, so it is copied and
    // freed, and it fails when the directory does not exist.
    char* real = realpath(directory.empty() ? "." : directory.c_str(), nullptr);
    if (!real) return false;
    std::string canonical = real;
    std::free(real);
    *path = canonical == "/" ? "/tallyon.db" : engine_database_path(canonical);
    // A file that is not there yet is no failure: the path put together above stands, so that the
    // database can be created under it.
    if (char* file = realpath(path->c_str(), nullptr)) {
        *path = file;
        std::free(file);
    }
    return true;
}

namespace {

int busy_wait_ms = DEFAULT_BUSY_WAIT_MS;
bool new_books_alone = false;

// Device and inode tell a file from another one put in its place under the same path.
bool file_of(const std::string& path, std::pair<dev_t, ino_t>* id) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    *id = {info.st_dev, info.st_ino};
    return true;
}

// The books' key in the engine's list of databases and the backend that opens them.
struct Place {
    std::string key;
    std::string shown;
    bool on_server = false;
    std::string connection;
};

bool find_place(const std::string& directory, Place* place, int16_t* status, std::string* problem) {
    BooksPlace books = engine_books_place(directory);
    if (!books.problem.empty()) {
        *status = ENGINE_NO_SUCH_TABLE;
        *problem = books.problem;
        return false;
    }
    // The prefix keeps a connection's text apart from the file paths that serve as keys in the
    // same map.
    if (books.on_server) {
        *place = Place{"server " + books.connection, "the server " + books.shown, true, books.connection};
        return true;
    }
    std::string path;
    if (!canonical_database_path(directory, &path)) {
        *status = ENGINE_NO_SUCH_TABLE;
        *problem = "there is no database " + engine_database_path(directory);
        return false;
    }
    *place = Place{path, path, false, ""};
    return true;
}

std::unique_ptr<Backend> open_books(const Place& place, bool create, int16_t* status, std::string* problem) {
    if (place.on_server) return open_server_books(place.connection, create, status, problem);
    // The backend's message is replaced: a missing database is named by its path, and for any
    // other failure the status alone tells.
    auto books = open_sqlite_books(place.key, create, status, problem);
    *problem = *status == ENGINE_NO_SUCH_TABLE ? "there is no database " + place.key : "";
    return books;
}

}  // namespace

int busy_wait() { return busy_wait_ms; }

bool new_books_made_alone() { return new_books_alone; }
void set_new_books_alone() { new_books_alone = true; }

// Stores the number alone; acquire_database hands it to a backend as it is opened.
void set_busy_wait(int milliseconds) { busy_wait_ms = milliseconds; }

EngineState& engine() {
    static EngineState state;
    return state;
}

// "data/bills" gives "data/" and "bills", and "bills" alone gives "." as its directory; "data/"
// has no name and is refused.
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
    // Handles count from 1, so handle 1 is tables[0]. An emptied slot is refused like a number out
    // of range.
    if (handle < 1 || size_t(handle) > state.tables.size() || !state.tables[handle - 1]) return ENGINE_BAD_HANDLE;
    *table = state.tables[handle - 1].get();
    return ENGINE_OK;
}

int16_t use_record(int16_t handle, RecordBuffer** record) {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    if (handle < 1 || size_t(handle) > state.records.size() || !state.records[handle - 1]) return ENGINE_BAD_HANDLE;
    *record = state.records[handle - 1].get();
    return ENGINE_OK;
}

int16_t use_pair(int16_t table, int16_t record, TableHandle** t, RecordBuffer** r) {
    if (int16_t status = use_table(table, t)) return status;
    if (int16_t status = use_record(record, r)) return status;
    // Both handles may be good and still not fit: the buffer must have been made for the same
    // table.
    return (*r)->table == (*t)->table ? ENGINE_OK : ENGINE_BAD_HANDLE;
}

// Each success adds a user and needs one release_database.
Database* acquire_database(const std::string& directory, bool create, int16_t* status, std::string* problem) {
    Place place;
    if (!find_place(directory, &place, status, problem)) return nullptr;
    auto& databases = engine().databases;
    auto it = databases.find(place.key);
    std::pair<dev_t, ino_t> file_id{};
    bool there = !place.on_server && file_of(place.key, &file_id);
    // An open connection would go on reading a file that has been replaced or removed. It is
    // dropped only when nobody uses it and no batch is open, since users hold plain pointers to
    // it.
    if (it != databases.end() && !place.on_server && it->second->users == 0 && !it->second->in_batch &&
        (!there || it->second->file_id != file_id)) {
        databases.erase(it);  // the books were replaced or removed since they were last used
        it = databases.end();
    }
    if (it == databases.end()) {
        auto database = std::make_unique<Database>();
        database->place = place.key;
        database->shown = place.shown;
        database->on_server = place.on_server;
        database->backend = open_books(place, create, status, problem);
        if (!database->backend) return nullptr;
        database->backend->set_busy_wait(busy_wait());
        // Taken after the opening, which may have just created the file.
        if (!place.on_server) file_of(place.key, &database->file_id);
        it = databases.emplace(place.key, std::move(database)).first;
    }
    ++it->second->users;
    *status = ENGINE_OK;
    return it->second.get();
}

// The database stays open in the list with no users, ready for the next acquire.
void release_database(Database* database) { --database->users; }

void forget_cached_state(Database& database) {
    for (auto& [name, table] : database.tables) {
        table->index_whole = false;
        table->index_through.reset();
        table->index.clear();
        // Raising the counters makes a number noted earlier differ from the table's present one.
        ++table->generation;
        ++table->snapshot;
    }
}

int16_t begin_reads(Database& database) {
    // Inside a batch its own transaction serves the reads, and a second one must not be begun.
    if (database.reading || database.in_batch) return ENGINE_OK;
    bool others_wrote = false;
    if (int16_t status = database.backend->begin_reads(&others_wrote)) return status;
    if (others_wrote) forget_cached_state(database);
    database.reading = true;
    return ENGINE_OK;
}

void end_reads(Database& database) {
    if (!database.reading) return;
    // The select of an ordered read is ended before the transaction it reads in.
    stop_ordered_read(database);
    database.reading = false;
    database.backend->end_reads();
}

int16_t ensure_index(Table& table) {
    if (int16_t status = begin_reads(*table.database)) return status;
    if (table.index_whole) return ENGINE_OK;
    // The keys come in order; those the index holds already are passed over.
    KeyIndex& index = table.index;
    int16_t status = table.sql->keys([&](std::string_view key) {
        // With keys up to "K5" held, the scan passes over those and appends from "K6" on;
        // comparing with the last key is enough because both are sorted.
        if (index.size() == 0 || key > index.back()) index.push_back(key);
    });
    // Keys from a broken scan may lie beyond index_through, so the whole index is dropped.
    if (status) {
        index.clear();
        table.index_through.reset();
        return status;
    }
    table.index_whole = true;
    return ENGINE_OK;
}

// The index is complete from the first key up to and including index_through: with "M" there, a
// missing "K" is known not to exist, while nothing is known of "P".
bool index_knows(const Table& table, const std::string& key) {
    return table.index_whole || (table.index_through && key <= *table.index_through);
}

void extend_index(Table& table, const ReadAhead& block) {
    if (table.index_whole) return;
    const auto& through = table.index_through;
    // A block that starts past the known range would leave a gap. With "K5" reached, one after
    // "K9" is ignored, while one after "K3" adds only its keys past "K5".
    if (block.after && (!through || *block.after > *through)) return;
    for (const Row& row : block.rows)
        if (!through || row_key(row) > *through) table.index.push_back(row_key(row));
    if (block.to_end)
        table.index_whole = true;
    else if (!through || block.through > *through)
        table.index_through = block.through;
}

void index_insert(Table& table, const std::string& key) {
    // A key past the known range is left out, as later blocks append at the end and would break
    // the order.
    if (index_knows(table, key)) table.index.insert(key);
}

void index_erase(Table& table, const std::string& key) { table.index.erase(key); }

int16_t begin_write(Database& database) {
    // The reading transaction has to end first, as the batch begins one of its own on the same
    // connection.
    end_reads(database);
    if (!engine().batch || database.in_batch) return ENGINE_OK;
    bool others_wrote = false;
    if (int16_t status = database.backend->begin_batch(&others_wrote)) return status;
    if (others_wrote) forget_cached_state(database);
    database.in_batch = true;
    return ENGINE_OK;
}

void after_write_failure(Database& database) {
    // The backend has undone the whole batch by itself, so the index may hold keys of writes that
    // are gone.
    if (database.in_batch && database.backend->batch_lost()) {
        database.in_batch = false;
        forget_cached_state(database);
    }
}

// Goes through every open batch even after one fails, and returns the first failure.
int16_t end_batch_transactions(bool commit) {
    int16_t status = ENGINE_OK;
    for (auto& [path, database] : engine().databases) {
        if (!database->in_batch) continue;
        int16_t result = database->backend->end_batch(commit);
        // After a rollback or a failed commit the cached index may show writes that did not last.
        if (result != ENGINE_OK || !commit) {
            if (result != ENGINE_OK && !status) status = result;
            forget_cached_state(*database);
        }
        database->in_batch = false;
    }
    return status;
}
