/*
 * Reads bills, their lines and the next bill number from a SQLite file or a PostgreSQL database
 * into one StoredBooks, and examines SQLite's write-ahead log byte by byte. The readers are
 * written once against ReadRows; each backend supplies a function that picks its own SQL text and
 * wraps its rows as StoredRow. Bills have to be read before lines, because a line is attached to a
 * bill already in the map. A step that fails stops those after it and leaves opened without a true
 * result, though rows read until then stay in the books.
 */
#include "stored_books.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

std::string column_text(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    // SQLite gives a null pointer for a NULL value, which a std::string cannot be made from.
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool each_row(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& visit) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    int result;
    while ((result = sqlite3_step(stmt)) == SQLITE_ROW) visit(stmt);
    sqlite3_finalize(stmt);
    // Anything but SQLITE_DONE means that the rows broke off early; visit has then already seen
    // those before.
    return result == SQLITE_DONE;
}

// The columns of a row, as texts and numbers, from either database.
struct StoredRow {
    // Both functions refer to the backend's current row, so a StoredRow is good only during the
    // visit it is passed to.
    std::function<std::string(int)> text;
    std::function<double(int)> number;
};

// The rows of a query of the books, in the text of either database's SQL.
using ReadRows =
    std::function<bool(const char* sqlite, const char* server, const std::function<void(const StoredRow&)>&)>;

const char* const BILLS_SQLITE =
    "SELECT bill_number, customer_number, bill_amount, tax_amount, balance_due, printed FROM TK_SCBHD";
const char* const BILLS_SERVER =
    "SELECT bill_number, customer_number, bill_amount, tax_amount, balance_due, printed FROM \"TK_SCBHD\"";
const char* const LINES_SQLITE =
    "SELECT line_key, quantity, service_code, tax, extension FROM TK_SCBLN ORDER BY line_key";
const char* const LINES_SERVER =
    "SELECT line_key, quantity, service_code, tax, extension FROM \"TK_SCBLN\" ORDER BY line_key";

bool read_bills(const ReadRows& rows, StoredBooks& books) {
    return rows(BILLS_SQLITE, BILLS_SERVER, [&](const StoredRow& s) {
        // Creates the bill on first sight, with no lines yet; read_lines fills them in.
        StoredBill& bill = books.bills[std::atol(s.text(0).c_str())];
        bill.customer = s.text(1);
        bill.amount = s.number(2);
        bill.tax = s.number(3);
        bill.balance = s.number(4);
        bill.printed = s.number(5) != 0;
    });
}

// Line keys are the bill number in five digits and the sequence in two.
bool read_lines(const ReadRows& rows, StoredBooks& books) {
    return rows(LINES_SQLITE, LINES_SERVER, [&](const StoredRow& s) {
        std::string key = s.text(0);
        auto bill = books.bills.find(std::atol(key.substr(0, 5).c_str()));
        // Key 0001203 is split into bill 12 and sequence 3.
        StoredLine line{std::atoi(key.substr(5).c_str()), s.number(1), s.text(2), s.number(3), s.number(4)};
        // Sequences start at 0 and rows come in key order, so the next one equals the number of
        // lines held. After 0 and 1, a 3 is stray, and so is a 4 after it, because the count stays
        // at 2. The test for a bill that was not found comes first, as there is nothing to look
        // into then.
        if (bill == books.bills.end() || line.seq != int(bill->second.lines.size()))
            books.stray_lines.push_back(key);
        else
            bill->second.lines.push_back(line);
    });
}

bool read_next_number(const ReadRows& rows, StoredBooks& books) {
    return rows("SELECT next_bill_number FROM COMPANY", "SELECT next_bill_number FROM \"COMPANY\"",
                [&](const StoredRow& s) { books.next_bill_number = long(s.number(0)); });
}

uint32_t big_endian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t little_endian(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

// The log's running checksum over pairs of 32-bit words, in the byte order its magic names.
void add_to_checksum(const unsigned char* p, size_t size, bool big, uint32_t sum[2]) {
    auto word = [&](size_t at) { return big ? big_endian(p + at) : little_endian(p + at); };
    for (size_t i = 0; i + 8 <= size; i += 8) {
        // Each sum feeds the other: from 0 and 0, the words 1, 2 give 1 and 3, and the words 3, 4
        // then give 7 and 14. Unsigned arithmetic wraps at 32 bits as the log format expects, and
        // sum carries over from call to call.
        sum[0] += word(i) + sum[1];
        sum[1] += word(i + 4) + sum[0];
    }
}

}  // namespace

StoredBooks read_stored_books(const std::string& database) {
    StoredBooks books;
    sqlite3* db = nullptr;
    // Takes db by reference, since the database is opened only after this function is made.
    ReadRows rows = [&](const char* sqlite, const char*, const std::function<void(const StoredRow&)>& visit) {
        return each_row(db, sqlite, [&](sqlite3_stmt* s) {
            visit(StoredRow{[&](int column) { return column_text(s, column); },
                            [&](int column) { return sqlite3_column_double(s, column); }});
        });
    };
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The check reports problems as rows and a sound file as the single row ok, so a damaged
        // file can still be read on; integrity holds the verdict.
        books.opened = each_row(db, "PRAGMA integrity_check",
                                [&](sqlite3_stmt* s) { books.integrity += column_text(s, 0) + "\n"; }) &&
                       read_next_number(rows, books) && read_bills(rows, books) && read_lines(rows, books);
    }
    // Called after a failed open too, since SQLite may still have handed out a handle; closing a
    // null one does nothing.
    sqlite3_close(db);
    return books;
}

StoredBooks read_stored_books_on_server(const std::string& connection) {
    StoredBooks books;
    PGconn* db = PQconnectdb(connection.c_str());
    ReadRows rows = [&](const char*, const char* server, const std::function<void(const StoredRow&)>& visit) {
        PGresult* result = PQexec(db, server);
        bool read = PQresultStatus(result) == PGRES_TUPLES_OK;
        for (int row = 0; read && row < PQntuples(result); ++row)
            visit(StoredRow{[&](int column) { return std::string(PQgetvalue(result, row, column)); },
                            [&](int column) { return std::strtod(PQgetvalue(result, row, column), nullptr); }});
        // The values point into the result, so it is cleared only after the visits, which copy
        // them.
        PQclear(result);
        return read;
    };
    if (PQstatus(db) == CONNECTION_OK) {
        // No check is run here; this is the text that SQLite's check gives for a sound file, so
        // both backends compare alike.
        books.integrity = "ok\n";
        books.opened = read_next_number(rows, books) && read_bills(rows, books) && read_lines(rows, books);
    }
    PQfinish(db);
    return books;
}

LineTotals totals_of_lines(const StoredBill& bill) {
    LineTotals totals;
    for (const StoredLine& line : bill.lines) {
        // The amount takes in the tax, which is also summed apart: extensions 100 and 50 with
        // taxes 5 and 0 give an amount of 155 and a tax of 5.
        totals.amount += line.extension;
        if (line.tax != 0) {
            totals.tax += line.tax;
            totals.amount += line.tax;
        }
    }
    return totals;
}

// The log: a 32-byte header (magic, version, page size, checkpoint, two salts, checksum),
// then frames of a 24-byte header (page, database size after a commit or 0, the two
// salts, checksum) and a page. Frames count while their salts and checksums hold.
bool log_holds_unfinished_transaction(const std::string& database) {
    std::ifstream in(database + "-wal", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* log = reinterpret_cast<const unsigned char*>(bytes.data());
    // A log that does not exist reads as no bytes and ends here. The lowest bit of the magic is
    // masked out because it only names the checksum's byte order.
    if (bytes.size() < 32 || (big_endian(log) & ~1u) != 0x377f0682u) return false;
    const bool big = big_endian(log) & 1u;
    // A page size of 4096 makes frames of 4120 bytes.
    const size_t frame_size = 24 + size_t(big_endian(log + 8));
    uint32_t sum[2] = {0, 0};
    // Covers the header up to its own checksum, and the sums go on into the first frame.
    add_to_checksum(log, 24, big, sum);
    if (sum[0] != big_endian(log + 24) || sum[1] != big_endian(log + 28)) return false;
    size_t frames_after_commit = 0;
    for (size_t at = 32; at + 24 <= bytes.size(); at += frame_size) {
        const unsigned char* frame = log + at;
        // Other salts mark frames left over from before the log was last restarted, so the current
        // log ends here.
        if (big_endian(frame + 8) != big_endian(log + 16) || big_endian(frame + 12) != big_endian(log + 20)) break;
        // A frame of this log that is short or fails its checksum was cut off while it was written.
        if (at + frame_size > bytes.size()) return true;
        // Only the page number and database size of the frame header are summed, then the page;
        // the salts and the checksum itself are left out. Each frame continues from the one
        // before, so the frames have to be taken in order.
        add_to_checksum(frame, 8, big, sum);
        add_to_checksum(frame + 24, frame_size - 24, big, sum);
        if (sum[0] != big_endian(frame + 16) || sum[1] != big_endian(frame + 20)) return true;
        // Database sizes 0, 0, 5 count 1, 2, 0, which is a finished transaction; 0, 5, 0 count 1,
        // 0, 1 and leave one frame without a commit.
        frames_after_commit = big_endian(frame + 4) != 0 ? 0 : frames_after_commit + 1;
    }
    return frames_after_commit > 0;
}
