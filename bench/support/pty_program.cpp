/*
 * Drives a child process through the master side of a pseudo-terminal. The waiting methods keep
 * draining its output through read_some(), since a program whose terminal fills up would block and
 * never reach the state waited for. Each wait gives up after a fixed limit. end() shuts the child
 * down and collects its status; without it, the destructor kills the child.
 */
#include "pty_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>

#include "bench_support.h"

namespace {

constexpr int QUIET_MS = 300;
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(120);

}  // namespace

PtyProgram::PtyProgram(const std::filesystem::path& program, const std::filesystem::path& dir) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ < 0) fail("cannot start the program on a pseudo-terminal");
    if (pid_ == 0) {
        setenv("TERM", "xterm-256color", 1);
        if (chdir(dir.c_str()) == 0) execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached when chdir or execl fails. _exit leaves the benchmark's copied output buffers
        // and exit handlers alone, and end() sees the 127 as a failure.
        _exit(127);
    }
}

PtyProgram::~PtyProgram() {
    // end() sets both members to -1, so nothing is killed or closed twice.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) close(terminal_);
}

void PtyProgram::type(const std::string& keys) {
    if (write(terminal_, keys.data(), keys.size()) != ssize_t(keys.size())) fail("cannot type into the terminal");
}

// True when something was read within the time.
bool PtyProgram::read_some(int timeout_ms) {
    pollfd fd{terminal_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) != 1) return false;
    char chunk[65536];
    // Once the child has closed its side, Linux fails the read with EIO, so an ended program looks
    // the same as a quiet one.
    return read(terminal_, chunk, sizeof chunk) > 0;
}

void PtyProgram::wait_until_quiet() {
    const auto start = std::chrono::steady_clock::now();
    while (read_some(QUIET_MS))
        if (std::chrono::steady_clock::now() - start > GIVE_UP_AFTER) fail("the program never came to rest");
}

bool PtyProgram::wait_for_file(const std::filesystem::path& file, uintmax_t bytes) {
    auto last_change = std::chrono::steady_clock::now();
    uintmax_t size = 0;
    for (;;) {
        std::error_code ignored;
        const uintmax_t now = std::filesystem::file_size(file, ignored);
        if (!ignored && now >= bytes) return true;
        // The read comes first so that the terminal is drained on every pass; its 1 ms timeout
        // also paces the polling of the file.
        const bool written = read_some(1) || (!ignored && now != size);
        if (!ignored) size = now;
        if (written)
            last_change = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - last_change > GIVE_UP_AFTER)
            return false;
    }
}

// The state letter of /proc/PID/stat: R running, S sleeping, D in a disk wait, ...
char PtyProgram::state() const {
    const std::string stat = file_contents("/proc/" + std::to_string(pid_) + "/stat");
    // The name stands in parentheses and may hold a ')' itself, so the last one counts: in "12 (a)
    // b) S 1" the state is two characters after the second ')'.
    const size_t after_name = stat.rfind(')');
    return after_name != std::string::npos && after_name + 2 < stat.size() ? stat[after_name + 2] : '?';
}

void PtyProgram::wait_for_key_wait() {
    const auto start = std::chrono::steady_clock::now();
    // Two sleeping samples in a row are needed, about 1 ms apart and each with no output pending,
    // because a single one may catch a brief sleep in the middle of work.
    int sleeping = 0;
    while (sleeping < 2) {
        if (read_some(0))
            sleeping = 0;
        else if (state() == 'S')
            ++sleeping;
        else
            sleeping = 0;
        if (std::chrono::steady_clock::now() - start > GIVE_UP_AFTER) fail("the program never waited for a key");
        if (sleeping == 1) usleep(1000);
    }
}

bool PtyProgram::end() {
    // Closing the master hangs up the terminal, which must come before waitpid or the wait could
    // last forever. A child killed by the hangup signal counts as a failure; it has to exit by
    // itself with 0.
    close(terminal_);
    terminal_ = -1;
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
