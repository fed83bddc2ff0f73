/*
 * Runs a small report through ReportRun and checks what it opens, prints, asks and leaves behind.
 * A test sets the global sample, run() plays a key script while the report notes in sample what it
 * saw, and the test then compares those notes with the captured printer text and the screen dumps.
 * After each run, however it ended, run() itself checks that tables, windows, sort and printer job
 * are finished with.
 */
#include "reports/report_run.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "platform/console.h"
#include "platform/engine.h"
#include "platform/printer_capture.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/sort_block_limit.h"
#include "store/tables.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

// What the sample report below does, and what it saw while it ran.
struct Sample {
    // Handed to finish() as the number of records listed; 0 brings up error 38.
    int32_t listed = 1;
    bool sort = false;
    // Whether the report returns as soon as it is aborted or still goes on to finish(); both ways
    // must end alike.
    bool stop_when_aborted = true;
    bool started = false;
    bool tables_open = false;
    int page = 0, line = 0, headings = 0;
    bool heading_lines_empty = false;
    int title_attr = 0, body_attr = 0;
    std::string title;
    bool sort_begun = false;
    std::function<void()> meanwhile;  // another clerk's write while the report waits
    // -1 says the customers were not read, since 0 is a possible count.
    int customers_before = -1, customers_after = -1;
};
// Global because the report runs as a plain function without arguments. SetUp gives each test a
// fresh one.
Sample sample;

int customers_read() {
    int count = 0;
    // The count is above 0 from the first record on, so the callback always returns true and the
    // loop goes through the whole table.
    for_each_record(SLOT_CUSTOMER, [&] { return ++count > 0; });
    return count;
}

// The customers read, another clerk's write and a wait such as the printer's or a key's,
// and the customers read again.
void read_around_a_wait() {
    sample.customers_before = customers_read();
    sample.meanwhile();
    engine_end_reads();  // as before every blocking wait
    sample.customers_after = customers_read();
}

// A report as the reports are written: two tables, a heading, a line, perhaps a sort.
void sample_report() {
    // Some paths below return without finish(), so closing the tables and windows must not depend
    // on that call; it falls to the end of this object's life.
    ReportRun run;
    if (!run.start("Sample Report", 33, {{CUSTOMER_TABLE, SLOT_CUSTOMER}, {SERVICE_TABLE, SLOT_SERVICE}})) return;
    sample.started = true;
    sample.tables_open = table_handles[SLOT_CUSTOMER] != -1 && table_handles[SLOT_SERVICE] != -1;
    sample.page = page_number;
    sample.line = line_number;
    sample.headings = headings_enabled;
    sample.heading_lines_empty = true;
    for (const char* line : heading_lines) sample.heading_lines_empty = sample.heading_lines_empty && line[0] == '\0';
    sample.title_attr = cell_attr(3, 33);
    sample.body_attr = cell_attr(4, 1);
    sample.title.clear();
    // Columns 33 to 45 are the 13 characters of "Sample Report", from the column handed to
    // start().
    for (int col = 33; col < 46; ++col) sample.title += char(cell_char(3, col));
    set_centred_heading(0, "SAMPLE REPORT\n");
    set_rule_heading(1, 10);
    run.begin_body();
    if (sample.meanwhile) read_around_a_wait();
    if (sample.sort) {
        sample.sort_begun = run.begin_sort(12);
        // Without sort space the report ends with nothing listed, so error 38 follows error 36.
        if (!sample.sort_begun) return run.finish(0);
        sort_add("KEY", 1);
    }
    emit_formatted("line %d\n", 1);
    if (sample.stop_when_aborted && report_aborted) return;
    run.finish(sample.listed);
}

class ReportRunTest : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        sample = Sample{};
        printer_capture(&printed_);
        take_todays_date();
        parse_date(today_text, &today_date);
        add_company("Harbor Light Services");
        // Reads in the company just added, whose name stands in the printed heading.
        fetch(SLOT_COMPANY, "TK_SC");
        std::strcpy(heading_lines[2], "left over from an earlier report\n");
    }
    void TearDown() override {
        printer_capture_off();
        // The limit outlives a test, and one test sets it to 0, so it is put back for the sorts of
        // later tests.
        sort_set_block_limit(51200);
        BooksTest::TearDown();
    }

    // Runs the sample report on the script; returns how the program ended (-1: it did not).
    int run(const std::string& script) {
        keys(script);
        first_line_ = dump_lines().size();
        int job_ends = printer_capture_job_ends();
        // The screen is filled with a known pattern first; if it is whole again after the run,
        // each window has put back what it covered.
        fill_pattern();
        int ended = ended_with(sample_report);
        EXPECT_EQ(printer_capture_job_ends(), job_ends + 1) << "one printer job per run";
        for (int slot = 0; slot < TABLE_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << "slot " << slot;
        EXPECT_TRUE(screen_is_pattern()) << "windows left open";
        EXPECT_EQ(sort_count, 0);
        return ended;
    }
    // Counts dumps from the start of the latest run, 25 lines each, and takes 70 characters of the
    // error row, trailing blanks included.
    std::string error_shown(size_t dump) { return dumped_text(dump_lines(), first_line_ + dump * 25, 22, 4, 70); }

    static std::string printed_heading() {
        return "\r01/07/93" + std::string(21, ' ') + "Harbor Light Services" + std::string(19, ' ') +
               "Page  1\n\r\n\r  " + std::string(33, ' ') + "SAMPLE REPORT\n\r----------\n\r";
    }

    std::string printed_;
    size_t first_line_ = 0;
};

TEST_F(ReportRunTest, TheStartOpensTheWindowsAndTablesAndStartsThePages) {
    EXPECT_EQ(run("s{Enter}"), -1);
    EXPECT_TRUE(sample.started);
    EXPECT_TRUE(sample.tables_open);
    EXPECT_EQ(sample.page, 1);
    EXPECT_EQ(sample.line, 1);
    EXPECT_EQ(sample.headings, 1);
    EXPECT_TRUE(sample.heading_lines_empty);
    EXPECT_EQ(sample.title, "Sample Report");
    EXPECT_EQ(sample.title_attr, 0x0E);  // C_HLTTXT on C_REPORT
    EXPECT_EQ(sample.body_attr, 0x0F);   // C_EDITTXT on C_REPORT
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ReportRunTest, EscapeAtTheOutputChoiceEndsTheRunWithNothingOpened) {
    EXPECT_EQ(run("{Esc}"), -1);
    EXPECT_FALSE(sample.started);
    EXPECT_EQ(printed_, "");
}

TEST_F(ReportRunTest, ThePrinterRunEndsWithAFormFeedAndTheScreenRunWithAKeyWait) {
    EXPECT_EQ(run("p"), -1);
    // The script holds only the p: a printer run that waited for a key at its end would run out of
    // script and not return -1.
    EXPECT_EQ(printed_, printed_heading() + "line 1\n\r\f");
    EXPECT_EQ(keys_left(), 0);

    printed_.clear();
    EXPECT_EQ(run("s{Dump}x"), -1);  // any key ends the last wait
    EXPECT_EQ(printed_, "");
    std::vector<std::string> lines = dump_lines();
    EXPECT_EQ(dumped_text(lines, first_line_, 6, 36, 13), "SAMPLE REPORT");
    EXPECT_EQ(dumped_text(lines, first_line_, 8, 1, 6), "line 1");
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(ReportRunTest, NothingListedShowsError38BeforeTheEnd) {
    sample.listed = 0;
    // The first Enter clears the error, the second ends the last key wait. The printer run below
    // needs only the first.
    EXPECT_EQ(run("s{Dump}{Enter}{Enter}"), -1);
    EXPECT_EQ(error_shown(0), " NO RECORDS FITTING REPORT CRITERIA" + std::string(35, ' '));
    printed_.clear();
    EXPECT_EQ(run("p{Enter}"), -1);
    EXPECT_EQ(printed_, printed_heading() + "line 1\n\r\f");
}

TEST_F(ReportRunTest, AnAbandonedRunEndsItsSortWithoutError38TheFormFeedOrTheKeyWait) {
    sample.sort = true;
    sample.listed = 0;
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "returns at once" : "goes on to the end");
        sample.stop_when_aborted = stop;
        printed_.clear();
        // The Escape is typed ahead, so it is already waiting when the report writes and stops it
        // before anything is printed. With listed at 0, a finish() that overlooked the abort would
        // show error 38 and ring the bell.
        EXPECT_EQ(run("p{Ahead}{Esc}"), -1);
        EXPECT_TRUE(sample.sort_begun);
        EXPECT_EQ(printed_, "");
        EXPECT_EQ(bells(), 0);
        EXPECT_EQ(keys_left(), 0);
    }
}

TEST_F(ReportRunTest, NoSortSpaceShowsError36) {
    sample.sort = true;
    // With a limit of 0 begin_sort() must fail, which leads the sample report to finish(0).
    sort_set_block_limit(0);
    EXPECT_EQ(run("s{Dump}{Enter}{Dump}{Enter}{Enter}"), -1);
    EXPECT_FALSE(sample.sort_begun);
    EXPECT_EQ(error_shown(0), " SORT SPACE NOT AVAILABLE" + std::string(45, ' '));
    EXPECT_EQ(error_shown(1), " NO RECORDS FITTING REPORT CRITERIA" + std::string(35, ' '));
}

TEST_F(ReportRunTest, AProgramEndInsideTheRunStillClosesEverything) {
    sample.sort = true;
    EXPECT_EQ(run("s"), 3);  // the script runs out at the last key wait
    EXPECT_TRUE(sample.sort_begun);
}

// A printed report reads one moment of the books to its end; one on the screen reads the
// books afresh after each wait.
TEST_F(ReportRunTest, APrintedReportReadsOneMomentAndTheScreenReadsAfreshAfterAWait) {
    add_customer(1, "Acme Dental Group");
    int added = 90;
    // Each call adds one more customer, 90 and then 91. The counter is captured by reference, so
    // it carries on from the printed run to the screen run.
    sample.meanwhile = [&] {
        sql("INSERT INTO TK_SCCUS (number, name) VALUES ('  " + std::to_string(added++) + "', 'Meanwhile Co')");
    };
    EXPECT_EQ(run("p"), -1);
    EXPECT_EQ(sample.customers_before, 1);
    // Customer 90 is stored by now, yet the second count is still 1, although the reads were ended
    // in between.
    EXPECT_EQ(sample.customers_after, 1) << "the printed report saw another clerk's write";

    EXPECT_EQ(run("sx"), -1);
    EXPECT_EQ(sample.customers_before, 2);  // the printed report's moment ended with it
    EXPECT_EQ(sample.customers_after, 3);
}

TEST_F(ReportRunTest, AChoiceIsReadUntilOneOfItsKeysOrEscape) {
    // Keys outside the choices are read and dropped. The capital Y matches y and comes back in
    // lower case, while Escape ends the choice without being one of its keys.
    keys("x{F1}{Enter}Y");
    EXPECT_EQ(read_choice("yn"), 'y');
    keys("3{Down}2");
    EXPECT_EQ(read_choice("12"), '2');
    keys("a{Esc}");
    EXPECT_EQ(read_choice("pt"), KEY_ESCAPE_CODE);
    EXPECT_EQ(keys_left(), 0);
}

}  // namespace
