// Times the period billing report in detail and the income distribution report (profit),
// run through their screens on a generated book of 90,000 bills and printed to a file,
// against one SQL query that computes the same figures on the same file: every bill's
// tax, line amounts and total, and every service's quantity, income, cost and profit.
// The report's totals line is checked against the query's figures.
//
// Usage: period_reports_bench [bills] [runs]; tallyon-setup is taken from beside this
// program.
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "platform/engine.h"
#include "platform/script_console.h"
#include "reports/income_distribution.h"
#include "reports/period_reports.h"
#include "reports/report_output.h"
#include "store/company.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

namespace fs = std::filesystem;

// The whole book: its bills are dated over the two years before today.
const char* const PERIOD_KEYS = "01/01/1900{Enter}12/31/2099{Enter}";

// The three figures of a report's last totals line, the one that holds label, read from
// their columns (0-based): at the book's size two of them may touch.
std::vector<double> printed_totals(const std::string& printed, const char* label, const int (&columns)[3]) {
    size_t at = printed.rfind(label);
    if (at == std::string::npos) fail(std::string("no line ") + label + " in the output");
    size_t line = printed.rfind('\n', at);
    line = line == std::string::npos ? 0 : line + 1;
    if (printed[line] == '\r') ++line;
    std::vector<double> figures;
    for (int column : columns) figures.push_back(std::atof(printed.substr(line + size_t(column), 11).c_str()));
    return figures;
}

struct ReportRunResult {
    double seconds;
    std::string printed;
};

// Runs a report in the book's directory with a key script, as the program would, printing
// to a file of its own.
ReportRunResult run_report(const fs::path& book, const fs::path& output, void (*report)(), const std::string& script) {
    fs::remove(output);
    setenv("TALLYON_PRINTER", output.c_str(), 1);
    fs::path old = fs::current_path();
    fs::current_path(book);
    std::FILE* dumps = std::fopen("/dev/null", "w");
    script_console_start(script, dumps);
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    if (!db_start()) fail("the engine did not start");
    fail_on_table_failures();
    load_company();
    close_table(SLOT_COMPANY);
    if (!company_loaded()) fail("no company in the book");
    date_from = date_to = 0;
    Timer timer;
    report();
    double seconds = timer.seconds();
    if (script_keys_left() != 0) fail("the report left keys unread");
    db_stop();
    std::fclose(dumps);
    fs::current_path(old);
    ReportRunResult result{seconds, file_contents(output)};
    fs::remove(output);
    return result;
}

// A bill's lines are the keys from its number and sequence 00 to its number and 99.
const char* const BILL_LINES = "l.line_key BETWEEN printf('%05d00', CAST(h.bill_number AS INTEGER)) "
                               "AND printf('%05d99', CAST(h.bill_number AS INTEGER))";

struct QueryResult {
    double seconds;
    long rows;
    std::vector<double> totals;  // the sums of the rows' three figures
};

// Runs the query on the period and sums its last three columns over its rows.
QueryResult run_query(const fs::path& book, const std::string& sql, int32_t from, int32_t to) {
    Database books(book);
    Timer timer;
    sqlite3_stmt* statement = books.prepare(sql);
    sqlite3_bind_int(statement, 1, from);
    sqlite3_bind_int(statement, 2, to);
    QueryResult result{0, 0, {0, 0, 0}};
    int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++result.rows;
        for (int k = 0; k < 3; ++k) result.totals[size_t(k)] += sqlite3_column_double(statement, columns - 3 + k);
    }
    sqlite3_finalize(statement);
    result.seconds = timer.seconds();
    return result;
}

// Every bill of the period in bill-number order with its tax, the sum of its lines and
// its amount: the figures of the detail report's bill totals lines.
std::string billing_detail_sql() {
    return std::string("SELECT h.bill_number, h.tax_amount, (SELECT coalesce(sum(l.extension), 0) FROM TK_SCBLN l "
                       "WHERE ") +
           BILL_LINES + "), h.bill_amount FROM TK_SCBHD h WHERE h.bill_date BETWEEN ?1 AND ?2 ORDER BY h.bill_number";
}

// Every service in code order with its quantity and income in the period, its cost of
// that quantity and the profit.
std::string income_profit_sql() {
    return std::string("WITH sales AS (SELECT CAST(l.service_code AS INTEGER) AS code, sum(l.quantity) AS quantity, "
                       "sum(l.extension) AS income FROM TK_SCBHD h JOIN TK_SCBLN l ON ") +
           BILL_LINES +
           " WHERE h.bill_date BETWEEN ?1 AND ?2 AND l.quantity <> 0 GROUP BY 1) "
           "SELECT s.code, coalesce(sales.quantity, 0), coalesce(sales.income, 0), "
           "s.cost * coalesce(sales.quantity, 0), coalesce(sales.income, 0) - s.cost * coalesce(sales.quantity, 0) "
           "FROM TK_SCSVC s LEFT JOIN sales ON sales.code = CAST(s.code AS INTEGER) ORDER BY CAST(s.code AS INTEGER)";
}

void same_figures(const char* what, const std::vector<double>& printed, const std::vector<double>& computed) {
    for (size_t k = 0; k < 3; ++k)
        if (std::fabs(printed[k] - computed[k]) > 0.01)  // printed to the cent, summed in another order
            fail(std::string(what) + ": the report printed " + std::to_string(printed[k]) + ", SQL computed " +
                 std::to_string(computed[k]));
    std::printf("  %s: both %.2f %.2f %.2f\n", what, computed[0], computed[1], computed[2]);
}

struct Comparison {
    const char* work;
    void (*report)();
    const char* keys;
    const char* totals_label;
    int totals_columns[3];
    std::string sql;
    const char* sql_way;
};

// The report and the query in turn, runs times; the table's row.
std::string compare(const Comparison& c, const fs::path& book, const fs::path& work, int runs) {
    std::vector<double> report_times, sql_times;
    ReportRunResult last{};
    QueryResult query{};
    for (int run = 0; run < runs; ++run) {
        last = run_report(book, work / "printed.txt", c.report, std::string("p") + c.keys + PERIOD_KEYS);
        report_times.push_back(last.seconds);
        query = run_query(book, c.sql, date_from, date_to);
        sql_times.push_back(query.seconds);
    }
    same_figures(c.work, printed_totals(last.printed, c.totals_label, c.totals_columns), query.totals);
    double report_s = median(report_times), sql_s = median(sql_times);
    char row[256];
    std::snprintf(row, sizeof row, "%-34s %9.3f %9.3f %8.1f  (%zu bytes printed; SQL: %s, %ld rows)\n", c.work,
                  report_s, sql_s, report_s / sql_s, last.printed.size(), c.sql_way, query.rows);
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    long bills = argc > 1 ? std::atol(argv[1]) : 90000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (bills < 1 || runs < 1) fail("give at least 1 bill and 1 run");
    const fs::path work = make_work_directory("tallyon-period-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    const fs::path book = work / "book";

    Timer generation;
    if (!generate_book(argv[0], book, bills)) fail("could not generate the book with tallyon-setup");
    std::printf("generated %ld bills with tallyon-setup in %.3f s; medians of %d runs each\n", bills,
                generation.seconds(), runs);
    take_todays_date();

    const Comparison comparisons[] = {
        {"period billing detail, all bills",
         period_billing_report,
         "y",
         "** TOTAL ALL BILLS",
         {45, 57, 68},
         billing_detail_sql(),
         "one select, a line sum a bill"},
        {"income distribution (profit)",
         income_distribution_report,
         "p",
         "TOTALS",
         {44, 56, 68},
         income_profit_sql(),
         "one select, sales grouped by service"},
    };
    std::string rows;
    for (const Comparison& c : comparisons) rows += compare(c, book, work, runs);
    std::printf("%-34s %9s %9s %8s\n%s", "report printed to a file", "report s", "SQL s", "ratio", rows.c_str());

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
