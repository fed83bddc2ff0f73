// tallyon-books check: a table of books damaged with SQL on copies of the demo book, each
// broken rule found, and --repair mending the headers that disagree with their lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "books_sql.h"
#include "books_tool.h"
#include "data_dir.h"
#include "platform/books_lock.h"
#include "stored_books.h"

namespace fs = std::filesystem;

namespace {

// A copy of a book's database in a directory of its own, removed with it.
class BookCopy {
public:
    // Only the database file is copied, so each copy starts from the same stored book and damage
    // done to it never reaches the source. The process number and a serial number keep copies
    // apart, both within one run and between test programs running side by side.
    explicit BookCopy(const DataDir& from) {
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("tallyon-check-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        // A directory left by an earlier process with the same number goes first; copy_file throws
        // when its target already exists.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(from.database(), database());
    }
    ~BookCopy() {
        // The overload taking an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string dir() const { return dir_.string(); }
    std::string database() const { return (dir_ / "tallyon.db").string(); }
    // A statement that fails is recorded as a test failure but does not stop the test, so the
    // checks after it still run, on a book that may be undamaged.
    void sql(const std::string& statements) const { EXPECT_TRUE(sql_on(database(), statements)); }

private:
    fs::path dir_;
};

// The directory is quoted for the shell but the further arguments are appended as they are, so
// they must begin with a space, as in " --repair".
ToolRun check(const std::string& dir, const std::string& more = "") {
    return run_books_tool("check " + shell_word(dir) + more);
}

// The padded key of a bill whose number a query gives, and that number alone.
std::string padded(const std::string& number) { return std::string(5 - number.size(), ' ') + number; }
// Line and receipt keys begin with the bill number filled with zeros, header keys are filled with
// spaces: bill 101 is "00101" in the first and "  101" in the second. Both helpers need a number
// of at most five digits, as the unsigned subtraction would wrap for a longer one.
std::string zero_padded(const std::string& number) { return std::string(5 - number.size(), '0') + number; }

// The expected counts are queried from the same database, so the test holds whatever the size of
// the demo book. The output is compared whole, which also rules out any extra line.
TEST(BooksCheck, TheDemoBookPassesEveryCheck) {
    DataDir demo("Harbor Light Services", "--demo");
    ToolRun run = check(demo.path().string());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "The books in " + demo.path().string() +
                           " pass every check: " + demo.query("SELECT count(*) FROM TK_SCBHD") + " bills, " +
                           demo.query("SELECT count(*) FROM TK_SCBLN") + " lines, " +
                           demo.query("SELECT count(*) FROM TK_SCREC") + " receipts.\n");
}

TEST(BooksCheck, EachBrokenRuleIsFoundInADamagedBook) {
    DataDir demo("Harbor Light Services", "--demo");
    // A line key is five digits of bill number and two of sequence, and lines count from 1, so a
    // key ending in 02 finds a bill with at least two lines. The cast drops the zeros: '0010102'
    // gives 101.
    const std::string three_lines = demo.query("SELECT CAST(substr(line_key, 1, 5) AS INTEGER) FROM TK_SCBLN "
                                               "WHERE substr(line_key, 6, 2) = '02' LIMIT 1");
    // Receipts count from 0, so sequence 01 is a bill's second receipt and deleting 00 leaves a
    // hole before it.
    const std::string two_receipts = demo.query("SELECT CAST(substr(receipt_key, 1, 5) AS INTEGER) FROM TK_SCREC "
                                                "WHERE substr(receipt_key, 6, 2) = '01' LIMIT 1");
    const std::string part_paid = demo.query("SELECT trim(bill_number) FROM TK_SCBHD WHERE balance_due <> 0 AND "
                                             "balance_due <> bill_amount LIMIT 1");
    const std::string open_bill = demo.query("SELECT trim(bill_number) FROM TK_SCBHD WHERE balance_due = bill_amount "
                                             "AND bill_amount > 0 LIMIT 1");
    // A query without a row gives an empty text, which would turn the statements below into ones
    // that touch no bill.
    ASSERT_FALSE(three_lines.empty() || two_receipts.empty() || part_paid.empty() || open_bill.empty());
    // Each case pairs one damaging statement with a piece of the message it must bring. The first
    // raises amount and balance together, so what has been paid still adds up and the amount
    // disagrees only with the lines.
    const struct {
        std::string damage, found;
    } cases[] = {
        {"UPDATE TK_SCBHD SET bill_amount = bill_amount + 1, balance_due = balance_due + 1 WHERE bill_number = '" +
             padded(open_bill) + "'",
         "bill " + open_bill + ": bill_amount is "},
        {"UPDATE TK_SCBHD SET tax_amount = tax_amount + 0.5 WHERE bill_number = '" + padded(open_bill) + "'",
         "bill " + open_bill + ": tax_amount is "},
        {"UPDATE TK_SCBHD SET balance_due = balance_due - 3 WHERE bill_number = '" + padded(part_paid) + "'",
         "bill " + part_paid + ": balance_due is "},
        {"INSERT INTO TK_SCBLN VALUES ('0900000', '100', 1.0, 'Consulting', 'HR', 85.0, 0.0, 85.0)",
         "line 0900000 belongs to no bill: there is no bill 9000\n"},
        {"INSERT INTO TK_SCREC VALUES ('0900000', 0, 739000, 5.0, 0, 0)",
         "receipt 0900000 belongs to no bill: there is no bill 9000\n"},
        {"DELETE FROM TK_SCBLN WHERE line_key = '" + zero_padded(three_lines) + "01'",
         "bill " + three_lines + ": line 2 follows a hole, there is no line 1\n"},
        {"DELETE FROM TK_SCREC WHERE receipt_key = '" + zero_padded(two_receipts) + "00'",
         "bill " + two_receipts + ": receipt 1 follows a hole, there is no receipt 0\n"},
        {"UPDATE COMPANY SET next_bill_number = " + open_bill,
         "the company's next bill number " + open_bill + " is taken by a bill\n"},
        {"DELETE FROM COMPANY", "the company record TK_SC is missing\n"},
        {"UPDATE TK_SCBHD SET bill_number = '" + open_bill + "' WHERE bill_number = '" + padded(open_bill) + "'",
         "a bill header has the key \"" + open_bill + "\", which is no bill number padded to five places\n"},
        {"ALTER TABLE TK_SCCUS RENAME COLUMN phone TO telephone", "Table TK_SCCUS: column 7 \"telephone\""},
        {"DROP TABLE TK_SCREC", "the table TK_SCREC is missing\n"},
    };
    // Each case gets a fresh copy, so damage does not pile up. The message is searched for rather
    // than compared whole, because one statement can break several rules: deleting a line leaves a
    // hole and can also change the sum of the lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        BookCopy book(demo);
        book.sql(c.damage);
        ToolRun run = check(book.dir());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(c.found), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("The books in " + book.dir() + " fail the check: "), std::string::npos) << run.out;
    }
}

TEST(BooksCheck, ADamagedFileFailsSqlitesIntegrityCheck) {
    DataDir demo("Harbor Light Services", "--demo");
    BookCopy book(demo);
    {
        // The cell counts of the tables' pages, beyond what any page holds.
        std::fstream file(book.database(), std::ios::in | std::ios::out | std::ios::binary);
        // SQLite numbers pages from 1 and keeps a b-tree page's cell count in two bytes at offset
        // 3, so with pages of 4096 bytes the count of page 2 lies at byte 4099. Page 1 is left
        // alone because it holds the file header and the schema, without which the file could not
        // be opened as a database.
        for (int page = 2; page <= 8; ++page) {
            file.seekp((page - 1) * 4096 + 3);
            file.write("\x7f\x7f", 2);
        }
    }
    // The stream was closed at the end of the block above, so the changed bytes are in the file
    // before the tool opens it.
    ToolRun run = check(book.dir());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(book.database() + ": Page "), std::string::npos) << run.out;
}

TEST(BooksCheck, ADirectoryWithoutBooksFailsAndBadArgumentsAreRefused) {
    const fs::path empty = fs::temp_directory_path() / ("tallyon-nobooks-" + std::to_string(getpid()));
    fs::create_directories(empty);
    ToolRun run = check(empty.string());
    EXPECT_EQ(run.status, 1);
    // Missing books count as one problem in the closing line, which then uses the singular.
    EXPECT_EQ(run.out, "there are no books in " + empty.string() + "\nThe books in " + empty.string() +
                           " fail the check: 1 problem.\n");
    // Status 2 marks a command line that is refused, here for no directory, an unknown option and
    // a second directory; status 1 stays for books that fail the check.
    EXPECT_EQ(run_books_tool("check").status, 2);
    EXPECT_EQ(run_books_tool("check " + shell_word(empty.string()) + " --mend").status, 2);
    EXPECT_EQ(run_books_tool("check a b").status, 2);
    fs::remove_all(empty);
}

// Line totals of each bill in the stored books, against its header.
std::vector<long> bills_unlike_their_lines(const StoredBooks& books) {
    std::vector<long> unlike;
    for (const auto& [number, bill] : books.bills) {
        // Amount and tax are compared exactly, without a tolerance, so a header off by the
        // smallest fraction is listed. An empty result means that headers and lines agree.
        LineTotals totals = totals_of_lines(bill);
        if (totals.amount != bill.amount || totals.tax != bill.tax) unlike.push_back(number);
    }
    return unlike;
}

TEST(BooksCheck, RepairMendsTheHeadersFromTheirLinesAfterABackup) {
    DataDir demo("Harbor Light Services", "--demo");
    // A balance equal to the amount could also belong to a bill with receipts, so those are
    // excluded. The receipt key's digits are turned into the header's form for that: '0010100'
    // becomes '  101'.
    const std::string open_bill = demo.query("SELECT trim(bill_number) FROM TK_SCBHD WHERE balance_due = bill_amount "
                                             "AND bill_amount > 0 AND bill_number NOT IN (SELECT printf('%5d', "
                                             "CAST(substr(receipt_key, 1, 5) AS INTEGER)) FROM TK_SCREC) LIMIT 1");
    const std::string part_paid = demo.query("SELECT trim(bill_number) FROM TK_SCBHD WHERE balance_due <> 0 AND "
                                             "balance_due <> bill_amount LIMIT 1");
    // This bill is still open in the demo book; the damage below sets its balance to zero. It has
    // to differ from the first bill, and it cannot be the part-paid one, whose balance differs
    // from its amount.
    const std::string cleared = demo.query("SELECT trim(bill_number) FROM TK_SCBHD WHERE balance_due = bill_amount "
                                           "AND bill_amount > 0 AND trim(bill_number) <> '" +
                                           open_bill + "' ORDER BY bill_number DESC LIMIT 1");
    // Read before any damage, these are the figures the repair has to arrive at.
    const StoredBooks sound = read_stored_books(demo.database());
    // A bill typed by a program that was killed before the bill was completed: its header
    // still has the zero amounts it was written with.
    demo.sql("UPDATE TK_SCBHD SET bill_amount = 0, tax_amount = 0, balance_due = 0 WHERE bill_number = '" +
             padded(open_bill) + "'");
    // Amount and balance rise by the same 10, so the paid part is kept: a bill of 100 with 40 due
    // becomes 110 with 50 due, and mending must lead back to 100 and 40.
    demo.sql("UPDATE TK_SCBHD SET bill_amount = bill_amount + 10, tax_amount = tax_amount + 1, balance_due = "
             "balance_due + 10 WHERE bill_number = '" +
             padded(part_paid) + "'");
    // Here the balance is zero while the amount is not, unlike the first bill, where both are
    // zero. That difference decides whether the mended balance stays zero or follows the amount.
    demo.sql("UPDATE TK_SCBHD SET bill_amount = bill_amount - 5, balance_due = 0 WHERE bill_number = '" +
             padded(cleared) + "'");
    const std::string damaged = books_dump(demo.database());

    // The last argument sets the clock the tool sees, which makes the backup's name predictable:
    // 10:15 on that day becomes 2026-12-20-1015.
    ToolRun run = run_books_tool("check " + shell_word(demo.path().string()) + " --repair", "", "@2026-12-20 10:15:00");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::string backup = demo.path().string() + "/backups/tallyon-2026-12-20-1015.db";
    EXPECT_NE(run.out.find("Backup of the books in " + demo.path().string() + " written to " + backup + ".\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Mended the amounts of 3 bills from their lines: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" pass every check: "), std::string::npos) << run.out;
    EXPECT_EQ(books_dump(backup), damaged) << "the backup holds the books as they were before the repair";

    StoredBooks mended = read_stored_books(demo.database());
    EXPECT_TRUE(bills_unlike_their_lines(mended).empty());
    const StoredBill& killed = mended.bills.at(std::stol(open_bill));
    EXPECT_EQ(killed.amount, sound.bills.at(std::stol(open_bill)).amount);
    EXPECT_EQ(killed.balance, killed.amount) << "a balance that followed the amount follows it";
    const StoredBill& paid = mended.bills.at(std::stol(part_paid));
    EXPECT_EQ(paid.amount, sound.bills.at(std::stol(part_paid)).amount);
    EXPECT_EQ(paid.tax, sound.bills.at(std::stol(part_paid)).tax);
    EXPECT_EQ(paid.balance, sound.bills.at(std::stol(part_paid)).balance);
    EXPECT_EQ(mended.bills.at(std::stol(cleared)).balance, 0.0) << "a cleared bill stays cleared";
    // The bills that were not damaged must come through with their amounts and balances unchanged;
    // the three damaged ones were compared above.
    for (const auto& [number, bill] : sound.bills) {
        if (std::to_string(number) == open_bill || std::to_string(number) == part_paid ||
            std::to_string(number) == cleared)
            continue;
        EXPECT_EQ(mended.bills.at(number).amount, bill.amount) << number;
        EXPECT_EQ(mended.bills.at(number).balance, bill.balance) << number;
    }
}

TEST(BooksCheck, RepairRefusesBooksAProgramHasOpenAndChangesNothing) {
    DataDir demo("Harbor Light Services", "--demo");
    // The damage gives the repair something to mend, so an unchanged dump afterwards shows a
    // refusal and not merely a lack of work.
    demo.sql("UPDATE TK_SCBHD SET bill_amount = bill_amount + 1 WHERE bill_number = '  101'");
    const std::string before = books_dump(demo.database());
    std::string problem;
    // As a running program holds it.
    ASSERT_EQ(lock_books(demo.path().string(), BooksUse::together, &problem), BooksLock::taken);
    // The test process holds the shared lock while the tool runs as another process, and gives it
    // up only once the tool has ended.
    ToolRun run = check(demo.path().string(), " --repair");
    unlock_books();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("are open in a TALLYON program; --repair needs them to itself. Nothing was changed."),
              std::string::npos)
        << run.err;
    EXPECT_EQ(books_dump(demo.database()), before);
    // The refusal has to come before the backup step, so not even the backup directory may appear.
    EXPECT_FALSE(fs::exists(demo.path() / "backups"));
}

// A receipt without a bill is no disagreement between a header and its lines, so --repair has
// nothing to mend: it reports the problem, keeps status 1 and leaves the stored records as they
// were.
TEST(BooksCheck, RepairLeavesProblemsItCannotMendAndSaysSo) {
    DataDir demo("Harbor Light Services", "--demo");
    demo.sql("INSERT INTO TK_SCREC VALUES ('0900000', 0, 739000, 5.0, 0, 0)");
    const std::string before = books_dump(demo.database());
    ToolRun run = check(demo.path().string(), " --repair");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("receipt 0900000 belongs to no bill"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Mended"), std::string::npos) << run.out;
    EXPECT_EQ(books_dump(demo.database()), before);
    EXPECT_FALSE(fs::exists(demo.path() / "backups")) << "no backup where nothing is mended";
}

}  // namespace
