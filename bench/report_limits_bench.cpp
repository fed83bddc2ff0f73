// Times the aging report by customer against its fair limit: one SQL query over the same
// database file and plain C formatting of the very same bytes into a file, which must equal
// the program's output byte for byte. The program runs the report through its menu action
// on a generated book of 90,000 bills, printed to a file and through a print command
// (TALLYON_PRINTER='|cat > FILE'); the limit writes its bytes the same two ways. Medians of
// paired runs and their ratios are printed.
//
// Usage: report_limits_bench [bills [runs]]; tallyon-setup is taken from beside this program.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "platform/engine.h"
#include "platform/script_console.h"
#include "reports/aging.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

namespace fs = std::filesystem;

// Runs the report in the book's directory on a key script, as the program would after its
// start-up, printing where TALLYON_PRINTER says; the seconds it took.
double run_report(const fs::path& dir, void (*report)(), const std::string& script) {
    fs::path old = fs::current_path();
    fs::current_path(dir);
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
    db_stop();
    fs::current_path(old);
    return seconds;
}

// --- The limit: the bytes of the report as the printer gets them, from one query.

constexpr int PAGE_WIDTH = 80;
constexpr int PAGE_LIMIT = 59;

std::string date_text(int32_t date) {
    int month, day, year;
    if (date == 0 || engine_decode_date(date, &month, &day, &year) != 0) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
    return text;
}

// Pages as the report output makes them: every line counted, a form feed and the page
// heading before a line past the page limit, "\n" sent as "\n\r".
class Pages {
public:
    Pages(std::string company, std::string today, std::vector<std::string> headings)
        : company_(std::move(company)), today_(std::move(today)), headings_(std::move(headings)) {}

    void start() {
        out_.assign(1, '\r');
        heading();
    }
    void line(const char* text) {
        if (line_ > PAGE_LIMIT) {
            send("\f");
            heading();
        }
        send(text);
        ++line_;
    }
    void end() { send("\f"); }
    std::string& bytes() { return out_; }

private:
    void send(const char* text) {
        for (const char* p = text; *p; ++p) {
            out_ += *p;
            if (*p == '\n') out_ += '\r';
        }
    }
    // The page text overwrites the line image without ending it: the blanks after it
    // follow its two line ends.
    void heading() {
        char work[PAGE_WIDTH + 2];
        std::memset(work, ' ', PAGE_WIDTH);
        work[PAGE_WIDTH] = '\0';
        const size_t length = std::min(company_.size(), size_t(PAGE_WIDTH));
        std::memcpy(work + (PAGE_WIDTH - length) / 2, company_.data(), length);
        std::memcpy(work, today_.data(), std::min<size_t>(today_.size(), 8));
        char page[32];
        int n = std::snprintf(page, sizeof page, "Page %2d\n\n", page_++);
        if (n > PAGE_WIDTH + 1 - 69) n = PAGE_WIDTH + 1 - 69;
        std::memcpy(work + 69, page, size_t(n));
        if (69 + n > PAGE_WIDTH) work[69 + n] = '\0';
        send(work);
        for (const std::string& h : headings_) send(h.c_str());
        line_ = 4 + int(headings_.size());
    }

    std::string company_, today_;
    std::vector<std::string> headings_;
    std::string out_;
    int page_ = 1;
    int line_ = 1;
};

std::string centred(const std::string& text) {
    std::string line(PAGE_WIDTH, ' ');
    line.replace(size_t(PAGE_WIDTH - int(text.size())) / 2, text.size(), text);
    return line.substr(0, size_t(PAGE_WIDTH - int(text.size())) / 2 + text.size());
}

// Every bill dated on or before the aging date in the report's order, with its customer's
// name and the receipts dated after that day; one row a receipt (or one for none).
const char* const AGING_ROWS =
    "SELECT h.bill_number, h.customer_number, h.bill_date, h.balance_due, c.name, r.receipt_key, r.amount "
    "FROM TK_SCBHD h LEFT JOIN TK_SCCUS c ON c.number = h.customer_number "
    "LEFT JOIN TK_SCREC r ON r.receipt_key BETWEEN printf('%05d00', CAST(h.bill_number AS INTEGER)) AND "
    "printf('%05d99', CAST(h.bill_number AS INTEGER)) AND r.receipt_date > ?1 "
    "WHERE h.bill_date <= ?1 "
    "ORDER BY upper(substr(printf('%-5.5s', h.customer_number) || printf('%8d', h.bill_date), 1, 13)), "
    "h.bill_number, r.receipt_key";

struct Group {
    std::string customer, name;
    double columns[4] = {};
};

struct Aged {
    bool any_listed = false;
    Group group;
    double totals[4] = {};
};

void customer_line(Pages& pages, const Group& group) {
    const double* t = group.columns;
    char text[160];
    std::snprintf(text, sizeof text, "%5s %-13.13s %11.2f %11.2f %11.2f %11.2f %11.2f\n", group.customer.c_str(),
                  group.name.c_str(), t[0], t[1], t[2], t[3], t[0] + t[1] + t[2] + t[3]);
    pages.line(text);
    pages.line("\n");
}

// A bill read whole: listed when it still owed something on the aging date.
struct Bill {
    std::string number, customer, name;
    double owed = 0;
    int32_t age = 0;
};

void age(Pages& pages, Aged& aged, const Bill& bill) {
    if (bill.number.empty() || bill.owed < 0.01) return;
    if (aged.any_listed && bill.customer != aged.group.customer) {
        customer_line(pages, aged.group);
        aged.group = Group{};
    }
    aged.group.customer = bill.customer;
    aged.group.name = bill.name;
    aged.any_listed = true;
    const int column = bill.age >= 90 ? 3 : bill.age / 30;
    aged.totals[column] += bill.owed;
    aged.group.columns[column] += bill.owed;
}

std::string column_text(sqlite3_stmt* rows, int column) {
    const unsigned char* value = sqlite3_column_text(rows, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

std::string aging_limit(const fs::path& dir, int32_t aging_date) {
    Database books(dir);
    sqlite3_stmt* company = books.prepare("SELECT name FROM COMPANY");
    const std::string company_name = sqlite3_step(company) == SQLITE_ROW ? column_text(company, 0) : "";
    sqlite3_finalize(company);
    Pages pages(company_name, date_text(today_date),
                {centred(std::string("AGING REPORT - AGING DATE: ").append(date_text(aging_date)).append("\n\n")),
                 "CUSTOMER              CURRENT     30 - 60     60 - 90       90+       TOTAL\n",
                 "------------------- ----------- ----------- ----------- ----------- -----------\n"});
    pages.start();
    sqlite3_stmt* rows = books.prepare(AGING_ROWS);
    sqlite3_bind_int(rows, 1, aging_date);
    Aged aged;
    Bill bill;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        std::string number = column_text(rows, 0);
        if (number != bill.number) {
            age(pages, aged, bill);
            bill.number = std::move(number);
            bill.customer = column_text(rows, 1);
            bill.name = sqlite3_column_type(rows, 4) == SQLITE_NULL ? "UNKNOWN" : column_text(rows, 4);
            bill.owed = sqlite3_column_double(rows, 3);
            bill.age = aging_date - sqlite3_column_int(rows, 2);
        }
        if (sqlite3_column_type(rows, 5) != SQLITE_NULL) bill.owed += sqlite3_column_double(rows, 6);
    }
    age(pages, aged, bill);
    sqlite3_finalize(rows);
    if (aged.any_listed) customer_line(pages, aged.group);
    const double* t = aged.totals;
    char text[160];
    std::snprintf(text, sizeof text, "%-20s----------- ----------- ----------- ----------- -----------\n", " ");
    pages.line(text);
    std::snprintf(text, sizeof text, "%-19s %11.2f %11.2f %11.2f %11.2f %11.2f\n", "TOTALS", t[0], t[1], t[2], t[3],
                  t[0] + t[1] + t[2] + t[3]);
    pages.line(text);
    pages.line("\n");
    pages.end();
    return pages.bytes();
}

// The bytes written to a file as the printer port writes one, synced to disk at the end,
// or into the standard input of a command that writes the file.
void write_out(const std::string& bytes, const fs::path& file, bool through_command) {
    if (through_command) {
        std::string shell("cat > '");
        shell.append(file.string()).append("'");
        std::FILE* command = popen(shell.c_str(), "w");
        if (!command || std::fwrite(bytes.data(), 1, bytes.size(), command) != bytes.size() || pclose(command) != 0)
            fail("the limit's command failed");
        return;
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0 ||
        fdatasync(fileno(out)) != 0 || std::fclose(out) != 0)
        fail("the limit's file could not be written");
}

std::string key_date(int32_t date) {
    int month, day, year;
    engine_decode_date(date, &month, &day, &year);
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
    return text;
}

void print_row(const char* work, const std::vector<double>& program, const std::vector<double>& limit) {
    std::vector<double> ratios;
    for (size_t i = 0; i < program.size(); ++i) ratios.push_back(program[i] / limit[i]);
    std::printf("%-44s %9.3f %9.3f %8.2f\n", work, median(program), median(limit), median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    long bills = argc > 1 ? std::atol(argv[1]) : 90000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (bills < 1 || runs < 1) fail("give at least 1 bill and 1 run");
    const fs::path work = make_work_directory("tallyon-limits-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    const fs::path book = work / "book";
    if (!generate_book(argv[0], book, bills)) fail("could not generate the book with tallyon-setup");
    const fs::path program_file = work / "program.txt";
    const fs::path limit_file = work / "limit.txt";

    take_todays_date();
    const int32_t aging_date = today_date - 365;
    std::string aging_keys("p");
    aging_keys.append(key_date(aging_date)).append("{Enter}2");

    std::vector<double> program_to_file, limit_to_file, program_to_command, limit_to_command;
    uintmax_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        for (bool through_command : {false, true}) {
            fs::remove(program_file);
            std::string destination = through_command ? std::string("|cat > '") : std::string();
            destination.append(program_file.string()).append(through_command ? "'" : "");
            setenv("TALLYON_PRINTER", destination.c_str(), 1);
            const double program = run_report(book, aging_report, aging_keys);
            Timer timer;
            write_out(aging_limit(book, aging_date), limit_file, through_command);
            const double limit = timer.seconds();
            const std::string printed = file_contents(program_file);
            if (printed != file_contents(limit_file))
                fail(std::string("aging by customer: the program's bytes and the limit's differ") +
                     (through_command ? " (through a command)" : " (to a file)"));
            bytes = printed.size();
            (through_command ? program_to_command : program_to_file).push_back(program);
            (through_command ? limit_to_command : limit_to_file).push_back(limit);
        }
    }
    std::printf("aging by customer, aged %s, on %ld bills: %ju bytes, the same from the program and the limit\n",
                key_date(aging_date).c_str(), bills, bytes);
    std::printf("medians of %d paired runs\n", runs);
    std::printf("%-44s %9s %9s %8s\n", "work", "program s", "limit s", "ratio");
    print_row("aging by customer, to a file", program_to_file, limit_to_file);
    print_row("aging by customer, through |cat > FILE", program_to_command, limit_to_command);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
