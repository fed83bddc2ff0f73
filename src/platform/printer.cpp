#include "platform/printer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/engine.h"

extern char** environ;

namespace {

constexpr const char* DEFAULT_FILE = "PRINTER.TXT";
constexpr const char* SHELL = "/bin/sh";
constexpr int REFUSING_BITS = PRINTER_TIME_OUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

struct Destination {
    bool command;
    std::string target;  // the path, or the command line
};

struct Job {
    bool begun = false;        // a byte has been sent in this job
    bool return_held = false;  // its opening carriage return, not written yet
    int fd = -1;               // the file or device, or the command's input
    pid_t command = -1;
    bool buffered = false;     // a regular file: bytes are gathered and written in blocks
    std::string pending;       // bytes taken for a regular file and not written yet
    bool failed = false;       // the last byte could not be written
};

// A regular file takes the bytes of a report in blocks of this size rather than one
// system call a byte; devices and commands still get every byte as it comes, so that a
// device or a command that fails is seen at the very byte.
constexpr size_t FILE_BLOCK = 8192;

struct Capture {
    std::string* sink = nullptr;
    int status = PRINTER_READY;
    bool refusal_planned = false;
    int accepted_left = 0;
    int refusal_status = 0;
    int refusals_left = 0;
    int job_ends = 0;
    long delay_total = 0;
};

Job job;
Capture capture;

// Everything that must be done before the program blocks for a while: the screen shows
// what has been drawn, a file holds what has been printed, and no read transaction of the
// books is held.
void before_blocking_wait() {
    engine_end_reads();
    console_flush();
    printer_flush();
}

Destination chosen_destination() {
    const char* value = std::getenv("TALLYON_PRINTER");
    if (!value || !*value) return {false, DEFAULT_FILE};
    if (value[0] == '|') return {true, value + 1};
    return {false, value};
}

bool is_blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Opening without O_CREAT, and without waiting for a reader of a FIFO, changes nothing.
bool file_can_be_opened(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        close(fd);
        return true;
    }
    if (errno != ENOENT) return false;
    std::string directory = std::filesystem::path(path).parent_path().string();
    return access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

bool destination_ready() {
    Destination destination = chosen_destination();
    if (destination.command) return !is_blank(destination.target) && access(SHELL, X_OK) == 0;
    return file_can_be_opened(destination.target);
}

bool open_file(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct stat info {};
    job.buffered = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    job.fd = fd;
    return true;
}

// The command's output is discarded, so that it cannot write over the screen; SIGPIPE is
// ignored here, so that a command that stops reading makes a write fail instead of ending
// the program, and set back to its default for the command.
bool start_command(const std::string& command) {
    if (is_blank(command)) return false;
    std::signal(SIGPIPE, SIG_IGN);
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::string name = "sh", option = "-c", line = command;
    char* arguments[] = {name.data(), option.data(), line.data(), nullptr};
    pid_t pid = -1;
    int result = posix_spawn(&pid, SHELL, &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[0]);
    if (result != 0) {
        close(pipe_ends[1]);
        return false;
    }
    job.fd = pipe_ends[1];
    job.command = pid;
    return true;
}

bool open_job() {
    Destination destination = chosen_destination();
    return destination.command ? start_command(destination.target) : open_file(destination.target);
}

bool write_byte(unsigned char byte) {
    for (;;) {
        ssize_t written = write(job.fd, &byte, 1);
        if (written == 1) return true;
        if (written < 0 && errno == EINTR) continue;
        return false;
    }
}

// Writes what a file job holds; false when some of it could not be written (what was
// written is no longer held).
bool write_pending() {
    while (!job.pending.empty()) {
        ssize_t written = write(job.fd, job.pending.data(), job.pending.size());
        if (written > 0) {
            job.pending.erase(0, size_t(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool take_byte(unsigned char byte) {
    if (!job.buffered) return write_byte(byte);
    if (job.pending.size() >= FILE_BLOCK && !write_pending()) return false;
    job.pending.push_back(char(byte));
    return true;
}

// A byte that is not taken leaves the job as it was, so that sending it again can still
// succeed (space freed on the disk, the directory made).
bool send(unsigned char byte) {
    if (job.fd < 0 && !open_job()) return false;
    if (job.return_held) {
        if (!take_byte('\r')) return false;
        job.return_held = false;
    }
    return take_byte(byte);
}

bool capture_refusing() { return capture.refusal_planned && capture.accepted_left == 0; }

int capture_status() { return capture_refusing() ? capture.refusal_status : capture.status; }

int capture_print(int c) {
    if (capture_refusing()) {
        if (capture.refusals_left > 0 && --capture.refusals_left == 0) capture.refusal_planned = false;
        return capture.refusal_status;
    }
    if (capture.status & REFUSING_BITS) return capture.status;
    capture.sink->push_back(static_cast<char>(c));
    if (capture.refusal_planned) --capture.accepted_left;
    return capture.status;
}

}  // namespace

int printer_status() {
    if (capture.sink) return capture_status();
    if (job.failed) return PRINTER_IO_ERROR;
    if (job.fd >= 0) return PRINTER_READY;
    return destination_ready() ? PRINTER_READY : PRINTER_IO_ERROR;
}

int printer_initialise() { return printer_status(); }

// Every destination holds back a job's opening carriage return until a further byte
// comes: a run that ends before sending anything else starts no command and leaves the
// file as it was. Any later byte sends it first, so the bytes written are those sent.
int printer_print(int c) {
    if (capture.sink) return capture_print(c);
    unsigned char byte = static_cast<unsigned char>(c);
    if (!job.begun) {
        job.begun = true;
        if (byte == '\r') {
            job.return_held = true;
            return PRINTER_READY;
        }
    }
    job.failed = !send(byte);
    return printer_status();
}

void printer_end_job() {
    if (capture.sink) {
        ++capture.job_ends;
        return;
    }
    if (job.fd >= 0) {
        write_pending();
        close(job.fd);
    }
    if (job.command > 0) {
        before_blocking_wait();
        while (waitpid(job.command, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    job = Job{};
}

void printer_flush() {
    if (job.fd >= 0 && job.buffered && !write_pending()) job.failed = true;
}

void delay_ms(int ms) {
    before_blocking_wait();
    if (capture.sink) {
        capture.delay_total += ms;
        return;
    }
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void printer_capture(std::string* sink) {
    capture = Capture{};
    capture.sink = sink;
}

void printer_capture_off() { capture = Capture{}; }

void printer_set_test_status(int status) { capture.status = status; }

void printer_refuse_after(int accepted, int status, int refusals) {
    capture.refusal_planned = refusals != 0;
    capture.accepted_left = accepted > 0 ? accepted : 0;
    capture.refusal_status = status;
    capture.refusals_left = refusals;
}

int printer_capture_job_ends() { return capture.job_ends; }

long printer_capture_delay_total_ms() { return capture.delay_total; }
