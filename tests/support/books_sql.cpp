/*
 * Runs SQL on an SQLite file over a connection that lives only for the one call, and gives back
 * text or a test result. A Database object opens the file, adds the day function to that
 * connection and closes it when the call returns. The dumps and the integrity check collect their
 * rows through append_rows, which writes values with value_text, while query_on steps its
 * statement itself and so returns plain text without quotes. A failed open leaves a null handle,
 * which the callers test before use.
 */
#include "books_sql.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

#include "day_numbers.h"

namespace {

// The day number of the date text that is the function's one argument.
void day_function(sqlite3_context* context, int, sqlite3_value** arguments) {
    // SQLite gives a null pointer for an SQL NULL, and no std::string may be built from that.
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    sqlite3_result_int(context, day_of(text ? reinterpret_cast<const char*>(text) : ""));
}

struct Database {
    sqlite3* db = nullptr;
    // Neither mode used here includes SQLITE_OPEN_CREATE, so a path without a file fails to open
    // instead of making an empty database.
    explicit Database(const std::string& path, int mode = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(path.c_str(), &db, mode, nullptr) != SQLITE_OK) {
            // A failed open can still leave a handle that must be closed; close also nulls db,
            // which is how callers see the failure.
            close();
            return;
        }
        sqlite3_create_function(db, "day", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, day_function, nullptr,
                                nullptr);
    }
    ~Database() { close(); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    void close() {
        // SQLite refuses to close a connection with unfinalized statements, so users finalize
        // theirs first. Closing a null handle does nothing.
        sqlite3_close(db);
        db = nullptr;
    }
};

std::string value_text(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        char text[40];
        // Seventeen significant digits tell any two different doubles apart: 0.1 is written as
        // 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, column));
        return text;
    }
    // The quotes keep the text '12' apart from the integer 12, and the text 'NULL' from a null.
    default: {
        const unsigned char* text = sqlite3_column_text(statement, column);
        std::string quoted = "'";
        if (text) quoted += reinterpret_cast<const char*>(text);
        quoted += '\'';
        return quoted;
    }
    }
}

// Each row of the query as a line of its values.
bool append_rows(sqlite3* db, const std::string& query, std::string* out) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column) *out += '|';
            *out += value_text(statement, column);
        }
        *out += '\n';
    }
    sqlite3_finalize(statement);
    // Any result but a row ends the loop, and only SQLITE_DONE means that all rows came. After an
    // error out still holds the earlier rows, so callers drop it.
    return result == SQLITE_DONE;
}

}  // namespace

testing::AssertionResult sql_on(const std::string& database_path, const std::string& statements) {
    Database books(database_path);
    if (!books.db) return testing::AssertionFailure() << "cannot open " << database_path;
    char* error = nullptr;
    int status = sqlite3_exec(books.db, statements.c_str(), nullptr, nullptr, &error);
    testing::AssertionResult result = status == SQLITE_OK ? testing::AssertionSuccess()
                                                          : testing::AssertionFailure()
                                                                << statements << ": " << (error ? error : "failed");
    // The message is SQLite's memory; it has been copied into the result by now.
    sqlite3_free(error);
    return result;
}

std::string query_on(const std::string& database_path, const std::string& query) {
    Database books(database_path, SQLITE_OPEN_READONLY);
    std::string result;
    sqlite3_stmt* statement = nullptr;
    if (books.db && sqlite3_prepare_v2(books.db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        result = text ? reinterpret_cast<const char*>(text) : "";
    }
    // Finalizing also ends the life of the column text, copied above. A null statement, left by a
    // failed open or prepare, is accepted.
    sqlite3_finalize(statement);
    return result;
}

std::string books_dump(const std::string& database_path) { return books_dump_without(database_path, ""); }

std::string books_dump_without(const std::string& database_path, const std::string& left_out) {
    Database books(database_path);
    if (!books.db) return "";
    std::string names;
    if (!append_rows(books.db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", &names)) return "";
    std::string dump;
    size_t at = 0;
    while (at < names.size()) {
        size_t end = names.find('\n', at);
        // For the line 'bills' with at 0, end is 7, so five characters from position 1 give bills.
        std::string name = names.substr(at + 1, end - at - 2);  // the quotes of value_text off
        at = end + 1;
        dump += "[" + name + "]\n";
        if (name == left_out) continue;
        if (!append_rows(books.db, "SELECT * FROM \"" + name + "\" ORDER BY 1", &dump)) return "";
    }
    return dump;
}

std::string integrity_check(const std::string& database_path) {
    Database books(database_path);
    if (!books.db) return "cannot open " + database_path;
    std::string result;
    if (!append_rows(books.db, "PRAGMA integrity_check", &result)) return "the check failed";
    while (!result.empty() && result.back() == '\n') result.pop_back();
    return result == "'ok'" ? "ok" : result;
}
