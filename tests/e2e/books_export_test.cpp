// tallyon-books export: the files read back by Python's csv module and by the sqlite3
// shell give the books' records, counts, totals and dates, in any locale; the aging
// file has the aging report's figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "books_tool.h"
#include "data_dir.h"
#include "golden.h"
#include "platform/engine.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

// The files written from the stored tables. aging.csv is left out because it depends on an aging
// date, so the tests look at it separately.
const std::vector<std::string> TABLE_FILES = {"customers.csv",  "services.csv", "bills.csv",
                                              "bill_lines.csv", "receipts.csv", "audit.csv"};

// The folder lies beside the book's directory and takes its name as a prefix, so exports of
// different books do not meet. It is not inside that directory, so the tests that fill it remove
// it themselves.
fs::path out_folder(const DataDir& data, const std::string& name) {
    return data.path().parent_path() / (data.path().filename().string() + name);
}

// Further options are passed unquoted, so one text may hold several of them and must begin with a
// space. The environment is given as NAME=value, as in LC_ALL=de_DE.UTF-8.
ToolRun export_books(const DataDir& data, const fs::path& folder, const std::string& more = "",
                     const std::string& environment = "") {
    return run_books_tool("export " + shell_word(data.path().string()) + " " + shell_word(folder.string()) + more,
                          environment);
}

// A customer whose name holds a character of code page 437 (0x82, e acute), a comma and
// quotes, as the screens store it.
void add_quoted_customer(const DataDir& data, const std::string& key = "   9") {
    // The name is given as bytes in hex and cast to TEXT, which stores 0x82 as that single byte;
    // by itself it is not valid UTF-8 and could not stand in an ordinary literal. The key must be
    // padded to four places like the others.
    data.sql("INSERT INTO TK_SCCUS VALUES ('" + key +
             "', CAST(X'4361668220224C6520506F7274222C20496E632E' AS TEXT), "
             "'1 Wharf St', 'Portland', 'ME', '04101', '(207) 555-0199', 5.5, '150', 1.0, 150.0)");
}

// Runs the checking script on the database and the exported folder. Its error output is joined to
// its normal output, so a failed comparison or a Python traceback both end up in run.out, and
// run.err stays empty.
ToolRun check_with_python(const DataDir& data, const fs::path& folder, const std::string& environment = "") {
    // The output goes beside the folder, not into it, so the folder holds only what the export
    // wrote.
    const std::string out = folder.string() + ".python";
    ToolRun run;
    run.status = run_command("env " + environment + " python3 " +
                             shell_word(std::string(TALLYON_SOURCE_DIR) + "/tests/e2e/tools/check_export.py") + " " +
                             shell_word(data.database()) + " " + shell_word(folder.string()) + " >" + shell_word(out) +
                             " 2>&1");
    run.out = file_text(out);
    fs::remove(out);
    return run;
}

// The whole line must match, without regard to case, so a locale whose name merely contains this
// one does not count.
bool locale_installed(const std::string& name) { return run_command("locale -a | grep -qix " + shell_word(name)) == 0; }

// Two lines of the audit table as the program writes them, one with a comma in what was done.
void add_audit_lines(const DataDir& data) {
    // The second entry has an empty terminal, so an empty field between two filled ones is read
    // back as well.
    data.sql("INSERT INTO TK_SCAUD VALUES ('2026-12-20 10:15:00 0004242 000001', '2026-12-20 10:15:00', 'clerk', "
             "'pts/3', 'TK_SCBHD', '  250', 'PAYMENT 100.00 DISCOUNT 0.00, BALANCE 1344.70'),"
             "('2026-12-20 10:16:00 0004242 000002', '2026-12-20 10:16:00', 'clerk', '', 'TK_SCCUS', '   1', "
             "'CUSTOMER CHANGED')");
}

TEST(BooksExport, ReadBackByPythonsCsvModuleEveryRecordIsAsStoredInAnyLocale) {
    DataDir data("Harbor Light Services", "--demo");
    // The demo book has 40 customers, so key 41 is free and the count expected below is 41.
    add_quoted_customer(data, "  41");
    add_audit_lines(data);
    const fs::path plain = out_folder(data, "-export");
    ToolRun run = export_books(data, plain, " --aging 2026-12-20");
    ASSERT_EQ(run.status, 0) << run.err;
    ToolRun python = check_with_python(data, plain);
    EXPECT_EQ(python.status, 0) << python.out;
    // The script prints a line per file with the number of records it read. Comparing the whole
    // output also shows that it reached the last file.
    EXPECT_EQ(python.out, "customers.csv 41\nservices.csv 15\nbills.csv " +
                              data.query("SELECT count(*) FROM TK_SCBHD") + "\nbill_lines.csv " +
                              data.query("SELECT count(*) FROM TK_SCBLN") + "\nreceipts.csv " +
                              data.query("SELECT count(*) FROM TK_SCREC") + "\naudit.csv 2\n");

    // A missing locale fails the test instead of skipping it, since without it the comparison
    // below would prove nothing about other locales.
    ASSERT_TRUE(locale_installed("de_DE.utf8")) << "the test needs the locale de_DE.UTF-8 (locale-gen)";
    const fs::path german = out_folder(data, "-export-de");
    // German writes a decimal comma, so an amount formatted by the locale would come out as
    // 1344,70 and split into two CSV fields. The files must be the same bytes as those of the
    // first export.
    run = export_books(data, german, " --aging 2026-12-20", "LC_ALL=de_DE.UTF-8");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& file : TABLE_FILES)
        EXPECT_EQ(file_text((german / file).string()), file_text((plain / file).string())) << file;
    EXPECT_EQ(file_text((german / "aging.csv").string()), file_text((plain / "aging.csv").string()));
    python = check_with_python(data, german, "LC_ALL=de_DE.UTF-8");
    EXPECT_EQ(python.status, 0) << python.out;
    fs::remove_all(plain);
    fs::remove_all(german);
}

// The sqlite3 shell's answer to statements run on the export's files, imported into a
// database in memory with the books attached as "books".
std::string sqlite3_on_export(const DataDir& data, const fs::path& folder, const std::string& query) {
    // The shell runs its arguments in order, so the imports and the ATTACH come before the query.
    // With -csv, .import makes a missing table from the file's header row, with text columns,
    // which is why the queries cast amounts to REAL.
    std::string command = "sqlite3 -csv :memory:";
    for (const std::string table : {"bills", "bill_lines", "receipts", "customers"}) {
        const std::string file = (folder / (table + ".csv")).string();
        // Each .import command is one shell word, but sqlite3 splits it again at blanks, so the
        // folder's path must not contain any.
        command.append(" ").append(shell_word(std::string(".import ").append(file).append(" ").append(table)));
    }
    const std::string attach = std::string("ATTACH '").append(data.database()).append("' AS books");
    command.append(" ").append(shell_word(attach)).append(" ").append(shell_word(query));
    const std::string out = folder.string() + ".sqlite3";
    // Errors are caught with the answer, so a failed import or query shows up as the text that
    // does not match.
    run_command(command + " >" + shell_word(out) + " 2>&1");
    std::string answer = file_text(out);
    fs::remove(out);
    return answer;
}

TEST(BooksExport, ReadBackByTheSqliteShellCountsTotalsAndDatesAreTheBooks) {
    DataDir data("Harbor Light Services", "--demo");
    const fs::path folder = out_folder(data, "-export");
    ASSERT_EQ(export_books(data, folder).status, 0);
    // A day number's date as docs/books.md gives it in SQL.
    const char* const bill_date = "date(julianday('0001-01-01') + h.bill_date - 1)";
    // The joined counts demand that the listed fields agree for each record: one wrong amount or
    // date drops its record from the join, and the count falls below that of the stored table. The
    // comparisons of totals answer 1 when they hold.
    const struct {
        std::string query, answer;
    } cases[] = {
        {"SELECT count(*) FROM bills", data.query("SELECT count(*) FROM TK_SCBHD")},
        {"SELECT count(*) FROM bills b JOIN books.TK_SCBHD h ON b.bill_number = trim(h.bill_number) WHERE "
         "b.customer_number = trim(h.customer_number) AND CAST(b.bill_amount AS REAL) = h.bill_amount AND "
         "CAST(b.tax_amount AS REAL) = h.tax_amount AND CAST(b.balance_due AS REAL) = h.balance_due AND b.bill_date = " +
             std::string(bill_date),
         data.query("SELECT count(*) FROM TK_SCBHD")},
        {"SELECT total(CAST(bill_amount AS REAL)) = (SELECT total(bill_amount) FROM books.TK_SCBHD) AND "
         "total(CAST(balance_due AS REAL)) = (SELECT total(balance_due) FROM books.TK_SCBHD) FROM bills",
         "1"},
        {"SELECT count(*) FROM bill_lines l JOIN books.TK_SCBLN s USING (line_key) WHERE CAST(l.extension AS REAL) = "
         "s.extension AND CAST(l.tax AS REAL) = s.tax AND CAST(l.quantity AS REAL) = s.quantity AND "
         "l.bill_number = CAST(substr(line_key, 1, 5) AS INTEGER)",
         data.query("SELECT count(*) FROM TK_SCBLN")},
        {"SELECT count(*) FROM receipts r JOIN books.TK_SCREC s USING (receipt_key) WHERE CAST(r.amount AS REAL) = "
         "s.amount AND r.kind = s.kind AND r.receipt_date = date(julianday('0001-01-01') + s.receipt_date - 1)",
         data.query("SELECT count(*) FROM TK_SCREC")},
        {"SELECT total(CAST(amount AS REAL)) = (SELECT total(amount) FROM books.TK_SCREC) FROM receipts", "1"},
        {"SELECT count(*) FROM bills b JOIN customers c ON c.number = b.customer_number",
         data.query("SELECT count(*) FROM TK_SCBHD")},
    };
    // The shell ends its one row with a line feed, which the expected answer gets here.
    for (const auto& c : cases) EXPECT_EQ(sqlite3_on_export(data, folder, c.query), c.answer + "\n") << c.query;
    fs::remove_all(folder);
}

// A golden CSV file with its line ends as the CR LF each record ends in.
std::string golden_csv(const std::string& name) {
    // Golden files are kept with plain line feeds, while the export ends records in CR LF; each
    // line feed is widened so that the files can be compared byte for byte.
    std::string text = golden_text(name), csv;
    for (char c : text) csv += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return csv;
}

TEST(BooksExport, TheFilesOfTheAgingBookAreAsWrittenFromIt) {
    DataDir data;
    data.sql(golden_book_sql("aging"));
    // This customer is one of the five rows expected below and brings a name that needs quoting
    // into the golden comparison.
    add_quoted_customer(data);
    const fs::path folder = out_folder(data, "-export");
    ToolRun run = export_books(data, folder, " --aging 1993-01-07");
    ASSERT_EQ(run.status, 0) << run.err;
    // The summary is compared whole, with its column widths. Of the 12 bills exported only 9 have
    // a row in the aging file.
    EXPECT_EQ(run.out, "Exported the books in " + data.path().string() + " to " + folder.string() +
                           ", aged on 1993-01-07:\n"
                           "  customers.csv    5 rows\n"
                           "  services.csv     0 rows\n"
                           "  bills.csv        12 rows\n"
                           "  bill_lines.csv   0 rows\n"
                           "  receipts.csv     4 rows\n"
                           "  audit.csv        0 rows\n"
                           "  aging.csv        9 rows\n");
    EXPECT_EQ(file_text((folder / "customers.csv").string()), golden_csv("export_customers.csv"));
    EXPECT_EQ(file_text((folder / "bills.csv").string()), golden_csv("export_bills.csv"));
    EXPECT_EQ(file_text((folder / "receipts.csv").string()), golden_csv("export_receipts.csv"));
    EXPECT_EQ(file_text((folder / "aging.csv").string()), golden_csv("export_aging.csv"));
    // A table without records still gives a file with its header row, so a reader finds the column
    // names.
    EXPECT_EQ(file_text((folder / "services.csv").string()), "code,description,taxable,unit,price,cost\r\n");
    EXPECT_EQ(file_text((folder / "audit.csv").string()), "entry,time,user,terminal,table_name,record_key,action\r\n");
    EXPECT_EQ(file_text((folder / "bill_lines.csv").string()),
              "line_key,bill_number,sequence,service_code,quantity,description,unit,price,tax,extension\r\n");
    fs::remove_all(folder);
}

// The column counts from 0 to 3 from the left. The amount stays as printed, so that it is compared
// as text, with its two decimals and sign.
struct AgedLine {
    int column;
    std::string owed;
};

// The bills of an aging report by date printed to a file: bill number, column, amount.
std::map<std::string, AgedLine> report_lines(const std::string& printed) {
    // A bill's line starts with a date, then 17 characters of any kind, the bill number and a
    // single amount that ends the line. Headings and totals that lack this shape are passed over;
    // the optional minus admits credit bills.
    static const std::regex bill_line(R"(^\d\d/\d\d/\d\d .{17} +(\d+)( *)(-?\d+\.\d\d)$)");
    std::map<std::string, AgedLine> bills;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        // A carriage return in front of a line would keep the pattern from matching and would add
        // one to the length that the column is found by.
        if (!line.empty() && line.front() == '\r') line.erase(0, 1);
        std::smatch m;
        if (!std::regex_match(line, m, bill_line)) continue;
        // Where the report's formats end the amount of each column.
        const size_t ends[] = {43, 55, 66, 79};
        // The amounts are aligned to the right, so the length of the line tells the column: a line
        // of 55 characters belongs to column 1. A line of another length is not entered, and its
        // bill would then be missed by the lookup in the test.
        for (int column = 0; column < 4; ++column)
            if (line.size() == ends[column]) bills[m[1]] = AgedLine{column, m[3]};
    }
    return bills;
}

// Splits at each comma and knows nothing of quotes, so it suits only lines without quoted commas;
// the caller's check for ten fields catches others. The carriage return at the end is dropped, and
// the last field is added even when it is empty.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

// The demo book holds receipts after any aging date of its last months, credit bills and
// bills paid in full; the aging report of the program and the export agree on each bill.
TEST(BooksExport, TheAgingFileHasTheAgingReportsFigures) {
    DataDir data("Harbor Light Services", "--demo");
    // Forty days before the newest bill, so the book holds bills dated after the aging date that
    // both sides have to treat alike.
    const int32_t aging_date = int32_t(std::stol(data.query("SELECT max(bill_date) - 40 FROM TK_SCBHD")));
    int month, day, year;
    ASSERT_EQ(engine_decode_date(aging_date, &month, &day, &year), 0);
    char typed[16], iso[16];
    // The same day is written twice: with slashes for the program's screen and in ISO form for the
    // export's option and file.
    std::snprintf(typed, sizeof typed, "%02d/%02d/%04d", month, day, year);
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
    // The keys are piped to the program, which is started in the book's directory; the report is
    // then read from PRINTER.TXT there.
    ASSERT_EQ(run_command("cd " + shell_word(data.path().string()) + " && printf '%s' " +
                          shell_word(std::string(" oap") + typed + "{Enter}1{Esc}x") + " | " +
                          shell_word(built_program("tallyon")) + " >/dev/null"),
              0);
    std::map<std::string, AgedLine> report = report_lines(file_text((data.path() / "PRINTER.TXT").string()));
    // Guards against an empty comparison: if the pattern stopped matching the report, few or no
    // bills would be left to compare.
    ASSERT_GT(report.size(), 20u);

    const fs::path folder = out_folder(data, "-export");
    ASSERT_EQ(export_books(data, folder, std::string(" --aging ") + iso).status, 0);
    std::istringstream aging(file_text((folder / "aging.csv").string()));
    std::string line;
    // The header row is read and dropped before the rows are counted.
    std::getline(aging, line);
    size_t rows = 0;
    while (std::getline(aging, line)) {
        std::vector<std::string> f = csv_fields(line);
        ASSERT_EQ(f.size(), 10u) << line;
        EXPECT_EQ(f[0], iso);
        ++rows;
        // Field 1 is the bill number and fields 6 to 9 are the four aging columns, so a bill
        // printed in column 2 has its amount in field 8.
        auto printed = report.find(f[1]);
        ASSERT_NE(printed, report.end()) << "bill " << f[1] << " is not on the report";
        EXPECT_EQ(f[6 + printed->second.column], printed->second.owed) << line;
    }
    // Each row was found on the report, so equal counts show that the report has no bill that the
    // file lacks.
    EXPECT_EQ(rows, report.size());
    fs::remove_all(folder);
}

TEST(BooksExport, FromAndToChooseTheBillsAndReceiptsOfAPeriodAndTheAgingDate) {
    DataDir data("Harbor Light Services", "--demo");
    // The period starts 30 days after the oldest bill and ends 30 days before the newest, so bills
    // fall outside it at both ends.
    const std::string from = data.query("SELECT date(julianday('0001-01-01') + min(bill_date) + 30 - 1) FROM TK_SCBHD");
    const std::string to = data.query("SELECT date(julianday('0001-01-01') + max(bill_date) - 30 - 1) FROM TK_SCBHD");
    // The way back from a date to a day number: the days since 0001-01-01 plus 1, so 0001-01-10
    // gives 9 + 1 = 10. BETWEEN takes in both ends, so the first and last day belong to the
    // period.
    const std::string in_period = "BETWEEN CAST(julianday('" + from +
                                  "') - julianday('0001-01-01') AS INTEGER) + 1 "
                                  "AND CAST(julianday('" +
                                  to + "') - julianday('0001-01-01') AS INTEGER) + 1";
    const fs::path folder = out_folder(data, "-period");
    // No aging date is given, so the last day of the period has to serve as one.
    ToolRun run = export_books(data, folder, " --from " + from + " --to " + to);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(", aged on " + to + ":\n"), std::string::npos) << run.out;
    const std::string bills = data.query("SELECT count(*) FROM TK_SCBHD WHERE bill_date " + in_period);
    // Lines have no date of their own and are chosen through their bill. The first five digits of
    // the key are padded with spaces to match the header's key, so 00101 becomes '  101'.
    const std::string lines = data.query(
        "SELECT count(*) FROM TK_SCBLN WHERE printf('%5d', CAST(substr(line_key, 1, 5) "
        "AS INTEGER)) IN (SELECT bill_number FROM TK_SCBHD WHERE bill_date " +
        in_period + ")");
    // Receipts go by their own date, so one can be exported although its bill lies outside the
    // period.
    const std::string receipts = data.query("SELECT count(*) FROM TK_SCREC WHERE receipt_date " + in_period);
    // Makes sure that the period really leaves bills out; otherwise the counts would match even if
    // the options had no effect.
    EXPECT_LT(std::stol(bills), std::stol(data.query("SELECT count(*) FROM TK_SCBHD")));
    // Customers and services are written in full, whatever the period.
    EXPECT_NE(run.out.find("  customers.csv    40 rows\n  services.csv     15 rows\n  bills.csv        " + bills +
                           " rows\n  bill_lines.csv   " + lines + " rows\n  receipts.csv     " + receipts + " rows\n"),
              std::string::npos)
        << run.out;
    std::string aging = file_text((folder / "aging.csv").string());
    EXPECT_NE(aging.find("\r\n" + to + ","), std::string::npos) << "aged on the last day of the period";
    fs::remove_all(folder);
}

// The mask keeps the permission bits and drops anything else the status may carry. Unsigned
// numbers print legibly when a comparison fails.
unsigned mode_of(const fs::path& path) { return unsigned(fs::status(path).permissions() & fs::perms::mask); }

TEST(BooksExport, TheFilesHaveTheBooksModeAndReplaceAnEarlierExport) {
    DataDir data;
    data.sql(golden_book_sql("aging"));
    const fs::path folder = out_folder(data, "-export");
    ASSERT_EQ(export_books(data, folder, " --aging 1993-01-07").status, 0);
    // The folder can be entered by its owner only, and the files start with the mode 0600 that
    // goes with a new database.
    EXPECT_EQ(mode_of(folder), 0700u);
    for (const std::string& file : TABLE_FILES) EXPECT_EQ(mode_of(folder / file), 0600u) << file;
    EXPECT_EQ(mode_of(folder / "aging.csv"), 0600u);

    // The database's mode is widened between the two exports, so files that already exist with
    // 0600 must end with 0640; overwriting them in place without setting the mode would leave the
    // old one.
    fs::permissions(data.database(), fs::perms(0640));
    // The temporary stream is closed at the end of the statement, so the old text is on disk
    // before the export runs.
    std::ofstream(folder / "bills.csv", std::ios::trunc) << "an earlier export\n";
    ASSERT_EQ(export_books(data, folder, " --aging 1993-01-07").status, 0);
    EXPECT_EQ(file_text((folder / "bills.csv").string()), golden_csv("export_bills.csv"));
    // Looking at whatever lies in the folder, not just at the known names, would also reveal a
    // temporary file left behind.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".csv") << entry.path();
        EXPECT_EQ(mode_of(entry.path()), 0640u) << entry.path();
    }
    fs::remove_all(folder);
}

TEST(BooksExport, DatesThatAreNoDatesAreRefusedAndNothingIsWritten) {
    DataDir data;
    const fs::path folder = out_folder(data, "-export");
    // In turn: a month 13, a date in another notation, a day February does not have, a period that
    // ends before it starts, an option without its value and an unknown option. Each is a refused
    // command line, hence status 2 and a message.
    for (const std::string& more :
         {std::string(" --from 2026-13-01"), std::string(" --to 12/20/26"), std::string(" --aging 2026-02-30"),
          std::string(" --from 2026-12-20 --to 2026-12-01"), std::string(" --from"),
          std::string(" --since 2026-01-01")}) {
        ToolRun run = export_books(data, folder, more);
        EXPECT_EQ(run.status, 2) << more;
        EXPECT_FALSE(run.err.empty()) << more;
    }
    // The arguments must be checked before any output is prepared, so not even the folder is
    // created.
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
