// The engine's inner state: the open databases, their tables, and the handles given out.
// One connection per database (an SQLite file, or a database on a server) is shared by
// every table handle of it; the tables of a connection are shared by their handles too,
// with one key index each.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_index.h"
#include "platform/engine/engine_read_ahead.h"
#include "platform/engine/engine_values.h"

struct Database;

struct Table {
    Database* database = nullptr;
    std::string name;  // as the database's schema spells it
    std::vector<Column> columns;
    std::unique_ptr<BackendTable> sql;
    // The keys of the table in key order from the first up to index_through, or all of
    // them once index_whole is set: scans from the first record extend it as they read
    // ahead, and record numbers beyond it read every key.
    KeyIndex index;
    std::optional<std::string> index_through;
    bool index_whole = false;
    // Advances with every change the engine learns of, its own or another connection's;
    // a record read at an older generation is read again.
    uint64_t generation = 1;
    // Advances whenever the engine forgets what it knew of the table; blocks read ahead
    // at an older snapshot are not used.
    uint64_t snapshot = 1;
    int users = 0;
};

// A database stays open, with its tables and their key indexes, after the last table of it
// is closed: the next action that opens it finds its record numbers at once. An SQLite
// database is given up when the file at its path is another one; every one at engine_exit.
struct Database {
    std::string place;  // the database file's canonical path, or the server's connection string
    std::string shown;  // as messages name it: the file, or the server and database
    bool on_server = false;
    std::pair<dev_t, ino_t> file_id{};  // the SQLite file the connection was opened on
    std::unique_ptr<Backend> backend;   // declared first: the tables' statements go before it closes
    bool in_batch = false;              // holds the open transaction of a batch
    bool reading = false;               // holds a read transaction shared by the reads that follow
    int users = 0;
    std::map<std::string, std::unique_ptr<Table>> tables;
};

struct TableHandle {
    Table* table = nullptr;
    std::optional<std::string> current_key;
    // The current record as read when it became current, valid at loaded_generation: a
    // row of the handle's block when it came from there (every change to a block comes
    // with a new generation, or with a copy into loaded first), else loaded.
    Row loaded;
    const Row* loaded_ahead = nullptr;
    uint64_t loaded_generation = 0;
    ReadAhead ahead;
    // The key of the last find and how many finds in a row came in key order. Once a block
    // read for such a find did not reach its key (finds_sparse), no block is read for finds
    // until a run of them in order is long again or the block answers one.
    std::optional<std::string> last_found;
    int finds_in_order = 0;
    bool finds_sparse = false;
};

struct RecordBuffer {
    int16_t owner = 0;  // the table handle it was opened on
    Table* table = nullptr;
    Row values;
};

struct EngineState {
    bool ready = false;
    bool batch = false;
    bool keep_reads = false;  // engine_end_reads leaves the read transactions open
    int max_tables = 16;
    int max_records = 32;
    std::map<std::string, std::unique_ptr<Database>> databases;
    std::vector<std::unique_ptr<TableHandle>> tables;  // handle n at index n - 1
    std::vector<std::unique_ptr<RecordBuffer>> records;
};

EngineState& engine();

// The database file of a directory, from the root through the directory's resolved path
// and, when the file is a symbolic link, the file it leads to; false when the directory
// cannot be resolved.
bool canonical_database_path(const std::string& directory, std::string* path);

struct TablePath {
    std::string directory;
    std::string name;
};
bool split_table_path(const char* path, TablePath* parts);

// Statuses of the lookups: ENGINE_NOT_READY, ENGINE_BAD_HANDLE.
int16_t use_table(int16_t handle, TableHandle** table);
int16_t use_record(int16_t handle, RecordBuffer** record);
// Both, and the buffer must be shaped for that table.
int16_t use_pair(int16_t table, int16_t record, TableHandle** t, RecordBuffer** r);

// The books of a directory, where engine_books_place finds them. An SQLite database that is
// missing gives ENGINE_NO_SUCH_TABLE unless create makes it; problem says why they cannot
// be opened.
Database* acquire_database(const std::string& directory, bool create, int16_t* status, std::string* problem);
void release_database(Database* database);
// Checks the table's columns against the engine's rules and, when given, the layout;
// ENGINE_BAD_TABLE with a plain line in problem when they differ.
Table* acquire_table(Database& database, const std::string& name, const std::vector<FieldDef>* layout, int16_t* status,
                     std::string* problem);
void release_table(Table* table);
// True when the table is in the database's schema (any case of its name).
bool table_exists(Database& database, const std::string& name, int16_t* status);

// Every read runs in a transaction: the batch's, or a read transaction that the reads
// share until a write or engine_end_reads. Beginning one notices changes made by other
// connections (once a transaction) and then forgets what the engine knew of that database.
int16_t begin_reads(Database& database);
void end_reads(Database& database);
// The key index holding every key of the table, read when it does not yet; inside the
// reads' transaction, so that it is built again when another connection has written.
int16_t ensure_index(Table& table);
// True when the index holds the key's place: the key is not above index_through.
bool index_knows(const Table& table, const std::string& key);
// Adds the keys of a block that continues the index's keys.
void extend_index(Table& table, const ReadAhead& block);
// The engine's own writes, in the index.
void index_insert(Table& table, const std::string& key);
void index_erase(Table& table, const std::string& key);
void forget_cached_state(Database& database);
// A report's ordered read of the database lets go of its statement, so that the reads'
// transaction can end; it goes on in the next one.
void stop_ordered_read(Database& database);

// Writes end the shared read transaction first, so that a write never has to upgrade a
// snapshot that another connection has moved past; inside a batch the first write to a
// database opens its transaction.
int16_t begin_write(Database& database);
// After a failed write; the batch's transaction may be gone with it.
void after_write_failure(Database& database);
int16_t end_batch_transactions(bool commit);
