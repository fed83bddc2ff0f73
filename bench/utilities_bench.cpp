// Times the purge and the marking of all bills printed, run through their screens on a
// generated book of 90,000 bills, against the same work as plain SQL statements in one
// transaction on a copy of the same file; and invoice printing of 5,000 unprinted bills to a
// file, marks and all, against printing the same bills again, which writes no marks.
//
// Usage: utilities_bench [bills]; tallyon-setup is taken from beside this program.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "platform/engine.h"
#include "platform/script_console.h"
#include "reports/invoices.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "utils/mark_and_clear.h"
#include "utils/purge.h"

namespace {

namespace fs = std::filesystem;

std::string key_text(const char* format, long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A copy of the generated book in a directory of its own.
fs::path copy_of(const fs::path& book, const fs::path& work, const char* name) {
    fs::path dir = work / name;
    fs::create_directories(dir);
    fs::copy_file(book / "tallyon.db", dir / "tallyon.db");
    return dir;
}

// Runs a menu action in the directory with a key script, as the program would.
double run_screen(const fs::path& dir, void (*action)(), const std::string& script) {
    fs::path old = fs::current_path();
    fs::current_path(dir);
    // One stream for every run: starting a script console flushes the stream of the one before.
    static std::FILE* dumps = std::fopen("/dev/null", "w");
    script_console_start(script, dumps);
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    if (!db_start()) fail("the engine did not start");
    fail_on_table_failures();
    Timer timer;
    action();
    double seconds = timer.seconds();
    if (script_keys_left() != 0) fail("the screen left keys unread");
    db_stop();
    fs::current_path(old);
    return seconds;
}

// What the purge screen does, as few statements as SQL needs: the count with balances,
// then the range's receipts, lines and headers.
double sql_purge_by_range(const fs::path& dir, long last) {
    Database books(dir, Database::writing);
    Timer timer;
    const std::string bills = "bill_number BETWEEN '" + key_text("%5ld", 1) + "' AND '" + key_text("%5ld", last) + "'";
    books.number("SELECT count(*), sum(balance_due <> 0) FROM TK_SCBHD WHERE " + bills);
    books.exec("BEGIN IMMEDIATE");
    books.exec("DELETE FROM TK_SCREC WHERE receipt_key BETWEEN '0000100' AND '" + key_text("%05ld99", last) + "'");
    books.exec("DELETE FROM TK_SCBLN WHERE line_key BETWEEN '0000100' AND '" + key_text("%05ld99", last) + "'");
    books.exec("DELETE FROM TK_SCBHD WHERE " + bills);
    books.exec("COMMIT");
    return timer.seconds();
}

// The same, bill by bill with prepared statements, as a program without the engine would.
double sql_purge_by_bill(const fs::path& dir, long last) {
    Database books(dir, Database::writing);
    Timer timer;
    sqlite3_stmt* header = books.prepare("DELETE FROM TK_SCBHD WHERE bill_number = ?1");
    sqlite3_stmt* lines = books.prepare("DELETE FROM TK_SCBLN WHERE line_key BETWEEN ?1 AND ?2");
    sqlite3_stmt* receipts = books.prepare("DELETE FROM TK_SCREC WHERE receipt_key BETWEEN ?1 AND ?2");
    books.exec("BEGIN IMMEDIATE");
    for (long bill = 1; bill <= last; ++bill) {
        std::string key = key_text("%5ld", bill), first = key_text("%05ld00", bill), end = key_text("%05ld99", bill);
        sqlite3_bind_text(header, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        books.step(header);
        for (sqlite3_stmt* statement : {lines, receipts}) {
            sqlite3_bind_text(statement, 1, first.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, end.c_str(), -1, SQLITE_TRANSIENT);
            books.step(statement);
        }
    }
    books.exec("COMMIT");
    for (sqlite3_stmt* statement : {header, lines, receipts}) sqlite3_finalize(statement);
    return timer.seconds();
}

double sql_mark_by_statement(const fs::path& dir) {
    Database books(dir, Database::writing);
    Timer timer;
    books.exec("BEGIN IMMEDIATE");
    books.exec("UPDATE TK_SCBHD SET printed = 1");
    books.exec("COMMIT");
    return timer.seconds();
}

double sql_mark_by_bill(const fs::path& dir) {
    Database books(dir, Database::writing);
    Timer timer;
    sqlite3_stmt* keys = books.prepare("SELECT bill_number FROM TK_SCBHD ORDER BY bill_number");
    sqlite3_stmt* mark = books.prepare("UPDATE TK_SCBHD SET printed = 1 WHERE bill_number = ?1");
    books.exec("BEGIN IMMEDIATE");
    std::vector<std::string> all;
    while (sqlite3_step(keys) == SQLITE_ROW)
        all.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(keys, 0)));
    for (const std::string& key : all) {
        sqlite3_bind_text(mark, 1, key.c_str(), -1, SQLITE_STATIC);
        books.step(mark);
    }
    books.exec("COMMIT");
    sqlite3_finalize(keys);
    sqlite3_finalize(mark);
    return timer.seconds();
}

// The counts of the three bill tables and of the printed bills, to check that both sides
// did the same work.
std::string table_counts(const fs::path& dir) {
    Database books(dir, Database::writing);
    return std::to_string(books.number("SELECT count(*) FROM TK_SCBHD")) + " bills, " +
           std::to_string(books.number("SELECT count(*) FROM TK_SCBLN")) + " lines, " +
           std::to_string(books.number("SELECT count(*) FROM TK_SCREC")) + " receipts, " +
           std::to_string(books.number("SELECT count(*) FROM TK_SCBHD WHERE printed = 1")) + " printed";
}

void same_work(const char* what, const fs::path& screen, const fs::path& plain) {
    std::string a = table_counts(screen), b = table_counts(plain);
    if (a != b) fail(std::string(what) + ": the screen left " + a + ", SQL " + b);
    std::printf("  %s: both left %s\n", what, a.c_str());
}

void print_row(const char* work, double screen, double plain, const char* plain_way) {
    std::printf("%-34s %9.3f %9.3f %8.2f  (SQL: %s)\n", work, screen, plain, screen / plain, plain_way);
}

}  // namespace

int main(int argc, char** argv) {
    long bills = argc > 1 ? std::atol(argv[1]) : 90000;
    if (bills < 2) fail("give at least 2 bills");
    const fs::path work = make_work_directory("tallyon-utilities-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    const fs::path book = work / "book";

    Timer generation;
    if (!generate_book(argv[0], book, bills)) fail("could not generate the book with tallyon-setup");
    std::printf("generated %ld bills with tallyon-setup in %.3f s\n", bills, generation.seconds());
    // The generated bills are printed; unprinted, marking them changes every one.
    Database(book, Database::writing).exec("UPDATE TK_SCBHD SET printed = 0");

    const long half = bills / 2;
    const std::string purge_keys = "1{Enter}" + std::to_string(half) + "{Enter}ny{Enter}";
    double screen_purge = run_screen(copy_of(book, work, "purge-screen"), purge_old_bills, purge_keys);
    double range_purge = sql_purge_by_range(copy_of(book, work, "purge-sql-range"), half);
    double bill_purge = sql_purge_by_bill(copy_of(book, work, "purge-sql-bill"), half);
    double screen_mark = run_screen(copy_of(book, work, "mark-screen"), mark_bills_printed, "y{Enter}");
    double statement_mark = sql_mark_by_statement(copy_of(book, work, "mark-sql-statement"));
    double bill_mark = sql_mark_by_bill(copy_of(book, work, "mark-sql-bill"));

    same_work("purge", work / "purge-screen", work / "purge-sql-range");
    same_work("purge bill by bill", work / "purge-screen", work / "purge-sql-bill");
    same_work("mark", work / "mark-screen", work / "mark-sql-statement");
    same_work("mark bill by bill", work / "mark-screen", work / "mark-sql-bill");

    std::printf("%-34s %9s %9s %8s\n", "work (one transaction each)", "screen s", "SQL s", "ratio");
    std::string purge_label = "purge bills 1-" + std::to_string(half) + " of " + std::to_string(bills);
    print_row(purge_label.c_str(), screen_purge, range_purge, "count, then 3 range deletes");
    print_row(purge_label.c_str(), screen_purge, bill_purge, "3 prepared deletes a bill");
    std::string mark_label = "mark all " + std::to_string(bills) + " bills printed";
    print_row(mark_label.c_str(), screen_mark, statement_mark, "one update");
    print_row(mark_label.c_str(), screen_mark, bill_mark, "keys read, one prepared update a bill");

    // The first 5,000 bills unprinted, then the same bills again once they are marked.
    const long invoiced = std::min(bills, 5000L);
    const fs::path invoices = copy_of(book, work, "invoices");
    Database(invoices, Database::writing)
        .exec("UPDATE TK_SCBHD SET printed = CAST(bill_number AS INTEGER) > " + std::to_string(invoiced));
    setenv("TALLYON_PRINTER", (invoices / "marked.txt").c_str(), 1);
    double marked = run_screen(invoices, invoice_printing, "y{Enter}{Enter}");
    setenv("TALLYON_PRINTER", (invoices / "again.txt").c_str(), 1);
    double again = run_screen(invoices, invoice_printing,
                              "n1{Enter}" + std::to_string(invoiced) + "{Enter}{Enter}{Enter}");
    unsetenv("TALLYON_PRINTER");
    if (file_contents(invoices / "marked.txt") != file_contents(invoices / "again.txt"))
        fail("invoices: the bills printed again differ from those printed and marked");
    if (Database(invoices).number("SELECT count(*) FROM TK_SCBHD WHERE printed = 0") != 0)
        fail("invoices: bills were left unprinted");
    std::string invoice_label = "print " + std::to_string(invoiced) + " unprinted invoices";
    std::printf("%-34s %9.3f %9.3f %8.2f  (the same bills printed again, no marks)\n", invoice_label.c_str(), marked,
                again, marked / again);

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
