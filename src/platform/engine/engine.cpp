// The engine's life, its tables and record buffers, batches and checks.
#include "platform/engine.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/engine/engine_state.h"

namespace {

// Handle numbers are given out as int16_t, whose largest value is 32767, so a higher limit asked
// of engine_set_defaults is cut to this one.
constexpr int most_handles = 32767;

std::string table_problem;  // why the last open refused its table

template <typename Handle>
int16_t count_open(const std::vector<std::unique_ptr<Handle>>& handles) {
    // A closed handle leaves an empty slot, so the vector's size is not the number open: with
    // slots 1 and 3 in use and 2 closed, the size is 3 and the count 2.
    return int16_t(std::count_if(handles.begin(), handles.end(), [](const auto& handle) { return handle != nullptr; }));
}

// The lowest free handle number; the caller has checked the limit.
template <typename Handle>
int16_t add_handle(std::vector<std::unique_ptr<Handle>>& handles, std::unique_ptr<Handle> handle) {
    // With slots in use, empty, in use, the search stops at index 1 and the new handle is number
    // 2.
    auto free = std::find(handles.begin(), handles.end(), nullptr);
    // Growing the vector may move its slots, so the iterator that insert returns replaces the old
    // one.
    if (free == handles.end()) free = handles.insert(handles.end(), nullptr);
    *free = std::move(handle);
    // Numbers start at 1, so a handle's slot is its number less one wherever a handle is closed.
    return int16_t(free - handles.begin() + 1);
}

// The owner is the number of a table handle, not the shared table, so buffers opened through
// another handle of the same table stay. None may outlive its handle: the number is used again,
// and a buffer left over would seem to belong to the next table that gets it.
void close_records_of(int16_t table) {
    for (auto& record : engine().records)
        if (record && record->owner == table) record.reset();
}

bool valid_fields(const std::vector<FieldDef>& fields) {
    // The first field must be alpha, and a table without fields is refused before fields[0] is
    // read.
    if (fields.empty() || fields[0].type != FieldType::alpha) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].name || !*fields[i].name) return false;
        // Each name is compared with the ones before it, whatever the case, so "Code" and "CODE"
        // in one table are refused.
        for (size_t j = 0; j < i; ++j)
            if (strcasecmp(fields[i].name, fields[j].name) == 0) return false;
    }
    return true;
}

int16_t create_in(Database& database, const std::string& name, const std::vector<FieldDef>& fields) {
    int16_t status;
    if (table_exists(database, name, &status)) return ENGINE_EXISTS;
    // When table_exists says no, status may still hold the error of a failed lookup; the write
    // begins only when there is none.
    if (status || (status = begin_write(database))) return status;
    if ((status = database.backend->create_table(name, fields))) after_write_failure(database);
    return status;
}

}  // namespace

int16_t engine_set_defaults(int, int max_tables, int max_record_buffers, int, int, const char*) {
    EngineState& state = engine();
    // Zero or a negative number leaves a limit as it was. A limit set below the number already
    // open closes nothing; it only refuses the next ones.
    if (max_tables > 0) state.max_tables = std::min(max_tables, most_handles);
    if (max_record_buffers > 0) state.max_records = std::min(max_record_buffers, most_handles);
    return ENGINE_OK;
}

int16_t engine_init() {
    engine().ready = true;
    return ENGINE_OK;
}

int16_t engine_exit() {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    // The order matters: an unfinished batch is ended without a commit while its databases are
    // still there, then the buffers and handles go before the databases, since they point to
    // tables in them.
    if (state.batch) end_batch_transactions(false);
    state.batch = false;
    state.keep_reads = false;
    state.records.clear();
    state.tables.clear();
    state.databases.clear();
    engine_close_claims();
    state.ready = false;
    return ENGINE_OK;
}

int16_t engine_open_table(const char* path, int16_t* table, int index, int, const std::vector<FieldDef>* layout) {
    // Cleared before any check, so that an open refused early does not leave the reason of an
    // earlier one behind.
    table_problem.clear();
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    if (!table) return ENGINE_BAD_HANDLE;
    if (index != 0) return ENGINE_BAD_FIELD;
    // The limit counts handles, so a table opened twice counts twice.
    if (count_open(state.tables) >= state.max_tables) return ENGINE_TOO_MANY_OPEN;
    TablePath parts;
    if (!split_table_path(path, &parts)) return ENGINE_NO_SUCH_TABLE;
    int16_t status;
    std::string problem;
    Database* database = acquire_database(parts.directory, false, &status, &problem);
    if (!database) {
        if (!problem.empty()) table_problem = "Table " + parts.name + ": " + problem;
        return status;
    }
    Table* shared = acquire_table(*database, parts.name, layout, &status, &table_problem);
    if (!shared) {
        // Only a missing table gets its text here; for another status the text is whatever
        // acquire_table left.
        if (status == ENGINE_NO_SUCH_TABLE)
            table_problem = "Table " + parts.name + " is not in the database " + database->shown;
        // No handle will carry the hold taken on the database above, so it is given back here.
        release_database(database);
        return status;
    }
    auto handle = std::make_unique<TableHandle>();
    handle->table = shared;
    *table = add_handle(state.tables, std::move(handle));
    return ENGINE_OK;
}

const std::string& engine_table_problem() { return table_problem; }

int16_t engine_close_table(int16_t table) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    // The buffers point to the shared table too, so they go before this handle's hold on it is
    // released.
    close_records_of(table);
    release_table(handle->table);
    // The slot is emptied, not erased: erasing it would shift the numbers of all the handles after
    // it.
    engine().tables[table - 1].reset();
    return ENGINE_OK;
}

int16_t engine_open_record_buffer(int16_t table, int16_t* record) {
    TableHandle* handle;
    if (int16_t status = use_table(table, &handle)) return status;
    if (!record) return ENGINE_BAD_HANDLE;
    EngineState& state = engine();
    if (count_open(state.records) >= state.max_records) return ENGINE_TOO_MANY_OPEN;
    auto buffer = std::make_unique<RecordBuffer>();
    buffer->owner = table;
    buffer->table = handle->table;
    // One value for each column of this table, so a buffer fits only the table it was opened for.
    buffer->values.resize(handle->table->columns.size());
    *record = add_handle(state.records, std::move(buffer));
    return ENGINE_OK;
}

int16_t engine_close_record_buffer(int16_t record) {
    RecordBuffer* buffer;
    if (int16_t status = use_record(record, &buffer)) return status;
    engine().records[record - 1].reset();
    return ENGINE_OK;
}

std::string engine_database_path(const std::string& directory) {
    return (directory.empty() ? std::string(".") : directory) + "/tallyon.db";
}

bool engine_database_exists(const std::string& directory) {
    struct stat info;
    // stat follows a symbolic link to its target. A directory of that name, or a path that cannot
    // be looked up, counts as no books.
    return stat(engine_database_path(directory).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int engine_database_names(const std::string& directory) {
    struct stat info;
    if (stat(engine_database_path(directory).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    // The number of hard links to the file: 1 for an ordinary one, 2 when a second directory entry
    // leads to the same file, and 0 above when there is none. Symbolic links are not counted.
    return int(info.st_nlink);
}

bool engine_database_writable(const std::string& directory, std::string* problem) {
    const std::string database = engine_database_path(directory);
    if (!engine_database_exists(directory)) return true;
    for (const std::string& file : {database, database + "-wal", database + "-shm"}) {
        // SQLite makes the log and its index when it needs them, so either may be missing. The
        // database file itself may not: if it went after the check above, it is reported below.
        if (access(file.c_str(), F_OK) != 0 && errno == ENOENT && file != database) continue;
        if (access(file.c_str(), W_OK) != 0) {
            *problem = file + ": " + std::strerror(errno);
            return false;
        }
    }
    const std::string folder = directory.empty() ? "." : directory;
    // SQLite creates and removes the side files in this directory, so writable files alone are not
    // enough.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *problem = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int16_t engine_create_table(const char* path, const std::vector<FieldDef>& fields) {
    if (!engine().ready) return ENGINE_NOT_READY;
    TablePath parts;
    if (!split_table_path(path, &parts)) return ENGINE_NO_SUCH_TABLE;
    // Checked before the database is acquired, because that call may create it, and a bad list of
    // fields must not leave new books behind.
    if (!valid_fields(fields)) return ENGINE_BAD_FIELD;
    int16_t status;
    std::string problem;
    Database* database = acquire_database(parts.directory, true, &status, &problem);
    if (!database) return status;
    status = create_in(*database, parts.name, fields);
    release_database(database);
    return status;
}

// The write lock of every database in use is taken at once, so that a batch that has
// begun never meets a busy database part way through its writes.
int16_t engine_begin_batch() {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    if (state.batch) return ENGINE_EXISTS;
    // Set before the first begin_write, which so runs with the batch already marked as on; the
    // failure path below clears it again.
    state.batch = true;
    for (auto& [path, database] : state.databases) {
        if (database->users == 0) continue;
        if (int16_t status = begin_write(*database)) {
            // If the third of three databases is busy, the two already begun are ended without a
            // commit, so a batch holds every lock or none.
            end_batch_transactions(false);
            state.batch = false;
            return status;
        }
    }
    return ENGINE_OK;
}

int16_t engine_set_busy_wait(int milliseconds) {
    set_busy_wait(milliseconds > 0 ? milliseconds : DEFAULT_BUSY_WAIT_MS);
    // Databases already open are told at once. The engine need not be ready, so the wait can be
    // set before engine_init.
    for (auto& [path, database] : engine().databases) database->backend->set_busy_wait(busy_wait());
    return ENGINE_OK;
}

void engine_make_new_books_alone() { set_new_books_alone(); }

int16_t engine_end_batch(bool commit) {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    if (!state.batch) return ENGINE_NO_BATCH;
    int16_t status = end_batch_transactions(commit);
    // Cleared even when the commit failed: the batch is over either way, and the status is the
    // only sign of the failure.
    state.batch = false;
    return status;
}

int16_t engine_end_reads() {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    // While reads are kept this succeeds without ending anything, so callers need not know whether
    // someone asked to keep them.
    if (state.keep_reads) return ENGINE_OK;
    for (auto& [path, database] : state.databases) end_reads(*database);
    return ENGINE_OK;
}

int16_t engine_keep_reads(bool keep) {
    EngineState& state = engine();
    if (!state.ready) return ENGINE_NOT_READY;
    state.keep_reads = keep;
    // The flag is already false here when keep is, otherwise engine_end_reads would return without
    // ending the reads.
    return keep ? int16_t(ENGINE_OK) : engine_end_reads();
}

int16_t engine_books_version(const std::string& directory, int32_t* version) {
    if (!engine().ready) return ENGINE_NOT_READY;
    int16_t status;
    std::string problem;
    Database* database = acquire_database(directory, false, &status, &problem);
    if (!database) return status;
    // The version may only be read inside the reads' transaction or a batch, so one is begun
    // first.
    if (!(status = begin_reads(*database))) status = database->backend->books_version(version);
    release_database(database);
    return status;
}

int16_t engine_set_books_version(const std::string& directory, int32_t version) {
    if (!engine().ready) return ENGINE_NOT_READY;
    int16_t status;
    std::string problem;
    Database* database = acquire_database(directory, false, &status, &problem);
    if (!database) return status;
    // A begin_write that fails returns its status as it is; after_write_failure is called only
    // when the write itself failed.
    if (!(status = begin_write(*database)) && (status = database->backend->set_books_version(version)))
        after_write_failure(*database);
    release_database(database);
    return status;
}
