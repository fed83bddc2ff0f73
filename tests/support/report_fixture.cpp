/*
 * Runs a report on a script of keys and checks that it left nothing open, then lets the test read
 * the screens it dumped. The dump lines of a test pile up, so run notes where its own begin, and
 * the reading methods count on from there in blocks of 25 lines. Set-up resets the global period,
 * range and abort flag, and tear-down puts back the printer, sort and TMP settings.
 */
#include "report_fixture.h"

#include <stdlib.h>

#include <cstdlib>

#include "platform/printer_capture.h"
#include "reports/report_output.h"
#include "store/records.h"
#include "store/sort_block_limit.h"
#include "store/tables.h"
#include "ui/screen.h"

namespace {

constexpr int BODY_FIRST_ROW = 4;
constexpr int BODY_ROWS = 22;

}  // namespace

void ReportTest::SetUp() {
    BooksTest::SetUp();
    printer_capture(&printed_);
    date_from = date_to = 0;
    range_from = range_to = 0;
    report_aborted = 0;
}

void ReportTest::TearDown() {
    // TMP is touched only when a test changed it; an empty saved value then means that it was not
    // set before, so it is removed again.
    if (tmp_changed_) {
        if (saved_tmp_)
            setenv("TMP", saved_tmp_->c_str(), 1);
        else
            unsetenv("TMP");
    }
    printer_capture_off();
    sort_set_block_limit(51200);
    BooksTest::TearDown();
}

void ReportTest::run(void (*report)(), const std::string& script) {
    first_line_ = dump_lines().size();
    keys(script);
    // The count is taken before the run, as only its growth by one tells that this report ended
    // its job.
    int job_ends = printer_capture_job_ends();
    EXPECT_EQ(ended_with(report), -1);
    EXPECT_EQ(keys_left(), 0) << script;
    for (int slot = 0; slot < TABLE_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << "slot " << slot;
    // Window 0 is left out of the check.
    for (int n = 1; n < WINDOW_COUNT; ++n) EXPECT_EQ(window_table[n].bottom, 0) << "window " << n;
    if (captured_) {
        EXPECT_EQ(printer_capture_job_ends(), job_ends + 1);
    }
}

std::vector<std::vector<std::string>> ReportTest::body_dumps() {
    std::vector<std::string> lines = dump_lines();
    std::vector<std::vector<std::string>> pages;
    // Only whole dumps count. Dump 2 begins 50 lines after first_line_, and its body is rows 4 to
    // 25, as 4 + 22 = 26 is the first row left out.
    for (size_t first = first_line_; first + 25 <= lines.size(); first += 25) {
        pages.emplace_back();
        for (int row = BODY_FIRST_ROW; row < BODY_FIRST_ROW + BODY_ROWS; ++row)
            pages.back().push_back(as_cp437(dumped_text(lines, first, row, 1, 80)));
    }
    return pages;
}

std::string ReportTest::error_shown(size_t dump) {
    return dumped_text(dump_lines(), first_line_ + dump * 25, 22, 4, 70);
}

std::string ReportTest::dumped_row(size_t dump, int row) {
    return as_cp437(dumped_text(dump_lines(), first_line_ + dump * 25, row, 1, 80));
}

// The text must not be longer than the width, since the difference is unsigned.
std::string ReportTest::padded(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

void ReportTest::put_sort_files_in(const char* directory) {
    // Only the first call saves the old value; a second one would otherwise save the directory set
    // by the first.
    if (!tmp_changed_) {
        if (const char* tmp = std::getenv("TMP")) saved_tmp_ = tmp;
        tmp_changed_ = true;
    }
    setenv("TMP", directory, 1);
}
