/*
 * Runs a program in a tmux server of its own, types to it, reads its screen and learns how it
 * ended. The constructor makes a private directory for the server's socket and the status file,
 * then starts the session with the command line from launch_command. Requests to tmux go through
 * run_tmux, which starts a client process and collects its output. The waits on the screen poll
 * captures of it, while the exit status comes from the file the launching shell writes, without
 * asking tmux. The destructor stops the server before it removes the directory.
 */
#include "tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// The same name serves every session, because each has its own server behind its own socket.
constexpr const char* SESSION = "tallyon";
constexpr std::chrono::milliseconds POLL_INTERVAL{20};

// Runs the command line in the working directory, records its status and keeps the
// pane as the program left it; $1 is the directory, $2 the status file.
constexpr const char* LAUNCHER =
    "f=$2; cd -- \"$1\" && shift 2 && \"$@\"; echo \"$?\" > \"$f.part\"; mv -- \"$f.part\" \"$f\"; "
    "exec sleep 2147483647";

// tmux reads an argument ending in ';' as the end of a command unless the ';' is escaped.
std::string literal(const std::string& arg) {
    if (arg.empty() || arg.back() != ';') return arg;
    // For example "a;" becomes "a\;", which tmux hands on as "a;".
    return arg.substr(0, arg.size() - 1) + "\\;";
}

// mkdtemp writes the final name over the X's, hence the writable, terminated copy. On failure the
// test is marked failed and "" returned, which keeps the constructor from starting anything.
std::string make_private_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyon-e2e-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
        ADD_FAILURE() << "cannot create a private directory: " << std::strerror(errno);
        return "";
    }
    // The launcher changes directory before it writes the status file, so a path relative to the
    // test's directory (from a relative TMPDIR) would no longer lead there.
    return std::filesystem::absolute(buffer.data()).string();
}

// The test's environment without what would make tmux think it runs inside tmux.
std::vector<std::string> client_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMUX", 4) != 0) env.emplace_back(*e);
    return env;
}

// The pointers refer into the strings, which must outlive them and stay unchanged meanwhile. The
// closing null marks the end of the list for posix_spawnp.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The status is -1 when the program could not be started or did not exit by itself, as when a
// signal ended it; the output then may hold the reason.
struct Finished {
    int status;
    std::string output;
};

// Runs argv without a shell, standard output and error together into the result.
Finished run(std::vector<std::string> argv) {
    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the child except for the copies made by dup2 as
    // its output and error, which do not inherit the flag.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {-1, std::strerror(errno)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    std::vector<std::string> env = client_environment();
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> envp = c_strings(env);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end of its own, the read loop below would never see the end of
    // the output.
    close(pipe_fds[1]);
    Finished result{-1, ""};
    if (spawned != 0) {
        close(pipe_fds[0]);
        result.output = std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned);
        return result;
    }
    char chunk[4096];
    // Read to the end before waiting: a child with more output than the pipe holds would block on
    // writing and never exit.
    ssize_t got;
    while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0) result.output.append(chunk, size_t(got));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
        // is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

std::string numbered(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (size_t i = 0; i < lines.size(); ++i) out << (i + 1 < 10 ? " " : "") << i + 1 << "|" << lines[i] << "\n";
    return out.str();
}

// Gives -1 when the entry cannot be read, as happens when a process ends during the scan in
// child_of.
pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t name_end = line.rfind(')');  // the command name may hold blanks and parentheses
    if (name_end == std::string::npos) return -1;
    // Behind the name come a blank, the state and the parent: in "12 (a b) S 7" the reading starts
    // at "S" and yields 7.
    std::istringstream rest(line.substr(name_end + 2));
    char state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// A process that has ended and waits only for its parent to collect it.
bool is_zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t name_end = line.rfind(')');
    // A process whose entry is already gone counts as ended too.
    return name_end == std::string::npos || line.compare(name_end + 2, 1, "Z") == 0;
}

// Looks through all processes for one whose parent is pid and takes the first found; with several
// children, which one that is depends on the order of /proc. Entries not named by a number are no
// processes.
pid_t child_of(pid_t pid) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        pid_t candidate = pid_t(std::stol(name));
        if (parent_of(candidate) == pid) return candidate;
    }
    return -1;
}

}  // namespace

namespace {

// libfaketime keeps a semaphore and a shared memory object named after the process that
// starts it, and a program killed or replaced by exec leaves them behind; a later process
// given the same id then fails to start. Those of processes gone are removed first.
void forget_stale_faketime_files() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string name = entry.path().filename().string();
        std::string digits;
        for (const char* prefix : {"sem.faketime_sem_", "faketime_shm_"})
            if (name.rfind(prefix, 0) == 0) digits = name.substr(std::string(prefix).size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH means it
        // is gone; EPERM would mean a living process of another user, whose files must stay.
        if (kill(pid_t(std::atol(digits.c_str())), 0) != 0 && errno == ESRCH)
            std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace

// Cleans up before each launch under a fake time, then looks one level below /usr/lib, where the
// library may lie in a directory named after the architecture. The fixed path is returned
// unchecked if none is found.
std::string faketime_library() {
    forget_stale_faketime_files();
    std::error_code ignored;
    for (const auto& dir : std::filesystem::directory_iterator("/usr/lib", ignored)) {
        std::filesystem::path library = dir.path() / "faketime" / "libfaketime.so.1";
        if (std::filesystem::exists(library, ignored)) return library.string();
    }
    return "/usr/lib/faketime/libfaketime.so.1";
}

std::string built_program(const std::string& name) { return std::string(TALLYON_BINARY_DIR) + "/" + name; }

TmuxSession::TmuxSession(TmuxOptions options) : options_(std::move(options)) {
    dir_ = make_private_dir();
    // started_ stays false and dir_ empty, so the destructor has nothing to undo.
    if (dir_.empty()) return;
    socket_ = dir_ + "/tmux.sock";
    status_file_ = dir_ + "/exit_status";
    if (options_.working_dir.empty()) options_.working_dir = std::filesystem::current_path().string();
    // One client call carries all the commands, parted by bare ";" arguments. The options come
    // before new-session because the pane takes its TERM from default-terminal when it is created,
    // and a status line would take a row from the program.
    std::vector<std::string> args = {"start-server",
                                     ";",
                                     "set-option",
                                     "-g",
                                     "status",
                                     "off",
                                     ";",
                                     "set-option",
                                     "-g",
                                     "default-terminal",
                                     literal(options_.term),
                                     ";",
                                     "new-session",
                                     "-d",
                                     "-s",
                                     SESSION,
                                     "-x",
                                     std::to_string(options_.cols),
                                     "-y",
                                     std::to_string(options_.rows),
                                     "--"};
    // Escaped one by one, so that an argument of the command ending in ";" is not taken for a
    // separator like those above.
    for (const std::string& arg : launch_command()) args.push_back(literal(arg));
    run_tmux(args);
    started_ = true;
}

TmuxSession::~TmuxSession() {
    // Unchecked, since a server that has already gone makes kill-server fail, which is no fault of
    // the test.
    if (started_) run_tmux({"kill-server"}, false);
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

// Builds nested commands: env -i clears the environment and sets the defined one, sh runs
// LAUNCHER, and that runs the program, through a second env if libraries are preloaded.
std::vector<std::string> TmuxSession::launch_command() const {
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + dir_, "TERM=" + options_.term,
                                    "LANG=C.UTF-8", "TZ=UTC"};
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    if (!options_.fake_time.empty() || !options_.preload.empty()) {
        // The libraries are preloaded ahead of the sanitizer runtime, which would refuse to start.
        asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    }
    // Leaves the monotonic clock real, so only the time of day is faked and not the measuring of
    // intervals.
    if (!options_.fake_time.empty()) env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    if (!asan.empty()) env.push_back("ASAN_OPTIONS=" + asan);
    for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    // Added last, because env lets the later of two settings of the same name win; this is how a
    // test replaces TERM or PATH.
    for (const auto& [name, value] : options_.env) env.push_back(name + "=" + value);

    std::vector<std::string> argv = {"env", "-i"};
    argv.insert(argv.end(), env.begin(), env.end());
    // After the script, "sh" becomes $0, the directory $1 and the status file $2; the script's
    // shift 2 leaves the program and its arguments as "$@".
    argv.insert(argv.end(), {"sh", "-c", LAUNCHER, "sh", options_.working_dir, status_file_});
    // Only the command itself runs faked: libfaketime leaves a semaphore behind for every
    // process that starts another one, and a later process given the same id cannot start.
    std::string preload = options_.fake_time.empty() ? "" : faketime_library();
    for (const std::string& library : options_.preload) preload += (preload.empty() ? "" : ":") + library;
    if (!preload.empty()) argv.insert(argv.end(), {"env", "LD_PRELOAD=" + preload});
    // This setting belongs to the second env: a fake time makes preload non-empty, as
    // faketime_library returns a path in any case, so that env is already in argv.
    if (!options_.fake_time.empty()) argv.insert(argv.end(), "FAKETIME=" + options_.fake_time);
    argv.insert(argv.end(), options_.command.begin(), options_.command.end());
    return argv;
}

// With check, a failing tmux command is recorded as a test failure, but the test goes on and the
// output is returned all the same.
std::string TmuxSession::run_tmux(std::vector<std::string> args, bool check) {
    std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    Finished done = run(argv);
    if (check && done.status != 0) {
        std::string shown;
        for (const std::string& a : args) shown += " " + a;
        ADD_FAILURE() << "tmux" << shown << " failed: " << done.output;
    }
    return done.output;
}

// Without -l tmux looks each argument up as a key name, so "Enter" presses the key; send_text
// passes -l and would type the five letters.
void TmuxSession::send_keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", SESSION, "--"};
    for (const std::string& name : names) args.push_back(literal(name));
    run_tmux(args);
}

void TmuxSession::send_text(const std::string& text) {
    run_tmux({"send-keys", "-l", "-t", SESSION, "--", literal(text)});
}

void TmuxSession::send_bytes(const std::vector<unsigned char>& bytes) {
    std::vector<std::string> args = {"send-keys", "-t", SESSION, "-H"};
    for (unsigned char b : bytes) {
        // Two hexadecimal digits and the terminator: 0x08 becomes "08".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        args.push_back(hex);
    }
    run_tmux(args);
}

std::string TmuxSession::capture(bool with_escapes) {
    // -e writes colours and attributes as escape sequences, and -N keeps the blanks at the end of
    // a line, which may carry a background colour.
    if (with_escapes) return run_tmux({"capture-pane", "-p", "-e", "-N", "-t", SESSION});
    return run_tmux({"capture-pane", "-p", "-t", SESSION});
}

std::vector<std::string> TmuxSession::lines() { return split_lines(capture(false)); }

std::string TmuxSession::screen() {
    std::string text;
    for (const std::string& line : lines()) text += line + "\n";
    return text;
}

std::string TmuxSession::row(int row) {
    std::vector<std::string> all = lines();
    return row >= 1 && row <= int(all.size()) ? all[size_t(row - 1)] : "";
}

TerminalGrid TmuxSession::cells() { return parse_terminal_capture(capture(true), options_.rows, options_.cols); }

// The condition is tested before the deadline, so even a zero timeout looks at the screen once,
// and the screen reported on failure is the one last tested. The steady clock keeps the limit free
// of changes to the system time.
testing::AssertionResult TmuxSession::wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                                                 const std::string& what, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::vector<std::string> shown = lines();
        if (done(shown)) return testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() > deadline)
            return testing::AssertionFailure() << "gave up waiting for " << what << "; the screen:\n"
                                               << numbered(shown);
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

// The text must stand within one line. Blanks at the end of lines are already cut off, so a text
// ending in a blank matches only if something follows it on the line.
testing::AssertionResult TmuxSession::wait_for(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_until(
        [&](const std::vector<std::string>& shown) {
            for (const std::string& line : shown)
                if (line.find(text) != std::string::npos) return true;
            return false;
        },
        "\"" + text + "\"", timeout);
}

testing::AssertionResult TmuxSession::wait_for_row(int row, const std::string& text,
                                                   std::chrono::milliseconds timeout) {
    return wait_until(
        [&](const std::vector<std::string>& shown) {
            return row >= 1 && row <= int(shown.size()) && shown[size_t(row - 1)].find(text) != std::string::npos;
        },
        "\"" + text + "\" on row " + std::to_string(row), timeout);
}

// Holds at once if the text has not appeared yet; wait for it to show first where its going is the
// point.
testing::AssertionResult TmuxSession::wait_gone(const std::string& text, std::chrono::milliseconds timeout) {
    return wait_until(
        [&](const std::vector<std::string>& shown) {
            for (const std::string& line : shown)
                if (line.find(text) != std::string::npos) return false;
            return true;
        },
        "\"" + text + "\" to go", timeout);
}

// The launcher writes the number under another name and then renames the file, so a reader finds
// either no file, and gets nullopt, or the whole number.
std::optional<int> TmuxSession::exit_status() {
    std::ifstream in(status_file_);
    int status = 0;
    if (in >> status) return status;
    return std::nullopt;
}

testing::AssertionResult TmuxSession::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exit_status()) {
        if (std::chrono::steady_clock::now() > deadline)
            return testing::AssertionFailure() << "the program did not end; the screen:\n" << numbered(lines());
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return testing::AssertionSuccess();
}

// Starts from the pane's process, the launching shell, and follows one child at each level down to
// a process without children. If the program has started a process of its own, that one is
// returned.
pid_t TmuxSession::program_pid() {
    std::string shown = run_tmux({"display-message", "-p", "-t", SESSION, "#{pane_pid}"});
    pid_t pid = pid_t(std::atol(shown.c_str()));
    if (pid <= 0) return -1;
    pid_t child = child_of(pid);
    while (child > 0) {  // the program runs below the launching shell
        pid = child;
        child = child_of(pid);
    }
    return pid;
}

void TmuxSession::signal_program(int signal) {
    pid_t pid = program_pid();
    // Once the program has ended, the shell has turned into sleep and program_pid would give that
    // process; the status file tells the two apart.
    if (pid <= 0 || exit_status()) {
        ADD_FAILURE() << "no running program to signal";
        return;
    }
    kill(pid, signal);
}

testing::AssertionResult TmuxSession::close_terminal(std::chrono::milliseconds timeout) {
    // Both are asked for before the server is stopped, since afterwards no tmux is left to name
    // the pane's process.
    const bool ended = exit_status().has_value();
    const pid_t pid = ended ? -1 : program_pid();
    run_tmux({"kill-server"}, false);
    // The destructor then does not call a server that is gone, but still removes the directory.
    started_ = false;
    if (ended) return testing::AssertionSuccess();
    if (pid <= 0) return testing::AssertionFailure() << "no running program to close the terminal of";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Signal 0 also succeeds for a process that has ended but is not yet collected, so without the
    // zombie test the loop could run until the time-out.
    while (kill(pid, 0) == 0 && !is_zombie(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return testing::AssertionFailure() << "the program " << pid << " did not end with its terminal";
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return testing::AssertionSuccess();
}

void TmuxSession::resize(int cols, int rows) {
    run_tmux({"resize-window", "-t", SESSION, "-x", std::to_string(cols), "-y", std::to_string(rows)});
    // cells() parses captures by these sizes; with the old ones, text in added rows or columns
    // would be dropped.
    options_.cols = cols;
    options_.rows = rows;
}
