/*
 * Runs the setup tool as a separate process and checks the books it leaves: their contents, file
 * modes, refusals and what remains when it is killed. Some tests let DataDir make the books and
 * then query them. Others build the command line themselves, because they need the exit status,
 * the messages or a directory in a special state, and these remove their own directories. The demo
 * book is tested against the sums and references between its tables, not against fixed records,
 * and the last test kills the tool at each of its steps in turn.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "books_sql.h"
#include "data_dir.h"
#include "killed_run.h"
#include "platform/books_lock.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that comparing two results compares the files byte for byte. A file that
// cannot be opened gives an empty string.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty answer becomes -1, which no count can be, so the check fails with a readable value;
// std::stoi would throw on it.
int as_int(const std::string& text) { return text.empty() ? -1 : std::stoi(text); }

TEST(SetupTool, MakesEmptyBooksAndTheCompanyRecord) {
    DataDir data("Harbor Light Services");
    EXPECT_EQ(data.query("SELECT name FROM COMPANY WHERE code = 'TK_SC'"), "Harbor Light Services");
    EXPECT_EQ(data.query("SELECT next_bill_number FROM COMPANY"), "101");
    EXPECT_EQ(data.query("SELECT forms_type FROM COMPANY"), "0");
    for (const char* table : {"TK_SCSVC", "TK_SCCUS", "TK_SCBHD", "TK_SCBLN", "TK_SCREC"})
        EXPECT_EQ(data.query(std::string("SELECT count(*) FROM ") + table), "0") << table;
    // Made as this version keeps books: the program has nothing to mend in them.
    EXPECT_EQ(data.query("PRAGMA user_version"), "1");
}

// A refusal must leave no trace, so the database is compared by its bytes and the directory by its
// file names, besides the exit status and the message.
TEST(SetupTool, RefusesADirectoryThatHoldsTablesAndChangesNothing) {
    DataDir data("First Company", "--demo");
    std::string before = file_bytes(data.database());
    auto listing = [&] {
        std::string names;
        for (const auto& entry : fs::directory_iterator(data.path())) names += entry.path().filename().string() + "\n";
        return names;
    };
    std::string files_before = listing();
    // The messages go to a file inside the data directory, so it must be read and removed before
    // the second listing, which would otherwise show one name more.
    std::string out = data.path().string() + "/out.txt";
    int status = run_command(built_program("tallyon-setup") + " '" + data.path().string() +
                             "' --company 'Second Company' 2>'" + out + "'");
    EXPECT_NE(status, 0);
    std::string message = file_bytes(out);
    fs::remove(out);
    EXPECT_NE(message.find("COMPANY FILES ALREADY EXIST - CREATE ABORTED"), std::string::npos);
    EXPECT_EQ(file_bytes(data.database()), before);
    EXPECT_EQ(listing(), files_before);
    EXPECT_EQ(data.query("SELECT name FROM COMPANY"), "First Company");
}

// The mask keeps the set-id and sticky bits along with the nine permission bits, so an unexpected
// one among them fails the comparison as well.
unsigned mode_of(const fs::path& path) { return unsigned(fs::status(path).permissions() & fs::perms::mask); }

// Gives a path where nothing exists and does not create it: a caller makes the directory or leaves
// that to the tool. The process number keeps test runs going on at the same time apart, and what
// an earlier run with the same number left is removed.
fs::path fresh_directory(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("tallyon-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

// The last argument is put on the command line as it is, so it can carry further options as well
// as redirections. The directory stands in single quotes and so must not contain one.
std::string setup_command(const fs::path& dir, const std::string& redirections) {
    return built_program("tallyon-setup") + " '" + dir.string() + "' --company 'Private Co' " + redirections;
}

TEST(SetupTool, BooksItMakesArePrivateWhateverTheUmask) {
    // Neither the directory nor its parent exists yet, so the tool has to make both.
    fs::path dir = fresh_directory("private") / "books";
    // With umask 0 the system takes no permission away, so the modes checked below are those the
    // tool itself sets. The umask holds only in the shell that runs this command.
    ASSERT_EQ(run_command("umask 0 && " + setup_command(dir, "--demo >/dev/null")), 0);
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "tallyon.db"), 0600u);
    EXPECT_FALSE(fs::exists(dir / "tallyon.lock"));  // the lock is the directory's own: no file
    fs::remove_all(dir.parent_path());
}

TEST(SetupTool, AnExistingDirectoryKeepsItsModeWithAWarningWhenOthersCanLookIn) {
    // The warning depends on the last digit, the rights of all other users: 0701 warns although
    // they may only pass through, and 0750 does not although the group can read.
    const std::pair<unsigned, bool> cases[] = {{0755, true}, {0701, true}, {0750, false}, {0700, false}};
    for (const auto& [mode, warns] : cases) {
        fs::path dir = fresh_directory("existing");
        fs::create_directory(dir);
        // Set explicitly, since the mode of a directory just created depends on the umask of the
        // test run.
        fs::permissions(dir, fs::perms(mode));
        // Beside the directory, not in it, so that the tool finds the directory empty.
        const std::string err = dir.string() + ".err";
        ASSERT_EQ(run_command(setup_command(dir, ">/dev/null 2>'" + err + "'")), 0) << std::oct << mode;
        std::string message = file_bytes(err);
        fs::remove(err);
        EXPECT_EQ(mode_of(dir), mode);
        EXPECT_EQ(mode_of(dir / "tallyon.db"), 0600u);
        EXPECT_EQ(message.find("warning: other users can look into") != std::string::npos, warns)
            << std::oct << mode << ": " << message;
        fs::remove_all(dir);
    }
}

TEST(SetupTool, RefusesADirectoryWhoseLockIsTakenAndMakesNothing) {
    fs::path dir = fresh_directory("locked");
    fs::create_directory(dir);
    std::string problem;
    // Here the result taken means that this process now has the lock. It keeps it while the tool
    // runs as another process, which must then find the books in use.
    ASSERT_EQ(lock_books(dir.string(), BooksUse::alone, &problem), BooksLock::taken);  // as another setup would hold it
    const std::string err = dir.string() + ".err";
    EXPECT_NE(run_command(setup_command(dir, ">/dev/null 2>'" + err + "'")), 0);
    // Released before the checks, so that a failing one does not leave the lock held for later
    // tests.
    unlock_books();
    EXPECT_NE(file_bytes(err).find("are in use by another TALLYON program; nothing was changed"), std::string::npos)
        << file_bytes(err);
    fs::remove(err);
    EXPECT_FALSE(fs::exists(dir / "tallyon.db"));
    fs::remove_all(dir);
}

TEST(SetupTool, RefusesBadArguments) {
    fs::path dir = fs::temp_directory_path() / ("tallyon-args-" + std::to_string(getpid()));
    const std::string quoted = std::string(1, '\'').append(dir.string()).append(1, '\'');
    // In turn: no arguments, a directory without a company, a bill count of zero, and an unknown
    // option.
    for (const std::string& args :
         {std::string(""), quoted, quoted + " --company X --bills 0", quoted + " --company X --frobnicate"}) {
        EXPECT_NE(run_command(built_program("tallyon-setup") + " " + args + " 2>/dev/null"), 0) << args;
    }
    EXPECT_FALSE(fs::exists(dir / "tallyon.db"));
    fs::remove_all(dir);
}

// The demo book keeps the rules every screen and report relies on.
TEST(SetupTool, DemoBookIsConsistent) {
    DataDir data("Harbor Light Services", "--demo");
    EXPECT_EQ(as_int(data.query("SELECT count(*) FROM TK_SCCUS")), 40);
    EXPECT_EQ(as_int(data.query("SELECT count(*) FROM TK_SCSVC")), 15);
    int bills = as_int(data.query("SELECT count(*) FROM TK_SCBHD"));
    EXPECT_GE(bills, 150);
    // New books start at bill 101, so with 150 bills the next number would be 251: the company
    // record has to agree with the bills made.
    EXPECT_EQ(as_int(data.query("SELECT next_bill_number FROM COMPANY")), 101 + bills);
    // Amounts are the lines' totals, balances the amounts less the receipts.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD h WHERE abs(h.bill_amount - "
                         "(SELECT coalesce(sum(extension + tax), 0) FROM TK_SCBLN WHERE substr(line_key, 1, 5) = "
                         "printf('%05d', h.bill_number))) > 0.005"),
              "0");
    // The tax is also kept on its own in the bill's header and must match its lines. Half a cent
    // of tolerance absorbs the rounding of sums of REAL values.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD h WHERE abs(h.tax_amount - "
                         "(SELECT coalesce(sum(tax), 0) FROM TK_SCBLN WHERE substr(line_key, 1, 5) = "
                         "printf('%05d', h.bill_number))) > 0.005"),
              "0");
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD h WHERE abs(h.balance_due - h.bill_amount + "
                         "(SELECT coalesce(sum(amount), 0) FROM TK_SCREC WHERE substr(receipt_key, 1, 5) = "
                         "printf('%05d', h.bill_number))) > 0.005"),
              "0");
    // Line sequences have no gaps, and every line's service exists.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBLN l WHERE CAST(substr(line_key, 6, 2) AS INTEGER) > 0 AND "
                         "NOT EXISTS (SELECT 1 FROM TK_SCBLN p WHERE p.line_key = substr(l.line_key, 1, 5) || "
                         "printf('%02d', CAST(substr(l.line_key, 6, 2) AS INTEGER) - 1))"),
              "0");
    // An empty service code is allowed: such a line refers to no service.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBLN WHERE service_code <> '' AND service_code NOT IN "
                         "(SELECT code FROM TK_SCSVC)"),
              "0");
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD WHERE customer_number NOT IN (SELECT number FROM TK_SCCUS)"),
              "0");
    // Each kind of record the screens and reports show.
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCBLN WHERE quantity = 0")), 0);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCBLN WHERE tax <> 0")), 0);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCBLN WHERE tax = 0 AND quantity <> 0")), 0);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCBHD WHERE bill_amount < 0")), 0);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCREC WHERE kind = 0")), 0);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCREC WHERE kind = 2")), 0);
    // An allocation of credit leaves one such receipt on each of the two bills, so two receipts
    // make one allocation.
    EXPECT_EQ(as_int(data.query("SELECT count(*) FROM TK_SCREC WHERE kind = 1 AND other_bill <> 0")), 2);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCCUS WHERE repeat_service_code <> ''")), 0);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCBHD WHERE printed = 1")), 0);
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCBHD WHERE abs(balance_due) > 0.005")), 0);
    // Dates fall in the six months before the (faked or real) today of the program.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD WHERE bill_date < (SELECT max(bill_date) - 190 FROM TK_SCBHD)"),
              "0");
    // The setup tool runs on the real clock: the latest bills are of the last few days,
    // by the calendar's day count from 1 January of year 1.
    EXPECT_EQ(data.query("SELECT max(bill_date) BETWEEN today - 4 AND today FROM TK_SCBHD, (SELECT CAST(julianday("
                         "date('now', 'localtime')) - julianday('0001-01-01') AS INTEGER) + 1 AS today)"),
              "1");
}

// Any SQLite tool finds the paid bills with balance_due = 0: a zero is a plain REAL.
TEST(SetupTool, NumbersInTheBooksArePlainReals) {
    DataDir data("Harbor Light Services", "--demo");
    // Without at least one paid bill the comparison that follows could pass as 0 against 0.
    EXPECT_GT(as_int(data.query("SELECT count(*) FROM TK_SCBHD WHERE balance_due = 0")), 0);
    // A balance left at a tiny fraction by REAL arithmetic would be counted by the second query
    // and not by the first.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD WHERE balance_due = 0"),
              data.query("SELECT count(*) FROM TK_SCBHD WHERE abs(balance_due) < 0.005"));
    const char* const number_columns[][2] = {{"TK_SCBHD", "tax_rate"},
                                             {"TK_SCBHD", "bill_amount"},
                                             {"TK_SCBHD", "tax_amount"},
                                             {"TK_SCBHD", "balance_due"},
                                             {"TK_SCBLN", "quantity"},
                                             {"TK_SCBLN", "price"},
                                             {"TK_SCBLN", "tax"},
                                             {"TK_SCBLN", "extension"},
                                             {"TK_SCREC", "amount"},
                                             {"TK_SCCUS", "tax_rate"},
                                             {"TK_SCCUS", "repeat_quantity"},
                                             {"TK_SCCUS", "repeat_amount"},
                                             {"TK_SCSVC", "price"},
                                             {"TK_SCSVC", "cost"}};
    // typeof tells how each single value is stored, so one integer, text or NULL among the rows is
    // enough to fail the column.
    for (const auto& [table, column] : number_columns)
        EXPECT_EQ(data.query(std::string("SELECT count(*) FROM ") + table + " WHERE typeof(" + column + ") <> 'real'"),
                  "0")
            << table << "." << column;
}

// The program checks every table against its record layout when it opens it; every kind
// of book the setup tool makes passes unchanged.
TEST(SetupTool, EveryBookItMakesPassesTheTableCheck) {
    // Empty books, the demo book and a generated one, each in a directory of its own.
    for (const char* extra : {"", "--demo", "--bills 300"}) {
        DataDir data("Harbor Light Services", extra);
        ASSERT_EQ(engine_init(), 0);
        for (int slot = 0; slot < TABLE_COUNT; ++slot) {
            int16_t table = -1;
            // An EXPECT and not an ASSERT, so that one bad table does not hide the others and the
            // engine is still closed after the loop.
            EXPECT_EQ(engine_open_table((data.path() / table_name(slot)).c_str(), &table, 0, 1, &table_fields(slot)), 0)
                << extra << " " << table_name(slot) << ": " << engine_table_problem();
        }
        // Must come before the next round calls engine_init again, and before data, with the
        // directory of the open tables, goes out of scope.
        engine_exit();
    }
}

TEST(SetupTool, LargeBookHasTheBillsAskedFor) {
    DataDir data("Bench Company", "--bills 500");
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD"), "500");
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCREC"), "500");
    // A book made with --bills counts from 1 and not from 101, so after 500 bills the next is 501.
    EXPECT_EQ(data.query("SELECT next_bill_number FROM COMPANY"), "501");
    int lines = as_int(data.query("SELECT count(*) FROM TK_SCBLN"));
    // Two to four lines a bill on average.
    EXPECT_GE(lines, 1000);
    EXPECT_LE(lines, 2000);
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD h WHERE abs(h.balance_due - h.bill_amount + "
                         "(SELECT coalesce(sum(amount), 0) FROM TK_SCREC WHERE substr(receipt_key, 1, 5) = "
                         "printf('%05d', h.bill_number))) > 0.005"),
              "0");
}

// Books made new are written in SQLite's rollback journal and turned to its log once they
// are in: killed before any write, between two writes or after the last, the setup leaves
// either every bill or no table of bills, in a sound file that the log then serves.
TEST(SetupTool, KilledAnywhereItLeavesWholeBooksOrNone) {
    const fs::path work = fresh_directory("killed-setup");
    fs::create_directories(work);
    const fs::path books = work / "books";
    const std::vector<std::string> arguments{books.string(), "--company", "Killed Co", "--bills", "300"};
    // A run with no kill asked for counts the steps, which sets the range of the loop below, and
    // shows the state a finished setup leaves: log mode on, and no rollback journal left over.
    const KilledRun whole = run_killed_tool(work.string(), "tallyon-setup", arguments, "", Kill{});
    ASSERT_EQ(whole.status, 0) << whole.errors;
    ASSERT_GT(whole.steps, 3);
    EXPECT_EQ(query_on((books / "tallyon.db").string(), "PRAGMA journal_mode"), "wal");
    EXPECT_FALSE(fs::exists(books / "tallyon.db-journal"));
    int whole_books = 0;
    for (long step = 1; step <= whole.steps; ++step) {
        // Each round starts from nothing; books left by the round before would make the tool
        // refuse.
        fs::remove_all(books);
        const KilledRun run = run_killed_tool(work.string(), "tallyon-setup", arguments, "", {Kill::By::step, step});
        // A run that reached its end unkilled would prove nothing about this step.
        ASSERT_TRUE(run.killed) << "step " << step;
        const std::string database = (books / "tallyon.db").string();
        // Killed before the database file was created: there are no books, which is one of the two
        // allowed results.
        if (!fs::exists(database)) continue;
        // SQLite rolls back a journal left by an interrupted write when the file is next read, so
        // the check and the count see whole transactions only.
        ASSERT_EQ(integrity_check(database), "ok") << "step " << step << " before " << run.note;
        // The answer is empty when the table does not exist. A count such as 120, or 0 in a table
        // already made, would mean that the bills did not go in as one whole.
        const std::string bills = query_on(database, "SELECT count(*) FROM TK_SCBHD");
        EXPECT_TRUE(bills.empty() || bills == "300") << "step " << step << ": " << bills << " bills";
        if (bills == "300") ++whole_books;
    }
    EXPECT_GT(whole_books, 0);  // the last kills come after the commit
    fs::remove_all(work);
}

}  // namespace
