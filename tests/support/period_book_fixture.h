// Report runs over the period book (tests/golden/books/period.sql): the company loaded as
// start-up loads it and the printer captured.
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
