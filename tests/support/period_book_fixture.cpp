#include "period_book_fixture.h"

#include <sqlite3.h>

#include <cstring>

#include "period_book.h"
#include "platform/engine.h"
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

void PeriodBookTest::sql(const std::string& statement) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(engine_database_path(dir_.string()).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

