/*
 * Keeps one plain SQLite connection, sql, on which the yardstick queries run, and one shared row
 * buffer, columns. open_yardstick has to come before any Query or execute, because both use sql as
 * it stands. read_columns copies the current row of a stepped Query into columns, where the next
 * call overwrites it. Errors in opening the book or running SQL go to fail.
 */
#include "yardstick.h"

#include <algorithm>
#include <cstring>

#include "bench_support.h"
#include "platform/engine.h"

namespace engine_bench {

sqlite3* sql = nullptr;
Columns columns;

void open_yardstick(const std::string& book) {
    if (sqlite3_open_v2(engine_database_path(book).c_str(), &sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        fail("cannot open the book");
    sqlite3_busy_timeout(sql, 2000);
    execute("PRAGMA synchronous=FULL");
}

void execute(const char* text) {
    if (sqlite3_exec(sql, text, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(sql));
}

void read_columns(Query& query) {
    int n = sqlite3_column_count(query.statement);
    for (int i = 0; i < n; ++i) {
        // The stored type picks the array: text goes to texts, integers to integers, reals to
        // numbers. NULL only clears the text, and the other arrays keep their earlier values.
        switch (sqlite3_column_type(query.statement, i)) {
        case SQLITE_TEXT: {
            const char* text = query.column_text(i);
            size_t size = std::min(std::strlen(text), sizeof columns.texts[i] - 1);
            std::memcpy(columns.texts[i], text, size);
            columns.texts[i][size] = '\0';
            break;
        }
        case SQLITE_INTEGER: columns.integers[i] = query.column_integer(i); break;
        case SQLITE_FLOAT: columns.numbers[i] = query.column_number(i); break;
        default: columns.texts[i][0] = '\0'; break;
        }
    }
}

const char* const UPDATE_HEADER =
    "UPDATE TK_SCBHD SET (customer_number, ship_name, ship_address, ship_city, ship_state, ship_zip,"
    " tax_rate, po_number, bill_date, printed, bill_amount, tax_amount, balance_due) ="
    " (?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) WHERE bill_number = ?1";

std::string sequence_range(const char* key_column, const char* bill_column) {
    std::string bill = std::string("CAST(") + bill_column + " AS INTEGER)";
    return std::string(key_column) + " BETWEEN printf('%05d00', " + bill + ") AND printf('%05d99', " + bill + ")";
}

}  // namespace engine_bench
