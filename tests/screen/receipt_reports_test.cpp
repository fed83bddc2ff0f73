/*
 * Runs the receipt activity and credit allocation reports with scripted keys and checks their
 * screen pages, printed bytes and error messages. A script begins with s for the screen or p for
 * the printer, followed by the first and last date of the period. Screen output is read from
 * captures and printer output from printed_, which gathers text until a test clears it. Most of
 * the tests put both reports through the same loop.
 */
#include <string>
#include <vector>

#include "golden.h"
#include "period_book_fixture.h"
#include "reports/receipt_reports.h"
#include "reports/report_output.h"
#include "store/records.h"
#include "store/sort_block_limit.h"

namespace {

class ReceiptReports : public PeriodBookTest {
protected:
    // Receipts of bill 107 on sequences 1 to count, dated 02/01/93, of the kind.
    void add_february_receipts(int count, int kind) {
        // The key is the five-digit bill number followed by a two-digit sequence, so count must
        // stay within 99. The amount equals the sequence, which lets a test tell the receipts
        // apart. The first row comes from the seed of the recursion, so even a count of 0 would
        // store one receipt.
        sql("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " + std::to_string(count) +
            ") INSERT INTO TK_SCREC SELECT printf('00107%02d', n), " + std::to_string(kind) +
            ", 727595, n, 0, 0 FROM s");
    }
    static const char* const february_keys;
};

const char* const ReceiptReports::february_keys = "2/1/93{Enter}2/28/93{Enter}";

TEST_F(ReceiptReports, TheTitlesAndEscapeInTheDates) {
    const struct {
        void (*report)();
        const char* title;
    } cases[] = {
        {receipt_activity_report, "Receipt Activity Report"},
        {credit_allocation_report, "Credit Allocation Report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        run(c.report, "s{Dump}{Esc}");
        std::vector<std::string> lines = dump_lines();
        // The width of 24 is that of the longer title, and the shorter one is padded to match.
        EXPECT_EQ(dumped_text(lines, first_line_, 3, 29, 24), padded(c.title, 24));
        // {Esc} is tried at the first date and at the second. In both places the printer has
        // received a lone carriage return and no heading.
        for (const char* keys : {"p{Esc}", "p12/1/92{Enter}{Esc}"}) {
            printed_.clear();
            run(c.report, keys);
            EXPECT_EQ(printed_, "\r");
        }
    }
}

TEST_F(ReceiptReports, NoReceiptOfTheKindInThePeriodGivesError38AfterTheHeadings) {
    const struct {
        void (*report)();
        const char* golden;
        const char* first_line;
        const char* dates;
    } cases[] = {
        {receipt_activity_report, "receipt_activity", "12/01/92    99", "12/19/92{Enter}12/30/92{Enter}"},
        {credit_allocation_report, "credit_allocation", "12/22/92    104", "12/1/92{Enter}12/21/92{Enter}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        printed_.clear();
        run(c.report, std::string("p") + c.dates + "{Enter}");
        // The expected headings are cut off just before the line with the period, because the
        // recorded report covers other dates than this run.
        std::string headings = golden_printer_bytes_before(c.golden, "From  12/01/92  to  12/31/92");
        EXPECT_EQ(printed_.substr(0, headings.size()), headings);
        EXPECT_EQ(printed_.substr(printed_.size() - 4), "-\n\r\f") << "the rule, then the form feed";
        run(c.report, std::string("s") + c.dates + "{Dump}{Enter}{Enter}");
        EXPECT_EQ(error_shown(0), padded(" NO RECORDS FITTING REPORT CRITERIA", 70));
    }
}

// Twelve receipts fill lines 8 to 19 of the screen; the thirteenth, with three lines left,
// starts the next page.
TEST_F(ReceiptReports, ANewPageStartsBeforeAReceiptWhenFewerThanFourLinesRemain) {
    add_february_receipts(13, RECEIPT_PAYMENT);
    run(receipt_activity_report, std::string("s") + february_keys + "{Dump}{Enter}{Dump}{Enter}");
    std::vector<std::vector<std::string>> pages = body_dumps();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][18].substr(0, 15), "02/01/93   107 ") << "the twelfth receipt on line 19";
    EXPECT_EQ(pages[0][19], std::string(80, ' '));
    EXPECT_EQ(pages[1][7].substr(0, 15), "02/01/93   107 ");
    EXPECT_EQ(pages[1][7].substr(68, 11), "      13.00");
    EXPECT_EQ(pages[1][9].substr(0, 24), "TOTAL DISCOUNTS/RECEIPTS");
}

TEST_F(ReceiptReports, AnyKindButPaymentsAndAllocationsCountsAsADiscount) {
    // Kind 7 is neither a payment nor an allocation. The amounts 1.00 and 2.00 must add up to 3.00
    // in the discount total and leave the receipt total at 0.00.
    add_february_receipts(2, 7);
    run(receipt_activity_report, std::string("p") + february_keys);
    EXPECT_NE(printed_.find("02/01/93   107    2 Casco Bay Realty                        1.00\n"), std::string::npos);
    EXPECT_NE(printed_.find("TOTAL DISCOUNTS/RECEIPTS                                    3.00           0.00\n"),
              std::string::npos);
}

TEST_F(ReceiptReports, EscapeWhilePrintingOrAtAScreenPageBreakAbandonsTheReport) {
    // Thirty receipts are enough for a second page break, which the last case needs: it passes the
    // first break with {Enter} and escapes at the next.
    add_february_receipts(30, RECEIPT_ALLOCATION);
    const struct {
        void (*report)();
        std::string keys;
        const char* printed;
    } cases[] = {
        {receipt_activity_report, std::string("p") + period_keys + "{Ahead}{Esc}", "\r"},
        {credit_allocation_report, std::string("p") + period_keys + "{Ahead}{Esc}", "\r"},
        {credit_allocation_report, std::string("s") + february_keys + "{Esc}", ""},
        {credit_allocation_report, std::string("s") + february_keys + "{Enter}{Esc}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        printed_.clear();
        run(c.report, c.keys);
        EXPECT_EQ(printed_, c.printed);
        EXPECT_EQ(report_aborted, 1);
    }
}

TEST_F(ReceiptReports, NoSortSpaceGivesErrors36And38) {
    // With no blocks allowed the sort cannot hold a record, so error 36 is followed by error 38,
    // as if nothing had matched the period.
    sort_set_block_limit(0);
    for (void (*report)() : {receipt_activity_report, credit_allocation_report}) {
        run(report, std::string("s") + period_keys + "{Dump}{Enter}{Dump}{Enter}{Enter}");
        EXPECT_EQ(error_shown(0), padded(" SORT SPACE NOT AVAILABLE", 70));
        EXPECT_EQ(error_shown(1), padded(" NO RECORDS FITTING REPORT CRITERIA", 70));
    }
}

}  // namespace
