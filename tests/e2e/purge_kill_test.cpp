// The purge of a large range killed at many moments: the books must always be sound and
// either exactly as before the run or exactly as after a completed one, in SQLite's file or,
// with TALLYON_TEST_BOOKS, on the test server.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "books_sql.h"
#include "data_dir.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// From the title screen to the purge of bills 1 to 2000 without a backup, and out of the
// program.
const char* const PURGE_SCRIPT = " up1{Enter}2000{Enter}ny{Enter}{Esc}x";
constexpr int KILLS = 40;
const char* const AUDIT = "TK_SCAUD";

// The books but for the audit lines, whose times and processes differ from run to run, and
// the count of bills whose purge the audit table records.
std::string books_of(const DataDir& data) {
    return data.books(AUDIT) + "purged: " + data.query("SELECT count(*) FROM TK_SCAUD WHERE action = 'BILL PURGED'") +
           "\n";
}

// Starts the program in the directory with the key script on its standard input.
pid_t start_program(const fs::path& dir, const fs::path& script) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int in = open(script.c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::string program = built_program("tallyon");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// The exit status, or 128 and the signal that ended it.
int wait_for(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

unsigned chosen_seed() {
    const char* given = std::getenv("TALLYON_KILL_SEED");
    return given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
}

TEST(PurgeKilled, TheBooksAreAsBeforeOrAsAfterWhereverThePurgeDies) {
    DataDir data("Harbor Light Services", "--bills 3000", TestBooks::on_test_server);
    const fs::path dir = data.path();
    const fs::path script = dir.string() + "-keys.txt";
    data.keep_books();
    { std::ofstream(script) << PURGE_SCRIPT; }
    const std::string before = books_of(data);
    ASSERT_FALSE(before.empty());

    // A run left to finish gives the books after and how long a run takes, over which the
    // moments of the kills are spread.
    Clock::time_point start = Clock::now();
    ASSERT_EQ(wait_for(start_program(dir, script)), 0);
    const auto run_length = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ASSERT_EQ(data.integrity(), "ok");
    const std::string after = books_of(data);
    ASSERT_EQ(data.query("SELECT count(*) FROM TK_SCAUD WHERE action = 'BILL PURGED'"), "2000");
    ASSERT_NE(after, before);
    ASSERT_EQ(data.query("SELECT count(*) FROM TK_SCBHD"), "1000");
    ASSERT_EQ(data.query("SELECT min(bill_number) FROM TK_SCBHD"), " 2001");

    const unsigned seed = chosen_seed();
    std::printf("kill moments from seed %u (TALLYON_KILL_SEED=%u repeats them), over %lld us\n", seed, seed,
                static_cast<long long>(run_length.count()));
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, run_length.count() * 11 / 10);
    int as_before = 0, as_after = 0;
    for (int kill_number = 0; kill_number < KILLS; ++kill_number) {
        data.put_kept_books_back();
        const auto delay = std::chrono::microseconds(moment(random));
        SCOPED_TRACE("kill " + std::to_string(kill_number) + " after " + std::to_string(delay.count()) + " us");
        pid_t pid = start_program(dir, script);
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        wait_for(pid);
        ASSERT_EQ(data.integrity(), "ok");
        const std::string books = books_of(data);
        if (books == before)
            ++as_before;
        else if (books == after)
            ++as_after;
        else
            ADD_FAILURE() << "the books are neither as before nor as after the purge";
    }
    std::printf("%d kills left the books as before, %d as after\n", as_before, as_after);
    std::error_code ignored;
    fs::remove(script, ignored);
}

}  // namespace
