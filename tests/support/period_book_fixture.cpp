#include "period_book_fixture.h"

#include <cstring>

#include "period_book.h"
#include "store/company.h"
#include "store/records.h"

const char* const PeriodBookTest::period_keys = "12/1/92{Enter}12/31/92{Enter}";

void PeriodBookTest::SetUp() {
    ReportTest::SetUp();
    add_company("Harbor Light Services", 108);
    add_period_book([this](const std::string& statement) { sql(statement); });
    ASSERT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));  // the company as start-up loads it
    std::strcpy(current_company_code, company_rec.code);
}

