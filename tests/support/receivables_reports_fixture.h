// The aging report and the statements over a data directory of their own: the company
// loaded as start-up loads it, the printer captured, the report period and range not
// chosen yet, with helpers for customers, bills and receipts and for the output compared
// with the golden files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "books_fixture.h"

struct BookReceipt {
    const char* date;  // MM/DD/YY
    double amount;
    int16_t kind;
};

class ReceivablesReportTest : public BooksTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void add_full_customer(int number, const char* name, const char* address, const char* city,
                                  const char* state, const char* zip);
    // A bill header and its receipts from sequence 0; the date typed as MM/DD/YY or MM/DD/YYYY.
    static void add_book_bill(long number, int customer, const char* ship_name, const char* date, double amount,
                              double balance, const std::vector<BookReceipt>& receipts = {});
    static int32_t day(const char* date);

    // Runs a report to its end on the script; every key must be used, every table and
    // window closed and the printer job ended once.
    void run(void (*report)(), const std::string& script);
    // The body window (screen rows 4 to 25) of each dump the last run made.
    std::vector<std::vector<std::string>> body_dumps();
    void expect_printed(const std::string& golden);
    void expect_shown(const std::string& golden);
    // The message line of the error window of a dump of the last run.
    std::string error_shown(size_t dump);
    // A screen row of a dump of the last run, whole.
    std::string dumped_row(size_t dump, int row);

    static std::string padded(const std::string& text, size_t width);

    std::string printed_;
    size_t first_line_ = 0;
};
