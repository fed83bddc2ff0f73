// Times the aging report and the statements of all customers, run through their menu
// actions on a generated book of 90,000 bills and printed to a file, against one SQL
// query that computes the same figures on the same database file in the same run; checks
// that both give the same figures and prints the medians and their ratio. Each report runs
// once more with the printer port writing into memory, to show what the file costs.
//
// Usage: receivables_reports_bench [bills [runs]]; tallyon-setup is taken from beside this
// program.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "platform/engine.h"
#include "platform/printer_capture.h"
#include "platform/script_console.h"
#include "report_runs.h"
#include "reports/aging.h"
#include "reports/statements.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

namespace fs = std::filesystem;

// Runs a report in the book's directory on a key script, as the program would after its
// start-up, with the printer port writing to the file, or into memory when captured is
// given; returns the seconds it took.
double run_report(const fs::path& dir, const fs::path& printed, void (*report)(), const std::string& script,
                  std::string* captured = nullptr) {
    if (captured) {
        captured->clear();
        printer_capture(captured);
    } else {
        fs::remove(printed);
    }
    fs::path old = fs::current_path();
    fs::current_path(dir);
    // The script console keeps its dump stream until the next one replaces it, so the
    // stream outlives every run.
    static std::FILE* dumps = std::fopen("/dev/null", "w");
    script_console_start(script, dumps);
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    if (!db_start()) fail("the engine did not start");
    fail_on_table_failures();
    take_todays_date();
    load_company();
    close_table(SLOT_COMPANY);
    Timer timer;
    report();
    double seconds = timer.seconds();
    if (script_keys_left() != 0) fail("the report left keys unread");
    if (captured) printer_capture_off();
    db_stop();
    fs::current_path(old);
    return seconds;
}

// The receipts of the bill h, by their keys "%05ld%02d".
#define RECEIPTS_OF_BILL                                                          \
    "r.receipt_key BETWEEN printf('%05d00', CAST(h.bill_number AS INTEGER)) AND " \
    "printf('%05d99', CAST(h.bill_number AS INTEGER))"

// Per customer with anything owed on the aging date: the four columns and their sum, as
// the customer lines of the aging report by customer show them.
const char* const AGING_QUERY =
    "WITH owed AS (SELECT h.customer_number AS customer, ?1 - h.bill_date AS age, h.balance_due + "
    "(SELECT total(r.amount) FROM TK_SCREC r WHERE " RECEIPTS_OF_BILL " AND r.receipt_date > ?1) AS amount "
    "FROM TK_SCBHD h WHERE h.bill_date <= ?1) "
    "SELECT customer, total(CASE WHEN age < 30 THEN amount END), "
    "total(CASE WHEN age >= 30 AND age < 60 THEN amount END), total(CASE WHEN age >= 60 AND age < 90 THEN amount END), "
    "total(CASE WHEN age >= 90 THEN amount END), total(amount) "
    "FROM owed WHERE amount >= 0.01 GROUP BY customer ORDER BY customer";

// Per customer with bills in the period: bill amounts, receipts and balances, as the
// totals line of each statement shows them.
const char* const STATEMENT_QUERY =
    "SELECT h.customer_number, total(h.bill_amount), "
    "total((SELECT total(r.amount) FROM TK_SCREC r WHERE " RECEIPTS_OF_BILL ")), total(h.balance_due) "
    "FROM TK_SCBHD h WHERE h.bill_date BETWEEN ?1 AND ?2 AND CAST(h.customer_number AS INTEGER) BETWEEN 1 AND 9999 "
    "GROUP BY h.customer_number ORDER BY h.customer_number";

// Runs the query with its day numbers; the rows as lines of the customer and the amounts
// to cents, and the seconds it took.
double run_query(const fs::path& dir, const char* sql, const std::vector<int32_t>& days,
                 std::vector<std::string>* rows) {
    Database books(dir);
    Timer timer;
    sqlite3_stmt* statement = books.prepare(sql);
    for (size_t i = 0; i < days.size(); ++i) sqlite3_bind_int(statement, int(i + 1), days[i]);
    rows->clear();
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        for (int c = 1; c < sqlite3_column_count(statement); ++c) {
            char amount[32];
            std::snprintf(amount, sizeof amount, " %.2f", sqlite3_column_double(statement, c));
            row += amount;
        }
        rows->push_back(row);
    }
    sqlite3_finalize(statement);
    return timer.seconds();
}

void print_row(const std::string& work, double report, double sql, const char* sql_way) {
    std::printf("%-44s %9.3f %9.3f %8.1f  (SQL: %s)\n", work.c_str(), report, sql, report / sql, sql_way);
}

}  // namespace

int main(int argc, char** argv) {
    long bills = argc > 1 ? std::atol(argv[1]) : 90000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (bills < 1 || runs < 1) fail("give at least 1 bill and 1 run");
    const fs::path work = make_work_directory("tallyon-reports-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    const fs::path book = work / "book";
    const fs::path printed = work / "printed.txt";
    setenv("TALLYON_PRINTER", printed.c_str(), 1);

    Timer generation;
    if (!generate_book(argv[0], book, bills)) fail("could not generate the book with tallyon-setup");
    std::printf("generated %ld bills with tallyon-setup in %.3f s\n", bills, generation.seconds());

    // Aged a year back, the newer bills are left out and the receipts after that day
    // are added back; the statements take every bill.
    take_todays_date();
    const int32_t today = today_date;
    const int32_t aging_date = today - 365;
    int32_t first_day = 0;
    engine_encode_date(1, 1, 1900, &first_day);
    const std::string aging_keys = "p" + date_text(aging_date) + "{Enter}2";
    const std::string statement_keys = "p{Enter}{Enter}" + date_text(first_day) + "{Enter}" + date_text(today) +
                                       "{Enter}";

    std::vector<double> aging_times, aging_sql_times, statement_times, statement_sql_times;
    std::vector<double> aging_memory_times, statement_memory_times;
    std::string captured;
    std::vector<std::string> aging_rows, statement_rows;
    uintmax_t aging_bytes = 0, statement_bytes = 0;
    for (int run = 0; run < runs; ++run) {
        aging_times.push_back(run_report(book, printed, aging_report, aging_keys));
        aging_bytes = fs::file_size(printed);
        std::vector<std::string> aging_printed = aging_figures(printed);
        aging_sql_times.push_back(run_query(book, AGING_QUERY, {aging_date}, &aging_rows));
        same_figures("aging by customer", aging_printed, aging_rows);
        aging_memory_times.push_back(run_report(book, printed, aging_report, aging_keys, &captured));
        if (captured != file_contents(printed)) fail("the aging report printed into memory differs");

        statement_times.push_back(run_report(book, printed, statements, statement_keys));
        statement_bytes = fs::file_size(printed);
        std::vector<std::string> statement_printed = statement_figures(printed);
        statement_sql_times.push_back(run_query(book, STATEMENT_QUERY, {first_day, today}, &statement_rows));
        same_figures("statements", statement_printed, statement_rows);
        statement_memory_times.push_back(run_report(book, printed, statements, statement_keys, &captured));
        if (captured.size() != statement_bytes) fail("the statements printed into memory differ");
    }

    std::printf("medians of %d runs; the reports printed to a file (%ju and %ju bytes)\n", runs, aging_bytes,
                statement_bytes);
    std::printf("%-44s %9s %9s %8s\n", "work", "report s", "SQL s", "ratio");
    print_row("aging by customer, aged " + date_text(aging_date), median(aging_times), median(aging_sql_times),
              "one grouped query");
    print_row("statements of all " + std::to_string(statement_rows.size()) + " customers", median(statement_times),
              median(statement_sql_times), "one grouped query");
    std::printf("the same reports with the printer port writing into memory instead of the file:\n");
    print_row("aging by customer, into memory", median(aging_memory_times), median(aging_sql_times),
              "one grouped query");
    print_row("statements, into memory", median(statement_memory_times), median(statement_sql_times),
              "one grouped query");

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
