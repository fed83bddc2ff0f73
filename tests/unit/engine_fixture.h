// A data directory of its own for each engine test, with a small table "T" in it: in
// SQLite's file there, or with TALLYON_TEST_BOOKS in a database of its own on the test
// server that the directory's tallyon.books names.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "server_books.h"

class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallyon-engine-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Fields of "T": 1 key, 2 name, 3 count (short), 4 total (long), 5 amount (number), 6 day (date).
inline const std::vector<FieldDef> test_fields = {
    {"key", FieldType::alpha, 8},      {"name", FieldType::alpha, 20},   {"count", FieldType::short_int, 0},
    {"total", FieldType::long_int, 0}, {"amount", FieldType::number, 0}, {"day", FieldType::date, 0},
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The books a developer works on are never a test's.
        unsetenv("TALLYON_BOOKS");
        if (on_server()) {
            server = std::make_unique<ServerDatabase>();
            name_server_in(dir.path(), server->connection());
        }
        ASSERT_EQ(engine_init(), ENGINE_OK);
        ASSERT_EQ(engine_create_table(path("T").c_str(), test_fields), ENGINE_OK);
    }
    void TearDown() override {
        engine_exit();
        engine_set_defaults(0, 16, 32, 0, 0, nullptr);
    }

    // Whether the test's books are on the test server. A fixture of SQLite's own matters
    // (its lock, its files) says false.
    virtual bool on_server() const { return !test_server().empty(); }

    std::string path(const std::string& table) const { return dir.path() + "/" + table; }

    // Opens a table and a record buffer on it.
    void open(const std::string& table, int16_t* handle, int16_t* record) {
        ASSERT_EQ(engine_open_table(path(table).c_str(), handle, 0, 1), ENGINE_OK);
        ASSERT_EQ(engine_open_record_buffer(*handle, record), ENGINE_OK);
    }
    void open_t() { open("T", &t, &r); }

    int16_t insert(const std::string& key, const std::string& name = "x") {
        engine_empty_record(r);
        engine_put_alpha(r, 1, key.c_str());
        engine_put_alpha(r, 2, name.c_str());
        return engine_insert_record(t, r);
    }
    void insert_all(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) ASSERT_EQ(insert(key), ENGINE_OK) << key;
    }

    // Field 1 of the current record, read through get_record.
    std::string current_key() {
        if (engine_get_record(t, r) != ENGINE_OK) return "<none>";
        return alpha(1);
    }
    std::string alpha(int field, int size = 64) {
        std::vector<char> text(size_t(size), '?');
        engine_get_alpha(r, field, size, text.data());
        return text.data();
    }
    int32_t number_of_current() {
        int32_t number = -1;
        return engine_current_record_number(t, &number) == ENGINE_OK ? number : -1;
    }
    int32_t count() {
        int32_t n = -1;
        EXPECT_EQ(engine_record_count(t, &n), ENGINE_OK);
        return n;
    }
    std::vector<std::string> scan() {
        std::vector<std::string> keys;
        for (int16_t s = engine_first_record(t); s == ENGINE_OK; s = engine_next_record(t))
            keys.push_back(current_key());
        return keys;
    }

    TempDirectory dir;
    std::unique_ptr<ServerDatabase> server;
    int16_t t = -1, r = -1;
};

// Skips a test of what only SQLite's books have.
#define SQLITE_BOOKS_ONLY(why)                                        \
    do {                                                              \
        if (on_server()) GTEST_SKIP() << "SQLite's books only: " why; \
    } while (false)

// A connection of another program to the books of a directory, in SQL: a plain SQLite
// connection to its database file, or a libpq one to the database its tallyon.books
// names. exec gives 0 (SQLITE_OK) when every statement ran.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& directory) {
        std::ifstream named(directory + "/tallyon.books");
        std::string connection;
        if (std::getline(named, connection)) {
            server_ = PQconnectdb(connection.c_str());
            if (PQstatus(server_) != CONNECTION_OK) throw std::runtime_error("cannot reach the test database");
            PQsetNoticeProcessor(
                server_, [](void*, const char*) {}, nullptr);
            return;
        }
        if (sqlite3_open_v2(engine_database_path(directory).c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
    }
    ~OtherConnection() {
        sqlite3_close(db_);
        PQfinish(server_);
    }
    bool on_server() const { return server_ != nullptr; }
    int exec(const std::string& sql) {
        if (!server_) return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        PGresult* result = PQexec(server_, sql.c_str());
        ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? 0 : 1;
    }
    sqlite3* get() const { return db_; }
    // The first column of the first row; "" for none or NULL.
    std::string text(const std::string& sql) {
        std::string result;
        if (server_) {
            PGresult* rows = PQexec(server_, sql.c_str());
            if (PQresultStatus(rows) == PGRES_TUPLES_OK && PQntuples(rows) > 0 && !PQgetisnull(rows, 0, 0))
                result = PQgetvalue(rows, 0, 0);
            PQclear(rows);
            return result;
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return result;
    }
    // The one of the two statements that fits the books.
    std::string text(const std::string& sqlite, const std::string& server) { return text(server_ ? server : sqlite); }
    // The tables of the books that the program's layouts could name, in name order.
    std::string tables() {
        return text(
            "SELECT group_concat(name) FROM (SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name)",
            "SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class WHERE relkind = 'r'"
            " AND relnamespace = to_regnamespace(current_schema())"
            " AND relname NOT IN ('tallyon_engine', 'tallyon_confirmations')");
    }
    // Takes the books' write lock, as another program in a transaction that writes holds it,
    // until exec("ROLLBACK").
    int hold_write_lock() {
        return exec(server_ ? "BEGIN; SELECT changes FROM tallyon_engine FOR UPDATE" : "BEGIN IMMEDIATE");
    }
    // Tries to take it without waiting.
    int try_write_lock() {
        if (!server_) {
            sqlite3_busy_timeout(db_, 0);
            return exec("BEGIN IMMEDIATE");
        }
        PGresult* result = PQexec(server_,
                                  "SET lock_timeout = 1; BEGIN; SELECT changes FROM tallyon_engine FOR UPDATE");
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        int status = PQresultStatus(result) == PGRES_TUPLES_OK ? SQLITE_OK
                     : state && std::string(state) == "55P03"  ? SQLITE_BUSY
                                                               : SQLITE_ERROR;
        PQclear(result);
        return status;
    }

private:
    sqlite3* db_ = nullptr;
    PGconn* server_ = nullptr;
};
