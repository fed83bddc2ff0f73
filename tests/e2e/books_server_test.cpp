// Books made on a PostgreSQL server by the setup tool: the same records and the same
// export as in SQLite, a data directory that names the server in a private file, books that are there
// refused, a connection string with a password refused, and programs working on them together.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "books_tool.h"
#include "data_dir.h"
#include "engine_dump.h"
#include "fresh_directory.h"
#include "platform/engine.h"
#include "server_books.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

const char* const COMPANY = "'Harbor Light Services'";

ToolRun set_up(const std::string& directory, const std::string& extra) {
    return run_setup_tool(shell_word(directory) + " --company " + COMPANY + " " + extra, "", FIXED_CLOCK);
}

TEST(BooksServerSetup, TheDemoBookHoldsTheSameRecordsInSQLiteAndOnTheServer) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    FreshDirectory local, remote;
    ToolRun made = set_up(local.path(), "--demo");
    ASSERT_EQ(made.status, 0) << made.err;
    made = set_up(remote.path(), "--demo --books " + shell_word(database.connection()));
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "Books of \"Harbor Light Services\" made on the server " +
                            engine_books_place(remote.path()).shown + " for " + remote.path() + " with 152 bills.\n");
    EXPECT_FALSE(engine_database_exists(remote.path()));

    const std::string in_sqlite = engine_dump(local.path());
    const std::string on_server = engine_dump(remote.path());
    int32_t local_version = -1, remote_version = -1;
    EXPECT_EQ(engine_books_version(local.path(), &local_version), ENGINE_OK);
    EXPECT_EQ(engine_books_version(remote.path(), &remote_version), ENGINE_OK);
    engine_exit();
    EXPECT_NE(in_sqlite.find("TK_SCBHD\n"), std::string::npos);
    EXPECT_GT(in_sqlite.size(), 10000u);
    EXPECT_EQ(first_difference(in_sqlite, on_server), "");
    EXPECT_GT(local_version, 0);
    EXPECT_EQ(remote_version, local_version);

    // What the accountant gets of each is the same, byte for byte.
    for (const FreshDirectory* made : {&local, &remote}) {
        ToolRun exported = run_books_tool("export " + shell_word(made->path()) + " " +
                                          shell_word(made->path() + "/out") + " --aging 1993-01-07");
        ASSERT_EQ(exported.status, 0) << exported.err;
    }
    for (const char* file :
         {"customers.csv", "services.csv", "bills.csv", "bill_lines.csv", "receipts.csv", "aging.csv"}) {
        const std::string from_sqlite = file_text(local.path() + "/out/" + file);
        EXPECT_GT(from_sqlite.size(), 100u) << file;
        EXPECT_EQ(first_difference(from_sqlite, file_text(remote.path() + "/out/" + file)), "") << file;
    }
}

TEST(BooksServerSetup, TheDirectoryNamesTheServerInAPrivateFileAndBooksThereAreRefused) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    FreshDirectory first, second;
    const std::string books = "--books " + shell_word(database.connection());
    ToolRun made = set_up(first.path(), books);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string named = engine_books_file(first.path());
    EXPECT_EQ(file_text(named), database.connection() + "\n");
    struct stat info {};
    ASSERT_EQ(stat(named.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(fs::status(first.path()).permissions(), fs::perms::owner_all);

    // The same database again, from another directory: refused, nothing left behind.
    ToolRun again = set_up(second.path(), books);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "COMPANY FILES ALREADY EXIST - CREATE ABORTED\n");
    EXPECT_FALSE(fs::exists(engine_books_file(second.path())));
    // And the directory that names it.
    again = set_up(first.path(), "");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(file_text(named), database.connection() + "\n");
}

TEST(BooksServerSetup, AConnectionStringWithAPasswordIsRefusedWithoutShowingIt) {
    FreshDirectory directory;
    for (const std::string connection :
         {"host=/nowhere dbname=books user=clerk password=Sesame-4711", "postgresql://clerk:Sesame-4711@/books"}) {
        ToolRun refused = set_up(directory.path(), "--books " + shell_word(connection));
        EXPECT_EQ(refused.status, 2) << connection;
        EXPECT_NE(refused.err.find("tallyon-setup: the connection string in --books holds a password; take it out "
                                   "and keep the password in libpq's password file (~/.pgpass, or the file that "
                                   "PGPASSFILE names)\n"),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find("Sesame"), std::string::npos);
        EXPECT_EQ(refused.out.find("Sesame"), std::string::npos);
        EXPECT_FALSE(fs::exists(directory.path()));
    }
}

// Without --books the books go into the directory's file, whatever TALLYON_BOOKS says for
// the program, which is told.
TEST(BooksServerSetup, WithoutBooksTheBooksAreSQLitesWhateverTheVariableSays) {
    FreshDirectory directory;
    ToolRun made = run_setup_tool(shell_word(directory.path()) + " --company " + COMPANY,
                                  "TALLYON_BOOKS='host=/nowhere dbname=books'", FIXED_CLOCK);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "tallyon-setup: warning: TALLYON_BOOKS is set, so the program will look for the books on "
                        "the server it names, not in " +
                            engine_database_path(directory.path()) + "\n");
    EXPECT_TRUE(engine_database_exists(directory.path()));
    EXPECT_FALSE(fs::exists(engine_books_file(directory.path())));
}

TEST(BooksServerSetup, BooksOnAServerThatRefusesTheConnectionAreNotMade) {
    NEEDS_TEST_SERVER();
    FreshDirectory directory;
    const std::string missing = test_server_with("dbname=tallyon_no_such_database");
    ToolRun refused = set_up(directory.path(), "--books " + shell_word(missing));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("tallyon-setup: the books cannot be made on the server ", 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find("dbname=tallyon_no_such_database"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("FATAL: database \"tallyon_no_such_database\" does not exist\n"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(engine_books_file(directory.path())));
    EXPECT_FALSE(engine_database_exists(directory.path()));
}

TEST(BooksServerSetup, TheProgramWorksOnTheBooksOnTheServer) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    DataDir data("Harbor Light Services", "--demo --books " + shell_word(database.connection()));
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    EXPECT_NE(tm.lines()[0].find("Harbor Light Services"), std::string::npos);
    tm.send_text("R");  // receipts from customers
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("Bill Number:"));
    tm.send_keys({"F1"});
    ASSERT_TRUE(tm.wait_for(" of 152"));
    EXPECT_FALSE(engine_database_exists(data.path().string()));
}

// The company record asked for in company maintenance: open for change, or refused with error
// 41 and its holder, after whose Escape the clerk is back at the menu. The holder, as the
// message row names him, goes into holder.
testing::AssertionResult company_opened(TmuxSession& tm) {
    tm.send_text("o");
    return tm.wait_for("Next Bill Number:");
}

testing::AssertionResult company_refused(TmuxSession& tm, std::string* holder) {
    const std::string refusal = "UNABLE TO LOCK RECORD - IN USE BY ";
    tm.send_text("o");
    if (auto shown = tm.wait_for(refusal); !shown) return shown;
    const std::string said = tm.screen();
    const size_t at = said.find(refusal) + refusal.size();
    *holder = said.substr(at, said.find_first_of(" \n\u2551", said.find(" on pts/", at) + 8) - at);
    if (said.find("ERROR 41 /") == std::string::npos || holder->find(" on pts/") == std::string::npos)
        return testing::AssertionFailure() << "no error 41 naming the holder's terminal:\n" << said;
    tm.send_keys({"Escape"});
    if (auto gone = tm.wait_gone("UNABLE TO LOCK RECORD"); !gone) return gone;
    return tm.wait_for("COMPANY MAINTENANCE");
}

// The server ends the session of a killed program a moment after it died, on its own.
void wait_until_no_session_of(const std::string& connection, const std::string& holder) {
    for (int round = 0; round < 1000; ++round) {
        std::string left;
        on_server(connection, "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + holder + "'", &left);
        if (left == "0") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the session of " << holder << " did not end";
}

// Two clerks at programs of their own on books on the server: the company record that one
// has open for change is refused to the other with his user and terminal, and is free again
// once his program is killed.
TEST(BooksServerSetup, AClerksClaimOnTheServerKeepsOthersOutUntilHisProgramIsKilled) {
    NEEDS_TEST_SERVER();
    ServerDatabase database;
    DataDir data("Harbor Light Services", "--demo --books " + shell_word(database.connection()));
    TmuxSession first(program_in(data)), second(program_in(data));
    for (TmuxSession* clerk : {&first, &second}) {
        ASSERT_TRUE(reach_main_menu(*clerk));
        clerk->send_text("m");
        ASSERT_TRUE(clerk->wait_for("COMPANY MAINTENANCE"));
    }
    ASSERT_TRUE(company_opened(first));
    std::string holder;
    ASSERT_TRUE(company_refused(second, &holder));
    first.signal_program(SIGKILL);
    ASSERT_TRUE(first.wait_exit());
    wait_until_no_session_of(database.connection(), holder);
    ASSERT_TRUE(company_opened(second)) << "free after its holder was killed";
}

}  // namespace
