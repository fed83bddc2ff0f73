/*
 * Runs menu actions inside the benchmark's own process and turns their printed reports into
 * comparable text. run_action() enters the book's directory, sets up the script, screen and
 * engine, times the action alone, then undoes the engine start and the directory change. The
 * figure readers pick lines by column position and write amounts with two decimals, so that
 * same_figures() can compare them as strings with rows built the same way from SQL.
 */
#include "report_runs.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "bench_support.h"
#include "platform/engine.h"
#include "platform/script_console.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace fs = std::filesystem;

namespace {

// Only lines of exactly this length, after the control characters are stripped, are taken as
// customer lines.
constexpr size_t AGING_LINE_WIDTH = 79;

std::vector<std::string> printed_lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(file_contents(file));
    for (std::string line; std::getline(in, line);) {
        // Carriage returns and form feeds would shift the columns and lengths that the readers
        // below rely on.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        line.erase(std::remove(line.begin(), line.end(), '\f'), line.end());
        lines.push_back(line);
    }
    return lines;
}

std::string amounts_of(std::istringstream& in) {
    std::string result;
    // Stops at the first text that is not a number; "10 0 2.5" gives " 10.00 0.00 2.50".
    for (double amount; in >> amount;) {
        char text[32];
        std::snprintf(text, sizeof text, " %.2f", amount);
        result += text;
    }
    return result;
}

}  // namespace

double run_action(const fs::path& dir, void (*action)(), const std::string& script, bool load) {
    fs::path old = fs::current_path();
    // Comes before the engine starts; a relative path used by the action is then resolved in the
    // book's directory.
    fs::current_path(dir);
    // The script console keeps its dump stream until the next one replaces it, so the
    // stream outlives every run.
    static std::FILE* dumps = std::fopen("/dev/null", "w");
    script_console_start(script, dumps);
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    if (!db_start()) fail("the engine did not start");
    take_todays_date();
    if (load) {
        load_company();
        close_table(SLOT_COMPANY);
    }
    // Start-up and loading stay outside the measured time, as does the shutdown below.
    Timer timer;
    action();
    double seconds = timer.seconds();
    if (script_keys_left() != 0) fail("the action left keys unread");
    db_stop();
    fs::current_path(old);
    return seconds;
}

std::vector<std::string> aging_figures(const fs::path& file) {
    std::vector<std::string> rows;
    for (const std::string& line : printed_lines(file)) {
        // The length test comes first, so reading column 4 is in bounds. Columns 1 to 4 hold the
        // customer number, and its last digit must be in column 4, as in "   7"; headings and
        // totals without a digit there drop out.
        if (line.size() != AGING_LINE_WIDTH || line[4] < '0' || line[4] > '9') continue;
        std::istringstream amounts(line.substr(20));
        rows.push_back(line.substr(1, 4) + amounts_of(amounts));
    }
    return rows;
}

std::vector<std::string> statement_figures(const fs::path& file) {
    std::vector<std::string> rows;
    std::string customer;
    for (const std::string& line : printed_lines(file)) {
        // A customer heading has its number ending in column 4, six blanks, then text from column
        // 11. The number is remembered until the next heading, because the totals line does not
        // carry it.
        if (line.size() > 11 && line.compare(5, 6, "      ") == 0 && line[4] != ' ' && line[11] != ' ')
            customer = line.substr(1, 4);
        if (line.compare(0, 6, "TOTALS") != 0) continue;
        std::istringstream amounts(line.substr(6));
        rows.push_back(customer + amounts_of(amounts));
    }
    return rows;
}

void same_figures(const char* what, const std::vector<std::string>& report, const std::vector<std::string>& sql) {
    if (report != sql) {
        size_t i = 0;
        while (i < report.size() && i < sql.size() && report[i] == sql[i]) ++i;
        // Rows are counted from 1, and a list that has run out shows as "none": three report rows
        // against the same first two from SQL differ at row 3.
        fail(std::string(what) + ": the report and SQL differ at row " + std::to_string(i + 1) + " (report " +
             (i < report.size() ? report[i] : "none") + ", SQL " + (i < sql.size() ? sql[i] : "none") + ")");
    }
    std::printf("  %s: both give the same %zu customer rows\n", what, report.size());
}

std::string date_text(int32_t date) {
    int month, day, year;
    engine_decode_date(date, &month, &day, &year);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return text;
}
