// What differs between the two places the engine keeps its tables, SQLite's database file in
// the data directory and a database on a PostgreSQL server: the connection, its
// transactions and the statements. Everything else (handles, key indexes, read-ahead, field
// values, dates, the layout check) is the engine's own and the same for both.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/engine_values.h"

// How a backend names its column types and the collation of keys compared as bytes.
struct Dialect {
    const char* text;
    const char* integer;
    const char* real;
    const char* bytewise;        // the collation named in a problem
    const char* other_bytewise;  // another name of it, or nullptr
};

// A column as the table's schema declares it.
struct DeclaredColumn {
    std::string name;
    std::string type;  // empty when none is declared
    bool in_key = false;
};

struct TableShape {
    std::string name;  // as the schema spells it
    std::vector<DeclaredColumn> columns;
    std::string key_collation;  // of the primary key's first column; empty without a key
    // What else keeps the table from being one of the engine's, checked after its columns.
    std::string other_problem;
};

// The statements of one table, prepared for its columns. Rows hold the columns in order.
class BackendTable {
public:
    virtual ~BackendTable() = default;
    // The record of a key, and the one before it in key order: ENGINE_NOT_FOUND for none.
    virtual int16_t row(const std::string& key, Row* row) = 0;
    virtual int16_t before(const std::string& key, Row* row) = 0;
    // At most limit records that follow the key in key order (the first ones for none),
    // read over the rows already there so that their texts keep their storage.
    virtual int16_t rows(const std::string* after, size_t limit, std::deque<Row>* rows) = 0;
    // Every key, in order.
    virtual int16_t keys(const std::function<void(std::string_view)>& each) = 0;
    // How many records there are, in one statement.
    virtual int16_t count(int64_t* count) = 0;
    // ENGINE_DUPLICATE_KEY when the key is there.
    virtual int16_t insert(const Row& row) = 0;
    // Replaces the record of old_key: ENGINE_NO_RECORD when there is none, and
    // ENGINE_DUPLICATE_KEY when the row's key, not old_key, is another record's.
    virtual int16_t update(const Row& row, const std::string& old_key) = 0;
    // ENGINE_NO_RECORD when there is none.
    virtual int16_t erase(const std::string& key) = 0;
};

// A report's read as a backend runs it: the columns of the table's record and of a child
// joined to it, the order and the children's key range as the engine was asked.
struct OrderedQuery {
    std::string table;
    std::vector<Column> columns;
    std::string child_table;  // empty: no children
    std::vector<Column> child_columns;
    const OrderedRead* read = nullptr;
};

// One prepared statement for every record in order with each of its children, a row of
// the two a child (the child's columns blank for a record without one).
class BackendOrderedRead {
public:
    virtual ~BackendOrderedRead() = default;
    // From the first record, or after the record of this order text and key.
    virtual int16_t start(const std::string* after_order, const std::string* after_key) = 0;
    // The next row: the record, its child (empty for none) and the record's order text;
    // ENGINE_END_OF_TABLE after the last. A row of the record whose key is same_as (when
    // given) sets *same and reads its child alone.
    virtual int16_t next(Row* record, Row* child, std::string* order, const std::string* same_as, bool* same) = 0;
    // Lets go of the statement and of what it holds of the reads' transaction.
    virtual void stop() = 0;
};

// One open database. Outside a batch every write is its own committed transaction.
class Backend {
public:
    virtual ~Backend() = default;
    virtual const Dialect& dialect() const = 0;

    // A read transaction for the reads that follow, one moment of the books; others_wrote
    // says whether another connection has written since this one last looked.
    virtual int16_t begin_reads(bool* others_wrote) = 0;
    virtual void end_reads() = 0;
    // The transaction of a batch, holding the books' write lock from its beginning.
    virtual int16_t begin_batch(bool* others_wrote) = 0;
    virtual int16_t end_batch(bool commit) = 0;
    // After a failed write inside the batch: true when the batch's transaction went with it.
    virtual bool batch_lost() = 0;
    virtual void set_busy_wait(int milliseconds) = 0;

    // ENGINE_NO_SUCH_TABLE when the table is not there (any case of its name).
    virtual int16_t describe(const std::string& name, TableShape* shape) = 0;
    virtual int16_t create_table(const std::string& name, const std::vector<FieldDef>& fields) = 0;
    // Deletes every record of the table, inside the batch.
    virtual int16_t empty_table(const std::string& name) = 0;
    virtual int16_t prepare(const std::string& name, const std::vector<Column>& columns,
                            std::unique_ptr<BackendTable>* table) = 0;
    virtual int16_t prepare_ordered(const OrderedQuery& query, std::unique_ptr<BackendOrderedRead>* read) = 0;
    // The records of a table whose field's whole number lies in a range, and those of them
    // whose number field is not 0 (none asked when nonzero is past the columns).
    virtual int16_t count_in_range(const std::string& table, const std::vector<Column>& columns, size_t field,
                                   size_t nonzero, int64_t low, int64_t high, int64_t* count,
                                   int64_t* nonzero_count) = 0;
    // Inside the reads' transaction or the batch.
    virtual int16_t books_version(int32_t* version) = 0;
    virtual int16_t set_books_version(int32_t version) = 0;

    // A connection to a server can break; SQLite's file stays open.
    virtual bool connection_lost() const { return false; }
    // Connects again, with every statement prepared again: ENGINE_SERVER_LOST when the
    // server cannot be reached.
    virtual int16_t reconnect() { return ENGINE_OK; }
    // Inside the batch, the confirmation's id written with its writes; and whether it is
    // there (engine_note_confirmation).
    virtual int16_t note_confirmation(const std::string&) { return ENGINE_OK; }
    virtual int16_t confirmation_stored(const std::string&, bool* stored) {
        *stored = false;
        return ENGINE_OK;
    }
};

// How long every connection waits for books held busy before it gives ENGINE_BUSY.
constexpr int DEFAULT_BUSY_WAIT_MS = 2000;
int busy_wait();
void set_busy_wait(int milliseconds);
// Whether SQLite books made new wait for their first batch to take the write-ahead log.
bool new_books_made_alone();
void set_new_books_alone();

// The database file at path; with create set it is made, its owner's alone, when missing.
std::unique_ptr<Backend> open_sqlite_books(const std::string& path, bool create, int16_t* status, std::string* problem);
// A database file opened for reading alone, such as a backup to copy from.
std::unique_ptr<Backend> read_sqlite_file(const std::string& path, int16_t* status, std::string* problem);
// The books in the database a connection string names. Without create, a database that
// holds no books of this engine gives ENGINE_NO_SUCH_TABLE; with it, the engine's own
// table is made with the first table. problem says why a connection failed.
std::unique_ptr<Backend> open_server_books(const std::string& connection, bool create, int16_t* status,
                                           std::string* problem);

// Copies the tables of the list with their records, and the books' version, from one open
// database to another (engine_copy_books): the source read in one read transaction, the
// target written in one batch. With replace the target's tables are there and are emptied
// first; without it they are made. Then every record is compared with the source at the
// same moment. Unless copied, the reason is in problem; when the copy failed the batch
// was undone, when it differs it was committed.
enum class CopyOutcome { copied, failed, differs };
CopyOutcome copy_books(Backend& from, Backend& to, const std::vector<TableLayout>& tables, bool replace, long* records,
                       std::string* problem);
// The number of programs connected to the database of a connection string
// (engine_programs_on_server); -1 with the reason in problem.
int programs_on_server(const std::string& connection, std::string* problem);

// Why a table of this shape cannot be opened as one of the engine's (with the layout, when
// given): one plain line naming the table, empty when it can.
std::string table_shape_problem(const TableShape& shape, const Dialect& dialect, const std::vector<FieldDef>* layout);
// The SQL of an ordered read's parts in a dialect: each part of a record of the alias as a
// text, and the parts joined, cut and folded as the order compares them.
struct KeyPartSql {
    std::string (*whole)(const std::string& column, bool is_text);
    std::string (*text)(const std::string& column, int width);
    std::string (*number)(const std::string& whole, int width, bool zero_padded);
    std::string (*order)(const std::string& joined, size_t length);
};
// The text of the parts, or an empty string with ENGINE_BAD_FIELD in status when a part
// names a field the columns do not have or one of the wrong kind.
std::string key_parts_sql(const std::vector<KeyPart>& parts, const std::vector<Column>& columns,
                          const std::string& alias, const KeyPartSql& dialect, int16_t* status);

// The whole number of the read's filter field, or an empty string for a read without a
// filter; ENGINE_BAD_FIELD in status for a field the columns do not have or a real one.
std::string filter_sql(const OrderedRead& read, const std::vector<Column>& columns, const std::string& alias,
                       const KeyPartSql& dialect, int16_t* status);

// Which columns a read takes (only: the field numbers read; empty, every field; the key
// always). ENGINE_BAD_FIELD in status for a field the columns do not have.
std::vector<bool> columns_read(const std::vector<Column>& columns, const std::vector<int>& only, int16_t* status);
// The select list of a read's columns: each column, or NULL for one the read leaves out.
std::string read_columns_sql(const std::vector<Column>& columns, const std::vector<int>& only, const std::string& alias,
                             int16_t* status);

// The declared type of a field's kind in a dialect.
const char* declared_type(const Dialect& dialect, ColumnKind kind);

// The claims of engine.h as the place of the books keeps them, in locks that go with the
// program however it ends and never wait; engine_claims counts what the program holds and
// asks for a lock only when that changes.
enum class ClaimLock { taken, refused, failed };
// The book's lock a program needs: shared while it holds a claim on a record, whole while
// it holds the whole book (which keeps every other program from sharing it).
enum class BookHold { none, shared, whole };

class BackendClaims {
public:
    virtual ~BackendClaims() = default;  // every lock goes with it
    // A step up may be refused; a step down, or the hold already held, is always taken.
    virtual ClaimLock hold_book(BookHold hold) = 0;
    virtual ClaimLock lock_record(int kind, int32_t number) = 0;
    virtual void unlock_record(int kind, int32_t number) = 0;
    // True when the lock of a record this program claimed went with a connection to the
    // server that broke, and could not be taken again on the new one.
    virtual bool lost(int kind, int32_t number) = 0;
    // Every lock, the records' and the book's.
    virtual void unlock_all() = 0;
    // "user on terminal" of the program whose lock keeps this one from the book or from the
    // record; "" when none does or it cannot be told.
    virtual std::string book_holder() = 0;
    virtual std::string record_holder(int kind, int32_t number) = 0;
    // How many other programs hold a claim.
    virtual int programs_holding_claims() = 0;
    // In a process forked from the one that joined the books: lets go of them without
    // touching what the parent holds.
    virtual void forsake() = 0;
};

// The claims file beside the database of a directory (see engine_claims_file.h), and the
// advisory locks of a connection of their own to the books on a server (see
// engine_server_claims.cpp). ENGINE_NO_SUCH_TABLE when there are no books, ENGINE_IO_ERROR
// when the claims cannot be kept; either with the reason in problem.
std::unique_ptr<BackendClaims> open_sqlite_claims(const std::string& directory, int16_t* status, std::string* problem);
std::unique_ptr<BackendClaims> open_server_claims(const std::string& connection, int16_t* status, std::string* problem);
