/*
 * Runs a program in a forked child with its standard streams on files in a data directory, and
 * reports how it ended. The script, argument and environment arrays are prepared before the fork;
 * the child then only opens files, changes directory and executes. For a kill after a delay the
 * parent sends SIGKILL itself; otherwise a preloaded library gets its orders through TALLYON_
 * variables and leaves its results in two text files. The parent reads the result files only once
 * it has reaped the child, when nothing more is written to them by it.
 */
#include "killed_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tmux_session.h"

extern char** environ;

namespace {

std::string file_text(const std::string& path) {
    // A file that cannot be opened reads as an empty text, which run_killed_tool takes to mean
    // that no note or count was left.
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool starts_with(const char* text, const std::string& prefix) { return std::string(text).rfind(prefix, 0) == 0; }

// The test's environment; for a run under the library, with its settings in place of any
// inherited ones.
std::vector<std::string> child_environment(const std::string& dir, const Kill& kill,
                                           const std::vector<std::string>& extra) {
    const bool preload = kill.by != Kill::By::delay;
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        // Inherited sanitizer options are kept and the new one is joined on with a colon:
        // "ASAN_OPTIONS=a=1" becomes "ASAN_OPTIONS=a=1:verify_asan_link_order=0". For a delay the
        // variable passes through the other branch unchanged.
        if (preload && starts_with(*e, "ASAN_OPTIONS="))
            asan = *e + std::string(":");
        else if (!starts_with(*e, "LD_PRELOAD=") && !starts_with(*e, "TALLYON_"))
            env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    if (!preload) return env;
    // The library is loaded ahead of a sanitizer runtime, which must be told to accept that.
    env.push_back(asan + "verify_asan_link_order=0");
    env.push_back("LD_PRELOAD=" + built_program("kill_at_step.so"));
    env.push_back("TALLYON_KILL_NOTE=" + dir + "/kill_note.txt");
    env.push_back("TALLYON_STEP_COUNT=" + dir + "/step_count.txt");
    // This runs before the fork, so the number is that of the test process, which is the child's
    // parent.
    env.push_back("TALLYON_KILL_PARENT=" + std::to_string(getpid()));
    if (kill.by == Kill::By::step) env.push_back("TALLYON_KILL_AT_STEP=" + std::to_string(kill.at));
    return env;
}

struct ChildFiles {
    std::string keys, out, err;
};

// In the child: only calls that are safe after fork.
[[noreturn]] void exec_program(const std::string& dir, const ChildFiles& files, char* const* argv, char* const* env) {
    // The files are opened before chdir, so that relative paths still start from the test's own
    // directory.
    int in = open(files.keys.c_str(), O_RDONLY);
    int out = open(files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(dir.c_str()) == 0 && in >= 0 && out >= 0 && err >= 0 && dup2(in, 0) == 0 && dup2(out, 1) == 1 &&
        dup2(err, 2) == 2)
        execve(argv[0], argv, env);
    // _exit leaves out the exit handlers and the buffered output that the child inherited from the
    // test. A failed setup or execve is seen by the parent as status 127.
    _exit(127);
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until execve;
// the closing null is the end mark that execve needs.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

KilledRun run_killed(const std::string& dir, const std::string& script, Kill kill,
                     const std::vector<std::string>& extra_env) {
    return run_killed_tool(dir, "tallyon", {}, script, kill, extra_env);
}

KilledRun run_killed_tool(const std::string& dir, const std::string& tool, const std::vector<std::string>& arguments,
                          const std::string& script, Kill kill, const std::vector<std::string>& extra_env) {
    const ChildFiles files{dir + "/keys.txt", dir + "/out.txt", dir + "/err.txt"};
    { std::ofstream(files.keys) << script; }
    // Results of an earlier run in the same directory must go, or they would be read below as this
    // run's.
    std::remove((dir + "/kill_note.txt").c_str());
    std::remove((dir + "/step_count.txt").c_str());
    std::vector<std::string> env_text = child_environment(dir, kill, extra_env);
    std::vector<char*> env = pointers_to(env_text);
    std::vector<std::string> argv_text{built_program(tool)};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers_to(argv_text);

    KilledRun run;
    auto started = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) exec_program(dir, files, argv.data(), env.data());
    // When fork fails the caller gets the defaults: not killed, status -1.
    if (pid < 0) return run;
    if (kill.by == Kill::By::delay) {
        usleep(useconds_t(kill.at));
        ::kill(pid, SIGKILL);  // the child is not reaped yet, so the pid is still its own
    }
    int status = 0;
    // A signal caught by the test may interrupt the wait, which is then taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.microseconds = long(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
    // This tells what ended the child, not what was asked for: a program that finishes before its
    // delay is over counts as not killed and has an exit status.
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.errors = file_text(files.err);
    run.note = file_text(dir + "/kill_note.txt");
    std::string steps = file_text(dir + "/step_count.txt");
    if (!steps.empty()) run.steps = std::atol(steps.c_str());
    return run;
}
