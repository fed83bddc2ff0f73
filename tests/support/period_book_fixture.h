// Report runs over the period book (period_book.h): the company loaded as start-up loads
// it, the printer captured, and the printed bytes and the screen pages of a run compared
// with the expected texts of tests/golden.
#pragma once

#include <string>
#include <vector>

#include "report_fixture.h"

class PeriodBookTest : public ReportTest {
protected:
    void SetUp() override;

    // The keys that choose the book's period, 12/01/92 to 12/31/92, in the date dialog.
    static const char* const period_keys;
};
