// Start-up beside other programs on the same books, and on books that this program may
// not use: a database with a second name, books that cannot be written. The program says
// so on the plain terminal and ends with status 0 without touching them; a program that
// was killed holds nothing up.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "books_tool.h"
#include "data_dir.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string listing(const fs::path& dir) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir)) names += entry.path().filename().string() + "\n";
    return names;
}

// The screen's rows as one text, so that a line the terminal wrapped reads whole.
std::string unwrapped(TmuxSession& tm) {
    std::string text;
    for (std::string line : tm.lines()) text += line.append(80 - std::min<size_t>(line.size(), 80), ' ');
    return text;
}

// Types a new service into service maintenance from the main menu and returns there.
testing::AssertionResult add_service(TmuxSession& tm, const std::string& code, const std::string& description) {
    tm.send_text("M");
    if (auto shown = tm.wait_for("CUSTOMER MAINTENANCE"); !shown) return shown;
    tm.send_text("S");
    if (auto shown = tm.wait_for("Service Maintenance"); !shown) return shown;
    tm.send_text(code);
    tm.send_keys({"Enter"});
    if (auto shown = tm.wait_for("NEW SERVICE"); !shown) return shown;
    for (const std::string& field :
         {description, std::string("n"), std::string("hr"), std::string("19.95"), std::string("2.5")}) {
        tm.send_text(field);
        tm.send_keys({"Enter"});
    }
    if (auto gone = tm.wait_gone("NEW SERVICE"); !gone) return gone;
    tm.send_keys({"Escape"});
    if (auto gone = tm.wait_gone("Service Maintenance"); !gone) return gone;
    tm.send_keys({"Escape"});
    return tm.wait_gone("SERVICES MAINTENANCE");
}

testing::AssertionResult exit_program(TmuxSession& tm) {
    tm.send_text("X");
    if (auto ended = tm.wait_exit(); !ended) return ended;
    if (tm.exit_status() != 0) return testing::AssertionFailure() << "exit status " << tm.exit_status().value_or(-1);
    return testing::AssertionSuccess();
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Both store their work; the claims they share lie in a file beside the database, no
// more open than the database itself.
TEST(BooksInUse, TwoProgramsWorkOnTheSameBooksAtOnce) {
    DataDir data;
    TmuxSession first(program_in(data));
    ASSERT_TRUE(reach_main_menu(first));
    TmuxSession second(program_in(data));
    ASSERT_TRUE(reach_main_menu(second));
    ASSERT_TRUE(add_service(first, "275", "Snow removal"));
    ASSERT_TRUE(add_service(second, "276", "Gutter cleaning"));
    ASSERT_TRUE(exit_program(second));
    ASSERT_TRUE(exit_program(first));
    EXPECT_EQ(data.query("SELECT group_concat(description, ', ') FROM TK_SCSVC WHERE code IN ('275', '276')"),
              "Snow removal, Gutter cleaning");
    EXPECT_EQ(mode_of(data.path() / "tallyon.claims"), mode_of(data.database()));
}

// Programs that come to the books through a symbolic link to their directory, or from a
// directory of their own holding a symbolic link to the database, work on the same books
// as one in their directory: one log and one claims file beside the database, and no
// lock file that could be removed meanwhile.
TEST(BooksInUse, ProgramsThroughLinksWorkOnTheSameBooks) {
    DataDir data;
    const fs::path elsewhere = data.path().string() + "-links";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(data.path(), elsewhere / "books");
    fs::create_directory(elsewhere / "own");
    fs::create_symlink(data.database(), elsewhere / "own" / "tallyon.db");
    TmuxSession first(program_in(data));
    ASSERT_TRUE(reach_main_menu(first));
    EXPECT_FALSE(fs::exists(data.path() / "tallyon.lock"));
    int service = 275;
    for (const fs::path& way : {elsewhere / "books", elsewhere / "own"}) {
        SCOPED_TRACE(way.string());
        TmuxOptions options = program_in(data);
        options.working_dir = way.string();
        TmuxSession second(options);
        ASSERT_TRUE(reach_main_menu(second));
        ASSERT_TRUE(add_service(second, std::to_string(service++), "Snow removal"));
        ASSERT_TRUE(exit_program(second));
    }
    EXPECT_EQ(listing(elsewhere / "own"), "tallyon.db\n");  // no log or claims of its own beside the link
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCSVC WHERE code IN ('275', '276')"), "2");
    ASSERT_TRUE(exit_program(first));
    fs::remove_all(elsewhere);
}

// A database with a second name would give SQLite a second log for the same file.
TEST(BooksInUse, ADatabaseWithASecondNameIsRefused) {
    DataDir data;
    const fs::path other = data.path().string() + "-other";
    fs::create_directory(other);
    fs::create_hard_link(data.database(), other / "tallyon.db");
    const std::string books = file_bytes(data.database());
    for (const fs::path& dir : {data.path(), other}) {
        SCOPED_TRACE(dir.string());
        const std::string files = listing(dir);
        TmuxOptions options = program_in(data);
        options.working_dir = dir.string();
        TmuxSession tm(options);
        ASSERT_TRUE(tm.wait_exit());
        EXPECT_EQ(tm.exit_status(), 0);
        ASSERT_TRUE(tm.wait_for("leaves them untouched."));
        std::string said = unwrapped(tm);
        EXPECT_NE(said.find("The books in " + dir.string() + " cannot be used: " + (dir / "tallyon.db").string() +
                            " has 2 names (hard links), and SQLite would keep a log of its own for each name of one "
                            "database. Remove every other name of the file first."),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("TALLYON ends and leaves them untouched."), std::string::npos);
        EXPECT_EQ(listing(dir), files);
        EXPECT_EQ(file_bytes(data.database()), books);
    }
    fs::remove_all(other);
}

// A tool that needs the books to itself is refused while a program is on them, and is
// not held up by one that was killed.
TEST(BooksInUse, AProgramKilledOnTheBooksHoldsNothingUp) {
    DataDir data;
    const std::string repair = "check " + shell_word(data.path().string()) + " --repair";
    TmuxSession killed(program_in(data));
    ASSERT_TRUE(reach_main_menu(killed));
    ToolRun refused = run_books_tool(repair);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("are open in a TALLYON program; --repair needs them to itself."), std::string::npos)
        << refused.err;
    killed.signal_program(SIGKILL);
    ASSERT_TRUE(killed.wait_exit());
    EXPECT_NE(killed.exit_status(), 0);  // the launching shell reports the kill as a failure
    ToolRun run = run_books_tool(repair);
    EXPECT_EQ(run.status, 0) << run.err;
    TmuxSession next(program_in(data));
    ASSERT_TRUE(reach_main_menu(next));
    ASSERT_TRUE(exit_program(next));
}

// The program copied where another user can run it: the build tree may lie in a
// directory that only its owner can enter, such as a home directory or a private
// temporary one. Removed with the copy.
class ProgramForAnotherUser {
public:
    ProgramForAnotherUser() {
        std::string pattern = (fs::temp_directory_path() / "tallyon-program-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        dir_ = pattern;
        std::error_code error;
        fs::permissions(dir_, fs::perms(0755), error);
        fs::copy_file(built_program("tallyon"), dir_ / "tallyon", error);
        if (!error) path_ = (dir_ / "tallyon").string();
    }
    ~ProgramForAnotherUser() {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }
    // Empty when no copy could be made.
    const std::string& path() const { return path_; }

private:
    fs::path dir_;
    std::string path_;
};

// Whether the user may run the program at this path: every directory on the way must let
// it through.
bool runnable_as(const std::string& user_id, const std::string& program) {
    return run_command("setpriv --reuid=" + user_id + " --regid=" + user_id + " --clear-groups test -x '" + program +
                       "' 2>/dev/null") == 0;
}

// Modes do not bind root, so a test run as root starts the program as nobody; the modes
// below give the owner and the others the same rights.
TEST(BooksInUse, BooksThatCannotBeWrittenAreNamedAtStartUp) {
    ProgramForAnotherUser copy;
    if (geteuid() == 0 && (copy.path().empty() || !runnable_as("65534", copy.path())))
        GTEST_SKIP() << "the program cannot be put where the user nobody may run it";
    struct Case {
        fs::perms directory, database;
        bool names_the_database;
    };
    const Case cases[] = {
        {fs::perms::all, fs::perms(0444), true},
        {fs::perms(0555), fs::perms(0666), false},
    };
    for (const Case& c : cases) {
        DataDir data;
        fs::permissions(data.database(), c.database);
        fs::permissions(data.path(), c.directory);
        const std::string files = listing(data.path());
        const std::string books = file_bytes(data.database());
        TmuxOptions options = program_in(data);
        if (geteuid() == 0) {
            // The clock is faked for the program only, after it has become another user; the
            // sanitizer runtime then no longer comes first among the libraries.
            std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
            if (const char* more = std::getenv("ASAN_OPTIONS")) asan.append(":").append(more);
            options.command = {"setpriv",
                               "--reuid=65534",
                               "--regid=65534",
                               "--clear-groups",
                               "env",
                               "LD_PRELOAD=" + faketime_library(),
                               "FAKETIME=" + options.fake_time,
                               asan,
                               copy.path()};
            options.fake_time.clear();
        }
        TmuxSession tm(options);
        ASSERT_TRUE(tm.wait_exit());
        EXPECT_EQ(tm.exit_status(), 0);
        ASSERT_TRUE(tm.wait_for("leaves them untouched."));
        const std::string named = c.names_the_database ? data.database() : data.path().string();
        std::string said = unwrapped(tm);
        EXPECT_NE(
            said.find("The books in " + data.path().string() + " cannot be written: " + named + ": Permission denied"),
            std::string::npos)
            << said;
        EXPECT_NE(said.find("TALLYON ends and leaves them untouched."), std::string::npos);
        EXPECT_EQ(listing(data.path()), files);
        EXPECT_EQ(file_bytes(data.database()), books);
        fs::permissions(data.path(), fs::perms::owner_all);
    }
}

}  // namespace
