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
    virtual int16_t prepare(const std::string& name, const std::vector<Column>& columns,
                            std::unique_ptr<BackendTable>* table) = 0;
    virtual int16_t prepare_ordered(const OrderedQuery& query, std::unique_ptr<BackendOrderedRead>* read) = 0;
    // The records of a table whose field's whole number lies in a range, and those of them
    // whose number field is not 0 (none asked when nonzero is past the columns).
    virtual int16_t count_in_range(const std::string& table, const std::vector<Column>& columns, size_t field,
                                   size_t nonzero, int64_t low, int64_t high, int64_t* count, int64_t* nonzero_count) = 0;
    // Inside the reads' transaction or the batch.
    virtual int16_t books_version(int32_t* version) = 0;
    virtual int16_t set_books_version(int32_t version) = 0;
};

// How long every connection waits for books held busy before it gives ENGINE_BUSY.
constexpr int DEFAULT_BUSY_WAIT_MS = 2000;
int busy_wait();
void set_busy_wait(int milliseconds);

// The database file at path; with create set it is made, its owner's alone, when missing.
std::unique_ptr<Backend> open_sqlite_books(const std::string& path, bool create, int16_t* status,
                                           std::string* problem);
// The books in the database a connection string names. Without create, a database that
// holds no books of this engine gives ENGINE_NO_SUCH_TABLE; with it, the engine's own
// table is made with the first table. problem says why a connection failed.
std::unique_ptr<Backend> open_server_books(const std::string& connection, bool create, int16_t* status,
                                           std::string* problem);

// Why a table of this shape cannot be opened as one of the engine's (with the layout, when
// given): one plain line naming the table, empty when it can.
std::string table_shape_problem(const TableShape& shape, const Dialect& dialect,
                                const std::vector<FieldDef>* layout);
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

// The declared type of a field's kind in a dialect.
const char* declared_type(const Dialect& dialect, ColumnKind kind);
