/*
 * Takes a report from the output choice to its last page, working on the global state of the
 * report output. start resets what an earlier report left there; the report then sets its heading
 * lines, and begin_body prints the first page heading from them, so a line set later misses page
 * one. An early return needs no cleanup of its own, because the destructor ends whatever finish
 * did not reach.
 */
#include "reports/report_run.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/printer.h"
#include "store/records.h"
#include "store/sort.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/texts.h"

// The job ends before the windows close; one that finish did not complete is abandoned
// here (a command is ended), so that nothing of the run outlives it.
ReportRun::~ReportRun() {
    moment_.end();
    end_sort();
    tables_.close();
    printer_end_job();
    screen_.close();
}

bool ReportRun::start(const char* title, int title_column, std::initializer_list<ActionTable> tables) {
    if (!select_report_output()) return false;
    if (to_printer) printer_name_job(title, company_rec.name);
    open_windows(title, title_column);
    for (const ActionTable& table : tables) take_table(table.name, table.slot);
    start_pages();
    return true;
}

void ReportRun::open_windows(const char* title, int title_column) {
    screen_.open({3, 3, 1, 80}, {scheme.C_HLTTXT, scheme.C_REPORT, 0, 0});
    put_text_at(1, title_column, title);
    body_window_ = screen_.open({4, 25, 1, 80}, {scheme.C_EDITTXT, scheme.C_REPORT, 0, 0});
}

void ReportRun::take_table(const char* name, int slot) { tables_.take(name, slot); }

void ReportRun::start_pages() {
    page_number = 1;
    line_number = 1;
    headings_enabled = 1;
    // The heading lines outlive a run: a report that sets two of the five would otherwise print
    // the other three of an earlier report.
    for (char* line : heading_lines) line[0] = '\0';
}

void ReportRun::begin_body() {
    if (to_printer) moment_.begin();
    select_window(body_window_);
    clear_window();
    print_page_heading();
}

bool ReportRun::begin_sort(int key_size) {
    if (to_printer) moment_.begin();
    if (sort_begin(key_size) != 0) {
        show_error(ERR_SORT_SPACE);
        return false;
    }
    // Set only after sort_begin succeeded, so that end_sort leaves a sort alone that had no room.
    // A failed finish_sort keeps it set, and sort_end still runs.
    sorting_ = true;
    return true;
}

bool ReportRun::finish_sort() {
    if (sort_finish() != 0) {
        show_error(ERR_MERGE);
        return false;
    }
    return true;
}

void ReportRun::end_sort() {
    if (!sorting_) return;
    sort_end();
    sorting_ = false;
}

void ReportRun::finish() {
    end_sort();
    if (report_aborted) return;
    end_output();
    // Escape during the form feed sets report_aborted after the first test, hence the second one
    // before the job is completed.
    if (to_printer && !report_aborted) complete_print_job();
}

void ReportRun::finish(int32_t listed) {
    if (!report_aborted && listed == 0) show_error(ERR_NO_RECORDS);
    finish();
}

void set_heading(int n, const char* text) { copy_text(heading_lines[n], HEADING_SIZE, text); }

void set_centred_heading(int n, const char* text) {
    center_heading(text, 1);
    set_heading(n, heading_work);
}

void set_period_heading(int n) {
    format_date(from_date_text, date_from);
    format_date(to_date_text, date_to);
    char text[HEADING_SIZE];
    std::snprintf(text, sizeof text, "From  %s  to  %s\n\n", from_date_text, to_date_text);
    set_centred_heading(n, text);
}

void set_rule_heading(int n, int dashes) {
    char text[HEADING_SIZE];
    // At most 80 dashes: with the line end and the terminator they fill the 82 characters of text.
    if (dashes > HEADING_SIZE - 2) dashes = HEADING_SIZE - 2;
    std::memset(text, '-', size_t(dashes));
    std::strcpy(text + dashes, "\n");
    set_heading(n, text);
}

void end_output() {
    if (to_printer)
        print_text("\f");
    else
        read_key();
}

int read_choice(const char* choices) {
    for (;;) {
        int key = std::tolower(read_key());
        if (key == KEY_ESCAPE_CODE) return key;
        // strchr also finds the terminator, so without the first test a key of 0 would count as a
        // choice.
        if (key != 0 && std::strchr(choices, key)) return key;
    }
}
