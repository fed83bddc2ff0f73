// A plain SQLite connection to the database of a book's directory: the yardstick the
// benchmarks set beside the program. Every failure ends the benchmark (fail()).
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

struct Database {
    // Read only, or for writing with the engine's durability (a write-ahead log and full
    // syncs), so that both sides pay the same for a commit.
    enum Mode { reading, writing };
    explicit Database(const std::filesystem::path& dir, Mode mode = reading);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const std::string& sql) const;
    sqlite3_stmt* prepare(const std::string& sql) const;
    // The first column of the first row as a number; -1 when there is no row.
    long number(const std::string& sql) const;
    // Runs a prepared statement that returns no rows and resets it for the next use.
    void step(sqlite3_stmt* statement) const;

    sqlite3* db = nullptr;
};
