#include <sqlite3.h>

#include <string>

#include "period_book_fixture.h"
#include "platform/engine.h"
#include "reports/lists.h"

namespace {

using PeriodBook = PeriodBookTest;

// The book keeps the rules the billing screens keep: every bill's amount is its lines with
// their tax, and its balance its amount less its receipts.
TEST_F(PeriodBook, EveryBillAgreesWithItsLinesAndItsReceipts) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(engine_database_path(dir_.string()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const char* query =
        "SELECT coalesce(group_concat(trim(bill_number)), '') FROM TK_SCBHD h WHERE "
        "abs(h.bill_amount - (SELECT coalesce(sum(extension + tax), 0) FROM TK_SCBLN WHERE substr(line_key, 1, 5) = "
        "printf('%05d', CAST(h.bill_number AS INTEGER)))) >= 0.005 OR "
        "abs(h.balance_due - h.bill_amount + (SELECT coalesce(sum(amount), 0) FROM TK_SCREC WHERE "
        "substr(receipt_key, 1, 5) = printf('%05d', CAST(h.bill_number AS INTEGER)))) >= 0.005";
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, query, -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(PeriodBook, TheServicesListOfTheBook) {
    run(services_list_report, "p");
    expect_printed("services_list_period_book.printer.txt");
    printed_.clear();
    run(services_list_report, "s{Dump}{Enter}");
    expect_shown("services_list_period_book.screen.txt");
}

}  // namespace
