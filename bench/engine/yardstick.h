// The yardstick connection of the engine benchmark: plain SQLite on the book's database
// file, with prepared queries, and the columns of a row read as a get operation reads a
// record's fields.
#pragma once

#include <sqlite3.h>

#include <string>

#include "bench_support.h"

namespace engine_bench {

extern sqlite3* sql;

// Opens the connection on the book, with the engine's durability.
void open_yardstick(const std::string& book);

struct Query {
    explicit Query(const std::string& text) {
        if (sqlite3_prepare_v2(sql, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            fail(std::string(sqlite3_errmsg(sql)) + " in " + text);
    }
    ~Query() { sqlite3_finalize(statement); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& text(int index, const char* value) {
        sqlite3_bind_text(statement, index, value, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Query& integer(int index, long long value) {
        sqlite3_bind_int64(statement, index, value);
        return *this;
    }
    bool row() {
        int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail(sqlite3_errmsg(sql));
        return false;
    }
    void run() {
        while (row()) {
        }
        sqlite3_reset(statement);
    }
    void reset() { sqlite3_reset(statement); }
    const char* column_text(int column) {
        const unsigned char* value = sqlite3_column_text(statement, column);
        return value ? reinterpret_cast<const char*>(value) : "";
    }
    long long column_integer(int column) { return sqlite3_column_int64(statement, column); }
    double column_number(int column) { return sqlite3_column_double(statement, column); }

    sqlite3_stmt* statement = nullptr;
};

void execute(const char* text);

// What a get operation does with a row: every column into a variable of its own.
struct Columns {
    char texts[16][64];
    double numbers[16];
    long long integers[16];
};
extern Columns columns;

void read_columns(Query& query);

// Column numbers of the rows that the yardsticks read with SELECT *.
constexpr int H_NUMBER = 0, H_DATE = 9, H_PRINTED = 10, H_AMOUNT = 11, H_BALANCE = 13;
constexpr int L_EXTENSION = 7;
constexpr int R_DATE = 2, R_AMOUNT = 3;

// Every field of a bill header written back by its key, as the engine writes a record
// whose key stays.
extern const char* const UPDATE_HEADER;

// The key range of a bill's lines or receipts ("%05ld%02d"), from a bill number column.
std::string sequence_range(const char* key_column, const char* bill_column);

}  // namespace engine_bench
