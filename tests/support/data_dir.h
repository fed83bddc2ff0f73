// A data directory made by the setup tool in a temporary place, removed afterwards.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "stored_books.h"

class ServerDatabase;

// Where the setup tool makes a data directory's books: SQLite's file in it, or with
// TALLYON_TEST_BOOKS a database of its own on the test server (SQLite's without).
enum class TestBooks { sqlite, on_test_server };

class DataDir {
public:
    // Runs tallyon-setup with these extra arguments (for example "--demo").
    explicit DataDir(const std::string& company = "Harbor Light Services", const std::string& extra = "",
                     TestBooks books = TestBooks::sqlite);
    ~DataDir();
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string database() const;
    bool on_server() const { return server_ != nullptr; }
    // SQL on the books behind the program's back (books_sql.h, on a server server_sql.h).
    void sql(const std::string& statements) const;
    std::string query(const std::string& statement) const;
    // Every record of the books (books_dump, server_books_dump) but those of the table
    // left_out, whose name alone is listed; "" when they cannot be read.
    std::string books(const std::string& left_out = "") const;
    // SQLite's integrity check of the file, "ok" when it is sound; on a server "ok" when the
    // books can be read.
    std::string integrity() const;
    // The bills, their lines and the next bill number as they stand (stored_books.h).
    StoredBooks stored() const;
    // Keeps the books as they are, and puts them back as they were kept, whatever a
    // killed program left in the directory or the database.
    void keep_books();
    void put_kept_books_back();

private:
    std::filesystem::path path_;
    std::unique_ptr<ServerDatabase> server_;
    std::string kept_;  // the kept books: a copy of the directory, or a database on the server
};

// Runs a command line; returns its exit status.
int run_command(const std::string& command);

struct TmuxOptions;
class TmuxSession;
namespace testing {
class AssertionResult;
}

// The program in a real terminal in this data directory, on the tests' fixed date.
TmuxOptions program_in(const DataDir& data);
// Waits for the title screen, passes it and waits for the main menu.
testing::AssertionResult reach_main_menu(TmuxSession& tm);
