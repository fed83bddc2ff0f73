/*
 * Runs the period billing and tax reports with scripted keys and checks the bytes sent to the
 * printer or the dumped screens. A script opens with p for the printer or s for the screen; the
 * billing report then takes y or n for detail, and both reports take the two dates of the period.
 * Tests that need bills of their own add them to February 1993, where the book has none, so totals
 * and page positions follow from the added bills alone. printed_ is cleared before a case where an
 * earlier run would blur the comparison.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golden.h"
#include "period_book_fixture.h"
#include "reports/period_reports.h"
#include "reports/report_output.h"
#include "store/sort_block_limit.h"

namespace fs = std::filesystem;

namespace {

class PeriodReports : public PeriodBookTest {
protected:
    // A bill of the period after the book's, dated 02/01/93, with no lines.
    void add_february_bill(int number, const char* amount, const char* tax) {
        // Dates are stored as day numbers: 12/31/92 is 727563, so 02/01/93, 32 days later, is
        // 727595.
        sql("INSERT INTO TK_SCBHD VALUES (printf('%5d', " + std::to_string(number) +
            "), '   2', 'Casco Bay Realty', '', '', '', '', 0.0, '', 727595, 0, " + amount + ", " + tax + ", " +
            amount + ")");
    }
    // Lines of sequences first to last of a bill, each 1 x 2.00 of service 100, described
    // by the name and the sequence.
    void add_lines(int bill, int first, int last, const std::string& name = "Line") {
        // The line key is the bill in five digits and the sequence in two: bill 300, sequence 7
        // gives 0030007. The first sequence is inserted before the limit is tested, so last must
        // not be below first, or one line would still be added. The name goes into the SQL text as
        // it is and must hold no quote.
        sql("WITH RECURSIVE s(n) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT n + 1 FROM s WHERE n < " +
            std::to_string(last) + ") INSERT INTO TK_SCBLN SELECT printf('%05d%02d', " + std::to_string(bill) +
            ", n), '100', 1.0, '" + name + " ' || n, 'HR', 2.0, 0.0, 2.0 FROM s");
    }
    static const char* const february_keys;
};

// Typed after the p or s and, for the billing report, the y or n: first and last day of the
// period, each closed by Enter.
const char* const PeriodReports::february_keys = "2/1/93{Enter}2/28/93{Enter}";

// Report text as the printer receives it: each line end followed by a carriage return.
std::string on_printer(const std::string& text) {
    std::string bytes;
    for (char c : text) {
        bytes += c;
        if (c == '\n') bytes += '\r';
    }
    return bytes;
}

TEST_F(PeriodReports, TheTitlesAndTheDetailQuestion) {
    const struct {
        void (*report)();
        const char* keys;
        int column;
        const char* title;
    } cases[] = {
        {period_billing_report, "s{Dump}{Esc}", 25, "Period Specific Billing Report"},
        {tax_billed_report, "s{Dump}{Esc}", 25, "Period Specific TAX Report"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        run(c.report, c.keys);
        std::vector<std::string> lines = dump_lines();
        // Dumps of successive runs pile up, so the rows are counted from first_line_ and not from
        // the start of the list.
        EXPECT_EQ(dumped_text(lines, first_line_, 3, c.column, 30), padded(c.title, 30));
    }
    run(period_billing_report, "s{Dump}{Esc}");
    std::vector<std::string> lines = dump_lines();
    // The selections window: interior from row 8, column 10.
    EXPECT_EQ(dumped_text(lines, first_line_, 7, 11, 17), "Report Selections");
    EXPECT_EQ(dumped_text(lines, first_line_, 9, 11, 46), "  Full Bill Detail including line items (Y/N)?");
}

TEST_F(PeriodReports, EscapeAtAnyQuestionEndsWithoutAKeyWait) {
    // The billing cases stop at the detail question, after keys that do not answer it (x and F1),
    // at the first date and at the second. The tax report has no detail question, so its dates
    // follow the p directly.
    const struct {
        void (*report)();
        const char* keys;
    } cases[] = {
        {period_billing_report, "p{Esc}"},  {period_billing_report, "px{F1}{Esc}"},
        {period_billing_report, "py{Esc}"}, {period_billing_report, "pn12/1/92{Enter}{Esc}"},
        {tax_billed_report, "p{Esc}"},      {tax_billed_report, "p12/1/92{Enter}{Esc}"},
        {period_billing_report, "s{Esc}"},  {tax_billed_report, "s{Esc}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        printed_.clear();
        run(c.report, c.keys);
        // Choosing the printer sends one carriage return before the questions are answered, so it
        // is there even when Escape ends the report at once. On the screen nothing is printed.
        EXPECT_EQ(printed_, c.keys[0] == 'p' ? "\r" : "");
    }
}

// The summary and the detail end in their empty totals, the tax report in its headings.
TEST_F(PeriodReports, APeriodWithoutBillsGivesError38AfterTheTotals) {
    const struct {
        void (*report)();
        const char* choice;
        const char* golden;
        const char* first_line;
        const char* totals;
    } cases[] = {
        {period_billing_report, "n", "period_billing_summary", "12/01/92   102",
         "                                                        -----------  ----------\n"
         "** TOTALS                                                      0.00        0.00\n"},
        {period_billing_report, "y", "period_billing_detail", "12/01/92   102",
         "                                             ----------------------------------\n"
         "                      ** TOTAL ALL BILLS            0.00        0.00       0.00\n"},
        {tax_billed_report, "", "tax_billed", "12/01/92    102", ""},
    };
    sql("DELETE FROM TK_SCBHD WHERE bill_date BETWEEN 727533 AND 727563");  // 12/01/92 to 12/31/92
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        printed_.clear();
        // The tax report's choice is empty because it asks no detail question. The closing Enter
        // answers the error.
        run(c.report, std::string("p") + c.choice + period_keys + "{Enter}");
        // The headings come from the golden file, cut where its first bill starts; the empty
        // totals and the form feed are put behind them.
        EXPECT_EQ(printed_, golden_printer_bytes_before(c.golden, c.first_line) + on_printer(c.totals) + "\f");
        // The dump is taken while the error stands. The screen run needs one Enter more than the
        // printer run to come to its end.
        run(c.report, std::string("s") + c.choice + period_keys + "{Dump}{Enter}{Enter}");
        EXPECT_EQ(error_shown(0), padded(" NO RECORDS FITTING REPORT CRITERIA", 70));
    }
}

TEST_F(PeriodReports, TheTaxPercentageIsZeroWhenTheBillsCancelOut) {
    // The percentage is tax over amount: 105 - 42 = 63 billed with 5 - 2 = 3 tax gives 4.76. In
    // the first two cases the amount is 0, which cannot divide, and 0.00 is shown even where 1.00
    // of tax is left.
    const struct {
        const char* second_amount;
        const char* second_tax;
        const char* totals;
    } cases[] = {
        {"-105.0", "-5.0", "TOTALS          (TAX is  0.00% of Amount billed)              0.00         0.00\n"},
        {"-105.0", "-4.0", "TOTALS          (TAX is  0.00% of Amount billed)              0.00         1.00\n"},
        {"-42.0", "-2.0", "TOTALS          (TAX is  4.76% of Amount billed)             63.00         3.00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.totals);
        // Bill numbers are text padded to five places, so comparing them as text orders them as
        // numbers. Bills 108 and 109 of the case before must go, as they are inserted again below.
        sql("DELETE FROM TK_SCBHD WHERE bill_number > '  107'");
        add_february_bill(108, "105.0", "5.0");
        add_february_bill(109, c.second_amount, c.second_tax);
        printed_.clear();
        run(tax_billed_report, std::string("p") + february_keys);
        std::string expected_end = on_printer(c.totals) + "\f";
        // Without this check a short output would make the unsigned subtraction below wrap round,
        // and substr would throw instead of the test failing plainly.
        ASSERT_GE(printed_.size(), expected_end.size());
        EXPECT_EQ(printed_.substr(printed_.size() - expected_end.size()), expected_end);
    }
}

// A bill that starts where fewer than four lines are left moves to the next page; one
// that starts with four left stays. Bills without lines take four lines each.
TEST_F(PeriodReports, InDetailABillMovesToANewPageWhenFewerThanFourLinesRemain) {
    const struct {
        int first_bill_lines;
        int last_bill_line;  // the line the last bill would start on
        bool moves;
    } cases[] = {
        {1, 57, true},
        {0, 56, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last_bill_line);
        sql("DELETE FROM TK_SCBHD WHERE bill_number > '  107'");
        sql("DELETE FROM TK_SCBLN WHERE line_key > '00107'");
        for (int bill = 200; bill <= 212; ++bill) add_february_bill(bill, "2.0", "0.0");
        // The guard is needed because add_lines inserts its first sequence even when last is
        // smaller.
        if (c.first_bill_lines) add_lines(200, 0, c.first_bill_lines - 1);
        printed_.clear();
        run(period_billing_report, std::string("py") + february_keys);
        size_t last_bill = printed_.find("02/01/93   212");
        size_t form_feed = printed_.find('\f');
        ASSERT_NE(last_bill, std::string::npos);
        // Where the bill stays, the first form feed comes after it, so the comparison is false.
        // Where it moves, the feed that ends page one comes before it.
        EXPECT_EQ(form_feed < last_bill, c.moves);
        std::string before = printed_.substr(0, last_bill);
        EXPECT_EQ(std::count(before.begin(), before.end(), '\n') - (c.moves ? 7 : 0), 7 + c.last_bill_line - 8)
            << "heading rows and the lines before the last bill";
    }
}

// Sequences 0 to 99 are listed; a bill whose lines stop at a missing sequence shows those
// before it.
TEST_F(PeriodReports, InDetailABillShowsItsLinesUpToTheFirstMissingSequence) {
    add_february_bill(300, "200.0", "0.0");
    // Sequence 99 is the highest that the two digits of the line key can hold.
    add_lines(300, 0, 99);
    add_february_bill(301, "4.0", "0.0");
    add_lines(301, 0, 1, "Gap");
    // Sequence 2 is left out, so Gap 3 and Gap 4 must not appear. Their 4.00 is in neither total:
    // bill 301 shows 4.00 for its first two lines, and the report 200.00 + 4.00.
    add_lines(301, 3, 4, "Gap");
    run(period_billing_report, std::string("py") + february_keys);
    EXPECT_NE(printed_.find("   1.00 HR Line 99                           2.00   0.00        2.00\n"),
              std::string::npos);
    EXPECT_NE(printed_.find("** BILL   300 TOTALS           0.00      200.00     200.00\n"), std::string::npos);
    EXPECT_NE(printed_.find("Gap 1 "), std::string::npos);
    EXPECT_EQ(printed_.find("Gap 3 "), std::string::npos);
    EXPECT_NE(printed_.find("** BILL   301 TOTALS           0.00        4.00       4.00\n"), std::string::npos);
    EXPECT_NE(printed_.find("** TOTAL ALL BILLS            0.00      204.00     204.00\n"), std::string::npos);
}

TEST_F(PeriodReports, ATextOnlyLineShowsOnlyItsDescriptionButItsExtensionCounts) {
    add_february_bill(300, "7.5", "0.0");
    // An empty service code makes the line text only. Its price of 3.00 and tax of 1.00 are given
    // so that the test would see them if they were shown or totalled; the tax total stays 0.00
    // while the 7.50 counts.
    sql("INSERT INTO TK_SCBLN VALUES ('0030000', '', 0.0, 'Carried over', 'HR', 3.0, 1.0, 7.5)");
    run(period_billing_report, std::string("py") + february_keys);
    // The line ends on both sides are part of the search, which proves that the row holds nothing
    // but the description.
    EXPECT_NE(printed_.find("\n\r           Carried over                       \n\r"), std::string::npos);
    EXPECT_NE(printed_.find("** BILL   300 TOTALS           0.00        7.50       7.50\n"), std::string::npos);
}

TEST_F(PeriodReports, EscapeWhilePrintingOrAtAScreenPageBreakAbandonsTheReport) {
    // On the screen Escape answers the wait at the first or the second page break. A printer run
    // has no such wait, so its scripts mark the key with {Ahead}; just the opening carriage return
    // has gone out by then.
    const struct {
        void (*report)();
        std::string keys;
        const char* printed;
    } cases[] = {
        {period_billing_report, std::string("pn") + period_keys + "{Ahead}{Esc}", "\r"},
        {period_billing_report, std::string("py") + period_keys + "{Ahead}{Esc}", "\r"},
        {tax_billed_report, std::string("p") + period_keys + "{Ahead}{Esc}", "\r"},
        {period_billing_report, std::string("sy") + period_keys + "{Esc}", ""},
        {period_billing_report, std::string("sy") + period_keys + "{Enter}{Esc}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        printed_.clear();
        run(c.report, c.keys);
        EXPECT_EQ(printed_, c.printed);
        EXPECT_EQ(report_aborted, 1);
    }
}

// The books order the bills: neither sort space nor sort files are needed.
TEST_F(PeriodReports, TheTaxReportNeedsNoSortSpaceNorSortFiles) {
    sort_set_block_limit(0);
    // Files cannot be created in /proc, which the trial open confirms before sort files are sent
    // there. On a system without it the test still runs, with the block limit of 0 alone.
    if (fs::exists("/proc") && !std::ofstream("/proc/SORT0.$$$")) put_sort_files_in("/proc");
    run(tax_billed_report, std::string("p") + period_keys);
    EXPECT_EQ(printed_, golden_printer_bytes("tax_billed"));
}

}  // namespace
