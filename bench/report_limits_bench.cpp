// Times the aging report by customer against its fair limit: one SQL query over the same
// database file and plain C formatting of the very same bytes into a file, which must equal
// the program's output byte for byte. The program runs the report through its menu action
// on a generated book of 90,000 bills, printed to a file and through a print command
// (TALLYON_PRINTER='|cat > FILE'), and the program itself on a pseudo-terminal, its keys
// typed there, printing to a file; the limit writes its bytes to a file or a command. Medians
// of paired runs and their ratios are printed.
//
// Usage: report_limits_bench [bills [runs [TEXT]]]: only the reports whose name has TEXT in
// it when given; tallyon-setup and tallyon are taken from beside this program.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "platform/engine.h"
#include "pty_program.h"
#include "report_runs.h"
#include "reports/aging.h"
#include "reports/income_distribution.h"
#include "reports/period_reports.h"
#include "reports/statements.h"
#include "values/dates.h"

namespace {

namespace fs = std::filesystem;

// --- The limit: the bytes of the report as the printer gets them, from one query.

constexpr int PAGE_WIDTH = 80;
constexpr int PAGE_LIMIT = 59;

// A date as the reports print it, MM/DD/YY.
std::string printed_date(int32_t date) {
    int month, day, year;
    // A zero date and a number that engine_decode_date rejects leave here, before month, day and
    // year are used.
    if (date == 0 || engine_decode_date(date, &month, &day, &year) != 0) return "";
    char text[16];
    // The year keeps its last two digits: 1900 prints as 00 and 2099 as 99.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
    return text;
}

// Pages as the report output makes them: every line counted, a form feed and the page
// heading before a line past the page limit, "\n" sent as "\n\r".
class Pages {
public:
    // The headings are sent as they stand after the page title, so each must carry its own line
    // ends. A report without a page title uses the other constructor.
    Pages(std::string company, std::string today, std::vector<std::string> headings)
        : company_(std::move(company)), today_(std::move(today)), headings_(std::move(headings)) {}
    // Pages without the page heading: a page break is a form feed alone.
    Pages() : headed_(false) {}

    // Must come before the first line(): it drops bytes gathered so far, puts a single carriage
    // return in front and prints the first heading without a form feed.
    void start() {
        out_.assign(1, '\r');
        heading();
    }
    void line(const char* text) {
        // The check comes before the line is sent, so a page that is exactly full gets no heading
        // after it unless another line follows.
        if (line_ > PAGE_LIMIT) {
            send("\f");
            heading();
        }
        send(text);
        // One call counts as one line, whatever line ends the text holds: a text ending in two
        // line ends, or in none, still adds 1. The page breaks depend on this count, so joining or
        // splitting calls moves them.
        ++line_;
    }
    // A page break of the report's own.
    void new_page() {
        send("\f");
        heading();
    }
    // The number of the line to be printed next, not of the last one printed; callers compare it
    // with PAGE_LIMIT to keep a bill's lines together.
    int line_number() const { return line_; }
    void end() { send("\f"); }
    std::string& bytes() { return out_; }

private:
    void send(const char* text) {
        // Form feeds and blanks pass unchanged; each line end gains a carriage return after it, so
        // the byte count is larger than that of the formatted text.
        for (const char* p = text; *p; ++p) {
            out_ += *p;
            if (*p == '\n') out_ += '\r';
        }
    }
    // The page text overwrites the line image without ending it: the blanks after it
    // follow its two line ends.
    void heading() {
        if (!headed_) {
            line_ = 1;
            return;
        }
        // 80 blanks, a terminator at index 80 and one spare byte at index 81 for a page text that
        // runs past column 80.
        char work[PAGE_WIDTH + 2];
        std::memset(work, ' ', PAGE_WIDTH);
        work[PAGE_WIDTH] = '\0';
        // A company name longer than the page is cut to 80 characters, which keeps the centring
        // offset from going negative. A name of 20 characters starts at column 30.
        const size_t length = std::min(company_.size(), size_t(PAGE_WIDTH));
        std::memcpy(work + (PAGE_WIDTH - length) / 2, company_.data(), length);
        // Copied after the company name, so the date wins where a long name reaches into the first
        // 8 columns.
        std::memcpy(work, today_.data(), std::min<size_t>(today_.size(), 8));
        char page[32];
        // For pages up to 99 the text is 9 characters and fills columns 69 to 77, its two line
        // ends included. The blanks left in columns 78 and 79 are then sent after those line ends
        // and stand in front of the first heading.
        int n = std::snprintf(page, sizeof page, "Page %2d\n\n", page_++);
        // At most 12 characters fit, indexes 69 to 80. A text of that length overwrites the
        // terminator at index 80, so the line below puts a new one at index 81, the last byte of
        // work.
        if (n > PAGE_WIDTH + 1 - 69) n = PAGE_WIDTH + 1 - 69;
        std::memcpy(work + 69, page, size_t(n));
        if (69 + n > PAGE_WIDTH) work[69 + n] = '\0';
        send(work);
        for (const std::string& h : headings_) send(h.c_str());
        line_ = 4 + int(headings_.size());
    }

    std::string company_, today_;
    std::vector<std::string> headings_;
    bool headed_ = true;
    std::string out_;
    int page_ = 1;
    int line_ = 1;
};

// The line ends in the text count towards its width: "STATEMENT OF ACCOUNT\n" has 21 characters
// and gets (80 - 21) / 2 = 29 blanks before it. Nothing is left after the text, so its line end
// stays last. The text must not be longer than PAGE_WIDTH.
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

// The customer now being added up, with one sum for each age column. It is printed when a listed
// bill of another customer arrives, or at the end.
struct Group {
    std::string customer, name;
    double columns[4] = {};
};

// State carried from bill to bill: group starts afresh with each customer, while totals run over
// the whole report. any_listed tells whether group holds a customer yet.
struct Aged {
    bool any_listed = false;
    Group group;
    double totals[4] = {};
};

// The last figure is the sum of the unrounded columns. The line and the blank after it are two
// counted lines, so a page break can fall between them.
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
    // An empty number marks the state before the first row, which age() passes over.
    std::string number, customer, name;
    double owed = 0;
    int32_t age = 0;
};

// Takes a bill once all its rows have been added up. It relies on the bills arriving grouped by
// customer: a customer who came back later would get a second line.
void age(Pages& pages, Aged& aged, const Bill& bill) {
    // Anything under a cent is taken as paid, which also drops negative balances and the tiny
    // remainders of floating-point sums. Since this test comes first, a customer with only such
    // bills neither gets a line nor ends the group before.
    if (bill.number.empty() || bill.owed < 0.01) return;
    // The finished group has to be printed before it is cleared and takes the new customer's name.
    if (aged.any_listed && bill.customer != aged.group.customer) {
        customer_line(pages, aged.group);
        aged.group = Group{};
    }
    aged.group.customer = bill.customer;
    aged.group.name = bill.name;
    aged.any_listed = true;
    // Whole thirties of days give the column: 29 days go to 0, 30 to 1, 75 to 2. From 90 days on
    // it is fixed at 3, as 120 / 30 = 4 would lie past the array. The age is not negative because
    // the query leaves out bills dated after the aging date.
    const int column = bill.age >= 90 ? 3 : bill.age / 30;
    aged.totals[column] += bill.owed;
    aged.group.columns[column] += bill.owed;
}

// Copies the text at once, since SQLite's pointer holds only until the next step or finalize. A
// NULL column becomes an empty string.
std::string column_text(sqlite3_stmt* rows, int column) {
    const unsigned char* value = sqlite3_column_text(rows, column);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

std::string company_of(const Database& books) {
    sqlite3_stmt* company = books.prepare("SELECT name FROM COMPANY");
    const std::string name = sqlite3_step(company) == SQLITE_ROW ? column_text(company, 0) : "";
    sqlite3_finalize(company);
    return name;
}

// Reads the joined rows in order, gathers each bill's rows into one Bill and hands it to age()
// when the bill number changes. today_date must be set beforehand, as it goes into the page
// heading.
std::string aging_limit(const fs::path& dir, int32_t aging_date) {
    Database books(dir);
    Pages pages(company_of(books), printed_date(today_date),
                {centred(std::string("AGING REPORT - AGING DATE: ").append(printed_date(aging_date)).append("\n\n")),
                 "CUSTOMER              CURRENT     30 - 60     60 - 90       90+       TOTAL\n",
                 "------------------- ----------- ----------- ----------- ----------- -----------\n"});
    pages.start();
    sqlite3_stmt* rows = books.prepare(AGING_ROWS);
    sqlite3_bind_int(rows, 1, aging_date);
    Aged aged;
    Bill bill;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        std::string number = column_text(rows, 0);
        // Rows of one bill are adjacent because of the query's order, so a changed number means
        // that the bill before is complete. On the first row that bill is the empty one.
        if (number != bill.number) {
            age(pages, aged, bill);
            bill.number = std::move(number);
            bill.customer = column_text(rows, 1);
            // The name is NULL when the left join finds no customer for the bill; the bill is
            // still aged under its customer number.
            bill.name = sqlite3_column_type(rows, 4) == SQLITE_NULL ? "UNKNOWN" : column_text(rows, 4);
            // The balance is taken from the bill's first row only, because the join repeats it on
            // each receipt's row.
            bill.owed = sqlite3_column_double(rows, 3);
            bill.age = aging_date - sqlite3_column_int(rows, 2);
        }
        // Money received after the aging date was still owed on it: a balance of 40.00 now and a
        // later receipt of 60.00 give 100.00 owed then. A bill with no such receipt has one row
        // with a NULL key.
        if (sqlite3_column_type(rows, 5) != SQLITE_NULL) bill.owed += sqlite3_column_double(rows, 6);
    }
    // No row follows the last bill to trigger this, so it is aged here, before the last customer's
    // line is printed.
    age(pages, aged, bill);
    sqlite3_finalize(rows);
    if (aged.any_listed) customer_line(pages, aged.group);
    const double* t = aged.totals;
    char text[160];
    // The 20 blanks match the customer number, the name and the gaps beside them (5 + 1 + 13 + 1),
    // which keeps the rules above the figures.
    std::snprintf(text, sizeof text, "%-20s----------- ----------- ----------- ----------- -----------\n", " ");
    pages.line(text);
    std::snprintf(text, sizeof text, "%-19s %11.2f %11.2f %11.2f %11.2f %11.2f\n", "TOTALS", t[0], t[1], t[2], t[3],
                  t[0] + t[1] + t[2] + t[3]);
    pages.line(text);
    pages.line("\n");
    pages.end();
    return pages.bytes();
}

// Every bill of the period in number order with its lines; one row a line (or one for none).
const char* const PERIOD_DETAIL_ROWS =
    "SELECT h.bill_number, h.bill_date, h.customer_number, h.ship_name, h.tax_amount, h.bill_amount, l.line_key, "
    "l.quantity, l.unit, l.description, l.price, l.tax, l.extension "
    "FROM TK_SCBHD h LEFT JOIN TK_SCBLN l ON l.line_key BETWEEN printf('%05d00', CAST(h.bill_number AS INTEGER)) AND "
    "printf('%05d99', CAST(h.bill_number AS INTEGER)) "
    "WHERE h.bill_date BETWEEN ?1 AND ?2 ORDER BY h.bill_number, l.line_key";

constexpr int BILL_ROOM_LINES = 3;

// tax and amount come from the bill itself, while extensions is added up from its lines as they
// are read.
struct DetailBill {
    std::string number, date, customer, ship_name;
    double tax = 0, amount = 0, extensions = 0;
};

// Three counted lines with no check for room of their own, so a page break may fall between them.
void bill_totals(Pages& pages, const DetailBill& bill) {
    char text[200];
    pages.line("             -------------------------------------------------------\n");
    std::snprintf(text, sizeof text, "%20s ** BILL %s TOTALS    %11.2f %11.2f%11.2f\n", " ", bill.number.c_str(),
                  bill.tax, bill.extensions, bill.amount);
    pages.line(text);
    pages.line("\n");
}

// The first row of a bill prints its heading, each row with a line key prints a line, and the
// totals follow when the next bill starts or the rows end.
std::string period_detail_limit(const fs::path& dir, int32_t from, int32_t to) {
    Database books(dir);
    Pages pages(
        company_of(books), printed_date(today_date),
        {centred("PERIOD SPECIFIC BILLING\n"),
         centred(
             std::string("From  ").append(printed_date(from)).append("  to  ").append(printed_date(to)).append("\n\n")),
         "  DATE  BILL NO. CUSTOMER                   PRICE    TAX   EXTENSION   BILL AMT\n",
         std::string(79, '-').append("\n")});
    pages.start();
    sqlite3_stmt* rows = books.prepare(PERIOD_DETAIL_ROWS);
    sqlite3_bind_int(rows, 1, from);
    sqlite3_bind_int(rows, 2, to);
    // tax and billed grow when a bill starts, lines when it ends, because the sum of its
    // extensions is known only then.
    double tax = 0, lines = 0, billed = 0;
    DetailBill bill;
    bool any = false;
    char text[200];
    while (sqlite3_step(rows) == SQLITE_ROW) {
        std::string number = column_text(rows, 0);
        // any covers the first row, where there is no earlier bill to compare with or to close.
        if (!any || number != bill.number) {
            if (any) {
                bill_totals(pages, bill);
                lines += bill.extensions;
            }
            any = true;
            // Replacing the whole record also sets extensions back to 0, so the bill before must
            // already be printed and added to lines.
            bill = DetailBill{std::move(number),
                              printed_date(sqlite3_column_int(rows, 1)),
                              column_text(rows, 2),
                              column_text(rows, 3),
                              sqlite3_column_double(rows, 4),
                              sqlite3_column_double(rows, 5),
                              0};
            if (pages.line_number() + BILL_ROOM_LINES > PAGE_LIMIT) pages.new_page();
            std::snprintf(text, sizeof text, "%8s %-5s    %-4s %s\n", bill.date.c_str(), bill.number.c_str(),
                          bill.customer.c_str(), bill.ship_name.c_str());
            pages.line(text);
            // Inside the branch for a new bill, so that the figures repeated on each of its rows
            // are counted once.
            billed += bill.amount;
            tax += bill.tax;
        }
        // A bill without lines has a single row with a NULL key: its heading and totals are
        // printed with nothing between them.
        if (sqlite3_column_type(rows, 6) == SQLITE_NULL) continue;
        const double quantity = sqlite3_column_double(rows, 7);
        // A line with quantity zero shows just its description, indented; its extension still goes
        // into the bill's sum below.
        if (quantity != 0)
            std::snprintf(text, sizeof text, "%7.2f %-3s%-31s%7.2f%7.2f %11.2f\n", quantity,
                          column_text(rows, 8).c_str(), column_text(rows, 9).c_str(), sqlite3_column_double(rows, 10),
                          sqlite3_column_double(rows, 11), sqlite3_column_double(rows, 12));
        else
            std::snprintf(text, sizeof text, "           %-35s\n", column_text(rows, 9).c_str());
        pages.line(text);
        bill.extensions += sqlite3_column_double(rows, 12);
    }
    sqlite3_finalize(rows);
    // The last bill is closed here. With no bills in the period this is skipped and the grand
    // totals print as zeros.
    if (any) {
        bill_totals(pages, bill);
        lines += bill.extensions;
    }
    std::snprintf(text, sizeof text, "%-40s     ----------------------------------\n", " ");
    pages.line(text);
    // The figures start at columns 45, 57 and 68. There is no blank between the last two, so an
    // amount that fills its 11 characters touches the one before.
    std::snprintf(text, sizeof text, "%40s     %11.2f %11.2f%11.2f\n", "** TOTAL ALL BILLS", tax, lines, billed);
    pages.line(text);
    pages.end();
    return pages.bytes();
}

// The lines with a quantity of the bills of the period, in bill-number order: the sums of
// their services are added up in the order the report adds them.
const char* const INCOME_ROWS =
    "SELECT l.service_code, l.quantity, l.extension FROM TK_SCBHD h JOIN TK_SCBLN l ON l.line_key BETWEEN "
    "printf('%05d00', CAST(h.bill_number AS INTEGER)) AND printf('%05d99', CAST(h.bill_number AS INTEGER)) "
    "WHERE h.bill_date BETWEEN ?1 AND ?2 AND l.quantity <> 0 ORDER BY h.bill_number, l.line_key";

// A service of the catalogue with the sales found for it; quantity and income start at 0, so a
// service without sales still prints a line.
struct Service {
    long code;
    std::string description, unit;
    double cost, quantity = 0, income = 0;
};

// Works in three passes: the catalogue is loaded and sorted, the sales are added to it through a
// binary search, and then a line is printed for each service.
std::string income_profit_limit(const fs::path& dir, int32_t from, int32_t to) {
    Database books(dir);
    Pages pages(
        company_of(books), printed_date(today_date),
        {centred("INCOME DISTRIBUTION REPORT (PROFIT)\n"),
         centred(
             std::string("From  ").append(printed_date(from)).append("  to  ").append(printed_date(to)).append("\n\n")),
         "CODE DESCRIPTION                  QTY   UNIT    $INCOME       $COST     $PROFIT\n",
         std::string(79, '-').append("\n")});
    pages.start();
    std::vector<Service> services;
    sqlite3_stmt* catalogue = books.prepare("SELECT code, description, unit, cost FROM TK_SCSVC ORDER BY code");
    while (sqlite3_step(catalogue) == SQLITE_ROW)
        services.push_back(Service{std::atol(column_text(catalogue, 0).c_str()),
                                   column_text(catalogue, 1).substr(0, 22), column_text(catalogue, 2).substr(0, 3),
                                   sqlite3_column_double(catalogue, 3)});
    sqlite3_finalize(catalogue);
    // Sorted by the number the code stands for, as codes kept as text would put 10 before 9. The
    // binary search below depends on this order, and the stable sort keeps services with equal
    // codes in the order they were read.
    std::stable_sort(services.begin(), services.end(),
                     [](const Service& a, const Service& b) { return a.code < b.code; });
    sqlite3_stmt* rows = books.prepare(INCOME_ROWS);
    sqlite3_bind_int(rows, 1, from);
    sqlite3_bind_int(rows, 2, to);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const long code = std::atol(column_text(rows, 0).c_str());
        // atol gives 0 for a code that does not begin with a number, so such lines are left out
        // along with negative codes.
        if (code < 1) continue;
        auto found = std::lower_bound(services.begin(), services.end(), code,
                                      [](const Service& entry, long wanted) { return entry.code < wanted; });
        // lower_bound finds the first code that is not smaller: with services 5 and 9, a line for
        // 7 lands on 9 and must not be added there. Sales of a code missing from the catalogue are
        // left out of the totals too.
        if (found == services.end() || found->code != code) continue;
        found->quantity += sqlite3_column_double(rows, 1);
        found->income += sqlite3_column_double(rows, 2);
    }
    sqlite3_finalize(rows);
    double income = 0, cost = 0, profit = 0;
    char text[200];
    for (const Service& service : services) {
        // Computed from the summed quantity, not line by line: 4 units at a cost of 2.50 with an
        // income of 30.00 give a cost of 10.00 and a profit of 20.00.
        const double costs = service.cost * service.quantity;
        std::snprintf(text, sizeof text, "%4ld %-22s %11.2f %3s %11.2f %11.2f %11.2f\n", service.code,
                      service.description.c_str(), service.quantity, service.unit.c_str(), service.income, costs,
                      service.income - costs);
        pages.line(text);
        income += service.income;
        cost += costs;
        profit += service.income - costs;
    }
    // 42 characters and two blanks put the rule at column 44, where the income column of the
    // service lines begins.
    std::snprintf(text, sizeof text, "%-42s  -----------------------------------\n", " ");
    pages.line(text);
    std::snprintf(text, sizeof text, "%-42s  %11.2f %11.2f %11.2f\n", "TOTALS", income, cost, profit);
    pages.line(text);
    pages.end();
    return pages.bytes();
}

// Every bill of the period with its customer and every receipt, in the order of the
// statements; one row a receipt (or one for none).
const char* const STATEMENT_ROWS =
    "SELECT h.bill_number, h.customer_number, h.bill_date, h.bill_amount, h.balance_due, c.name, c.address, c.city, "
    "c.state, c.zip, r.receipt_key, r.receipt_date, r.amount "
    "FROM TK_SCBHD h LEFT JOIN TK_SCCUS c ON c.number = h.customer_number "
    "LEFT JOIN TK_SCREC r ON r.receipt_key BETWEEN printf('%05d00', CAST(h.bill_number AS INTEGER)) AND "
    "printf('%05d99', CAST(h.bill_number AS INTEGER)) "
    "WHERE h.bill_date BETWEEN ?1 AND ?2 AND CAST(h.customer_number AS INTEGER) BETWEEN 1 AND 999999999 "
    "ORDER BY upper(substr(printf('%-5.5s', h.customer_number) || printf('%8d', h.bill_date) || "
    "printf('%-5.5s', h.bill_number), 1, 19)), h.bill_number, r.receipt_key";

const char* const COLUMN_HEADING = "  DATE    BILL NO.             AMOUNT     PAYMENTS  BALANCE DUE\n";
const char* const STATEMENT_RULE = "---------------------------------------------------------------\n";
constexpr int LINES_KEPT_FOR_A_BILL = 3;

// Sums for one customer's statement, set back to zero when the next customer begins.
struct StatementTotals {
    double amounts = 0, payments = 0, balances = 0;
};

void statement_totals(Pages& pages, const StatementTotals& totals) {
    char text[200];
    std::snprintf(text, sizeof text, "%-25s %11.2f  %11.2f  %11.2f\n", "TOTALS", totals.amounts, totals.payments,
                  totals.balances);
    pages.line(text);
}

struct Company {
    std::string name, address, city, state, zip;
};

// Takes the customer's name and address from the row the statement stands on, so it has to run
// before the next step. It makes 15 counted lines; the period line ends in two line ends but
// counts once.
void statement_heading(Pages& pages, const Company& company, sqlite3_stmt* rows, long customer,
                       const std::string& period) {
    char text[300];
    std::snprintf(text, sizeof text, "          %s\n", company.name.c_str());
    pages.line(text);
    std::snprintf(text, sizeof text, "          %s\n", company.address.c_str());
    pages.line(text);
    std::snprintf(text, sizeof text, "          %s, %s  %s\n", company.city.c_str(), company.state.c_str(),
                  company.zip.c_str());
    pages.line(text);
    pages.line("\n");
    std::snprintf(text, sizeof text, "%02d/%02d/%02d\n", today_month, today_day, today_year);
    pages.line(centred(text).c_str());
    pages.line(centred("STATEMENT OF ACCOUNT\n").c_str());
    pages.line(centred(period).c_str());
    pages.line("\n");
    std::snprintf(text, sizeof text, "%5ld      %s\n", customer, column_text(rows, 5).c_str());
    pages.line(text);
    std::snprintf(text, sizeof text, "           %s\n", column_text(rows, 6).c_str());
    pages.line(text);
    std::snprintf(text, sizeof text, "           %s, %s %s\n", column_text(rows, 7).c_str(),
                  column_text(rows, 8).c_str(), column_text(rows, 9).c_str());
    pages.line(text);
    pages.line("\n");
    pages.line("\n");
    pages.line(COLUMN_HEADING);
    pages.line(STATEMENT_RULE);
}

// Rows come by customer, then date and bill. A new bill number closes the bill before, a new
// customer also closes the statement, and each receipt row adds a payment line.
std::string statements_limit(const fs::path& dir, int32_t from, int32_t to) {
    Database books(dir);
    sqlite3_stmt* firm = books.prepare("SELECT name, address, city, state, zip FROM COMPANY");
    Company company;
    if (sqlite3_step(firm) == SQLITE_ROW)
        company = Company{column_text(firm, 0), column_text(firm, 1), column_text(firm, 2), column_text(firm, 3),
                          column_text(firm, 4)};
    sqlite3_finalize(firm);
    const std::string period =
        std::string("From  ").append(printed_date(from)).append("  to  ").append(printed_date(to)).append("\n\n");
    // The statements print their own headings, so a page break here is a bare form feed and the
    // count restarts at 1.
    Pages pages;
    pages.start();
    sqlite3_stmt* rows = books.prepare(STATEMENT_ROWS);
    sqlite3_bind_int(rows, 1, from);
    sqlite3_bind_int(rows, 2, to);
    StatementTotals totals;
    bool started = false;
    long customer = 0;
    std::string bill;
    double balance = 0;
    char text[200];
    // Prints the balance and rule of the bill held in bill and balance, so it must be called
    // before either is overwritten. On the first row no bill is held and it prints nothing.
    auto close_bill = [&] {
        if (bill.empty()) return;
        std::snprintf(text, sizeof text, "%51s %11.2f\n", " ", balance);
        pages.line(text);
        pages.line(STATEMENT_RULE);
    };
    while (sqlite3_step(rows) == SQLITE_ROW) {
        std::string number = column_text(rows, 0);
        if (number != bill) {
            close_bill();
            bill = std::move(number);
            // Customers are compared as numbers, so two spellings of one number, such as 7 and
            // 007, share a statement when their rows are adjacent.
            const long of = std::atol(column_text(rows, 1).c_str());
            if (!started || of != customer) {
                if (started) {
                    // The totals belong on the old customer's page, so they are printed before the
                    // page break and cleared after it.
                    statement_totals(pages, totals);
                    pages.new_page();
                    totals = StatementTotals{};
                    pages.line(" ");
                }
                started = true;
                customer = of;
                statement_heading(pages, company, rows, customer, period);
            }
            // Checked after a possible new heading and before the bill's first line. The form feed
            // alone would leave the new page without column titles, so they are printed again
            // here.
            if (pages.line_number() > PAGE_LIMIT - LINES_KEPT_FOR_A_BILL) {
                pages.new_page();
                pages.line("STATEMENT OF ACCOUNT (Contd.)\n");
                pages.line("\n");
                pages.line(COLUMN_HEADING);
                pages.line(STATEMENT_RULE);
            }
            const double amount = sqlite3_column_double(rows, 3);
            balance = sqlite3_column_double(rows, 4);
            std::snprintf(text, sizeof text, "%8s    %-5s         %11.2f\n",
                          printed_date(sqlite3_column_int(rows, 2)).c_str(), bill.c_str(), amount);
            pages.line(text);
            // Amount and balance are added on the bill's first row only; its further rows repeat
            // them for each receipt.
            totals.amounts += amount;
            totals.balances += balance;
        }
        // A bill without receipts has one row with a NULL key, which has already printed the bill
        // line.
        if (sqlite3_column_type(rows, 10) == SQLITE_NULL) continue;
        const double paid = sqlite3_column_double(rows, 12);
        std::snprintf(text, sizeof text, "%8s    %-5s                      %11.2f\n",
                      printed_date(sqlite3_column_int(rows, 11)).c_str(), " ", paid);
        pages.line(text);
        totals.payments += paid;
    }
    sqlite3_finalize(rows);
    // The last bill's balance and rule must come before the customer's totals. With no bills in
    // the period neither prints, and the output is just the opening carriage return and the
    // closing form feed.
    close_bill();
    if (started) statement_totals(pages, totals);
    pages.end();
    return pages.bytes();
}

// The bytes written to a file as the printer port writes one, synced to disk at the end,
// or into the standard input of a command that writes the file.
void write_out(const std::string& bytes, const fs::path& file, bool through_command) {
    if (through_command) {
        // The quotes keep a path with blanks in it one word for the shell.
        std::string shell("cat > '");
        shell.append(file.string()).append("'");
        std::FILE* command = popen(shell.c_str(), "w");
        // pclose waits for the command to end, so the file is complete on return and the wait is
        // part of the measured time. A status other than 0 counts as a failure.
        if (!command || std::fwrite(bytes.data(), 1, bytes.size(), command) != bytes.size() || pclose(command) != 0)
            fail("the limit's command failed");
        return;
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    // The order matters: fdatasync reaches only what has left the stdio buffer, so fflush goes
    // first, and the descriptor must still be open, so fclose goes last.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0 ||
        fdatasync(fileno(out)) != 0 || std::fclose(out) != 0)
        fail("the limit's file could not be written");
}

// A report run through its menu action on its keys, and its limit's bytes.
struct Case {
    std::string name;
    void (*report)();
    // Must not be empty, and its last key has to be the one that starts the report, since the
    // terminal run times from that key.
    std::string keys;
    std::string menu_keys;  // from the main menu to the report, on the terminal
    // Called inside the timed section, so the query and the formatting count as part of the
    // limit's time.
    std::function<std::string()> limit;
};

// The keys of a script as a terminal sends them.
std::string terminal_keys(const std::string& keys) {
    // Only {Enter} is translated, to a carriage return; other characters are typed as they stand.
    // "p{Enter}2" becomes three keys.
    const std::string enter = "{Enter}";
    std::string typed;
    for (size_t at = 0; at < keys.size();) {
        if (keys.compare(at, enter.size(), enter) == 0) {
            typed += '\r';
            at += enter.size();
        } else {
            typed += keys[at++];
        }
    }
    return typed;
}

// The program on a pseudo-terminal: started, taken from its title to the report and through
// the report's dialogs; timed from the key that starts the report until every byte is in
// the file and the program waits for a key again.
double run_on_terminal(const fs::path& program, const fs::path& dir, const Case& c, const fs::path& printed,
                       uintmax_t bytes) {
    PtyProgram terminal(program, dir);
    terminal.wait_until_quiet();
    terminal.type(" ");
    terminal.wait_until_quiet();
    terminal.type(c.menu_keys);
    terminal.wait_until_quiet();
    const std::string keys = terminal_keys(c.keys);
    // All keys but the last are typed before the timer starts, which keeps the dialogs out of the
    // measured time.
    terminal.type(keys.substr(0, keys.size() - 1));
    terminal.wait_until_quiet();
    Timer timer;
    terminal.type(keys.substr(keys.size() - 1));
    // bytes is the size the same report had in the runs before, so a report of another length
    // fails here or in the comparison afterwards.
    if (!terminal.wait_for_file(printed, bytes)) fail(c.name + ": the report on the terminal did not end");
    terminal.wait_for_key_wait();
    const double seconds = timer.seconds();
    if (!terminal.end()) fail(c.name + ": the program on the terminal did not end with status 0");
    return seconds;
}

void print_row(const char* work, const std::vector<double>& program, const std::vector<double>& limit) {
    std::vector<double> ratios;
    // Each run is divided by the limit measured beside it, and the median is taken of those
    // ratios; it need not equal the quotient of the two medians. Times of 2, 3, 10 against 1, 3, 4
    // have the same median, 3, but a median ratio of 2. Both vectors must have the same length.
    for (size_t i = 0; i < program.size(); ++i) ratios.push_back(program[i] / limit[i]);
    std::printf("%-64s %9.3f %9.3f %8.2f\n", work, median(program), median(limit), median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    long bills = argc > 1 ? std::atol(argv[1]) : 90000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // Text that is not a number becomes 0 in atol and atoi, so it is turned away here as well.
    if (bills < 1 || runs < 1) fail("give at least 1 bill and 1 run");
    const fs::path work = make_work_directory("tallyon-limits-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    const fs::path book = work / "book";
    if (!generate_book(argv[0], book, bills)) fail("could not generate the book with tallyon-setup");
    const fs::path program_file = work / "program.txt";
    const fs::path limit_file = work / "limit.txt";
    // Made absolute so that it still holds when the working directory changes.
    const fs::path program = fs::absolute(fs::path(argv[0])).parent_path() / "tallyon";

    // Has to come before the aging date is worked out and before a limit runs, since both read
    // today's date.
    take_todays_date();
    fail_on_table_failures();
    // Aged a year back, so that receipts after that day are added back; the period takes
    // every bill.
    const int32_t aging_date = today_date - 365;
    int32_t first_day = 0, last_day = 0;
    // These two day numbers and the typed dates in period_keys must name the same days: the
    // program gets the keys, the limit gets the numbers.
    engine_encode_date(1, 1, 1900, &first_day);
    engine_encode_date(12, 31, 2099, &last_day);
    const std::string period_keys = "01/01/1900{Enter}12/31/2099{Enter}";
    // Each entry gives the same dates twice, as keys for the program and as arguments for the
    // limit; changing one alone makes the bytes differ. The limits hold references to the
    // variables above, which live until main returns.
    const Case cases[] = {
        {"aging by customer", aging_report, std::string("p").append(date_text(aging_date)).append("{Enter}2"), "oa",
         [&] { return aging_limit(book, aging_date); }},
        {"period billing detail", period_billing_report, std::string("py").append(period_keys), "ob",
         [&] { return period_detail_limit(book, first_day, last_day); }},
        {"statements of every customer", statements,
         std::string("p{Enter}{Enter}")
             .append(date_text(first_day))
             .append("{Enter}")
             .append(date_text(today_date))
             .append("{Enter}"),
         "s", [&] { return statements_limit(book, first_day, today_date); }},
        {"income distribution (profit)", income_distribution_report, std::string("pp").append(period_keys), "oi",
         [&] { return income_profit_limit(book, first_day, last_day); }},
    };
    std::printf("medians of %d paired runs on %ld bills; the program's bytes equal the limit's\n", runs, bills);
    std::printf("%-64s %9s %9s %8s\n", "work", "program s", "limit s", "ratio");
    const std::string only = argc > 3 ? argv[3] : "";
    for (const Case& c : cases) {
        // TEXT matches anywhere in the name, with case counted: "customer" picks both the aging
        // report and the statements.
        if (c.name.find(only) == std::string::npos) continue;
        // Index 0 is the run to a file, 1 the run through a command and 2 the run on the terminal;
        // the first two are also the values of through_command.
        std::vector<double> program_times[3], limit_times[3];
        uintmax_t bytes = 0;
        for (int run = 0; run < runs; ++run) {
            for (int through_command = 0; through_command < 2; ++through_command) {
                // Without this, output left from the run before could pass for that of a run that
                // wrote nothing.
                fs::remove(program_file);
                std::string destination = through_command ? std::string("|cat > '") : std::string();
                destination.append(program_file.string()).append(through_command ? "'" : "");
                setenv("TALLYON_PRINTER", destination.c_str(), 1);
                program_times[through_command].push_back(run_action(book, c.report, c.keys, true));
                // Covers the query, the formatting and the writing; reading the files back and
                // comparing them happens after both times are taken.
                Timer timer;
                write_out(c.limit(), limit_file, through_command);
                limit_times[through_command].push_back(timer.seconds());
                const std::string printed = file_contents(program_file);
                if (printed != file_contents(limit_file))
                    fail(c.name + ": the program's bytes and the limit's differ" +
                         (through_command ? " (through a command)" : " (to a file)"));
                // The terminal run below waits for this size, so the two direct runs must come
                // first.
                bytes = printed.size();
            }
            // The complete file of the run before would satisfy the wait for the file's size at
            // once.
            fs::remove(program_file);
            setenv("TALLYON_PRINTER", program_file.string().c_str(), 1);
            program_times[2].push_back(run_on_terminal(program, book, c, program_file, bytes));
            // The limit is timed again rather than reusing an earlier figure, so that each pair is
            // measured close together.
            Timer timer;
            write_out(c.limit(), limit_file, false);
            limit_times[2].push_back(timer.seconds());
            if (file_contents(program_file) != file_contents(limit_file))
                fail(c.name + ": the program's bytes on the terminal and the limit's differ");
        }
        print_row((c.name + ", to a file (" + std::to_string(bytes) + " bytes)").c_str(), program_times[0],
                  limit_times[0]);
        print_row((c.name + ", through |cat > FILE").c_str(), program_times[1], limit_times[1]);
        print_row((c.name + ", on a pseudo-terminal, to a file").c_str(), program_times[2], limit_times[2]);
    }
    // With an error code passed in, a directory that cannot be removed does not throw, and the
    // finished measurements still end with status 0.
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
