// The printer port: one character at a time, with the status byte of a parallel printer.
//
// Where the output goes comes from the environment variable TALLYON_PRINTER:
// - unset or empty: appended to PRINTER.TXT in the current (data) directory;
// - a path: appended to that file, or written to that device;
// - "|command": the standard input of that shell command (for example "|lp -d office"),
//   whose own output and error output are discarded.
// The bytes sent are written exactly as they are; the port adds and translates nothing.
//
// Output comes in jobs, one per report or invoice run. A job opens at its first byte and
// lasts until printer_end_job: the file is appended to, or the command is started once and
// waited for at the end. A job whose only byte is its opening carriage return sends nothing
// at all: no command starts and no file or device is touched.
#pragma once

#include <string>

constexpr int PRINTER_TIME_OUT = 0x01;
constexpr int PRINTER_IO_ERROR = 0x08;
constexpr int PRINTER_SELECTED = 0x10;
constexpr int PRINTER_OUT_OF_PAPER = 0x20;
constexpr int PRINTER_NOT_BUSY = 0x80;
constexpr int PRINTER_READY = PRINTER_NOT_BUSY | PRINTER_SELECTED;  // exactly 0x90

// PRINTER_READY when the destination can take output: a file or device that can be
// opened for writing (or a file that can be created), a command for which a shell can be
// started. Within a job, PRINTER_IO_ERROR while the last byte could not be written.
int printer_status();
// The status byte; a job still opens only at its first byte.
int printer_initialise();
// Sends one byte (c taken as an unsigned char) and returns the status byte: PRINTER_READY
// when it was written, PRINTER_IO_ERROR when it was not (the destination could not be
// opened, the disk is full, the command closed its input), so that the caller can send the
// same byte again.
int printer_print(int c);
// Ends the current job: closes the file, or closes the command's input and waits for the
// command to end (its exit status is ignored), so that the output is complete on return.
// Does nothing when no job is open.
void printer_end_job();

// Writes out what a file job holds; the console does it before every key wait, so that
// the file is complete whenever the operator looks.
void printer_flush();

// Waits ms milliseconds (the printer time-out warning), with the screen brought up to date.
void delay_ms(int ms);

// For tests: the port writes into *sink instead (every byte as sent, the opening carriage
// return included) and reports PRINTER_READY; TALLYON_PRINTER is not looked at and
// delay_ms returns at once. printer_capture_off goes back to the real destination.
void printer_capture(std::string* sink);
void printer_capture_off();
// The status the capture reports from now on. While it holds the time-out, I/O error or
// out-of-paper bit, printed bytes are refused: not added to the sink.
void printer_set_test_status(int status);
// Lets the capture take `accepted` more bytes, then refuses the next `refusals` prints with
// status (for good when refusals is negative, none when 0); after that the status set
// before applies.
void printer_refuse_after(int accepted, int status, int refusals);
// Calls of printer_end_job and the milliseconds asked of delay_ms since the capture began.
int printer_capture_job_ends();
long printer_capture_delay_total_ms();
