// The aging report and the statements over a data directory of their own: the company
// loaded as start-up loads it, the printer captured, the report period and range not
// chosen yet, with a helper for bills and their receipts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report_fixture.h"

struct BookReceipt {
    const char* date;  // MM/DD/YY
    double amount;
    int16_t kind;
};

class ReceivablesReportTest : public ReportTest {
protected:
    void SetUp() override;

    // A bill header and its receipts from sequence 0; the date typed as MM/DD/YY or MM/DD/YYYY.
    static void add_book_bill(long number, int customer, const char* ship_name, const char* date, double amount,
                              double balance, const std::vector<BookReceipt>& receipts = {});
};
