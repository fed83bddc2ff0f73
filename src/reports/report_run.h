// The run of a report from its menu item back to the menu, written once for every report:
// the output choice, the title and body windows, the report's tables, the page heading,
// the sort, the closing form feed or key wait and error 38. A report keeps its own
// selections, scan, lines and totals:
//
//   void some_report() {
//       ReportRun run;
//       if (!run.start("Some Report", 32, {{BILL_HEADER_TABLE, SLOT_BILL_HEADER}})) return;
//       if (!select_dates()) return;                       // Escape: closed, no key wait
//       set_centred_heading(0, "SOME REPORT\n");
//       set_period_heading(1);
//       set_heading(2, "  DATE  BILL NO. ...\n");
//       set_rule_heading(3, 79);
//       run.begin_body();
//       ... emit_formatted(...); if (report_aborted) return;   // abandoned
//       run.finish(listed);                                // error 38 when 0, "\f" or key wait
//   }
//
// Whatever way the run ends (finished, abandoned, an early return), the guard ends the
// sort, closes the run's tables, ends the printer job (abandoning one that finish did not
// complete) and closes the body and title windows as it goes out of scope. The windows
// and tables are an action's (ui/action_screen.h, store/action_tables.h). A report to the
// printer reads one moment of the books (store/one_moment.h) from its body or sort on to
// its end; one to the screen reads each page as the books stand after its key wait.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "reports/report_output.h"
#include "store/action_tables.h"
#include "store/one_moment.h"
#include "ui/action_screen.h"

class ReportRun {
public:
    ReportRun() = default;
    ~ReportRun();
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    // The output choice; false on Escape, with nothing opened. Then the title window with
    // the title at row 1 and title_column, the body window, the tables, page 1 from line 1
    // with the page heading on, and the heading lines emptied.
    bool start(const char* title, int title_column, std::initializer_list<ActionTable> tables);
    // The steps of start one by one, for a run that chooses its output otherwise (invoices).
    void open_windows(const char* title, int title_column);
    void take_table(const char* name, int slot);
    static void start_pages();

    // The body window selected and cleared, then the page heading printed; on the printer
    // the reads of one moment begin.
    void begin_body();
    int body_window() const { return body_window_; }

    // sort_begin, and on the printer the reads of one moment; error 36 and false when
    // there is no room.
    bool begin_sort(int key_size);
    // sort_finish; error 39 and false when it fails.
    bool finish_sort();
    // sort_end, when a sort was begun and is not ended yet.
    void end_sort();

    // The end of a report that was not abandoned: the sort ended, then the form feed on the
    // printer and the job completed (complete_print_job), or a key wait on the screen.
    // After Escape it does nothing more.
    void finish();
    // The same after error 38 when nothing was listed.
    void finish(int32_t listed);

private:
    ActionScreen screen_;
    ActionTables tables_;
    OneMoment moment_;
    int body_window_ = 0;
    bool sorting_ = false;
};

// The heading lines under the page line: a text as it stands, centred (center_heading
// with terminate 1), the "From  %s  to  %s\n\n" line of date_from and date_to centred,
// or a rule of dashes and a line end.
void set_heading(int n, const char* text);
void set_centred_heading(int n, const char* text);
void set_period_heading(int n);
void set_rule_heading(int n, int dashes);

// The form feed on the printer, or a key wait on the screen so that the last page can
// be read.
void end_output();

// Reads keys until one of the choices (letters folded to lower case) or Escape; returns it.
int read_choice(const char* choices);
