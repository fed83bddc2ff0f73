// Claims between real programs on one set of books: each other program is a forked
// process that joins the books' claims and then claims, releases and ends as the test
// tells it. With TALLYON_TEST_BOOKS the books are on the test server, and so are the claims.
#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "engine_fixture.h"

namespace fs = std::filesystem;

namespace {

// Kinds of claims, as the table layer's slots.
constexpr int CUSTOMER = 1, BILL = 2, COMPANY = 5;

std::string user_name(uid_t uid) {
    struct passwd* entry = getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

bool write_line(int fd, const std::string& line) {
    std::string text = line + "\n";
    return write(fd, text.data(), text.size()) == ssize_t(text.size());
}

bool read_line(int fd, std::string* line) {
    line->clear();
    char c;
    while (read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
        *line += c;
    }
    return false;
}

// The connection string of the server a directory's books are on; "" for SQLite's books.
std::string server_of(const std::string& directory) {
    std::ifstream named(directory + "/tallyon.books");
    std::string connection;
    std::getline(named, connection);
    return connection;
}

// The client sessions on the database of a connection string but those of a list, as a list
// of process ids.
std::string sessions_on(const std::string& connection, const std::string& besides = "") {
    std::string pids;
    on_server(connection,
              "SELECT COALESCE(string_agg(pid::text, ','), '') FROM pg_stat_activity WHERE datname = current_database()"
              " AND backend_type = 'client backend' AND pid <> pg_backend_pid() AND pid <> ALL ('{" +
                  besides + "}'::int[])",
              &pids);
    return pids;
}

// The server ends the session of a program that ended a moment later, on its own: this
// waits until it has, and has given up the session's locks.
void wait_until_sessions_end(const std::string& connection, const std::string& pids) {
    if (connection.empty() || pids.empty()) return;
    const std::string left = "SELECT (SELECT count(*) FROM pg_stat_activity WHERE pid IN (" + pids +
                             ")) + (SELECT count(*) FROM pg_locks WHERE pid IN (" + pids + "))";
    for (int round = 0; round < 3000; ++round) {
        std::string count;
        if (on_server(connection, left, &count).empty() && count == "0") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the sessions " << pids << " did not end";
}

// What another program does when told: one command a line, answered with the engine's
// status and a text.
[[noreturn]] void serve(int commands, int answers, const std::string& directory) {
    std::string problem;
    engine_init();
    int16_t status = engine_open_claims(directory, &problem);
    write_line(answers, std::to_string(status) + " " + problem);
    std::string line;
    while (read_line(commands, &line)) {
        char verb[16] = "";
        int kind = 0, number = 0;
        std::sscanf(line.c_str(), "%15s %d %d", verb, &kind, &number);
        const std::string_view command = verb;
        std::string text;
        if (command == "end") _exit(0);
        if (command == "claim") status = engine_claim_record(kind, number, &text);
        if (command == "release") status = engine_release_record(kind, number);
        if (command == "books") {
            int others = -1;
            status = engine_claim_books(&others);
            text = std::to_string(others);
        }
        if (command == "release-books") status = engine_release_books();
        if (command == "release-all") status = engine_release_all();
        if (command == "close") status = engine_close_claims();
        if (command == "exit") status = engine_exit();
        write_line(answers, std::to_string(status) + " " + text);
    }
    _exit(0);
}

// Only its own pipes stay open in a program beside its standard files, so that the
// terminal of another one hangs up when the test closes it.
void keep_only(int first, int second) {
    const unsigned low = unsigned(std::min(first, second)), high = unsigned(std::max(first, second));
    close_range(3, low - 1, 0);
    close_range(low + 1, high - 1, 0);
    close_range(high + 1, ~0U, 0);
}

struct ProgramSetup {
    bool terminal = false;   // a terminal of its own that it controls; else none at all
    uid_t user = uid_t(-1);  // the user it runs as (the test runs as root), else the test's
};

class OtherProgram {
public:
    explicit OtherProgram(const std::string& directory, ProgramSetup setup = {}) {
        int commands[2], answers[2], tty = -1;
        char tty_name[128] = "";
        if (pipe(commands) != 0 || pipe(answers) != 0) throw std::runtime_error("pipe");
        if (setup.terminal) {
            if (openpty(&terminal_, &tty, tty_name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
            close(tty);
        }
        server_ = server_of(directory);
        const std::string before = server_.empty() ? "" : sessions_on(server_);
        pid_ = fork();
        if (pid_ == 0) {
            close(commands[1]);
            close(answers[0]);
            signal(SIGHUP, SIG_DFL);  // as a program whose terminal goes away, even under nohup
            setsid();
            int standard = open(setup.terminal ? tty_name : "/dev/null", O_RDWR);  // the first terminal it opens
            for (int fd = 0; fd < 3; ++fd) dup2(standard, fd);
            keep_only(commands[0], answers[1]);
            if (setup.user != uid_t(-1) &&
                (setgroups(0, nullptr) != 0 || setgid(setup.user) != 0 || setuid(setup.user) != 0))
                _exit(2);
            serve(commands[0], answers[1], directory);
        }
        close(commands[0]);
        close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
        std::string terminal = std::string(tty_name).substr(std::string_view(tty_name).rfind("/dev/", 0) == 0 ? 5 : 0);
        name_ = user_name(setup.user != uid_t(-1) ? setup.user : getuid());
        if (setup.terminal) name_ += " on " + terminal;
        joined_ = answer(&join_problem_);
        if (!server_.empty()) sessions_ = sessions_on(server_, before);
        if (!server_.empty() && joined_ == ENGINE_OK) {
            EXPECT_NE(sessions_, "") << "no session of the program found";
        }
    }
    ~OtherProgram() {
        if (pid_ > 0) kill_it();
        close(commands_);
        close(answers_);
        if (terminal_ >= 0) close(terminal_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    int16_t joined() const { return joined_; }
    const std::string& join_problem() const { return join_problem_; }
    // As a holder is named to the others.
    const std::string& name() const { return name_; }

    int16_t claim(int kind, int32_t number, std::string* holder = nullptr) {
        return ask("claim " + std::to_string(kind) + " " + std::to_string(number), holder);
    }
    int16_t release(int kind, int32_t number) {
        return ask("release " + std::to_string(kind) + " " + std::to_string(number));
    }
    int16_t claim_books(int* others = nullptr) {
        std::string text;
        int16_t status = ask("books", &text);
        if (others) *others = std::atoi(text.c_str());
        return status;
    }
    int16_t release_books() { return ask("release-books"); }
    int16_t release_all() { return ask("release-all"); }
    int16_t close_claims() { return ask("close"); }
    int16_t stop_engine() { return ask("exit"); }

    // The ways a program ends; each returns once it has, with its wait status.
    int end() {
        write_line(commands_, "end");
        return reap();
    }
    int kill_it() {
        kill(pid_, SIGKILL);
        return reap();
    }
    int close_terminal() {
        close(terminal_);
        terminal_ = -1;
        return reap();
    }
    // The program lives on, without its connection to the books on a server.
    void lose_connection() {
        EXPECT_EQ(on_server(server_,
                            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid IN (" + sessions_ + ")"),
                  "");
        wait_until_sessions_end(server_, sessions_);
    }

private:
    int16_t answer(std::string* text) {
        std::string line;
        if (!read_line(answers_, &line)) return -1;
        size_t blank = line.find(' ');
        if (text) *text = blank == std::string::npos ? "" : line.substr(blank + 1);
        return int16_t(std::atoi(line.c_str()));
    }
    int16_t ask(const std::string& command, std::string* text = nullptr) {
        if (!write_line(commands_, command)) return -1;
        return answer(text);
    }
    int reap() {
        int status = -1;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        wait_until_sessions_end(server_, sessions_);
        return status;
    }

    pid_t pid_ = -1;
    std::string server_;    // the server of the books, "" for SQLite's
    std::string sessions_;  // the program's sessions there
    int commands_ = -1, answers_ = -1, terminal_ = -1;
    int16_t joined_ = -1;
    std::string join_problem_, name_;
};

// Books in a directory of their own; the test process holds no connection to them, so
// that the programs it forks inherit none.
class Claims : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TALLYON_BOOKS");
        if (on_server()) {
            server = std::make_unique<ServerDatabase>();
            name_server_in(dir.path(), server->connection());
        }
        ASSERT_EQ(engine_init(), ENGINE_OK);
        ASSERT_EQ(engine_create_table((dir.path() + "/T").c_str(), test_fields), ENGINE_OK);
        engine_exit();
        ASSERT_EQ(engine_init(), ENGINE_OK);
    }
    void TearDown() override { engine_exit(); }

    int16_t join(const std::string& directory) {
        std::string problem;
        return engine_open_claims(directory, &problem);
    }
    std::string claims_file() const { return dir.path() + "/tallyon.claims"; }
    bool on_server() const { return !test_server().empty(); }

    TempDirectory dir;
    std::unique_ptr<ServerDatabase> server;
};

TEST_F(Claims, ARecordAnotherProgramHoldsIsRefusedWithItsHolderNamed) {
    OtherProgram first(dir.path(), {.terminal = true}), second(dir.path());
    ASSERT_EQ(first.joined(), ENGINE_OK) << first.join_problem();
    ASSERT_EQ(second.joined(), ENGINE_OK) << second.join_problem();
    ASSERT_EQ(first.claim(BILL, 101), ENGINE_OK);
    std::string holder = "?";
    EXPECT_EQ(second.claim(BILL, 101, &holder), ENGINE_CLAIMED);
    EXPECT_EQ(holder, first.name());
    EXPECT_NE(holder.find(" on pts/"), std::string::npos) << holder;
    EXPECT_EQ(second.claim(BILL, 102, &holder), ENGINE_OK);
    EXPECT_EQ(holder, "");
    EXPECT_EQ(second.claim(CUSTOMER, 101), ENGINE_OK);  // the same number in another table
    EXPECT_EQ(first.claim(BILL, 102, &holder), ENGINE_CLAIMED);
    EXPECT_EQ(holder, second.name());  // a program without a terminal: its user alone
    EXPECT_EQ(first.claim(COMPANY, 0), ENGINE_OK);

    ASSERT_EQ(join(dir.path()), ENGINE_OK);  // this process as a third program
    EXPECT_EQ(engine_claim_record(COMPANY, 0, &holder), ENGINE_CLAIMED);
    EXPECT_EQ(holder, first.name());
    EXPECT_EQ(engine_claim_record(CUSTOMER, 101, nullptr), ENGINE_CLAIMED);
    EXPECT_EQ(engine_claim_record(CUSTOMER, 9999, &holder), ENGINE_OK);
    EXPECT_EQ(second.claim(CUSTOMER, 9999), ENGINE_CLAIMED);

    EXPECT_EQ(first.release(BILL, 101), ENGINE_OK);
    EXPECT_EQ(second.claim(BILL, 101), ENGINE_OK);
    EXPECT_EQ(engine_claim_record(BILL, 101, &holder), ENGINE_CLAIMED);
    EXPECT_EQ(holder, second.name());
}

// However the holder lets go or ends, its claims are free at once: its record, and the
// whole book it held beside it. On a server, once the server has ended the session of a
// program that ended, and also when it lost its connection.
TEST_F(Claims, ClaimsAreFreeAgainOnEveryWayOut) {
    const struct {
        const char* way;
        std::function<void(OtherProgram&)> leave;
        bool server_only = false;
    } ways[] = {
        {"each released",
         [](OtherProgram& p) {
             EXPECT_EQ(p.release(BILL, 101), ENGINE_OK);
             EXPECT_EQ(p.release_books(), ENGINE_OK);
         }},
        {"all released", [](OtherProgram& p) { EXPECT_EQ(p.release_all(), ENGINE_OK); }},
        {"claims closed", [](OtherProgram& p) { EXPECT_EQ(p.close_claims(), ENGINE_OK); }},
        {"engine stopped", [](OtherProgram& p) { EXPECT_EQ(p.stop_engine(), ENGINE_OK); }},
        {"program ended", [](OtherProgram& p) { EXPECT_EQ(p.end(), 0); }},
        {"program killed", [](OtherProgram& p) { EXPECT_TRUE(WIFSIGNALED(p.kill_it())); }},
        {"terminal closed",
         [](OtherProgram& p) {
             int status = p.close_terminal();
             EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
         }},
        {"connection lost", [](OtherProgram& p) { p.lose_connection(); }, true},
    };
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    for (const auto& w : ways) {
        if (w.server_only && !on_server()) continue;
        SCOPED_TRACE(w.way);
        OtherProgram holder(dir.path(), {.terminal = true});
        ASSERT_EQ(holder.joined(), ENGINE_OK);
        ASSERT_EQ(holder.claim(BILL, 101), ENGINE_OK);
        ASSERT_EQ(holder.claim_books(), ENGINE_OK);
        EXPECT_EQ(engine_claim_record(BILL, 101, nullptr), ENGINE_BOOKS_CLAIMED);
        EXPECT_EQ(engine_claim_record(CUSTOMER, 1, nullptr), ENGINE_BOOKS_CLAIMED);
        int others = 0;
        EXPECT_EQ(engine_claim_books(&others), ENGINE_CLAIMED);
        EXPECT_EQ(others, 1);
        w.leave(holder);
        EXPECT_EQ(engine_claim_record(BILL, 101, nullptr), ENGINE_OK);
        EXPECT_EQ(engine_claim_books(&others), ENGINE_OK);
        EXPECT_EQ(engine_release_all(), ENGINE_OK);
    }
}

TEST_F(Claims, AClaimTakenTwiceIsHeldUntilReleasedTwice) {
    OtherProgram other(dir.path());
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    ASSERT_EQ(engine_claim_record(BILL, 7, nullptr), ENGINE_OK);
    ASSERT_EQ(engine_claim_record(BILL, 7, nullptr), ENGINE_OK);
    EXPECT_EQ(engine_release_record(BILL, 7), ENGINE_OK);
    EXPECT_EQ(other.claim(BILL, 7), ENGINE_CLAIMED);
    EXPECT_EQ(engine_release_record(BILL, 7), ENGINE_OK);
    EXPECT_EQ(engine_release_record(BILL, 7), ENGINE_NOT_CLAIMED);
    EXPECT_EQ(other.claim(BILL, 7), ENGINE_OK);
    EXPECT_EQ(other.release(BILL, 7), ENGINE_OK);

    ASSERT_EQ(engine_claim_books(nullptr), ENGINE_OK);
    ASSERT_EQ(engine_claim_books(nullptr), ENGINE_OK);
    EXPECT_EQ(engine_release_books(), ENGINE_OK);
    EXPECT_EQ(other.claim(BILL, 7), ENGINE_BOOKS_CLAIMED);
    EXPECT_EQ(engine_release_books(), ENGINE_OK);
    EXPECT_EQ(engine_release_books(), ENGINE_NOT_CLAIMED);
    EXPECT_EQ(other.claim(BILL, 7), ENGINE_OK);
}

TEST_F(Claims, TheWholeBookWaitsForEveryOtherClaimAndThenKeepsAllOthersOut) {
    OtherProgram first(dir.path(), {.terminal = true}), run(dir.path(), {.terminal = true}), third(dir.path());
    ASSERT_EQ(first.claim(BILL, 101), ENGINE_OK);
    ASSERT_EQ(third.claim(CUSTOMER, 7), ENGINE_OK);
    ASSERT_EQ(third.claim(CUSTOMER, 8), ENGINE_OK);
    int others = -1;
    EXPECT_EQ(run.claim_books(&others), ENGINE_CLAIMED);
    EXPECT_EQ(others, 2);  // programs, not their claims
    EXPECT_EQ(first.release(BILL, 101), ENGINE_OK);
    EXPECT_EQ(run.claim_books(&others), ENGINE_CLAIMED);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(third.release_all(), ENGINE_OK);
    EXPECT_EQ(run.claim_books(&others), ENGINE_OK);
    EXPECT_EQ(others, 0);

    std::string holder;
    EXPECT_EQ(first.claim(BILL, 101, &holder), ENGINE_BOOKS_CLAIMED);  // the whole book, not the record
    EXPECT_EQ(holder, run.name());
    EXPECT_EQ(third.claim(COMPANY, 0, &holder), ENGINE_BOOKS_CLAIMED);
    EXPECT_EQ(holder, run.name());
    EXPECT_EQ(first.claim_books(&others), ENGINE_CLAIMED);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(run.claim(BILL, 101), ENGINE_OK);  // the run claims what it changes as well
    EXPECT_EQ(run.release_books(), ENGINE_OK);
    EXPECT_EQ(first.claim(BILL, 101, &holder), ENGINE_CLAIMED);  // still the run's
    EXPECT_EQ(holder, run.name());
    EXPECT_EQ(first.claim(BILL, 102), ENGINE_OK);
}

// A program holding records may take the whole book when it is alone on it; when it is
// refused, its records stay claimed.
TEST_F(Claims, AProgramHoldingRecordsTakesTheWholeBookOnlyWhenNoOtherHoldsAClaim) {
    OtherProgram other(dir.path());
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    ASSERT_EQ(engine_claim_record(BILL, 101, nullptr), ENGINE_OK);
    EXPECT_EQ(engine_claim_books(nullptr), ENGINE_OK);
    EXPECT_EQ(other.claim(BILL, 102), ENGINE_BOOKS_CLAIMED);
    EXPECT_EQ(engine_release_books(), ENGINE_OK);
    EXPECT_EQ(other.claim(BILL, 101), ENGINE_CLAIMED);
    EXPECT_EQ(other.claim(BILL, 102), ENGINE_OK);
    int others = -1;
    EXPECT_EQ(engine_claim_books(&others), ENGINE_CLAIMED);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(other.claim(BILL, 101), ENGINE_CLAIMED);
    int theirs = -1;
    EXPECT_EQ(other.claim_books(&theirs), ENGINE_CLAIMED);
    EXPECT_EQ(theirs, 1);
    EXPECT_EQ(other.release(BILL, 102), ENGINE_OK);
    EXPECT_EQ(engine_claim_books(&others), ENGINE_OK);
}

// Programs that come to the books through a symbolic link to their directory, or from a
// directory of their own holding a symbolic link to the database, share one claims file
// beside the database.
TEST_F(Claims, EveryPathToTheBooksMeetsTheSameClaims) {
    SQLITE_BOOKS_ONLY("a server's books have no file to reach by another path");
    TempDirectory elsewhere;
    const std::string linked_directory = elsewhere.path() + "/books";
    const std::string linked_file = elsewhere.path() + "/own";
    fs::create_directory_symlink(dir.path(), linked_directory);
    fs::create_directory(linked_file);
    fs::create_symlink(engine_database_path(dir.path()), engine_database_path(linked_file));
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    ASSERT_EQ(engine_claim_record(BILL, 5, nullptr), ENGINE_OK);
    for (const std::string& way : {linked_directory, linked_file}) {
        SCOPED_TRACE(way);
        OtherProgram other(way);
        ASSERT_EQ(other.joined(), ENGINE_OK);
        EXPECT_EQ(other.claim(BILL, 5), ENGINE_CLAIMED);
        ASSERT_EQ(join(way), ENGINE_OK);  // the same books: this program keeps its claims
        EXPECT_EQ(other.claim(BILL, 5), ENGINE_CLAIMED);
    }
    EXPECT_TRUE(fs::exists(claims_file()));
    EXPECT_EQ(fs::directory_iterator(linked_file)->path().filename(), "tallyon.db");
    EXPECT_EQ(std::distance(fs::directory_iterator(linked_file), fs::directory_iterator()), 1);
}

struct stat status_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info;
}

// The claims file is no more open than the books, and as open as they are, so that every
// clerk who may work on the books may claim in them.
TEST_F(Claims, TheClaimsFileTakesTheDatabasesModeAndGroup) {
    SQLITE_BOOKS_ONLY("a server keeps its claims in its sessions");
    const std::string database = engine_database_path(dir.path());
    const gid_t group = geteuid() == 0 ? gid_t(65534) : getegid();  // root may give any group
    ASSERT_EQ(chown(database.c_str(), uid_t(-1), group), 0);
    for (mode_t mode : {0600, 0640, 0660}) {
        SCOPED_TRACE(mode);
        fs::remove(claims_file());
        ASSERT_EQ(chmod(database.c_str(), mode), 0);
        mode_t mask = umask(077);
        OtherProgram other(dir.path());
        umask(mask);
        ASSERT_EQ(other.joined(), ENGINE_OK);
        EXPECT_EQ(status_of(claims_file()).st_mode & 07777, mode);
        EXPECT_EQ(status_of(claims_file()).st_gid, group);
    }
    ASSERT_EQ(chmod(database.c_str(), 0600), 0);  // a file that is there is used as it is
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    EXPECT_EQ(status_of(claims_file()).st_mode & 07777, 0660u);
}

// Modes do not bind root, so the test runs the other clerk as nobody.
TEST_F(Claims, WhoHoldsAClaimIsToldToAClerkOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a program as another user";
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    if (!on_server()) {
        ASSERT_EQ(chmod(engine_database_path(dir.path()).c_str(), 0666), 0);
    } else {
        // The file that names the server is its owner's alone as the setup tool makes it.
        ASSERT_EQ(chmod((dir.path() + "/tallyon.books").c_str(), 0644), 0);
    }
    OtherProgram clerk(dir.path(), {.terminal = true, .user = 65534}), mine(dir.path());
    ASSERT_EQ(clerk.joined(), ENGINE_OK) << clerk.join_problem();
    ASSERT_EQ(mine.joined(), ENGINE_OK) << mine.join_problem();
    ASSERT_EQ(clerk.claim(CUSTOMER, 12), ENGINE_OK);
    ASSERT_EQ(mine.claim(CUSTOMER, 13), ENGINE_OK);
    std::string holder;
    EXPECT_EQ(mine.claim(CUSTOMER, 12, &holder), ENGINE_CLAIMED);
    EXPECT_EQ(holder, clerk.name());
    EXPECT_EQ(holder.rfind(user_name(65534) + " on pts/", 0), 0u) << holder;
    EXPECT_EQ(clerk.claim(CUSTOMER, 13, &holder), ENGINE_CLAIMED);
    EXPECT_EQ(holder, mine.name());
}

// On a server every role may read who holds a lock, though not what another role's session
// is doing: clerks who log in as roles of their own are named to each other.
TEST_F(Claims, ClerksOfOtherRolesOnAServerAreNamedToEachOther) {
    if (!on_server()) GTEST_SKIP() << "books on a server only: its roles";
    const std::string suffix = std::to_string(getpid());
    const std::string roles[] = {"tallyon_claimer_a" + suffix, "tallyon_claimer_b" + suffix};
    std::string passwords;
    for (const std::string& role : roles) {
        ASSERT_EQ(on_test_server("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role + " LOGIN PASSWORD 'right'"),
                  "");
        passwords += "*:*:*:" + role + ":right\n";
    }
    const std::string password_file = dir.path() + "/pgpass";
    std::ofstream(password_file) << passwords;
    chmod(password_file.c_str(), 0600);  // libpq ignores a file others may read
    setenv("PGPASSFILE", password_file.c_str(), 1);
    {
        TempDirectory a, b;
        name_server_in(a.path(), test_server_with("dbname=" + server->name() + " user=" + roles[0]));
        name_server_in(b.path(), test_server_with("dbname=" + server->name() + " user=" + roles[1]));
        OtherProgram first(a.path(), {.terminal = true}), second(b.path(), {.terminal = true});
        ASSERT_EQ(first.joined(), ENGINE_OK) << first.join_problem();
        ASSERT_EQ(second.joined(), ENGINE_OK) << second.join_problem();
        ASSERT_EQ(first.claim(CUSTOMER, 12), ENGINE_OK);
        std::string holder;
        EXPECT_EQ(second.claim(CUSTOMER, 12, &holder), ENGINE_CLAIMED);
        EXPECT_EQ(holder, first.name());
        ASSERT_EQ(first.release_all(), ENGINE_OK);
        ASSERT_EQ(second.claim_books(), ENGINE_OK);
        EXPECT_EQ(first.claim(CUSTOMER, 12, &holder), ENGINE_BOOKS_CLAIMED);
        EXPECT_EQ(holder, second.name());
    }
    unsetenv("PGPASSFILE");
    for (const std::string& role : roles) on_test_server("DROP ROLE IF EXISTS " + role);
}

// A program whose connection to the server was cut lost its claims with it; its next
// claim comes through a new connection, which holds again what nobody took meanwhile.
TEST_F(Claims, AProgramWhoseConnectionWasCutClaimsThroughANewOne) {
    if (!on_server()) GTEST_SKIP() << "books on a server only: a connection to cut";
    OtherProgram other(dir.path(), {.terminal = true});
    ASSERT_EQ(other.joined(), ENGINE_OK);
    ASSERT_EQ(other.claim(BILL, 1), ENGINE_OK);
    ASSERT_EQ(other.claim(CUSTOMER, 2), ENGINE_OK);
    other.lose_connection();
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    EXPECT_EQ(engine_claim_record(BILL, 1, nullptr), ENGINE_OK);
    EXPECT_EQ(other.claim(BILL, 3), ENGINE_OK);
    std::string holder;
    EXPECT_EQ(engine_claim_record(CUSTOMER, 2, &holder), ENGINE_CLAIMED);
    EXPECT_EQ(holder, other.name());
    EXPECT_EQ(engine_claim_record(BILL, 3, nullptr), ENGINE_CLAIMED);
    EXPECT_EQ(other.claim(BILL, 1, &holder), ENGINE_CLAIMED);  // taken while it was away
    int others = -1;
    EXPECT_EQ(engine_claim_books(&others), ENGINE_CLAIMED);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(other.release_all(), ENGINE_OK);
    EXPECT_EQ(engine_claim_record(CUSTOMER, 2, nullptr), ENGINE_OK);
    EXPECT_EQ(engine_claim_books(&others), ENGINE_OK);
}

TEST_F(Claims, WhatCannotBeClaimedIsRefusedAndSaysWhy) {
    std::string holder = "?";
    EXPECT_EQ(engine_claim_record(BILL, 1, &holder), ENGINE_NOT_READY);  // the books not joined
    EXPECT_EQ(holder, "");
    EXPECT_EQ(engine_claim_books(nullptr), ENGINE_NOT_READY);
    EXPECT_EQ(engine_release_all(), ENGINE_NOT_READY);

    TempDirectory empty;
    std::string problem;
    if (on_server()) {
        ServerDatabase without_books;
        name_server_in(empty.path(), without_books.connection());
        EXPECT_EQ(engine_open_claims(empty.path(), &problem), ENGINE_NO_SUCH_TABLE);
        EXPECT_EQ(problem, "the database holds no books of this program (it has no table tallyon_engine)");
        fs::remove(empty.path() + "/tallyon.books");
        name_server_in(empty.path(), test_server_with("dbname=tallyon_no_such_database"));
        EXPECT_EQ(engine_open_claims(empty.path(), &problem), ENGINE_IO_ERROR);
        EXPECT_NE(problem.find("\"tallyon_no_such_database\" does not exist"), std::string::npos) << problem;
    } else {
        EXPECT_EQ(engine_open_claims(empty.path(), &problem), ENGINE_NO_SUCH_TABLE);
        EXPECT_EQ(problem, "there is no database " + empty.path() + "/tallyon.db");
        fs::create_directory(claims_file());
        EXPECT_EQ(engine_open_claims(dir.path(), &problem), ENGINE_IO_ERROR);
        EXPECT_EQ(problem, claims_file() + ": Is a directory");
        fs::remove(claims_file());
    }

    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    const std::pair<int, int32_t> outside[] = {
        {-1, 1}, {ENGINE_CLAIM_KINDS, 1}, {BILL, -1}, {BILL, ENGINE_CLAIM_NUMBERS}};
    for (const auto& [kind, number] : outside)
        EXPECT_EQ(engine_claim_record(kind, number, nullptr), ENGINE_BAD_FIELD) << kind << " " << number;
    EXPECT_EQ(engine_claim_record(ENGINE_CLAIM_KINDS - 1, ENGINE_CLAIM_NUMBERS - 1, nullptr), ENGINE_OK);
    EXPECT_EQ(engine_release_record(BILL, 1), ENGINE_NOT_CLAIMED);
    EXPECT_EQ(engine_release_books(), ENGINE_NOT_CLAIMED);

    engine_exit();
    EXPECT_EQ(engine_open_claims(dir.path(), &problem), ENGINE_NOT_READY);
}

// A process forked from a program holds none of its claims, and starts without books.
TEST_F(Claims, AForkedProcessHoldsNothingOfItsParent) {
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    ASSERT_EQ(engine_claim_record(BILL, 3, nullptr), ENGINE_OK);
    pid_t child = fork();
    if (child == 0) {
        std::string problem;
        bool fresh = engine_claim_record(BILL, 4, nullptr) == ENGINE_NOT_READY &&
                     engine_release_record(BILL, 3) == ENGINE_NOT_READY;
        bool refused = engine_open_claims(dir.path(), &problem) == ENGINE_OK &&
                       engine_claim_record(BILL, 3, nullptr) == ENGINE_CLAIMED;
        _exit(fresh && refused ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pid_t quiet = fork();
    if (quiet == 0) std::exit(0);  // as a process ends that never asked for claims
    waitpid(quiet, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    OtherProgram other(dir.path());
    EXPECT_EQ(other.claim(BILL, 3), ENGINE_CLAIMED);  // the child's leaving took nothing of the parent's
}

// Joining other books gives up the claims on the first.
TEST_F(Claims, JoiningOtherBooksGivesUpTheFirstOnesClaims) {
    TempDirectory second;
    std::unique_ptr<ServerDatabase> second_server;
    if (on_server()) {
        second_server = std::make_unique<ServerDatabase>();
        name_server_in(second.path(), second_server->connection());
    }
    ASSERT_EQ(engine_create_table((second.path() + "/T").c_str(), test_fields), ENGINE_OK);
    engine_exit();
    ASSERT_EQ(engine_init(), ENGINE_OK);
    OtherProgram other(dir.path());
    ASSERT_EQ(join(dir.path()), ENGINE_OK);
    ASSERT_EQ(engine_claim_record(BILL, 9, nullptr), ENGINE_OK);
    ASSERT_EQ(join(second.path()), ENGINE_OK);
    EXPECT_EQ(other.claim(BILL, 9), ENGINE_OK);
    EXPECT_EQ(engine_release_record(BILL, 9), ENGINE_NOT_CLAIMED);
    EXPECT_EQ(engine_claim_record(BILL, 9, nullptr), ENGINE_OK);  // on the second books
}

}  // namespace
