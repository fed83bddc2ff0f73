// Screen tests over a real data directory: the six tables and the audit table made empty
// in a temporary directory that becomes the current one, with helpers to put records in
// and read them. With TALLYON_TEST_BOOKS the tables are made in a database of the test's
// own on the test server that the directory's tallyon.books names, unless the fixture keeps
// to SQLite, and the SQL helpers say their SQLite statements in PostgreSQL there
// (server_sql.h).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "screen_fixture.h"
#include "server_books.h"

class BooksTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes one record: fill sets the slot's record instance (cleared first).
    static void insert(int slot, const std::function<void()>& fill);
    // Reads the record with this key into the slot's instance; false when there is none.
    static bool fetch(int slot, const std::string& key);
    static int count(int slot);

    static void add_company(const char* name, int32_t next_bill = 101);
    static void add_customer(int number, const char* name);
    static void add_service(int code, const char* description, char taxable = 'N', double price = 10.0);

    // Whether the test's books are on the test server; a fixture of what only SQLite's
    // books have (their file, their lock) says false.
    virtual bool books_on_server() const { return !test_server().empty(); }
    bool on_server() const { return server_ != nullptr; }
    // The connection string of the test's database on the server; "" on SQLite.
    std::string server_connection() const { return server_ ? server_->connection() : ""; }

    // The books' database file, and SQL on the books behind the engine's back (books_sql.h,
    // on a server server_sql.h).
    std::string database() const;
    void sql(const std::string& statements) const;
    std::string query(const std::string& statement) const;
    // Every record of every table, numbers exact: the whole books, to compare before and after.
    std::string books() const;

    std::filesystem::path dir_;

private:
    std::filesystem::path old_cwd_;
    std::unique_ptr<ServerDatabase> server_;
};

// Skips a test of what only SQLite's books have when its books are on the server.
#define SQLITE_BOOKS_ONLY(why)                                        \
    do {                                                              \
        if (on_server()) GTEST_SKIP() << "SQLite's books only: " why; \
    } while (false)
