/*
 * Runs the whole billing program inside the test process and checks its exit status, printed text,
 * screen dumps and the globals it leaves behind. A test prepares the books, BILL.INI or a lock and
 * hands run_program a script, whose first plain key passes the title screen while later ones go to
 * the menu or an error window. The lock on the books outlasts a run, and the engine has to be
 * started again, so tests that read tables afterwards call unlock_books and then db_start.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/main.h"
#include "books_fixture.h"
#include "books_sql.h"
#include "platform/books_lock.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace fs = std::filesystem;

namespace {

class StartUp : public BooksTest {
protected:
    // Runs the whole program on the key script; returns its exit status and keeps what
    // it printed on standard output.
    int run_program(const std::string& script) {
        keys(script);
        testing::internal::CaptureStdout();
        // ended_with gives back the exit status instead of letting the test process end, so the
        // capture is closed in every run. GoogleTest allows one capture of standard output at a
        // time, so starting and fetching it must stay paired.
        int status = ended_with([] { billing_program(); });
        printed_ = testing::internal::GetCapturedStdout();
        return status;
    }
    std::string printed_;
};

// Both lines are padded to end at a fixed column: 27 characters ending at column 54 take 27
// blanks, and 39 ending at column 60 take 21.
const std::string closing_lines = "\n" + std::string(54 - 27, ' ') + "Thank You for using TALLYON\n" +
                                  std::string(60 - 39, ' ') + "Velbrook's Billing & Receivables System\n";

TEST_F(StartUp, TodaysDateAndTheTitleScreen) {
    add_company("Harbor Light Services");
    // The first x answers the title screen, the second picks the exit in the main menu.
    EXPECT_EQ(run_program("{Dump}{DumpAttr}xx"), 0);
    EXPECT_STREQ(today_text, "01/07/93");
    // The day number, with 1 January of year 1 as day 1: the 1992 full years give 1992 * 365 + 483
    // leap days = 727563, and 7 January adds 7.
    EXPECT_EQ(today_date, 727570);
    auto lines = dump_lines();
    // ASSERT ends the test here, because with fewer lines the rows indexed below would not exist.
    ASSERT_GE(lines.size(), 50u);
    EXPECT_EQ(lines[2].substr(32, 13), "T A L L Y O N");
    EXPECT_EQ(lines[4].substr(24, 28), PRODUCT_SUBTITLE);
    // The 28 characters read from the row must be the whole subtitle; this tells a changed
    // constant from a misplaced one.
    EXPECT_EQ(std::string(PRODUCT_SUBTITLE).size(), 28u);
    EXPECT_EQ(lines[6].substr(17, 43), MAKER_NOTICE);
    EXPECT_EQ(std::string(MAKER_NOTICE).size(), 43u);
    EXPECT_EQ(lines[23].substr(30, 17), "Press Any Key ...");
    EXPECT_EQ(dumped_attr(lines, 25, 3, 33), "70");  // black on light grey
}

TEST_F(StartUp, DesktopHeaderStatusRowAndExit) {
    add_company("Harbor Light Services");
    EXPECT_EQ(run_program(" {Dump}{DumpAttr}X"), 0);
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0].substr(1, 21), "Harbor Light Services");
    EXPECT_EQ(lines[0].substr(64, 15), "Today: 01/07/93");
    // The root sign fills one cell but three bytes in UTF-8, and substr counts bytes. The rest of
    // this row is therefore two bytes further on than its column: the version at byte 61 stands in
    // column 59.
    EXPECT_EQ(lines[24].substr(1, 3), "\u221a");
    EXPECT_EQ(lines[24].substr(4, 25), "Velbrook's TALLYON System");
    EXPECT_EQ(lines[24].substr(61, 20), "Ver. S1.0 - 01/07/93");
    EXPECT_EQ(dumped_attr(lines, 25, 1, 65), "70");
    EXPECT_NE(lines[5].find("BILLING MAIN MENU"), std::string::npos);
    EXPECT_EQ(printed_, closing_lines);
    EXPECT_EQ(window_table[1].bottom, 0);
}

TEST_F(StartUp, EscapeInTheMainMenuOpensItAgainWithTheFirstItem) {
    add_company("Harbor Light Services");
    // The two Downs take the bar off the first item, so finding it there after Escape shows that
    // the menu did not keep its old position.
    EXPECT_EQ(run_program(" {Down}{Down}{Esc}{DumpAttr}x"), 0);
    auto lines = dump_lines();
    EXPECT_EQ(dumped_attr(lines, 0, 8, 15), "71");  // bar back on BILL ENTER/EDIT
    EXPECT_EQ(printed_, closing_lines);
}

TEST_F(StartUp, WithoutACompanyRecordTheProgramEndsAfterError45) {
    // No company is added here. Enter closes the error window, and the program then ends by
    // itself, with status 0 and the usual closing lines.
    EXPECT_EQ(run_program(" {Dump}{DumpAttr}{Enter}"), 0);
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0].substr(1, 25), "## NO COMPANY SELECTED ##");
    EXPECT_EQ(dumped_attr(lines, 25, 1, 2), "F5");  // blinking magenta on light grey
    EXPECT_NE(lines[21].find(" ** NOT IMPLEMENTED **"), std::string::npos);
    EXPECT_NE(lines[19].find("$$$ ERROR 45 / "), std::string::npos);
    EXPECT_EQ(printed_, closing_lines);
}

// The table is named, and where it was looked for; books are made with the setup tool.
TEST_F(StartUp, AMissingTableOrDatabaseIsFatalAndNamed) {
    SQLITE_BOOKS_ONLY("the books on a server are named as the server tests of start-up show");
    // canonical resolves links in the path of the test directory, so that the expected text
    // matches the path the program prints.
    const std::string database = engine_database_path(fs::canonical(dir_).string());
    const std::string setup_line = "Books are made with the setup tool: tallyon-setup DIR --company \"NAME\"\n";
    // A missing company table or database stops the program before the menu. The bill table is not
    // missed until b opens bill entry, so that case gets as far as the menu.
    const struct {
        const char* name;
        const char* sql;  // run behind the engine's back; null: the database file is removed
        const char* keys;
        std::string named;
    } cases[] = {
        {"the company table, at start-up", "DROP TABLE COMPANY", " {Dump}{Enter}",
         "Table COMPANY is not in the database " + database},
        {"a bill table, opened by bill entry", "DROP TABLE TK_SCBLN", " b{Dump}{Enter}",
         "Table TK_SCBLN is not in the database " + database},
        {"the database", nullptr, " {Dump}{Enter}", "Table COMPANY: there is no database " + database},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add_company("Harbor Light Services");
        // The engine is stopped and the lock given up before the database is changed or removed,
        // so the program then opens the books afresh.
        db_stop();
        unlock_books();
        if (c.sql) {
            ASSERT_TRUE(sql_on(database, c.sql));
        } else {
            fs::remove(database);
        }
        // Dumps of the earlier cases stay in the list, and the 25 lines of this one start here.
        const size_t first = dump_lines().size();
        EXPECT_EQ(run_program(c.keys), 0);
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 25);
        EXPECT_NE(lines[first + 21].find("      FILE SYSTEM ERROR- Application Aborted"), std::string::npos);
        EXPECT_NE(lines[first + 19].find("$$$ ERROR 1 / 2 $$$"), std::string::npos) << lines[first + 19];
        // The number after # is the second one of error 1 / 2 on the screen. The exit status is 0
        // even after this fatal error, so the printed text is what tells it from a normal end.
        EXPECT_EQ(printed_, "FATAL ERROR - File Manager # 2\n" + c.named + "\n" + setup_line);
        // The next case starts on books of its own.
        db_stop();
        unlock_books();
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        ASSERT_EQ(db_start(), 1);
        // The tables went with the removed database, so one is made again for each slot; the
        // engine must already be running for that.
        for (int slot = 0; slot < TABLE_COUNT; ++slot)
            ASSERT_EQ(engine_create_table((dir_.string() + "/" + table_name(slot)).c_str(), table_fields(slot)), 0);
    }
}

// The company table as another tool might make it: the program's fields, except that
// the named one takes the definition given ("" leaves it out), and extra columns last.
std::string company_table(const std::string& field, const std::string& definition, const std::string& extra = "") {
    std::string columns;
    for (const FieldDef& f : table_fields(SLOT_COMPANY)) {
        std::string column = std::string(f.name) + (f.type == FieldType::alpha    ? " TEXT"
                                                    : f.type == FieldType::number ? " REAL"
                                                                                  : " INTEGER");
        // The first column made becomes the key. The mark is added before the definition is
        // swapped in, so a replacement for the key has to spell out PRIMARY KEY itself, as the
        // non-text key case does.
        if (columns.empty()) column += " PRIMARY KEY";
        if (f.name == field) column = definition;
        // A field left out adds neither text nor comma. The extra columns follow after the loop
        // and must bring their own leading comma.
        if (!column.empty()) columns += (columns.empty() ? "" : ", ") + column;
    }
    return "DROP TABLE COMPANY; CREATE TABLE COMPANY (" + columns + extra + ")";
}

TEST_F(StartUp, ACompanyTableUnlikeItsRecordLayoutIsRefusedAndNamed) {
    SQLITE_BOOKS_ONLY("the tables are made again in SQLite's own types");
    struct Case {
        const char* what;
        std::string sql;
        const char* problem;
    };
    // Columns are numbered from 1, and the layout has thirteen, so the added note is column 14.
    // With address left out another field stands third in the table, yet the message names the one
    // that is missing.
    const Case cases[] = {
        {"wrong type", company_table("forms_type", "forms_type REAL"),
         "column 12 \"forms_type\" is declared REAL, the program needs INTEGER"},
        {"missing column", company_table("address", ""), "column 3 \"address\" is missing"},
        {"extra column", company_table("", "", ", note TEXT"),
         "column 14 \"note\" is not in the program's record layout"},
        {"non-text key", company_table("code", "code INTEGER PRIMARY KEY"),
         "column 1 \"code\" is declared INTEGER, the program needs TEXT"},
    };
    size_t dumped = 0;  // the dumps of all cases follow one another
    for (const Case& c : cases) {
        db_stop();
        ASSERT_TRUE(sql_on(database(), c.sql)) << c.what;
        // The remade table holds no company record, and still the program reports the layout and
        // not error 45: the columns are checked before the record is looked for.
        EXPECT_EQ(run_program(" {Dump}{Enter}"), 0) << c.what;
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), dumped + 25) << c.what;
        EXPECT_NE(lines[dumped + 21].find("      FILE SYSTEM ERROR- Application Aborted"), std::string::npos) << c.what;
        EXPECT_EQ(printed_, "FATAL ERROR - File Manager # 14\nTable COMPANY: " + std::string(c.problem) + "\n")
            << c.what;
        dumped = lines.size();
    }
}

// Whether another open of the books' directory could take their lock.
bool lock_is_free() {
    // flock ties a lock to the open file and not to the process, so this fresh open conflicts even
    // with a lock the test process holds itself. LOCK_NB answers at once instead of waiting, and
    // close gives up a lock that was gained. A directory that cannot be opened counts as not free.
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

TEST_F(StartUp, TheProgramHoldsTheBooksLockedUntilItEnds) {
    SQLITE_BOOKS_ONLY("books on a server have no programs' lock");
    add_company("Harbor Light Services");
    // The fixture has the books open without locking them; the lock comes with the program's run.
    EXPECT_TRUE(lock_is_free());
    EXPECT_EQ(run_program(" X"), 0);
    EXPECT_EQ(printed_, closing_lines);
    EXPECT_FALSE(lock_is_free());  // the run in this process still holds it
    unlock_books();
    EXPECT_TRUE(lock_is_free());
}

// Another program on the books lets this one in; a tool that has them to itself does not.
TEST_F(StartUp, BooksAToolHasToItselfAreLeftAloneAndOtherProgramsLetThisOneIn) {
    SQLITE_BOOKS_ONLY("books on a server have no programs' lock");
    add_company("Harbor Light Services");
    const std::string refused = "The books in " + fs::current_path().string() +
                                " are taken by a TALLYON tool that needs them to itself (the setup tool, a "
                                "restore or a repair).\nTALLYON ends and leaves them untouched.\n";
    const struct {
        int other;  // the other holder's flock
        std::string printed;
        int keys_left;
    } cases[] = {
        {LOCK_EX, refused, 2},  // not even the title screen waited for a key
        {LOCK_SH, closing_lines, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other == LOCK_EX ? "a tool" : "a program");
        // A second open in this process acts like another program, since its lock is separate from
        // the one the run takes. The program gets in beside LOCK_SH but not beside LOCK_EX, so its
        // own lock is a shared one.
        int other = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(other, c.other | LOCK_NB), 0);
        EXPECT_EQ(run_program(" X"), 0);
        close(other);
        unlock_books();
        EXPECT_EQ(printed_, c.printed);
        EXPECT_EQ(keys_left(), c.keys_left);
        EXPECT_EQ(table_handles[SLOT_COMPANY], -1);
        ASSERT_EQ(db_start(), 1);
    }
}

// Books of an earlier version may hold editable bills whose headers are off their lines;
// the first start of this version gives them their lines' totals, once.
TEST_F(StartUp, EditableBillsOffTheirLinesAreMendedOnceAtTheFirstStart) {
    add_company("Harbor Light Services");
    // A mended amount is the lines' extensions plus their tax: 170 + 45 + 2.25 = 217.25 for bill
    // 201. Bill 202 already agrees and stays the same. Bill 203, with 50 left of 100, keeps its
    // header although its line comes to 170. Bill 204 has nothing to add up, so its 60 becomes 0.
    const struct {
        long number;
        double amount, tax, balance;
        std::vector<std::pair<double, double>> lines;  // extension and tax
        double mended_amount, mended_tax, mended_balance;
    } bills[] = {
        {201, 0, 0, 0, {{170, 0}, {45, 2.25}}, 217.25, 2.25, 217.25},  // left before its completion
        {202, 217.25, 2.25, 217.25, {{170, 0}, {45, 2.25}}, 217.25, 2.25, 217.25},
        {203, 100, 0, 50, {{170, 0}}, 100, 0, 50},  // paid in part: no longer editable
        {204, 60, 0, 60, {}, 0, 0, 0},              // a total without lines
    };
    for (const auto& b : bills) {
        insert(SLOT_BILL_HEADER, [&] {
            // The header's key pads the number with blanks, "  201", while the line's key pads it
            // with zeros and adds two digits of sequence: the first line of bill 201 is "0020100".
            std::snprintf(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, "%5ld", b.number);
            bill_header_rec.bill_amount = b.amount;
            bill_header_rec.tax_amount = b.tax;
            bill_header_rec.balance_due = b.balance;
        });
        for (size_t seq = 0; seq < b.lines.size(); ++seq)
            insert(SLOT_BILL_LINE, [&] {
                std::snprintf(bill_line_rec.line_key, sizeof bill_line_rec.line_key, "%05ld%02d", b.number, int(seq));
                bill_line_rec.quantity = 1;
                bill_line_rec.price = bill_line_rec.extension = b.lines[seq].first;
                bill_line_rec.tax = b.lines[seq].second;
            });
    }
    // Starts at -1 so that a call which leaves it unset cannot pass for version 0.
    int32_t version = -1;
    ASSERT_EQ(books_version(&version), 0);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(run_program(" X"), 0);
    EXPECT_EQ(printed_, closing_lines);
    // The run has kept the lock and stopped the engine; both have to be put right before fetch can
    // read the headers.
    unlock_books();
    ASSERT_EQ(db_start(), 1);
    for (const auto& b : bills) {
        SCOPED_TRACE(b.number);
        char key[8];
        std::snprintf(key, sizeof key, "%5ld", b.number);
        ASSERT_TRUE(fetch(SLOT_BILL_HEADER, key));
        // Comparing doubles exactly works here because 170, 45, 2.25 and their sums have exact
        // binary values.
        EXPECT_EQ(bill_header_rec.bill_amount, b.mended_amount);
        EXPECT_EQ(bill_header_rec.tax_amount, b.mended_tax);
        EXPECT_EQ(bill_header_rec.balance_due, b.mended_balance);
    }
    ASSERT_EQ(books_version(&version), 0);
    EXPECT_EQ(version, 1);

    // Mended once: a bill put off its lines afterwards waits for its own completion.
    db_stop();
    // The lines of bill 201 still come to 217.25, but the books are at version 1 by now, so the
    // next start must leave this 0 alone.
    sql("UPDATE TK_SCBHD SET bill_amount = 0, balance_due = 0 WHERE bill_number = '  201'");
    EXPECT_EQ(run_program(" X"), 0);
    unlock_books();
    ASSERT_EQ(db_start(), 1);
    ASSERT_TRUE(fetch(SLOT_BILL_HEADER, "  201"));
    EXPECT_EQ(bill_header_rec.bill_amount, 0);
}

TEST_F(StartUp, MonochromeFromTheConfigurationOverridesColourKeys) {
    add_company("Harbor Light Services");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it. One colour key stands before MONITOR and one after it, and both are
    // overridden, so their order does not matter; a small m is accepted.
    std::ofstream("BILL.INI") << "C_MENUS=4\nMONITOR=m\nC_HLTTXT=12\n";
    EXPECT_EQ(run_program("x{DumpAttr}x"), 0);
    EXPECT_EQ(scheme.C_MENUS, 0);
    EXPECT_EQ(scheme.C_HLTTXT, 15);
    // 143 is 15 + 128, bright white with the blink bit.
    EXPECT_EQ(scheme.C_ATTNTXT, 143);
    auto lines = dump_lines();
    EXPECT_EQ(dumped_attr(lines, 0, 9, 15), "07");  // a menu item: light grey on black
    EXPECT_EQ(dumped_attr(lines, 0, 6, 11), "0F");  // the frame in the highlight colour
    EXPECT_EQ(dumped_attr(lines, 0, 1, 65), "07");
}

TEST_F(StartUp, AttentionColourFromTheConfigurationBlinks) {
    std::ofstream("BILL.INI") << "C_ATTNTXT=12\n";
    EXPECT_EQ(run_program(" {DumpAttr}{Enter}"), 0);
    EXPECT_EQ(scheme.C_ATTNTXT, 12 + 128);
    // Without a company the header shows its warning in this colour. Light grey, 7, in the upper
    // digit becomes F with the blink bit, and colour 12 is C.
    EXPECT_EQ(dumped_attr(dump_lines(), 0, 1, 2), "FC");
}

TEST_F(StartUp, DesktopColourTakesEffectFromTheSecondPass) {
    add_company("Harbor Light Services");
    std::ofstream("BILL.INI") << "C_DSKTOP=3\n";
    EXPECT_EQ(run_program("{DumpAttr} {DumpAttr}{Esc}{DumpAttr}x"), 0);
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    EXPECT_EQ(dumped_attr(lines, 0, 3, 33), "70");   // title screen in black on light grey
    EXPECT_EQ(dumped_attr(lines, 25, 1, 2), "70");   // first pass: the start-up colour
    EXPECT_EQ(dumped_attr(lines, 25, 1, 65), "30");  // "Today:" already in the desktop colours
    EXPECT_EQ(dumped_attr(lines, 50, 1, 2), "30");   // second pass
}

TEST_F(StartUp, SelectCompanyShowsError45AndReturns) {
    add_company("Harbor Light Services");
    // Here the error leads back to the menu, unlike at a start without a company, so an x is still
    // needed to end the program.
    EXPECT_EQ(run_program(" c{Dump}{Enter}x"), 0);
    auto lines = dump_lines();
    EXPECT_NE(lines[21].find(" ** NOT IMPLEMENTED **"), std::string::npos);
    EXPECT_EQ(printed_, closing_lines);
}

}  // namespace
