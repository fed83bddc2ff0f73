// The printer port: print jobs with the status byte of a parallel printer.
//
// Where the output goes comes from the environment variable TALLYON_PRINTER:
// - unset or empty: appended to PRINTER.TXT in the current (data) directory;
// - a path: appended to that file, or written to that device or FIFO;
// - "|command": the standard input of that shell command (for example "|lp -d office"),
//   whose own output and error output are discarded;
// - "pdf:DIR": PDF files in the folder DIR, one a document (printer_pdf.h).
// A file the port creates gets the mode of the books' database whatever the umask, and is
// never created through a symbolic link; a path that is a symbolic link owned by another
// user than this one or root is refused (printer_destination.h says why). The bytes sent
// are written exactly as they are; the port adds and translates nothing.
//
// Output comes in jobs, one per report or invoice run. A job opens at its first byte that
// is not a carriage return, line feed or form feed: a run that sends nothing else starts
// no command and touches no file, and those bytes go out ahead of the first other byte.
// A command is started once for the job.
//
// Nothing here blocks. The port holds the bytes it takes and writes them in blocks as the
// destination takes them; while the destination takes nothing the port refuses further
// bytes, and printer_wait waits for it with the keyboard watched. While bytes are taken
// or waited for, the screen is brought up to date at least ten times a second.
//
// A job is complete once printer_finish_job says so: every byte written, a regular file
// synced to disk, a command ended with status 0. printer_bytes_delivered tells how many of
// the job's bytes have surely reached the destination before that: for a regular file
// those written and synced (printer_deliver), for a device or FIFO those written, for a
// command none until it has ended with status 0, for PDF files those of the documents
// whose files are in place.
//
// A job fails for good when a write cannot go on (the reader of a FIFO or the command
// went away: EPIPE; EIO; a device gone), when the command cannot be started, or when it
// ends with another status than 0 or is killed; printer_failure names what failed. A
// destination that is only slow (EAGAIN) or full (ENOSPC) refuses bytes until it takes
// them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

constexpr int PRINTER_TIME_OUT = 0x01;
constexpr int PRINTER_IO_ERROR = 0x08;
constexpr int PRINTER_SELECTED = 0x10;
constexpr int PRINTER_OUT_OF_PAPER = 0x20;
constexpr int PRINTER_NOT_BUSY = 0x80;
constexpr int PRINTER_READY = PRINTER_NOT_BUSY | PRINTER_SELECTED;  // exactly 0x90
// The bits of a status that say a byte was not taken.
constexpr int PRINTER_REFUSING = PRINTER_TIME_OUT | PRINTER_IO_ERROR | PRINTER_OUT_OF_PAPER;

// PRINTER_READY when the destination can take output: a file that can be written or
// created, a FIFO that a reader has open or a device that can be opened (both are opened
// now and kept open for the job that follows, so that a reader sees no end of file
// before it), a command for which a shell can be started. PRINTER_IO_ERROR otherwise.
// Within a job, the status of the last refusal until bytes are taken again.
int printer_status();
// The status byte; a job still opens only at its first byte.
int printer_initialise();
// Takes one byte (c taken as an unsigned char) and returns the status byte: PRINTER_READY
// when it was taken; otherwise it was not, and the caller may send it again:
// PRINTER_TIME_OUT while the destination takes nothing (slow, or stopped),
// PRINTER_OUT_OF_PAPER while the disk is full, PRINTER_IO_ERROR when the destination
// could not be opened or the job failed for good (printer_failure).
int printer_print(int c);
// Takes bytes in order as printer_print does, as many as it can: *taken tells how many;
// the status is that of the first byte not taken, or PRINTER_READY when all were.
int printer_print_block(const char* bytes, size_t count, size_t* taken);

// Writes what the job holds, as far as the destination takes it now; the wait step
// (blocking_wait.h) does it before every key wait, so that a file holds what was printed
// whenever the operator looks.
void printer_flush();
// printer_flush, then a regular file is synced, so that what has been written counts as
// delivered. The status as printer_finish_job gives it for bytes still held.
int printer_deliver();
// Brings the job to its end one step at a time, without waiting: PRINTER_READY once it is
// complete (also when it never opened); a refusal status while bytes are still held;
// PRINTER_SELECTED alone (busy) while the command runs on after its last byte, its input
// closed; PRINTER_IO_ERROR when the job failed. No byte may be printed afterwards.
int printer_finish_job();

enum class PrinterWait {
    moved,  // the destination took bytes, the command ended or the job failed: try again
    key,    // a key is waiting
    time,   // ms passed without either
};
// Waits up to ms milliseconds for the job to move on. Returns at once (moved) when there
// is nothing to wait for.
PrinterWait printer_wait(int ms);

// The bytes of the current job taken so far, and those among them that have reached the
// destination, counted from the job's first byte.
long long printer_bytes_taken();
long long printer_bytes_delivered();
// What made the job fail for good ("PRINTER COMMAND ENDED WITH STATUS 1"); empty while
// it has not failed.
std::string printer_failure();

// Ends the current job. A job that is not complete is abandoned: a regular file keeps
// what had been taken, other destinations lose what the port still held (a PDF document
// not ended makes no file), and a command's whole process group is ended and waited for.
// A FIFO or device that choosing the printer opened stays open when no byte was sent. The
// job's name, forms and documents are forgotten.
void printer_end_job();

// What a job holds, for a destination that keeps each document in a file of its own
// (pdf:); the others take no notice, and their bytes stay exactly as they are.
enum class PrinterDocument { invoice, statement };
// The run's title and its author (the company's name), which the files carry.
void printer_name_job(const std::string& title, const std::string& author);
// The job prints pre-printed forms of this many lines, a page each; 0 (as every job
// begins): pages end at form feeds.
void printer_set_form_lines(int lines);
// The bytes from here on are a document of their own: the invoice of a bill (its number
// and date), or a customer's statement (the customer's number and the last day of the
// period). The document before it ends here; when its file cannot be written the job fails
// (printer_failure). Without this call the whole job is one document.
void printer_begin_document(PrinterDocument kind, long number, int32_t date);

// Waits ms milliseconds (the printer time-out warning) after the wait step, so with the
// screen brought up to date; a key that comes ends the wait early.
void delay_ms(int ms);

// What stands behind the functions above: the port on its destination (printer_port.h)
// unless another backend is installed, such as the tests' capture (printer_capture.h).
// Each member keeps the promise of the printer function of its name; delay_ms takes the
// wait step (blocking_wait.h) itself before it asks delay.
struct PrinterBackend {
    virtual ~PrinterBackend() = default;
    virtual int status() = 0;
    virtual int print(unsigned char byte) = 0;
    // Byte by byte through print unless a backend takes blocks at once.
    virtual int print_block(const char* bytes, size_t count, size_t* taken);
    virtual void flush() = 0;
    virtual int deliver() = 0;
    virtual int finish_job() = 0;
    virtual PrinterWait wait(int ms) = 0;
    virtual long long bytes_taken() = 0;
    virtual long long bytes_delivered() = 0;
    virtual std::string failure() = 0;
    virtual void end_job() = 0;
    virtual void delay(int ms) = 0;
    virtual void name_job(const std::string& title, const std::string& author) = 0;
    virtual void set_form_lines(int lines) = 0;
    virtual void begin_document(PrinterDocument kind, long number, int32_t date) = 0;
};

// Installs a backend in place of the port, or gives the port back when null. The port
// keeps its job and any FIFO or device it holds while another backend is installed.
void printer_use(std::unique_ptr<PrinterBackend> backend);
// The backend in use: the port when none is installed.
PrinterBackend* printer_backend();
