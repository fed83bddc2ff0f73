// Thin RAII wrappers over the SQLite C interface, for the engine's own use.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

// How long a connection waits for a database another process holds busy.
constexpr int DEFAULT_BUSY_WAIT_MS = 2000;
int busy_wait();
void set_busy_wait(int milliseconds);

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
    explicit StatementRun(const Statement& statement) : statement_(statement.get()) {}
    ~StatementRun();
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

    int step() { return sqlite3_step(statement_); }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

std::string quote_identifier(const std::string& name);
// Runs a fixed statement text of the engine (no outside text in it).
int execute(sqlite3* db, const std::string& sql);
int16_t status_from_sqlite(int result);
