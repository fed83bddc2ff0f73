// Thin RAII wrappers over the SQLite C interface and the engine's values in SQLite, for the
// SQLite backend and the copies of its files.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine_values.h"

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing database file, or with create set makes it when it is missing.
    // A database busy in another process is waited for busy_wait() milliseconds.
    int open(const std::string& path, bool create);
    // Opens an existing database file for reading alone.
    int open_read_only(const std::string& path);
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    // The SQL text is the engine's own, with identifiers quoted by quote_identifier.
    int prepare(sqlite3* db, const std::string& sql);
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// One execution of a prepared statement. Resetting on scope exit matters: a statement
// left mid-step would keep its read transaction open between engine calls.
class StatementRun {
public:
    // bound_whole: every parameter is bound again before each step (a record's insert or
    // update), so the bindings need not be cleared after it.
    explicit StatementRun(const Statement& statement, bool bound_whole = false)
        : statement_(statement.get()), clear_bindings_(!bound_whole) {}
    ~StatementRun();
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

    int step() { return sqlite3_step(statement_); }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
    bool clear_bindings_;
};

// Runs a fixed statement text of the engine (no outside text in it).
int execute(sqlite3* db, const std::string& sql);
int16_t status_from_sqlite(int result);

// The declared types TEXT, INTEGER and REAL, so that SQLite's affinity never turns one
// kind of value into another; keys compare as bytes with BINARY.
struct Dialect;
const Dialect& sqlite_dialect();

// Binds the values of a row to the parameters first .. first + size - 1.
void bind_row(sqlite3_stmt* statement, int first, const Row& row);
void bind_text(sqlite3_stmt* statement, int index, const std::string& text);
// Reads the result columns 0 .. columns.size() - 1 into a row.
void read_row(sqlite3_stmt* statement, const std::vector<Column>& columns, Row* row);
// The same from the result column first on.
void read_row_from(sqlite3_stmt* statement, int first, const std::vector<Column>& columns, Row* row);
// The columns marked read from the result column first on, one after another; the others
// come as NULL.
void read_selected_from(sqlite3_stmt* statement, int first, const std::vector<Column>& columns,
                        const std::vector<bool>& read, Row* row);

struct TableShape;
// The shape of a table as SQLite's schema declares it; ENGINE_NO_SUCH_TABLE when it is not
// there (any case of its name).
int16_t describe_sqlite_table(sqlite3* db, const std::string& name, TableShape* shape);
