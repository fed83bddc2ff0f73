// Report output: the choice of printer or screen, report lines with line counting, page
// breaks and the page heading, the printer's time-out warning, Escape to abandon a
// report, and the two selection dialogs the reports share (a date range, a number range).
// One report runs at a time; all of this state lives until the program ends.
#pragma once

#include <cstdint>

constexpr int SCREEN_PAGE_LIMIT = 22;
constexpr int PRINTER_PAGE_LIMIT = 59;
constexpr int INVOICE_PAGE_LIMIT = 999;  // invoices count their own lines: no page breaks

constexpr int REPORT_LINE_SIZE = 133;  // 132 characters and the terminator
constexpr int HEADING_SIZE = 82;       // 81 characters and the terminator
constexpr int HEADING_LINE_COUNT = 5;
constexpr int DATE_TEXT_SIZE = 12;  // 11 characters and the terminator

extern int16_t to_printer;        // 1: lines go to the printer; 0: to the screen
extern int16_t page_limit;        // the highest line number a page may hold
extern int16_t line_number;       // the number the next emitted line has on its page, from 1
extern int16_t page_number;       // the number the next page heading shows
extern int16_t headings_enabled;  // 1: a page break prints the page heading
extern int16_t report_aborted;    // set by Escape during output; nothing more is sent then

extern char report_line[REPORT_LINE_SIZE];                    // the next line to emit
extern char heading_lines[HEADING_LINE_COUNT][HEADING_SIZE];  // under the page line on every page
extern char heading_work[HEADING_SIZE];                       // where heading lines are built and sent from

// The report period and number range, 0 (below 1 for the range) until first chosen; each
// dialog offers the last choice again.
extern int32_t date_from;
extern int32_t date_to;
extern char from_date_text[DATE_TEXT_SIZE];
extern char to_date_text[DATE_TEXT_SIZE];
extern int32_t range_from;
extern int32_t range_to;

// The "Report Output Selection" dialog: 1 when the printer (ready, status exactly 0x90) or
// the screen was chosen, 0 on Escape. Clears report_aborted; sets to_printer and page_limit.
int select_report_output();
// Emits report_line as the next line of the page, breaking the page first when it is full.
// One call is one line, whatever line ends the text holds.
void emit_line();
// report_line formatted, then emitted.
void emit_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Emits "\n" n times, at least once.
void emit_blank_lines(int n);
// Ends the page (a form feed, or on the screen a wait for Enter or Escape without a
// prompt, Escape abandoning the report) and starts the next one.
void new_page();
// heading_work becomes an 80-column image with the text centred; terminate 1 ends it
// right after the text.
void center_heading(const char* text, int terminate);
// The page line (today, the company name centred, the page number) and the report's
// heading lines; line_number continues after them.
void print_page_heading();
// Sends heading_work to the printer or the screen without counting it.
void emit_heading_line();
// Sends text to the printer a line at a time (up to and with its "\n", which is followed
// by a carriage return); looks for Escape before every line, so that after an Escape at
// most the rest of the line being printed goes out. While the printer takes nothing it is
// waited for with the keyboard watched, and the "Printer Time-Out" warning is shown each
// time it has taken nothing for a while, until it takes the rest of the line or Escape
// abandons the report. A job that fails for good is named (show_printer_failure) and
// the report is abandoned.
void print_text(const char* text);
// Ends the printer job of a run that was not abandoned: every byte out (with the time-out
// warning as in print_text), a file synced, a command waited for with "WAITING FOR THE
// PRINTER" shown, Escape abandoning the wait. True once the job is complete; false when
// the report was abandoned (Escape, or a job that failed, which is named).
bool complete_print_job();
// The job failed for good: "** PRINTING FAILED -- PRESS ESC TO LEAVE **" and what failed
// in the current window, a bell, a wait for Escape, and the report abandoned.
void show_printer_failure();
// The "Dates Selection" dialog: 1 with date_from and date_to chosen, 0 on Escape.
int select_dates();
// The "Range Selection" dialog for a kind of number ("BILLS", "CUSTOMERS"): 1 with
// range_from and range_to chosen, 0 on Escape.
int select_number_range(const char* name);
