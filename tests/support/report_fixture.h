// Report runs over a data directory of their own: the printer captured, the report period
// and range not chosen yet, and what a run printed and showed read back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "books_fixture.h"

class ReportTest : public BooksTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a report to its end on the script; every key must be used, every table and
    // window closed and the printer job ended once.
    void run(void (*report)(), const std::string& script);
    // The body window (screen rows 4 to 25) of each dump the last run made.
    std::vector<std::vector<std::string>> body_dumps();
    // The message line of the error window in a dump of the last run.
    std::string error_shown(size_t dump);
    // A screen row of a dump of the last run, whole.
    std::string dumped_row(size_t dump, int row);

    // The sort's temporary files go to this directory (TMP) until the test ends.
    void put_sort_files_in(const char* directory);

    // The text padded with blanks to a width, as a window row shows it.
    static std::string padded(const std::string& text, size_t width);

    std::string printed_;
    size_t first_line_ = 0;
    bool captured_ = true;  // false: the printer's own destination, whose job ends are not counted

private:
    std::optional<std::string> saved_tmp_;
    bool tmp_changed_ = false;
};
