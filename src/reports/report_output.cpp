#include "reports/report_output.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/printer.h"
#include "store/records.h"
#include "ui/colours.h"
#include "ui/date_field.h"
#include "ui/dialog_window.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

int16_t to_printer;
int16_t page_limit;
int16_t line_number;
int16_t page_number;
int16_t headings_enabled;
int16_t report_aborted;

char report_line[REPORT_LINE_SIZE];
char heading_lines[HEADING_LINE_COUNT][HEADING_SIZE];
char heading_work[HEADING_SIZE];

int32_t date_from;
int32_t date_to;
char from_date_text[DATE_TEXT_SIZE];
char to_date_text[DATE_TEXT_SIZE];
int32_t range_from;
int32_t range_to;

namespace {

constexpr int PAGE_WIDTH = 80;
constexpr int PAGE_TEXT_COLUMN = 69;  // where "Page %2d" starts in the page line
constexpr int RANGE_FIELD_WIDTH = 11;
// How long the printer may take nothing before the time-out warning.
constexpr int PRINTER_PATIENCE_MS = 1000;
// Between printer waits while a command runs on after the last byte.
constexpr int COMMAND_WAIT_MS = 100;
// Where the printer's notices stand in the run's window.
constexpr int NOTICE_ROW = 8;
constexpr int NOTICE_COLUMN = 5;
constexpr int32_t LAST_RANGE_NUMBER = 999999999;

void show_time_out_warning() {
    DialogWindow warning(21, 23, 3, 76, "Printer Time-Out", scheme.C_ERRTEXT, scheme.C_ERRORS);
    beep();
    put_text_at(2, 12, ".... Printer Time-Out ....  Check Your Printer  ....");
    delay_ms(2000);
    beep();
    delay_ms(1000);
    beep();
}

bool abandon_report() {
    report_aborted = 1;
    return true;
}

// Reads every waiting key; true (and the report abandoned) when one of them is Escape.
bool escape_waiting() { return escape_among_waiting_keys() && abandon_report(); }

// Waits for a printer that took nothing, with the keyboard watched; the time-out warning
// each time it takes nothing for PRINTER_PATIENCE_MS. False when the report was abandoned.
bool wait_for_printer() {
    for (;;) {
        if (!printer_failure().empty()) {
            show_printer_failure();
            return false;
        }
        switch (printer_wait(PRINTER_PATIENCE_MS)) {
        case PrinterWait::moved:
            if (printer_failure().empty()) return true;
            break;
        case PrinterWait::key:
            if (escape_waiting()) return false;
            break;
        case PrinterWait::time: show_time_out_warning(); return !escape_waiting();
        }
    }
}

// Sends bytes until the printer has taken them all; false when the report was abandoned.
// What a refusal left is sent again from the first byte not taken, so a line end neither
// doubles nor loses its line feed.
bool send_until_taken(const char* bytes, size_t count) {
    for (size_t sent = 0; sent < count;) {
        size_t taken = 0;
        int status = printer_print_block(bytes + sent, count - sent, &taken);
        sent += taken;
        if ((status & PRINTER_REFUSING) && !wait_for_printer()) return false;
    }
    return true;
}

// A notice of the printer in the current window, cut to its width.
void show_printer_notice(int row, const std::string& text) {
    const WindowRec& window = window_table[current_window];
    const int width = window.right - window.left + 1 - 2 * window.border - (NOTICE_COLUMN - 1);
    clear_at(row, 1, 0);
    if (width > 0) put_text_at(row, NOTICE_COLUMN, text.substr(0, size_t(width)).c_str());
}

void wait_for_enter_or_escape() {
    for (;;) {
        int key = read_key();
        if (key == KEY_ENTER_CODE) return;
        if (key == KEY_ESCAPE_CODE) {
            report_aborted = 1;
            return;
        }
    }
}

// The printer, when it reports exactly ready; otherwise error 40 and the dialog goes on.
bool choose_printer() {
    if (printer_status() != PRINTER_READY) {
        show_error(ERR_PRINTER_NOT_READY);
        return false;
    }
    printer_initialise();
    print_text("\r");
    to_printer = 1;
    page_limit = PRINTER_PAGE_LIMIT;
    return true;
}

void choose_screen() {
    to_printer = 0;
    page_limit = SCREEN_PAGE_LIMIT;
}

// One date prompt: the date offered in the field after the label, and offered again after
// a refused text; the date taken stays as typed. False on Escape.
bool edit_date_prompt(int row, const char* label, int32_t* date) {
    clear_at(row, 2, 0);
    put_text_at(row, 2, label);
    const DateField field{.row = row, .col = 2 + int(std::strlen(label)), .again_as_typed = false, .show_taken = false};
    return edit_date(field, date) != KEY_ESCAPE_CODE;
}

int32_t field_range_number(const char* text) {
    long value = field_whole_number(text);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

bool edit_number_prompt(int row, const char* label, int32_t* number) {
    clear_at(row, 2, 0);
    put_text_at(row, 2, label);
    char text[RANGE_FIELD_WIDTH + 1];
    std::snprintf(text, sizeof text, "%ld", long(*number));
    if (edit_field(text, -RANGE_FIELD_WIDTH) == KEY_ESCAPE_CODE) return false;
    *number = field_range_number(text);
    return true;
}

}  // namespace

int select_report_output() {
    DialogWindow dialog(23, 23, 3, 76, "Report Output Selection");
    report_aborted = 0;
    clear_window();
    put_text_at(1, 2, "Send Output to:       (P)-Printer            (S)-Screen");
    for (;;) {
        int key = std::tolower(read_key());
        if (key == KEY_ESCAPE_CODE) return 0;
        if (key == KEY_ENTER_CODE || key == 's') {
            choose_screen();
            return 1;
        }
        if (key == 'p' && choose_printer()) return 1;
        if (key == 0) get_key();
    }
}

void emit_line() {
    if (report_aborted) return;
    if (line_number > page_limit) {
        new_page();
        if (report_aborted) return;
    }
    if (to_printer)
        print_text(report_line);
    else
        put_text(report_line);
    ++line_number;
}

void emit_formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(report_line, sizeof report_line, format, args);
    va_end(args);
    emit_line();
}

void emit_blank_lines(int n) {
    std::strcpy(report_line, "\n");
    do emit_line();
    while (--n > 0);
}

void new_page() {
    if (to_printer)
        print_text("\f");
    else
        wait_for_enter_or_escape();
    clear_window();
    if (headings_enabled)
        print_page_heading();
    else
        line_number = 1;
}

void center_heading(const char* text, int terminate) {
    std::memset(heading_work, ' ', PAGE_WIDTH);
    heading_work[PAGE_WIDTH] = '\0';
    int length = int(strnlen(text, PAGE_WIDTH));
    int start = (PAGE_WIDTH - length) / 2;
    std::memcpy(heading_work + start, text, size_t(length));
    if (terminate) heading_work[start + length] = '\0';
}

// The page text overwrites the line image without ending it, so the blanks after it
// follow its two line ends.
void print_page_heading() {
    if (report_aborted) return;
    center_heading(company_rec.name, 0);
    std::memcpy(heading_work, today_text, strnlen(today_text, 8));
    char page[HEADING_SIZE];
    int length = std::snprintf(page, sizeof page, "Page %2d\n\n", page_number);
    ++page_number;
    if (length > HEADING_SIZE - 1 - PAGE_TEXT_COLUMN) length = HEADING_SIZE - 1 - PAGE_TEXT_COLUMN;
    std::memcpy(heading_work + PAGE_TEXT_COLUMN, page, size_t(length));
    if (PAGE_TEXT_COLUMN + length > PAGE_WIDTH) heading_work[PAGE_TEXT_COLUMN + length] = '\0';
    emit_heading_line();
    int sent = 0;
    while (sent < HEADING_LINE_COUNT && (sent == 0 || heading_lines[sent][0] != '\0')) {
        std::memcpy(heading_work, heading_lines[sent], HEADING_SIZE);
        emit_heading_line();
        ++sent;
    }
    line_number = int16_t(4 + sent);
}

void emit_heading_line() {
    if (to_printer)
        print_text(heading_work);
    else
        put_text(heading_work);
}

void print_text(const char* text) {
    std::string line;
    for (const char* p = text; *p;) {
        if (report_aborted || (escape_typed_while_printing() && abandon_report())) return;
        const char* end = std::strchr(p, '\n');
        end = end ? end + 1 : p + std::strlen(p);
        line.assign(p, end);
        if (line.back() == '\n') line.push_back('\r');
        if (!send_until_taken(line.data(), line.size())) return;
        p = end;
    }
}

bool complete_print_job() {
    if (report_aborted) return false;
    bool waiting_shown = false;
    for (;;) {
        int status = printer_finish_job();
        if (status == PRINTER_READY) break;
        if (status & PRINTER_REFUSING) {
            if (!wait_for_printer()) return false;
            continue;
        }
        if (!waiting_shown) show_printer_notice(NOTICE_ROW, "WAITING FOR THE PRINTER");
        waiting_shown = true;
        if (printer_wait(COMMAND_WAIT_MS) == PrinterWait::key && escape_waiting()) return false;
    }
    if (waiting_shown) clear_at(NOTICE_ROW, 1, 0);
    return true;
}

void show_printer_failure() {
    show_printer_notice(NOTICE_ROW, "** PRINTING FAILED -- PRESS ESC TO LEAVE **");
    show_printer_notice(NOTICE_ROW + 1, printer_failure());
    beep();
    while (read_key() != KEY_ESCAPE_CODE) {
    }
    report_aborted = 1;
}

int select_dates() {
    DialogWindow dialog(17, 22, 35, 75, "Dates Selection");
    if (date_from == 0) date_from = january_first_of_this_year();
    if (!edit_date_prompt(2, "Starting FROM Date : ", &date_from)) return 0;
    if (date_to == 0) date_to = today_date;
    if (!edit_date_prompt(4, "Ending   TO   Date : ", &date_to)) return 0;
    if (date_to < date_from) date_to = date_from;
    return 1;
}

int select_number_range(const char* name) {
    DialogWindow dialog(17, 22, 25, 75, "Range Selection");
    put_fmt_at(1, 10, "Select A Number Range for %s", name);
    if (range_from < 1) range_from = 1;
    if (!edit_number_prompt(3, "Starting FROM Number : ", &range_from)) return 0;
    if (range_to < 1) range_to = LAST_RANGE_NUMBER;
    if (!edit_number_prompt(5, "Ending   TO   Number : ", &range_to)) return 0;
    if (range_to < range_from) range_to = range_from;
    return 1;
}
