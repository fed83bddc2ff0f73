/*
 * Shows an error in a window of its own, waits for the operator and, for the fatal ones, ends the
 * program with a text on standard output. show_error and show_error_beside both run through
 * show_error_window, which shows last_table_status, logs when error_log_enabled is set and brings
 * the earlier window back. The fatal routines go through the same window first, so the operator
 * acknowledges the error before end_after_fatal takes the screen down.
 */
#include "ui/messages.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/engine.h"
#include "platform/program_end.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

// The position in the table is the error number, so an entry must keep its place: the invalid date
// text is entry 10. The empty texts at 0 and 47 hold their numbers for the same reason.
const char* const error_messages[ERROR_MESSAGE_COUNT] = {
    "",
    "      FILE SYSTEM ERROR- Application Aborted",
    " ERROR ATTEMPTING TO BUILD NEW COMPANY FILES - CHECK DISK SPACE",
    " ERROR ATTEMPTING TO ACCESS/BUILD DIRECTORY SPECIFIED",
    "ERROR",
    " CREDIT BILLS CANNOT ACCEPT RECEIPTS - USE CREDIT BILL ALLOCATION",
    " ALLOCATION AMOUNT CANNOT EXCEED BILL'S BALANCE",
    " VALUE CANNOT BE ZERO (0)",
    " USER SERVICE CODES MUST BE BETWEEN 100 AND 999",
    " SERVICE CODE NOT FOUND",
    " INVALID DATE - Must be MM/DD/YY -or- MMDDYY",
    " VALUE EXCEEDS MAXIMUM (9999.99)",
    "       BILL NOT FOUND",
    " RECEIPTS HAVE EXCEEDED MAXIMUM ALLOWED PER BILL",
    " ERROR Writing COMPANY Record",
    " ERROR Updating COMPANY Record",
    " ERROR Writing BILL HEADER Record",
    " ERROR Updating BILL HEADER Record",
    " ERROR Writing RECEIPT Record",
    " ERROR Writing SERVICE record",
    " ERROR Updating SERVICE record",
    " ERROR Writing BILL LINE Record",
    " ERROR Updating BILL LINE Record",
    "COMPANY FILES ALREADY EXIST - CREATE ABORTED",
    " NOT THE SAME CUSTOMER - YOU MUST ALLOCATE TO SAME CUSTOMER",
    " NO AMOUNT TO ALLOCATE TO - MUST HAVE A BALANCE TO ALLOCATE TO",
    " EDIT OF BILL NOT ALLOWED - PAYMENTS HAVE BEEN APPLIED",
    " BILL NUMBER OUT OF RANGE - MUST BE 1 - 99999",
    " LINES HAVE EXCEEDED MAXIMUM ALLOWED PER BILL",
    " UNABLE TO CREATE NEW FILE",
    " COMPANY NOT FOUND -or- INVALID COMPANY CODE",
    " FIELD CANNOT BE BLANK - ENTER A VALUE FOR THIS FIELD",
    " THIS BILL DOES NOT HAVE A CREDIT BALANCE",
    " CUSTOMER NOT FOUND",
    " YOU MAY NOT DELETE THE CURRENTLY ACTIVE COMPANY",
    " RECEIPT NOT FOUND - NO SUCH RECEIPT FOR THIS BILL",
    " SORT SPACE NOT AVAILABLE",
    " SORT EXCEEDED SORT SPACE AVAILABLE",
    " NO RECORDS FITTING REPORT CRITERIA",
    " MERGE ERROR",
    " PRINTER OFFLINE / BUSY / OUT OF PAPER",
    "UNABLE TO LOCK RECORD",
    "Unabe to Open Report Output to a File",
    " ERROR Updating RECEIPT Record",
    "$$ INTERNAL ERROR - PLEASE CALL VELBROOK SUPPORT AT 1-800-555-0143 $$",
    " ** NOT IMPLEMENTED **",
    " Error Writing CUSTOMER Record",
    "",
    " VALUE EXCEEDS MAXIMUM (99999999.99)",
    " ERROR Deleting BILL HEADER Record",
    " ERROR Deleting BILL LINE Record",
    " ERROR Deleting RECEIPT Record",
};

bool error_log_enabled = false;
int16_t last_table_status = 0;

namespace {

// n must already be a valid index, which show_error_window sees to before it calls.
void log_error(int n) {
    char line[300];
    std::snprintf(line, sizeof line, "ERROR:%d / %d %s %s\n", n, int(last_table_status), error_messages[n],
                  clock_local_text().c_str());
    append_error_log("error.log", line);
}

// get_key does not empty the type-ahead, and keys other than these two are passed over. A KEY_NONE
// from the console arrives here as Escape, so it ends the wait too.
void wait_for_enter_or_escape() {
    for (;;) {
        int key = get_key();
        if (key == KEY_ESCAPE_CODE || key == KEY_ENTER_CODE) return;
    }
}

[[noreturn]] void end_after_fatal(const char* first_line) {
    // The windows are closed and the console finished first, because the text below goes straight
    // to stdout and not into a window.
    shutdown_screen();
    console_finish();
    console_clear_output();
    std::fputs(first_line, stdout);
    end_program(0);
}

}  // namespace

namespace {

// The interior of the error window: its message row is row 2, columns 1 to 75.
constexpr int ERROR_ROW_WIDTH = 75;

void show_error_window(int n, const std::string& beside) {
    if (n < 0 || n >= ERROR_MESSAGE_COUNT) n = ERR_INTERNAL;  // callers pass constants; never index past the table
    // Opening the window changes current_window and closing it selects window 0, so the earlier
    // number is kept for the end.
    int remembered = current_window;
    char title[100];
    std::snprintf(title, sizeof title, " ERROR MESSAGE  -  $$$ ERROR %d / %d $$$      Press <ESC> to Continue ", n,
                  int(last_table_status));
    int w = open_window(21, 22, 3, 77, scheme.C_ERRTEXT, scheme.C_ERRORS, 1, 1);
    frame_window(w, 2, title, scheme.C_ERRTEXT, scheme.C_ERRORS);
    beep();
    put_text_at(2, 2, error_messages[n]);
    // One blank separates the two texts. "UNABLE TO LOCK RECORD" has 21 characters, so after is 24
    // and 52 characters fit, in columns 24 to 75; a longer text would wrap to the window's first
    // row.
    const int after = 2 + int(std::strlen(error_messages[n])) + 1;
    if (!beside.empty() && after <= ERROR_ROW_WIDTH)
        put_fmt_at(2, after, "%.*s", ERROR_ROW_WIDTH + 1 - after, beside.c_str());
    if (error_log_enabled) log_error(n);
    wait_for_enter_or_escape();
    close_window(w);
    select_window(remembered);
}

}  // namespace

void show_error(int n) { show_error_window(n, ""); }

void show_error_beside(int n, const std::string& beside) { show_error_window(n, beside); }

void fatal_error(int n) {
    show_error(n);
    char lines[200];
    // The number is printed as given, while the message falls back to the internal error's when n
    // is outside the table.
    std::snprintf(lines, sizeof lines, "FATAL ERROR - %d - PROGRAM TERMINATED\nError = %s\n\n", n,
                  error_messages[n < 0 || n >= ERROR_MESSAGE_COUNT ? ERR_INTERNAL : n]);
    end_after_fatal(lines);
}

// The engine says what is wrong with a table it refused or could not find; any other
// failure is named by the table alone.
void fatal_file_error(int n, int status, const char* table) {
    show_error(n);
    char line[80];
    std::snprintf(line, sizeof line, "FATAL ERROR - File Manager # %d\n", status);
    std::string lines = line;
    if (!engine_table_problem().empty())
        lines += engine_table_problem() + "\n";
    else if (table)
        lines += std::string("Table ") + table + " could not be opened or closed.\n";
    if (status == ENGINE_NO_SUCH_TABLE)
        lines += "Books are made with the setup tool: tallyon-setup DIR --company \"NAME\"\n";
    end_after_fatal(lines.c_str());
}

void append_error_log(const char* file_name, const char* line) {
    std::FILE* file = std::fopen(file_name, "a");
    // A log that cannot be opened is skipped without notice, so the error window still runs its
    // course.
    if (!file) return;
    std::fputs(line, file);
    std::fclose(file);
}
