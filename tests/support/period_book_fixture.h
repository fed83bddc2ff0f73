// Report runs over the period book (period_book.h): the company loaded as start-up loads
// it, the printer captured, and the printed bytes and the screen pages of a run compared
// with the expected texts of tests/golden.
#pragma once

#include <string>
#include <vector>

#include "books_fixture.h"

class PeriodBookTest : public BooksTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One SQL statement on the books behind the engine's back.
    void sql(const std::string& statement) const;

    // Runs a report to its end on the script; every key must be used, every table and
    // window closed and the printer job ended once.
    void run(void (*report)(), const std::string& script);
    // The body window (rows 4 to 25) of each dump the last run made.
    std::vector<std::vector<std::string>> body_dumps();
    // The message line of the error window in a dump of the last run.
    std::string error_shown(size_t dump);

    void expect_printed(const std::string& golden);
    void expect_shown(const std::string& golden);

    // The keys that choose the book's period, 12/01/92 to 12/31/92, in the date dialog.
    static const char* const period_keys;

    // The text padded with blanks to a width, as a window row shows it.
    static std::string padded(const std::string& text, size_t width);

    std::string printed_;
    size_t first_line_ = 0;
};
