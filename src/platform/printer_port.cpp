#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/blocking_wait.h"
#include "platform/broken_pipe.h"
#include "platform/printer_command.h"
#include "platform/printer_destination.h"
#include "platform/printer_pdf.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes are gathered into blocks of this size before they are written: one system call a
// block, not a byte, and a block fills a pipe, so that a command reads a pipe-full at a
// time and not a few thousand bytes at every wake-up.
constexpr size_t WRITE_BLOCK = 65536;
// The most the port holds for a destination that takes nothing.
constexpr size_t HOLD_LIMIT = 131072;
// The screen is shown again this often while bytes are taken or waited for; the clock is
// looked at once every CLOCK_EVERY bytes.
constexpr auto SCREEN_INTERVAL = std::chrono::milliseconds(100);
constexpr int CLOCK_EVERY = 512;
constexpr int WAIT_SLICE_MS = 100;
// How soon the end of a command is seen once its input is closed.
constexpr int COMMAND_SLICE_MS = 10;

// A FIFO or device that choosing the printer opened, kept for the job that follows, so
// that its reader sees no end of file before the job begins.
struct Held {
    int fd = -1;
    std::string path;
};

struct Job {
    std::string blanks;  // line ends and form feeds before the first other byte
    bool open = false;   // the destination was opened for the job
    bool command_job = false;
    bool pdf_job = false;  // PDF files, written as each document ends
    int fd = -1;           // the file, device or FIFO
    PrinterCommand command;
    bool regular = false;           // a regular file: synced before its bytes count as delivered
    std::string pending;            // taken and not written yet from pending_from on
    size_t pending_from = 0;        // where the last partial write stopped
    size_t write_at = WRITE_BLOCK;  // the size of pending at which a write is tried next
    long long taken = 0;
    long long written = 0;
    long long delivered = 0;
    int refusal = 0;  // why the destination took nothing at the last write
    std::string failure;
    bool complete = false;
};

Job job;
Held held;
Clock::time_point screen_shown{};
int bytes_since_clock = 0;

size_t held_bytes() { return job.pending.size() - job.pending_from; }

void keep_screen_shown(size_t bytes = 1) {
    bytes_since_clock += int(bytes);
    if (bytes_since_clock < CLOCK_EVERY) return;
    bytes_since_clock = 0;
    Clock::time_point now = Clock::now();
    if (now - screen_shown < SCREEN_INTERVAL) return;
    bring_screen_up_to_date();
    screen_shown = now;
}

bool is_blank_byte(unsigned char byte) { return byte == '\r' || byte == '\n' || byte == '\f'; }

bool is_blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

int output_fd() { return job.command_job ? job.command.input : job.fd; }

void drop_pending() {
    job.pending.clear();
    job.pending_from = 0;
}

void fail(const std::string& failure) {
    job.failure = failure;
    drop_pending();
}

// The bytes written go from the front; they are let go of once a block of them has gone.
void written_from_front(size_t count) {
    job.pending_from += count;
    if (job.pending_from == job.pending.size())
        drop_pending();
    else if (job.pending_from >= WRITE_BLOCK) {
        job.pending.erase(0, job.pending_from);
        job.pending_from = 0;
    }
}

// A command that went away is named by how it ended when it has. Its input closes while it
// exits, a moment before its status can be had, so it is given that moment.
void fail_write(int error) {
    if (!job.command_job) {
        fail(std::string("PRINTER OUTPUT FAILED: ") + std::strerror(error));
        return;
    }
    if (printer_command_ends_soon(job.command)) {
        std::string ending = collect_printer_command(&job.command);
        if (!ending.empty()) {
            fail("PRINTER COMMAND " + ending);
            return;
        }
    }
    fail(std::string("PRINTER COMMAND STOPPED READING: ") + std::strerror(error));
}

void write_pending() {
    if (job.pdf_job) return;
    while (held_bytes() > 0 && job.failure.empty()) {
        ssize_t written = write(output_fd(), job.pending.data() + job.pending_from, held_bytes());
        if (written > 0) {
            written_from_front(size_t(written));
            job.written += written;
            job.refusal = 0;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            job.refusal = PRINTER_TIME_OUT;
            break;
        } else if (errno == ENOSPC || errno == EDQUOT) {
            job.refusal = PRINTER_OUT_OF_PAPER;
            break;
        } else {
            fail_write(errno);
        }
    }
    job.write_at = std::min(held_bytes() + WRITE_BLOCK, HOLD_LIMIT);
    if (!job.regular && !job.command_job) job.delivered = job.written;
}

void sync_written() {
    if (!job.regular || job.written == job.delivered || !job.failure.empty()) return;
    if (fdatasync(job.fd) != 0) {
        fail_write(errno);
        return;
    }
    job.delivered = job.written;
}

// What the port holds for a refused byte, or READY.
int job_status() {
    if (!job.failure.empty()) return PRINTER_IO_ERROR;
    if (!job.open || held_bytes() == 0) return PRINTER_READY;
    return job.refusal ? job.refusal : PRINTER_TIME_OUT;
}

bool still_writable(int fd) {
    pollfd check{fd, POLLOUT, 0};
    return poll(&check, 1, 0) >= 0 && (check.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

void forget_held() {
    if (held.fd >= 0) close(held.fd);
    held = Held{};
}

// A FIFO or device opened for the next job, or the one already open for it.
bool hold(const std::string& path) {
    if (held.fd >= 0 && held.path == path && still_writable(held.fd)) return true;
    forget_held();
    int fd = open_printer_path(path);
    if (fd < 0) return false;
    held = Held{fd, path};
    return true;
}

int take_held(const std::string& path) {
    if (held.fd < 0 || held.path != path) {
        forget_held();
        return -1;
    }
    int fd = held.fd;
    held = Held{};
    return fd;
}

bool path_ready(const std::string& path) {
    if (!printer_path_allowed(path)) return false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        struct stat link {};
        return errno == ENOENT && lstat(path.c_str(), &link) != 0 && printer_path_creatable(path);
    }
    if (S_ISREG(info.st_mode)) return access(path.c_str(), W_OK) == 0;
    if (S_ISDIR(info.st_mode)) return false;
    return hold(path);
}

bool destination_ready() {
    PdfTarget pdf;
    if (pdf_printer_chosen(&pdf)) return pdf_folder_ready(pdf);
    PrinterDestination destination = printer_destination();
    if (destination.command) return !is_blank(destination.target) && printer_shell_available();
    return path_ready(destination.target);
}

bool open_command(const std::string& line) {
    if (is_blank(line) || !printer_shell_available()) return false;
    std::string problem;
    if (!start_printer_command(line, &job.command, &problem)) {
        fail("PRINTER COMMAND NOT STARTED: " + problem);
        return false;
    }
    return true;
}

bool open_path(const std::string& path) {
    job.fd = take_held(path);
    if (job.fd < 0) job.fd = open_printer_path(path);
    if (job.fd < 0) return false;
    struct stat info {};
    job.regular = fstat(job.fd, &info) == 0 && S_ISREG(info.st_mode);
    return true;
}

// The bytes held before the job opened begin its first document.
bool open_pdf_job(const PdfTarget& target) {
    std::string failure;
    if (!pdf_job_open(target, &failure)) {
        fail(failure);
        return false;
    }
    for (char byte : job.blanks) pdf_job_take(byte);
    job.blanks.clear();
    return true;
}

// A destination that cannot be opened leaves the job as it was, so that the byte sent
// again can still open it (the directory made, the reader come).
bool open_job() {
    ignore_broken_pipes();
    PdfTarget pdf;
    if (pdf_printer_chosen(&pdf)) {
        job.pdf_job = true;
        job.open = open_pdf_job(pdf);
        return job.open;
    }
    PrinterDestination destination = printer_destination();
    job.command_job = destination.command;
    job.open = destination.command ? open_command(destination.target) : open_path(destination.target);
    if (!job.open) {
        job.refusal = PRINTER_IO_ERROR;
        return false;
    }
    job.refusal = 0;
    job.pending.swap(job.blanks);
    job.pending_from = 0;
    return true;
}

int take_byte(unsigned char byte) {
    if (!job.failure.empty()) return PRINTER_IO_ERROR;
    if (!job.open) {
        if (is_blank_byte(byte)) {
            job.blanks.push_back(char(byte));
            ++job.taken;
            return PRINTER_READY;
        }
        if (!open_job()) return PRINTER_IO_ERROR;
    }
    if (job.pdf_job) {
        pdf_job_take(char(byte));
        ++job.taken;
        return PRINTER_READY;
    }
    if (held_bytes() >= job.write_at) write_pending();
    if (!job.failure.empty()) return PRINTER_IO_ERROR;
    if (held_bytes() >= HOLD_LIMIT) return job_status();
    job.pending.push_back(char(byte));
    ++job.taken;
    keep_screen_shown();
    return PRINTER_READY;
}

// As many bytes as the port can hold now, in runs up to the next write, so that a line
// costs one copy; the bytes before the job opens and those of PDF files go one by one.
int take_block(const char* bytes, size_t count, size_t* taken) {
    *taken = 0;
    while (*taken < count) {
        if (!job.open || job.pdf_job || !job.failure.empty()) {
            int status = take_byte(static_cast<unsigned char>(bytes[*taken]));
            if (status & PRINTER_REFUSING) return status;
            ++*taken;
            continue;
        }
        if (held_bytes() >= job.write_at) write_pending();
        if (!job.failure.empty()) return PRINTER_IO_ERROR;
        if (held_bytes() >= HOLD_LIMIT) return job_status();
        size_t run = std::min(count - *taken, job.write_at - held_bytes());
        job.pending.append(bytes + *taken, run);
        *taken += run;
        job.taken += static_cast<long long>(run);
        keep_screen_shown(run);
    }
    return PRINTER_READY;
}

// The document so far made a file; its bytes count as delivered once it is in place.
bool end_pdf_document() {
    std::string failure;
    if (!pdf_job_end_document(&failure)) {
        fail(failure);
        return false;
    }
    job.delivered = job.taken;
    return true;
}

bool command_closing() { return job.command_job && job.command.input < 0; }

// One slice of a wait; true when the job moved on. A destination that could not be
// opened is tried again when the byte is sent again.
bool job_moved_within(int ms, bool* key) {
    if (!job.open) {
        *key = wait_for_key_or(-1, 0, std::min(ms, WAIT_SLICE_MS)) == WaitWake::key;
        return false;
    }
    if (command_closing()) {
        if (printer_command_ended(job.command)) return true;
        *key = wait_for_key_or(-1, 0, std::min(ms, COMMAND_SLICE_MS)) == WaitWake::key;
        return printer_command_ended(job.command);
    }
    const long long written = job.written;
    auto moved = [&] { return job.written > written || held_bytes() == 0 || !job.failure.empty(); };
    write_pending();
    if (moved()) return true;
    // A pipe, FIFO or device says when it has room; a full disk is tried again after
    // each slice.
    const bool watch = job.refusal == PRINTER_TIME_OUT;
    *key = wait_for_key_or(watch ? output_fd() : -1, POLLOUT, std::min(ms, WAIT_SLICE_MS)) == WaitWake::key;
    write_pending();
    return moved();
}

// The port on the destination TALLYON_PRINTER names; there is one, so its job lives in
// this file.
class PrinterPort : public PrinterBackend {
public:
    int status() override {
        if (!job.failure.empty()) return PRINTER_IO_ERROR;
        if (job.open) return job.refusal ? job.refusal : PRINTER_READY;
        return destination_ready() ? PRINTER_READY : PRINTER_IO_ERROR;
    }

    int print(unsigned char byte) override { return take_byte(byte); }
    int print_block(const char* bytes, size_t count, size_t* taken) override { return take_block(bytes, count, taken); }

    void flush() override {
        if (!job.open || job.complete) return;
        write_pending();
    }

    int deliver() override {
        flush();
        sync_written();
        return job_status();
    }

    int finish_job() override {
        if (!job.failure.empty()) return PRINTER_IO_ERROR;
        if (job.complete) return PRINTER_READY;
        if (job.open && job.pdf_job) {
            if (!end_pdf_document()) return PRINTER_IO_ERROR;
        } else if (job.open) {
            write_pending();
            if (!job.failure.empty() || held_bytes() > 0) return job_status();
            if (job.command_job) {
                close_printer_command_input(&job.command);
                if (!printer_command_ended(job.command)) return PRINTER_SELECTED;
                std::string ending = collect_printer_command(&job.command);
                if (!ending.empty()) fail("PRINTER COMMAND " + ending);
            } else {
                sync_written();
            }
            if (!job.failure.empty()) return PRINTER_IO_ERROR;
        }
        job.delivered = job.taken;
        job.complete = true;
        return PRINTER_READY;
    }

    PrinterWait wait(int ms) override {
        if (job.complete || !job.failure.empty() || (!job.open && job.refusal == 0)) return PrinterWait::moved;
        // The wait step writes what the port holds: bytes that went out then are the job moving.
        const long long written = job.written;
        before_blocking_wait();
        screen_shown = Clock::now();
        if (job.written > written || !job.failure.empty()) return PrinterWait::moved;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            bool key = false;
            bool moved = job_moved_within(int(std::max<long long>(left, 0)), &key);
            bring_screen_up_to_date();
            if (moved) return PrinterWait::moved;
            if (key) return PrinterWait::key;
            if (Clock::now() >= deadline) return PrinterWait::time;
        }
    }

    long long bytes_taken() override { return job.taken; }
    long long bytes_delivered() override { return job.delivered; }
    std::string failure() override { return job.failure; }

    void end_job() override {
        pdf_job_forget();
        if (job.open) {
            if (job.regular && !job.complete) write_pending();
            if (job.command_job)
                end_printer_command(&job.command);
            else if (job.fd >= 0)
                close(job.fd);
        }
        job = Job{};
    }

    void delay(int ms) override {
        screen_shown = Clock::now();
        if (ms > 0) wait_for_key_or(-1, 0, ms);
    }

    void name_job(const std::string& title, const std::string& author) override { pdf_job_name(title, author); }

    void set_form_lines(int lines) override { pdf_job_form_lines(lines); }

    void begin_document(PrinterDocument kind, long number, int32_t date) override {
        if (job.open && job.pdf_job && job.failure.empty() && !job.complete) end_pdf_document();
        pdf_job_plan_document(kind, number, date);
    }
};

}  // namespace

PrinterBackend& printer_port() {
    static PrinterPort port;
    return port;
}
