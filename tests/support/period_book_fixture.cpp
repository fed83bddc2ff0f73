/*
 * Loads the period book's SQL on top of the report fixture, then fetches the company and makes its
 * code current.
 */
#include "period_book_fixture.h"

#include <cstring>

#include "golden.h"
#include "store/company.h"
#include "store/records.h"

const char* const PeriodBookTest::period_keys = "12/1/92{Enter}12/31/92{Enter}";

void PeriodBookTest::SetUp() {
    ReportTest::SetUp();
    sql(golden_book_sql("period"));
    ASSERT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));  // the company as start-up loads it
    std::strcpy(current_company_code, company_rec.code);
}
