/*
 * Turns a SQLite database into text that can be compared as a string. append_rows runs a query and
 * writes each row through value_text; books_dump uses it first for the table names and then for
 * each table, and integrity_check uses it for SQLite's own report. Each call opens its own
 * connection and closes it on return.
 */
#include "books_dump.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

// Owns the connection; a null db means that opening failed. Without the create flag a missing file
// is an error and no empty database appears. SQLite can hand back a handle even on failure, so
// that one is closed too.
struct Database {
    sqlite3* db = nullptr;
    explicit Database(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) close();
    }
    ~Database() { close(); }
    void close() {
        sqlite3_close(db);
        db = nullptr;
    }
};

// Quotes keep the text '1' apart from the number 1. Seventeen digits are enough to tell any two
// doubles apart: 0.1 becomes 0.10000000000000001.
std::string value_text(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return "NULL";
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, column));
        return text;
    }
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
    // Finalized on errors too, since sqlite3_close refuses a connection with live statements. Rows
    // already appended stay in out, so callers drop it on false.
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

}  // namespace

std::string books_dump(const std::string& database_path) {
    Database books(database_path);
    if (!books.db) return "";
    std::string names;
    if (!append_rows(books.db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", &names))
        return "";
    std::string dump;
    size_t at = 0;
    while (at < names.size()) {
        size_t end = names.find('\n', at);
        // For 'TK_SC' at 0 the newline is at 7, so this takes 5 characters from 1.
        std::string name = names.substr(at + 1, end - at - 2);  // the quotes of value_text off
        at = end + 1;
        dump += "[" + name + "]\n";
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
    // The report came through value_text, so a sound file reads 'ok' with its quotes.
    return result == "'ok'" ? "ok" : result;
}
