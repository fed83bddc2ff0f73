// tallyon-books backup and restore: dated, private copies that any SQLite tool opens, the
// newest kept; a restore that refuses live books and damaged files, and keeps the books
// it replaces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "books_sql.h"
#include "books_tool.h"
#include "data_dir.h"
#include "platform/books_lock.h"
#include "stored_books.h"
#include "tmux_session.h"
#include "typed_bills.h"

namespace fs = std::filesystem;

namespace {

// A fixed clock makes the name of a backup predictable: 10:15:00 on this day gives BACKUP_NAME.
// The name stops at the minute, so two backups under this clock want the same one.
const char* const BACKUP_CLOCK = "@2026-12-20 10:15:00";
const char* const BACKUP_NAME = "tallyon-2026-12-20-1015.db";

// The mask keeps the set-group-ID bit along with the nine permission bits, so a mode such as 02770
// can be compared whole.
unsigned mode_of(const fs::path& path) { return unsigned(fs::status(path).permissions() & fs::perms::mask); }

// The extra arguments are appended as they stand, so they must begin with a blank and be quoted by
// the caller where needed, as in " --keep 3".
ToolRun backup(const DataDir& data, const std::string& more = "") {
    return run_books_tool("backup " + shell_word(data.path().string()) + more, "", BACKUP_CLOCK);
}

// A set, because a directory is listed in no particular order. Comparing all names at once also
// catches files that should not be there.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// What the sqlite3 shell answers to one statement on a file.
std::string sqlite3_shell(const fs::path& file, const std::string& statement) {
    // The answer passes through a file beside the database, which is removed again before
    // returning; left there, it would show up when the test lists the backups folder. The answer
    // keeps the shell's final line break, hence the "\n" in the expected texts.
    const std::string out = file.string() + ".answer";
    run_command("sqlite3 " + shell_word(file.string()) + " " + shell_word(statement) + " >" + shell_word(out));
    std::string answer = file_text(out);
    fs::remove(out);
    return answer;
}

TEST(BooksBackup, ADatedCopyOfTheBooksThatTheSqliteShellOpens) {
    DataDir data("Harbor Light Services", "--demo");
    ToolRun run = backup(data);
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path file = data.path() / "backups" / BACKUP_NAME;
    EXPECT_EQ(run.out, "Backup of the books in " + data.path().string() + " written to " + file.string() + ".\n");
    // Contents are compared, not bytes: the journal mode is recorded in the database file itself,
    // and the backup's differs from that of the books.
    EXPECT_EQ(books_dump(file.string()), books_dump(data.database()));
    EXPECT_EQ(integrity_check(file.string()), "ok");
    EXPECT_EQ(sqlite3_shell(file, "SELECT count(*) FROM TK_SCBHD"), data.query("SELECT count(*) FROM TK_SCBHD") + "\n");
    // SQLite keeps a log in a second file for a database in WAL mode; in "delete" mode the one
    // file is complete.
    EXPECT_EQ(sqlite3_shell(file, "PRAGMA journal_mode"), "delete\n") << "a backup is one file";
    EXPECT_EQ(names_in(data.path() / "backups"), std::set<std::string>{BACKUP_NAME});
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(data.path() / "backups"), 0700u);
}

TEST(BooksBackup, BooksSharedWithAGroupGiveBackupsOfTheirMode) {
    DataDir data;
    // The leading 2 is the set-group-ID bit, by which new files take the directory's group. The
    // backups folder must carry it too.
    fs::permissions(data.path(), fs::perms(02770));
    fs::permissions(data.database(), fs::perms(0660));
    // A narrow umask narrows nothing: the books' own mode is what counts.
    ASSERT_EQ(run_command("umask 077 && " + shell_word(built_program("tallyon-books")) + " backup " +
                          shell_word(data.path().string()) + " >/dev/null"),
              0);
    // This run is given no fixed clock, so the name is not known beforehand; the test counts the
    // names and takes the only one.
    const std::set<std::string> names = names_in(data.path() / "backups");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(mode_of(data.path() / "backups" / *names.begin()), 0660u);
    EXPECT_EQ(mode_of(data.path() / "backups"), 02770u);
}

TEST(BooksBackup, ATakenNameGetsASerialAndOnlyTheNewestAreKept) {
    DataDir data;
    const fs::path folder = data.path() / "backups";
    fs::create_directory(folder);
    for (const char* older : {"tallyon-2026-12-19-0900.db", "tallyon-2026-12-19-0900-2.db", "notes.txt"})
        std::ofstream(folder / older) << "older\n";
    // The folder after each of three runs with --keep 3. The first makes three backups, so nothing
    // goes. The second takes serial 2 and pushes out 0900; the third takes serial 3 and pushes out
    // 0900-2. In plain text order "0900-2.db" would come before "0900.db", so the serial has to be
    // ranked as the later one. The notes are neither counted nor removed.
    const std::set<std::string> after[] = {
        {"tallyon-2026-12-19-0900.db", "tallyon-2026-12-19-0900-2.db", BACKUP_NAME, "notes.txt"},
        {"tallyon-2026-12-19-0900-2.db", BACKUP_NAME, "tallyon-2026-12-20-1015-2.db", "notes.txt"},
        {BACKUP_NAME, "tallyon-2026-12-20-1015-2.db", "tallyon-2026-12-20-1015-3.db", "notes.txt"},
    };
    // Each round builds on the folder the one before it left, so the order of the sets matters.
    for (const auto& names : after) {
        ToolRun run = backup(data, " --keep 3");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(names_in(folder), names);
    }
}

TEST(BooksBackup, IntoAFileOfItsOwnButNeverOverOne) {
    DataDir data("Harbor Light Services", "--demo");
    // Beside the data directory, not in it, so the test has to remove the file itself.
    const fs::path file = data.path().parent_path() / (data.path().filename().string() + "-copy.db");
    ToolRun run = run_books_tool("backup " + shell_word(data.path().string()) + " " + shell_word(file.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(books_dump(file.string()), books_dump(data.database()));
    EXPECT_FALSE(fs::exists(data.path() / "backups"));
    // Known text in place of the first copy: if the second run wrote anything to the file, the
    // comparison below would show it.
    std::ofstream(file, std::ios::trunc) << "not to be overwritten\n";
    run = run_books_tool("backup " + shell_word(data.path().string()) + " " + shell_word(file.string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no backup was made: " + file.string() + ": File exists"), std::string::npos) << run.err;
    EXPECT_EQ(file_text(file.string()), "not to be overwritten\n");
    fs::remove(file);
}

TEST(BooksBackup, WithoutBooksOrWithBadArgumentsNothingIsMade) {
    // The process number keeps test runs at the same time out of each other's directory.
    const fs::path empty = fs::temp_directory_path() / ("tallyon-nobackup-" + std::to_string(getpid()));
    fs::create_directories(empty);
    ToolRun run = run_books_tool("backup " + shell_word(empty.string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("there are no books"), std::string::npos) << run.err;
    // is_empty throws for a missing path, so this also expects the backups folder to exist, with
    // nothing in it.
    EXPECT_TRUE(fs::is_empty(empty / "backups"));
    // Status 2 stands for a command line that cannot be used, as against 1 for a backup that
    // failed: no directory, a count of zero, a count left out, too many arguments, an unknown
    // command, and no command.
    for (const std::string& args : {std::string("backup"), "backup " + shell_word(empty.string()) + " --keep 0",
                                    "backup " + shell_word(empty.string()) + " --keep", std::string("backup a b c"),
                                    std::string("frobnicate"), std::string("")}) {
        EXPECT_EQ(run_books_tool(args).status, 2) << args;
    }
    fs::remove_all(empty);
}

// Another process in bill entry: one bill confirmed, the next with one line stored and the
// keys held before its second. The backup holds what was confirmed when it was taken, and
// every header in it equals its lines.
TEST(BooksBackup, TakenDuringBillEntryItHoldsEveryConfirmedRecord) {
    DataDir data;
    data.sql("INSERT INTO TK_SCCUS VALUES ('   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', "
             "'04092', '', 5.5, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCSVC VALUES ('100', 'Consulting', 78, 'HR', 85.0, 40.0)");
    data.sql("INSERT INTO TK_SCSVC VALUES ('120', 'Equipment rental', 89, 'DAY', 45.0, 12.5)");
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("b");
    for (const char* number : {"101", "102"}) {
        ASSERT_TRUE(tm.wait_for("BILL NUMBER:"));
        tm.send_keys({"Enter"});
        ASSERT_TRUE(tm.wait_for_row(3, std::string("BILL NUMBER:   ") + number));
        tm.send_text("1");
        tm.send_keys({"Enter"});
        ASSERT_TRUE(tm.wait_for("Acme Dental Group"));
        tm.send_keys({"Enter"});
        tm.send_text("PO-9");
        tm.send_keys({"Enter"});
        type_line(tm, 11, "2", "120");
        // Bill 102 stops here, unconfirmed, with its first line typed; bill 101 goes on to a
        // second line and is confirmed.
        if (std::string(number) == "102") break;
        type_line(tm, 12, "3", "100");
        ASSERT_TRUE(wait_for_mark(tm, 13, CURSOR_MARK));
        tm.send_keys({"Escape"});
        ASSERT_TRUE(tm.wait_for("Is This Bill Completed (Y/N)?"));
        tm.send_text("y");
        ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    }
    // The cursor on row 12 shows that the first line of bill 102 has been taken, so the backup
    // below starts from a known state.
    ASSERT_TRUE(wait_for_mark(tm, 12, CURSOR_MARK));

    const fs::path file = data.path() / "during-entry.db";
    ToolRun run = run_books_tool("backup " + shell_word(data.path().string()) + " " + shell_word(file.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    // No exit status yet: the backup was made beside the running program without ending it.
    EXPECT_FALSE(tm.exit_status()) << "the program went on working";
    EXPECT_EQ(integrity_check(file.string()), "ok");
    EXPECT_EQ(mode_of(file), 0600u);
    // Two lines of bill 101 and one of bill 102.
    EXPECT_EQ(sqlite3_shell(file, "SELECT count(*) FROM TK_SCBLN"), "3\n");
    StoredBooks backup = read_stored_books(file.string());
    ASSERT_TRUE(backup.opened);
    // Both numbers are used up: 102 was taken when its bill was begun, not when it is confirmed.
    EXPECT_EQ(backup.next_bill_number, 103);
    ASSERT_EQ(backup.bills.count(101), 1u);
    const StoredBill& confirmed = backup.bills.at(101);
    ASSERT_EQ(confirmed.lines.size(), 2u);
    // The header's totals are compared with totals worked out afresh from the lines in the same
    // backup, so a copy that caught one without the other would fail.
    EXPECT_EQ(confirmed.amount, totals_of_lines(confirmed).amount);
    EXPECT_EQ(confirmed.tax, totals_of_lines(confirmed).tax);
    EXPECT_EQ(confirmed.balance, confirmed.amount);
    // The bill being typed is there with the line stored so far, and its header already
    // carries that line's totals.
    ASSERT_EQ(backup.bills.count(102), 1u);
    const StoredBill& typed = backup.bills.at(102);
    ASSERT_EQ(typed.lines.size(), 1u);
    EXPECT_EQ(typed.amount, totals_of_lines(typed).amount);
    EXPECT_EQ(typed.tax, totals_of_lines(typed).tax);
    EXPECT_EQ(typed.balance, typed.amount);
    // Without this, a header and lines that were both zero would pass the comparisons above.
    EXPECT_GT(typed.amount, 0);
    EXPECT_TRUE(backup.stray_lines.empty());

    // The interrupted bill can still be finished, so the backup left the session in working order.
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_for("Is This Bill Completed (Y/N)?"));
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("BILL NUMBER:"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
}

// Runs under the same clock as backup, so the copy that restore keeps of the replaced books is
// named BACKUP_NAME as well.
ToolRun restore(const DataDir& data, const fs::path& file) {
    return run_books_tool("restore " + shell_word(data.path().string()) + " " + shell_word(file.string()), "",
                          BACKUP_CLOCK);
}

TEST(BooksRestore, TheBackupComesBackAndTheReplacedBooksAreKept) {
    DataDir data("Harbor Light Services", "--demo");
    const fs::path file = data.path().parent_path() / (data.path().filename().string() + "-saved.db");
    ASSERT_EQ(run_books_tool("backup " + shell_word(data.path().string()) + " " + shell_word(file.string())).status, 0);
    const std::string saved = books_dump(data.database());
    // Bill numbers are compared as text; padded to the same width, they sort as numbers do. The
    // two changes make the live books differ from the saved file, so each dump can be told from
    // the other.
    data.sql("DELETE FROM TK_SCBHD WHERE bill_number > '  120'");
    data.sql("UPDATE COMPANY SET name = 'Changed Since'");
    const std::string changed = books_dump(data.database());

    ToolRun run = restore(data, file);
    EXPECT_EQ(run.status, 0) << run.err;
    const fs::path kept = data.path() / "backups" / BACKUP_NAME;
    EXPECT_EQ(run.out, "Restored the books in " + data.path().string() + " from " + file.string() +
                           ".\nThe books as they were are kept in " + kept.string() + ".\n");
    EXPECT_EQ(books_dump(data.database()), saved);
    // The kept copy holds the books as they stood just before the restore, with both changes, and
    // not the saved state.
    EXPECT_EQ(books_dump(kept.string()), changed);
    EXPECT_EQ(integrity_check(data.database()), "ok");
    EXPECT_EQ(mode_of(data.database()), 0600u);
    // The saved file is in "delete" mode, so restore cannot leave the books with the mode of the
    // file it copied.
    EXPECT_EQ(sqlite3_shell(data.database(), "PRAGMA journal_mode"), "wal\n") << "the books keep their journal";
    EXPECT_EQ(run_books_tool("check " + shell_word(data.path().string())).status, 0);
    fs::remove(file);
}

TEST(BooksRestore, ADirectoryWhoseBooksAreGoneGetsThemBackPrivate) {
    DataDir data("Harbor Light Services", "--demo");
    const fs::path file = data.path().parent_path() / (data.path().filename().string() + "-saved.db");
    ASSERT_EQ(run_books_tool("backup " + shell_word(data.path().string()) + " " + shell_word(file.string())).status, 0);
    const std::string saved = books_dump(data.database());
    fs::remove(data.database());
    // SQLite looks for a log under the database's name with "-wal" added, so this leftover would
    // lie right beside the restored books.
    std::ofstream(data.database() + "-wal") << "a log left behind, never to be replayed";
    ToolRun run = restore(data, file);
    EXPECT_EQ(run.status, 0) << run.err;
    // There is no sentence about kept books here, since there were none to keep.
    EXPECT_EQ(run.out, "Restored the books in " + data.path().string() + " from " + file.string() + ".\n");
    EXPECT_EQ(books_dump(data.database()), saved);
    EXPECT_EQ(mode_of(data.database()), 0600u);
    EXPECT_EQ(sqlite3_shell(data.database(), "PRAGMA journal_mode"), "wal\n");
    fs::remove(file);
}

TEST(BooksRestore, RefusesBooksThatAProgramHasOpen) {
    DataDir data("Harbor Light Services", "--demo");
    const fs::path file = data.path().parent_path() / (data.path().filename().string() + "-saved.db");
    ASSERT_EQ(run_books_tool("backup " + shell_word(data.path().string()) + " " + shell_word(file.string())).status, 0);
    data.sql("DELETE FROM TK_SCBHD WHERE bill_number > '  120'");
    const std::string live = books_dump(data.database());
    std::string problem;
    // As a running program holds it.
    ASSERT_EQ(lock_books(data.path().string(), BooksUse::together, &problem), BooksLock::taken);
    ToolRun run = restore(data, file);
    unlock_books();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tallyon-books: the books in " + data.path().string() +
                           " are open in a TALLYON program; restore needs them to itself. Nothing was changed.\n");
    EXPECT_EQ(books_dump(data.database()), live);
    // No backups folder either: the refusal comes before the live books are copied aside.
    EXPECT_FALSE(fs::exists(data.path() / "backups"));
    fs::remove(file);
}

TEST(BooksRestore, RefusesAFileThatIsNoSoundCopyOfTheBooks) {
    DataDir data("Harbor Light Services", "--demo");
    const fs::path file = data.path().parent_path() / (data.path().filename().string() + "-bad.db");
    auto sql_on_file = [&](const std::string& statement) { EXPECT_TRUE(sql_on(file.string(), statement)); };
    // The old file must go first, because backup refuses to write over an existing one. Each
    // damaging case can then start from a good copy, whatever the case before it left behind.
    auto sound_copy = [&] {
        fs::remove(file);
        ASSERT_EQ(run_books_tool("backup " + shell_word(data.path().string()) + " " + shell_word(file.string())).status,
                  0);
    };
    // The cases share one file path. Each "make" puts the file into its bad state, and "said" is
    // how the message must go on after the tool's name.
    const struct {
        std::string what;
        std::function<void()> make;
        std::string said;
    } cases[] = {
        {"no such file", [&] { fs::remove(file); }, file.string() + ": unable to open database file"},
        {"text", [&] { std::ofstream(file, std::ios::trunc) << "these are not the books\n"; },
         file.string() + ": file is not a database"},
        {"a page damaged",
         [&] {
             sound_copy();
             std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
             // Pages count from 1 and are taken as 4096 bytes long, so page 2 is hit at byte 4099
             // and page 8 at byte 28675. Page 1 is spared: it begins with the file's header,
             // without which the file would be refused as no database at all, the case before this
             // one.
             for (int page = 2; page <= 8; ++page) {
                 bytes.seekp((page - 1) * 4096 + 3);
                 bytes.write("\x7f\x7f", 2);
             }
         },
         file.string() + ": Page "},
        {"a column renamed",
         [&] {
             sound_copy();
             // The file remains a sound SQLite database here and in the next case; only its tables
             // no longer match those of the books.
             sql_on_file("ALTER TABLE TK_SCBHD RENAME COLUMN po_number TO order_number");
         },
         file.string() + ": Table TK_SCBHD: column 9 \"order_number\""},
        {"a table missing",
         [&] {
             sound_copy();
             sql_on_file("DROP TABLE TK_SCBLN");
         },
         file.string() + ": the table TK_SCBLN is missing"},
    };
    // Taken once before the loop, so every case is held against the same state and a change made
    // by an earlier one would show too.
    const std::string live = books_dump(data.database());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        ToolRun run = restore(data, file);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("tallyon-books: " + c.said), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("is not restored: it is no sound copy of the books. Nothing was changed."),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(books_dump(data.database()), live);
        EXPECT_FALSE(fs::exists(data.path() / "backups"));
    }
    fs::remove(file);
    // A restore without a file to restore from is a usage error, status 2, unlike the refusals
    // above.
    EXPECT_EQ(run_books_tool("restore " + shell_word(data.path().string())).status, 2);
    // The books' own database as the source is refused with status 1, although it is a sound file.
    ToolRun itself = restore(data, data.database());
    EXPECT_EQ(itself.status, 1);
    EXPECT_NE(itself.err.find("is the books themselves. Nothing was changed."), std::string::npos);
}

}  // namespace
