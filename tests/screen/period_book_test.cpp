#include <string>

#include "period_book_fixture.h"
#include "platform/engine.h"

namespace {

using PeriodBook = PeriodBookTest;

// The book keeps the rules the billing screens keep: every bill's amount is its lines with
// their tax, and its balance its amount less its receipts.
TEST_F(PeriodBook, EveryBillAgreesWithItsLinesAndItsReceipts) {
    EXPECT_EQ(query("SELECT coalesce(group_concat(trim(bill_number)), '') || '.' FROM TK_SCBHD h WHERE "
                    "abs(h.bill_amount - (SELECT coalesce(sum(extension + tax), 0) FROM TK_SCBLN WHERE "
                    "substr(line_key, 1, 5) = printf('%05d', CAST(h.bill_number AS INTEGER)))) >= 0.005 OR "
                    "abs(h.balance_due - h.bill_amount + (SELECT coalesce(sum(amount), 0) FROM TK_SCREC WHERE "
                    "substr(receipt_key, 1, 5) = printf('%05d', CAST(h.bill_number AS INTEGER)))) >= 0.005"),
              ".");  // the numbers of the bills that disagree, none; the dot tells them from a failed query
}

}  // namespace
