// tallyon-books on books on a PostgreSQL server: copies between SQLite and a server either
// way that give the same export, taken at one moment of a source that programs work on and
// refused onto books; backups of a server's books that restore and copy take, a restore that
// refuses while a program is connected, and check and export as on SQLite.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "books_sql.h"
#include "books_tool.h"
#include "data_dir.h"
#include "engine_dump.h"
#include "fresh_directory.h"
#include "platform/engine.h"
#include "server_books.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

// Runs the books tool's copy, backup, restore, check and export commands on books in SQLite and on
// PostgreSQL, and judges them by exit status, printed text and the records left behind. Records
// are compared as text: records_of dumps the books of a data directory through the engine,
// records_of_file does it for a lone SQLite file, and expect_same_export compares two folders of
// exported files. Books in a server database are read through a directory that names it, so a test
// that copies to a server first makes such a directory with name_server_in. Tests that need a live
// server begin with NEEDS_TEST_SERVER; the last one needs none, since its server must be out of
// reach.
const char* const COMPANY = "Harbor Light Services";
// The minute of this clock goes into the name of a backup: 2026-12-20 10:15:00 gives
// 2026-12-20-1015 in BACKUP_NAME. Tests that expect that name must run the tool with this clock.
const char* const BACKUP_CLOCK = "@2026-12-20 10:15:00";
const char* const BACKUP_NAME = "tallyon-2026-12-20-1015.db";
const char* const EXPORTED[] = {"customers.csv",  "services.csv", "bills.csv",
                                "bill_lines.csv", "receipts.csv", "aging.csv"};

// The tool's own wording for a server, built with the engine's shown form of the connection
// string, so the expected messages follow whatever server the tests run on.
std::string on_the_server(const std::string& connection) {
    return "the server " + engine_server_place(connection, "").shown;
}

ToolRun copy(const std::string& from, const std::string& to) {
    return run_books_tool("copy " + shell_word(from) + " " + shell_word(to));
}

// The whole line a good copy prints. Either end is a directory as it was given or the phrase from
// on_the_server, and records is the total over all tables as text.
std::string copied(const std::string& from, const std::string& to, const std::string& records) {
    return "Copied the books of " + from + " to " + to + ": " + records + " records; both hold the same records.\n";
}

// The export of a directory's books into its folder out, aged on a fixed day.
void export_into(const std::string& directory, const std::string& folder) {
    // The fixed day keeps aging.csv the same on whatever day the test runs. A failed ASSERT leaves
    // only this function, so the caller goes on to compare the folders and fails there as well.
    ToolRun run = run_books_tool("export " + shell_word(directory) + " " + shell_word(folder) + " --aging 1993-01-07");
    ASSERT_EQ(run.status, 0) << run.err;
}

void expect_same_export(const std::string& folder, const std::string& other) {
    for (const char* file : EXPORTED) {
        const std::string text = file_text(folder + "/" + file);
        // Two missing or empty files would compare equal, so the text must have some size before
        // the comparison counts.
        EXPECT_GT(text.size(), 50u) << file;
        EXPECT_EQ(first_difference(text, file_text(other + "/" + file)), "") << file;
    }
}

// The records of an SQLite file of the books (a backup), read through the engine from a
// directory of its own.
std::string records_of_file(const std::string& file) {
    FreshDirectory directory;
    fs::create_directories(directory.path());
    // The engine finds books by directory, so the file is copied in under the name it expects
    // there. The backup itself is never opened by the dump and stays as the tool wrote it.
    fs::copy_file(file, engine_database_path(directory.path()));
    std::string records = engine_dump(directory.path());
    engine_exit();
    return records;
}

std::string records_of(const std::string& directory) {
    std::string records = engine_dump(directory);
    // Ends this process's own use of the books before a tool runs. The backup test dumps the
    // server's books and restores over them right after, and a restore refuses while a program is
    // connected.
    engine_exit();
    return records;
}

// The mask takes in the set-ID and sticky bits along with the nine permission bits, so comparing
// with 0600 also shows that none of those is set.
unsigned mode_of(const std::string& path) { return unsigned(fs::status(path).permissions() & fs::perms::mask); }

// Another program in the middle of a write: a customer inserted in a transaction that is
// not yet committed, into SQLite's file or the database of a connection string.
class UnfinishedWrite {
public:
    // A connection string that is not empty chooses the server, and file is then ignored; an empty
    // one chooses SQLite.
    UnfinishedWrite(const std::string& file, const std::string& connection) {
        // BEGIN without COMMIT leaves the transaction open when the call returns. The table name
        // is quoted because PostgreSQL folds unquoted names to lower case; SQLite takes the quoted
        // form too, so one text serves both.
        const char* insert = "BEGIN; INSERT INTO \"TK_SCCUS\" (number, name) VALUES ('9999', 'Not Yet There')";
        if (!connection.empty()) {
            server_ = PQconnectdb(connection.c_str());
            PQclear(PQexec(server_, insert));
            return;
        }
        sqlite3_open(file.c_str(), &db_);
        sqlite3_exec(db_, insert, nullptr, nullptr, nullptr);
    }
    // The pointer of the engine not in use is still null, which both calls accept. Closing without
    // commit() drops the insert, as either engine rolls back an open transaction when its
    // connection ends.
    ~UnfinishedWrite() {
        sqlite3_close(db_);
        PQfinish(server_);
    }
    void commit() {
        // The constructor set just one of the two pointers, so server_ alone tells where the
        // transaction is open.
        if (server_)
            PQclear(PQexec(server_, "COMMIT"));
        else
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
    PGconn* server_ = nullptr;
};

TEST(BooksServerTools, CopiedFromSQLiteToAServerAndBackTheBooksGiveTheSameExport) {
    NEEDS_TEST_SERVER();
    DataDir local(COMPANY, "--demo");
    ServerDatabase database;
    const std::string dir = local.path().string();
    // The audit lines go with the books.
    ASSERT_TRUE(sql_on(local.database(),
                       "INSERT INTO TK_SCAUD VALUES ('2026-12-20 10:00:00 0000042 000001', '2026-12-20 10:00:00', "
                       "'clerk', 'pts/3', 'TK_SCBHD', '  101', 'BILL CHANGED')"));
    // Makes sure the audit table is not empty, so that the record count below really covers it.
    ASSERT_EQ(local.query("SELECT count(*) FROM TK_SCAUD"), "1");
    ToolRun run = copy(dir, database.connection());
    ASSERT_EQ(run.status, 0) << run.err;
    // Adds up the tables the copy reports as one number, with the last 1 for the single company
    // record. The demo books give 1 audit line, 152 bills, 497 lines, 113 receipts and 1 company,
    // 764 in all, plus the customers and services. stol throws on text that is no number, so a
    // failed query cannot pass for a total.
    const std::string records = std::to_string(std::stol(local.query("SELECT (SELECT count(*) FROM TK_SCAUD) + "
                                                                     "(SELECT count(*) FROM TK_SCCUS) + "
                                                                     "(SELECT count(*) FROM TK_SCSVC) + (SELECT "
                                                                     "count(*) FROM TK_SCBHD) + (SELECT count(*) "
                                                                     "FROM TK_SCBLN) + (SELECT count(*) FROM "
                                                                     "TK_SCREC) + 1")));
    EXPECT_EQ(run.out, copied(dir, on_the_server(database.connection()), records));

    FreshDirectory back;
    run = copy(database.connection(), back.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, copied(on_the_server(database.connection()), back.path(), records));
    // The tool made this directory and file itself, so their modes are its own doing: the owner
    // alone may enter the one and read the other.
    EXPECT_EQ(mode_of(back.path()), 0700u);
    EXPECT_EQ(mode_of(engine_database_path(back.path())), 0600u);
    EXPECT_EQ(integrity_check(engine_database_path(back.path())), "ok");

    // The books on the server, as a data directory that names them reads them.
    FreshDirectory named;
    // The directory has to be there before the file that names the server can be written into it.
    fs::create_directories(named.path());
    name_server_in(named.path(), database.connection());
    export_into(dir, dir + "/out");
    export_into(back.path(), back.path() + "/out");
    export_into(named.path(), named.path() + "/out");
    expect_same_export(dir + "/out", back.path() + "/out");
    expect_same_export(dir + "/out", named.path() + "/out");
    EXPECT_EQ(first_difference(records_of(dir), records_of(back.path())), "");
    int32_t version = 0, copied_version = 0;
    // records_of has ended the engine, so it must be started again before the versions can be
    // asked for.
    ASSERT_EQ(engine_init(), ENGINE_OK);
    EXPECT_EQ(engine_books_version(dir, &version), ENGINE_OK);
    EXPECT_EQ(engine_books_version(back.path(), &copied_version), ENGINE_OK);
    engine_exit();
    // Both versions start at 0, so without this two values that were never filled in would count
    // as equal.
    EXPECT_GT(version, 0);
    EXPECT_EQ(copied_version, version);
}

// Programs may go on working on the source: the copy holds what was committed when it began
// and nothing of a transaction still being written, and waits for none.
TEST(BooksServerTools, TheCopyTakesOneMomentOfASourceThatIsBeingWritten) {
    NEEDS_TEST_SERVER();
    for (bool from_server : {false, true}) {
        SCOPED_TRACE(from_server ? "from a server" : "from SQLite");
        ServerDatabase source_database, target_database;
        DataDir source(COMPANY, from_server ? "--demo --books " + shell_word(source_database.connection()) : "--demo");
        const std::string dir = source.path().string();
        // Taken before the writer begins, so this is exactly what was committed when the copy
        // starts.
        const std::string before = records_of(dir);
        // Declared after the source and its database, so it is destroyed before them and its
        // connection is closed by the time they go.
        UnfinishedWrite writer(source.database(), from_server ? source_database.connection() : "");
        FreshDirectory sqlite_target;
        const std::string target = from_server ? sqlite_target.path() : target_database.connection();
        // The transaction stays open during the whole run and is committed only after the tool has
        // returned. A copy that waited for the writer would never get to that commit.
        ToolRun run = copy(dir, target);
        ASSERT_EQ(run.status, 0) << run.err;
        writer.commit();
        FreshDirectory named;
        fs::create_directories(named.path());
        // Books copied to a server need a directory that names them before they can be dumped; an
        // SQLite target is its own directory.
        if (!from_server) name_server_in(named.path(), target_database.connection());
        const std::string copy_dir = from_server ? sqlite_target.path() : named.path();
        EXPECT_EQ(first_difference(records_of(copy_dir), before), "");
        // Shows that the writer's insert was real: if it had failed, the comparison above would
        // pass without testing anything.
        EXPECT_NE(records_of(dir), before) << "the source took the write once it was committed";
    }
}

TEST(BooksServerTools, ACopyOntoBooksOrOntoItselfIsRefusedAndChangesNothing) {
    NEEDS_TEST_SERVER();
    // The second books are made without --demo, so their records differ from the first and an
    // overwrite in either direction would show.
    DataDir local(COMPANY, "--demo"), other(COMPANY);
    ServerDatabase database;
    const std::string dir = local.path().string();
    // Fills the server database, which the first two cases need: one copies onto it, the other
    // from it.
    ASSERT_EQ(copy(dir, database.connection()).status, 0);
    const std::string on_server = on_the_server(database.connection());
    const std::string their_records = records_of(other.path().string());

    // Each case gives the two ends and the middle of the error line; the loop adds the common
    // beginning and the full stop.
    struct Case {
        const char* what;
        std::string from, to, error;
    } cases[] = {
        {"a server that holds books", other.path().string(), database.connection(),
         "the database on the server " + engine_server_place(database.connection(), "").shown + " holds books already"},
        {"a directory that holds books", database.connection(), other.path().string(),
         other.database() + " holds books already"},
        {"the books themselves", dir, dir, "the books " + local.database() + " cannot be copied onto themselves"},
        {"a source without books", (other.path() / "nothing").string(), (other.path() / "copy").string(),
         "there are no books in " + engine_database_path((other.path() / "nothing").string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run = copy(c.from, c.to);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tallyon-books: the books were not copied: " + c.error + ".\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(records_of(other.path().string()), their_records);
    // The source without books was refused before anything was made at its target.
    EXPECT_FALSE(engine_database_exists((other.path() / "copy").string()));

    // A password is refused before anything is reached, and never shown.
    ToolRun refused = copy(dir, "postgresql://clerk:Sesame-4711@/books");
    // A password gives status 1 here, where the setup tool answers the same mistake with 2. This
    // tool keeps 2 for a command line it cannot make out, as in the call below without TO.
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tallyon-books: the connection string in TO holds a password; take it out and keep the "
                           "password in libpq's password file (~/.pgpass, or the file that PGPASSFILE names). Nothing "
                           "was copied.\n");
    ToolRun usage = run_books_tool("copy " + shell_word(dir));
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: tallyon-books copy FROM TO"), std::string::npos) << usage.err;
}

TEST(BooksServerTools, ABackupOfServerBooksIsAnSQLiteFileThatRestoreAndCopyTake) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    DataDir data(COMPANY, "--demo --books " + shell_word(database.connection()));
    const std::string dir = data.path().string();
    ToolRun run = run_books_tool("backup " + shell_word(dir), "", BACKUP_CLOCK);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = dir + "/backups/" + BACKUP_NAME;
    EXPECT_EQ(run.out, "Backup of the books in " + dir + " written to " + file + ".\n");
    EXPECT_EQ(integrity_check(file), "ok");
    // In WAL mode committed records can sit in a second file beside the database, and copying the
    // backup alone would lose them.
    EXPECT_EQ(query_on(file, "PRAGMA journal_mode"), "delete") << "a backup is one file";
    EXPECT_EQ(mode_of(file), 0600u);
    const std::string saved = records_of(dir);
    EXPECT_EQ(first_difference(records_of_file(file), saved), "");

    // Restored over books changed since, which are kept as they were.
    ASSERT_EQ(
        on_server(database.connection(), "DELETE FROM \"TK_SCREC\"; UPDATE \"COMPANY\" SET name = 'Changed Since'"),
        "");
    const std::string changed = records_of(dir);
    // If the change had not taken, the restore would have nothing to undo and the checks after it
    // would prove nothing.
    ASSERT_NE(changed, saved);
    run = run_books_tool("restore " + shell_word(dir) + " " + shell_word(file), "", BACKUP_CLOCK);
    EXPECT_EQ(run.status, 0) << run.err;
    // The restore saves the changed books under the same clock, so the plain name is already taken
    // by the backup being restored. The new one gets -2 and the first file is not overwritten.
    const std::string kept = dir + "/backups/tallyon-2026-12-20-1015-2.db";
    EXPECT_EQ(run.out, "Restored the books in " + dir + " from " + file + ".\nThe books as they were are kept in " +
                           kept + ".\n");
    EXPECT_EQ(first_difference(records_of(dir), saved), "");
    EXPECT_EQ(first_difference(records_of_file(kept), changed), "");
    EXPECT_EQ(run_books_tool("check " + shell_word(dir)).status, 0);

    // A directory holding the backup as its books copies to a server like any books.
    FreshDirectory from_backup;
    fs::create_directories(from_backup.path());
    fs::copy_file(file, engine_database_path(from_backup.path()));
    ServerDatabase again;
    run = copy(from_backup.path(), again.connection());
    EXPECT_EQ(run.status, 0) << run.err;
    FreshDirectory named;
    fs::create_directories(named.path());
    name_server_in(named.path(), again.connection());
    EXPECT_EQ(first_difference(records_of(named.path()), saved), "");
}

// The programs' lock of SQLite's books means nothing on a server: a restore there refuses
// while a program is connected to the books' database.
TEST(BooksServerTools, ARestoreRefusesWhileAProgramIsConnectedToTheBooks) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    DataDir data(COMPANY, "--demo --books " + shell_word(database.connection()));
    const std::string dir = data.path().string();
    // Kept beside the data directory, not in it, so that a backups folder found there later could
    // only come from one of the refused commands. It is also why the test removes the file itself
    // at the end.
    const std::string file = dir + "-saved.db";
    ASSERT_EQ(run_books_tool("backup " + shell_word(dir) + " " + shell_word(file)).status, 0);
    // Makes the live books differ from the saved file; otherwise a restore that went ahead would
    // leave the same records and go unnoticed.
    ASSERT_EQ(on_server(database.connection(), "DELETE FROM \"TK_SCREC\""), "");
    const std::string live = records_of(dir);
    {
        // Lives only inside this block, so the program is at the main menu during both commands
        // and its session object is gone before the records are read again.
        TmuxSession tm(program_in(data));
        ASSERT_TRUE(reach_main_menu(tm));
        for (const std::string& command :
             {"restore " + shell_word(dir) + " " + shell_word(file), "check " + shell_word(dir) + " --repair"}) {
            ToolRun run = run_books_tool(command);
            EXPECT_EQ(run.status, 1) << command;
            // The message names the part that needs the books alone: restore for the one command,
            // but the option --repair and not check for the other. rfind with position 0 tests
            // only the beginning of the command.
            const std::string what = command.rfind("restore", 0) == 0 ? "restore" : "--repair";
            EXPECT_EQ(run.err, "tallyon-books: the books in " + dir + " are open in a TALLYON program; " + what +
                                   " needs them to itself. Nothing was changed.\n");
        }
    }
    EXPECT_EQ(records_of(dir), live);
    // Both commands save the books before changing them, so no folder here means that they were
    // refused before that step.
    EXPECT_FALSE(fs::exists(dir + "/backups"));
    fs::remove(file);
}

TEST(BooksServerTools, TheCheckFindsABrokenRuleOnTheServerAndRepairMendsIt) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    DataDir data(COMPANY, "--demo --books " + shell_word(database.connection()));
    const std::string dir = data.path().string();
    ToolRun run = run_books_tool("check " + shell_word(dir));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "The books in " + dir + " pass every check: 152 bills, 497 lines, 113 receipts.\n");

    // The bill number is stored padded on the left to five characters, and the query must match it
    // so; the tool prints it without the blanks, as bill 101.
    const std::string bill_101 = "SELECT bill_amount FROM \"TK_SCBHD\" WHERE bill_number = '  101'";
    std::string amount;
    ASSERT_EQ(on_server(database.connection(), bill_101, &amount), "");
    // Adding 10 to the bill alone makes it disagree with its lines, which stay as they were. This
    // is the broken rule the check has to find.
    ASSERT_EQ(on_server(database.connection(),
                        "UPDATE \"TK_SCBHD\" SET bill_amount = bill_amount + 10 WHERE bill_number = '  101'"),
              "");
    run = run_books_tool("check " + shell_word(dir));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("bill 101: bill_amount is "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The books in " + dir + " fail the check: "), std::string::npos) << run.out;

    // Repair first writes a backup, named after the clock, and then works the amount out again
    // from the lines. That is how it comes back to the value noted before the change without being
    // told it.
    run = run_books_tool("check " + shell_word(dir) + " --repair", "", BACKUP_CLOCK);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Backup of the books in " + dir + " written to " + dir + "/backups/" + BACKUP_NAME),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Mended the amounts of 1 bill from their lines: 101.\n"), std::string::npos) << run.out;
    std::string mended;
    ASSERT_EQ(on_server(database.connection(), bill_101, &mended), "");
    EXPECT_EQ(mended, amount);
}

// Books on a server that cannot be reached are named, without a password, and nothing is made.
TEST(BooksServerTools, BooksOnAServerThatCannotBeReachedAreNamedAndNothingIsMade) {
    DataDir data;
    const std::string dir = data.path().string();
    // A host that begins with a slash is a directory of Unix sockets to libpq. This one does not
    // exist, so the connection fails at once without any network or test server.
    name_server_in(dir, "host=/nowhere dbname=books");
    const std::string server = "the books on the server host=/nowhere dbname=books ";
    struct Case {
        std::string command, error;
    } cases[] = {
        {"backup " + shell_word(dir), "tallyon-books: no backup was made: " + server + "cannot be read: "},
        {"check " + shell_word(dir), server + "cannot be used: "},
        {"export " + shell_word(dir) + " " + shell_word(dir + "/out"),
         "tallyon-books: the export is not complete: " + server + "cannot be read: "},
        {"copy " + shell_word(dir) + " " + shell_word(dir + "/copy"),
         "tallyon-books: the books were not copied: " + server + "cannot be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ToolRun run = run_books_tool(c.command);
        EXPECT_EQ(run.status, 1);
        // Output and errors are joined because the commands need not all report in the same
        // stream. A find of 0 means that the text must begin with the message, with nothing
        // printed ahead of it.
        EXPECT_EQ((run.out + run.err).find(c.error), 0u) << run.out << run.err;
        // The reason given by libpq has to come through as well: it names the socket it tried,
        // made of the host directory and the default port 5432.
        EXPECT_NE((run.out + run.err).find("/nowhere/.s.PGSQL.5432"), std::string::npos) << run.out << run.err;
    }
    // is_empty throws if the folder is missing, so this asks for a backups folder that is there
    // and holds no half-made backup.
    EXPECT_TRUE(fs::is_empty(data.path() / "backups"));
    EXPECT_FALSE(fs::exists(data.path() / "out"));
    EXPECT_FALSE(fs::exists(data.path() / "copy"));
}

}  // namespace
