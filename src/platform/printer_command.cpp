#include "platform/printer_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

constexpr const char* SHELL = "/bin/sh";
// How long a command told to end may take before the rest of its group is killed.
constexpr int END_GRACE_STEPS = 50;
constexpr std::chrono::milliseconds END_GRACE_STEP{10};

struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    explicit SpawnSettings(int input) {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

std::string status_text(int status) {
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 0) return "";
        std::string text = "ENDED WITH STATUS " + std::to_string(code);
        // The shell's own codes for a command it could not run.
        if (code == 127) text += ": NOT FOUND";
        if (code == 126) text += ": CANNOT BE RUN";
        return text;
    }
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return "KILLED BY SIGNAL " + std::to_string(signal) + ": " + strsignal(signal);
    }
    return "ENDED WITHOUT A STATUS";
}

}  // namespace

bool printer_shell_available() { return access(SHELL, X_OK) == 0; }

bool start_printer_command(const std::string& line, PrinterCommand* command, std::string* problem) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *problem = std::strerror(errno);
        return false;
    }
    // Only this program's end waits for nothing; the command reads as usual.
    fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    std::string name = "sh", option = "-c", text = line;
    char* arguments[] = {name.data(), option.data(), text.data(), nullptr};
    pid_t pid = -1;
    int result;
    {
        SpawnSettings settings(ends[0]);
        result = posix_spawn(&pid, SHELL, &settings.actions, &settings.attributes, arguments, environ);
    }
    close(ends[0]);
    if (result != 0) {
        close(ends[1]);
        *problem = std::strerror(result);
        return false;
    }
    command->pid = pid;
    command->input = ends[1];
    return true;
}

void close_printer_command_input(PrinterCommand* command) {
    if (command->input < 0) return;
    close(command->input);
    command->input = -1;
}

bool printer_command_ended(const PrinterCommand& command) {
    if (command.pid <= 0) return true;
    siginfo_t info{};
    while (waitid(P_PID, id_t(command.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR) return true;
    return info.si_pid != 0;
}

bool printer_command_ends_soon(const PrinterCommand& command) {
    for (int step = 0; step < END_GRACE_STEPS; ++step) {
        if (printer_command_ended(command)) return true;
        std::this_thread::sleep_for(END_GRACE_STEP);
    }
    return printer_command_ended(command);
}

std::string collect_printer_command(PrinterCommand* command) {
    if (command->pid <= 0) return "";
    int status = 0;
    pid_t got;
    while ((got = waitpid(command->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    command->pid = -1;
    return got < 0 ? "ENDED WITHOUT A STATUS" : status_text(status);
}

// The group is told to end before its input closes, so that a command cut short does not
// take the end of its input for the end of a whole job. The shell is collected only after
// the last signal to the group: until then its process id, which names the group, cannot
// be given to another process.
void end_printer_command(PrinterCommand* command) {
    if (command->pid > 0) kill(-command->pid, SIGTERM);
    close_printer_command_input(command);
    if (command->pid <= 0) return;
    for (int step = 0; step < END_GRACE_STEPS && !printer_command_ended(*command); ++step)
        std::this_thread::sleep_for(END_GRACE_STEP);
    kill(-command->pid, SIGKILL);
    collect_printer_command(command);
}
