/*
 * Runs the two bill utilities, marking bills as printed and clearing their balances, from scripted
 * keys, then checks both the screens and the stored bill headers. Each {Dump} or {DumpAttr} in a
 * script adds 25 lines to one growing dump, and a test finds a screen by its offset there: 0 for
 * the first, 25 for the second and so on. Later runs within a test append to the same dump. Stored
 * values are read back through the global bill header record, so they are copied out before being
 * compared.
 */
#include <string>
#include <vector>

#include "store/records.h"
#include "utilities_fixture.h"
#include "utils/mark_and_clear.h"

namespace {

// Both windows' interiors start at screen row 5, column 5.
int row(int r) { return 4 + r; }
// An argument of 0 gives the frame itself, at row or column 4, which is how the titles and corners
// are addressed.
int col(int c) { return 4 + c; }

struct Stored {
    int16_t printed;
    double amount, balance;
};

class MarkAndClear : public UtilitiesTest {
protected:
    void mark(const std::string& script) { run_action(mark_bills_printed, script); }
    void clear(const std::string& script) { run_action(clear_bill_balances, script); }

    // 101 open, 102 a credit bill already printed, 103 paid.
    void add_book() {
        // The arguments are the number, the bill amount and the balance due, so 102 has a balance
        // of -20 against an amount of 50.
        add_bill(101, 100, 100);
        add_bill(102, 50, -20);
        add_bill(103, 30, 0);
        // Bill numbers are stored right-aligned in five characters; without the two leading blanks
        // the update would match no row.
        sql("UPDATE TK_SCBHD SET printed = 1 WHERE bill_number = '  102'");
    }

    // The lookup has to come first because it loads bill_header_rec, from which the three fields
    // are then copied. A missing bill fails the expectation but does not stop the test.
    static Stored stored(long number) {
        EXPECT_TRUE(bill(number)) << number;
        return {bill_header_rec.printed, bill_header_rec.bill_amount, bill_header_rec.balance_due};
    }
    static void expect_stored(long number, Stored expected) {
        Stored s = stored(number);
        EXPECT_EQ(s.printed, expected.printed) << number;
        EXPECT_EQ(s.amount, expected.amount) << number;
        EXPECT_EQ(s.balance, expected.balance) << number;
    }

    // Makes the database abort updates of this one bill while other bills can still be written.
    // The number is compared as text, so it must be passed with its leading blanks. The trigger
    // stays for the rest of the test, so add the bills and make any direct updates before calling
    // this.
    void refuse_update_of(const char* bill_number) {
        sql(std::string("CREATE TRIGGER refuse BEFORE UPDATE ON TK_SCBHD WHEN OLD.bill_number = '") + bill_number +
            "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
};

const char* const BILL_101 = "BILL NO.:   101    DATE: 12/15/92    AMT:     100.00";

TEST_F(MarkAndClear, MarkingAllWritesEveryBillAndCountsThem) {
    add_book();
    // The first y answers the ALL question. Four captures give 100 lines: question text at 0, its
    // colours at 25, result text at 50, its colours at 75.
    mark("{Dump}{DumpAttr}y{Dump}{DumpAttr}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(shows(lines, 0, row(0), col(0) + 2, "Mark Bills"));
    EXPECT_TRUE(shows(lines, 0, row(5), col(5), "Mark ALL Unprinted Bills as Printed (Y/N)?"));
    EXPECT_EQ(dumped_attr(lines, 25, row(5), col(5)), "30");  // the window's colour
    EXPECT_TRUE(shows(lines, 50, row(10), col(1), "    BILL NO.:   103    DATE: 12/15/92    AMT:      30.00"));
    EXPECT_TRUE(shows(lines, 50, row(11), col(1), "CUSTOMER: (   1) Acme Dental Group"));
    // Bill 102 was printed beforehand and is still counted as marked, hence 3 and not 2.
    EXPECT_TRUE(shows(lines, 50, row(12), col(5), "Bills Processed =     3   Bills Marked =     3"));
    EXPECT_TRUE(shows(lines, 50, row(14), col(22), "*** COMPLETED ***"));
    // Row 8 holds the question asked for each bill when marking one by one, so it must stay blank
    // here.
    EXPECT_TRUE(shows(lines, 50, row(8), col(1), std::string(66, ' ')));
    for (int r : {10, 11, 12, 14}) EXPECT_EQ(dumped_attr(lines, 75, row(r), col(22)), "30") << r;
    expect_stored(101, {1, 100, 100});
    expect_stored(102, {1, 50, -20});
    expect_stored(103, {1, 30, 0});
}

TEST_F(MarkAndClear, MarkingBillByBillAsksForEachAndTakesEitherCase) {
    add_book();
    // add_book leaves 102 printed; resetting it lets the N given for 102 be told from a mark.
    sql("UPDATE TK_SCBHD SET printed = 0");
    // The n declines marking all, y marks 101 and N passes over 102. At 103 the x and {Enter} are
    // no answer, so the question stays until Y. That makes three processed and two marked.
    mark("n{Dump}y{Dump}Nx{Enter}Y{Dump}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    EXPECT_TRUE(shows(lines, 0, row(8), col(1), "MARK THIS BILL AS PRINTED (Y/N)?"));
    EXPECT_TRUE(shows(lines, 0, row(10), col(5), BILL_101));
    EXPECT_TRUE(shows(lines, 0, row(12), col(1), std::string(66, ' ')));
    EXPECT_TRUE(shows(lines, 25, row(10), col(5), "BILL NO.:   102    DATE: 12/15/92    AMT:      50.00"));
    EXPECT_TRUE(shows(lines, 50, row(12), col(5), "Bills Processed =     3   Bills Marked =     2"));
    EXPECT_TRUE(shows(lines, 50, row(14), col(22), "*** COMPLETED ***"));
    EXPECT_EQ(stored(101).printed, 1);
    EXPECT_EQ(stored(102).printed, 0);
    EXPECT_EQ(stored(103).printed, 1);
}

TEST_F(MarkAndClear, EscapeInMarkingEndsWithTheCountsSoFar) {
    add_book();
    // Escape at the first question leaves both counts at 0. In the second case n chooses bill by
    // bill, y marks 101 and Escape leaves at 102, which does not count as processed, so both
    // counts are 1.
    const struct {
        const char* keys;
        const char* counts;
        int16_t printed_101;
    } cases[] = {
        {"{Esc}", "Bills Processed =     0   Bills Marked =     0", 0},
        {"ny{Esc}", "Bills Processed =     1   Bills Marked =     1", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The dump keeps the screens of the earlier case, so this run's first screen starts at the
        // present line count.
        size_t first = dump_lines().size();
        mark(std::string(c.keys) + "{Dump}{Enter}");
        auto lines = dump_lines();
        EXPECT_TRUE(shows(lines, first, row(12), col(5), c.counts));
        EXPECT_TRUE(shows(lines, first, row(14), col(22), "*** COMPLETED ***"));
        EXPECT_EQ(stored(101).printed, c.printed_101);
        EXPECT_EQ(stored(103).printed, 0);
    }
}

TEST_F(MarkAndClear, AnEmptyTableGivesCountsOf0) {
    mark("y{Dump}{Enter}");
    clear("ay{Dump}{Enter}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, row(12), col(5), "Bills Processed =     0   Bills Marked =     0"));
    EXPECT_TRUE(shows(lines, 25, row(15), col(5), "Bills Processed =     0   Bills Cleared =     0"));
}

TEST_F(MarkAndClear, ARefusedWriteUndoesTheWholeRunAllAtOnce) {
    add_book();
    // Bill 101 comes before the refused 102, so unchanged books and a processed count of 0 show
    // that the work on 101 was undone too.
    refuse_update_of("  102");
    const std::string before = books();
    const struct {
        void (*action)();
        const char* keys;
        int counts_row;
        const char* counts;
    } runs[] = {
        {mark_bills_printed, "y", 12, "Bills Processed =     0   Bills Marked =     0"},
        {clear_bill_balances, "ay", 15, "Bills Processed =     0   Bills Cleared =     0"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.counts);
        size_t first = dump_lines().size();
        // The first dump catches the error window, {Enter} closes it, the second dump catches the
        // summary and the last {Enter} leaves it.
        run_action(r.action, std::string(r.keys) + "{Dump}{Enter}{Dump}{Enter}");
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        // The error title is on screen row 20, index 19 of the dump. The status after the slash is
        // left out of the comparison.
        EXPECT_TRUE(contains(lines[first + 19], "$$$ ERROR 17 / ")) << lines[first + 19];
        EXPECT_TRUE(shows(lines, first, 22, 4, " ERROR Updating BILL HEADER Record"));
        EXPECT_TRUE(shows(lines, first + 25, row(r.counts_row), col(5), r.counts));
        EXPECT_EQ(books(), before);
    }
}

TEST_F(MarkAndClear, ARefusedWriteBillByBillIsReportedAndNotCounted) {
    add_book();
    sql("UPDATE TK_SCBHD SET printed = 0");
    refuse_update_of("  102");
    // The n chooses bill by bill, the first y marks 101 and the second meets the refusal at 102.
    // {Enter} closes the error, and the run goes on to 103 instead of stopping.
    mark("nyy{Dump}{Enter}y{Dump}{Enter}");
    // Here s chooses selection and the first y confirms it; the next two y keys answer for 101 and
    // 102, and the last one, after the error, for 103.
    clear("syyy{Enter}y{Dump}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    EXPECT_TRUE(contains(lines[19], "$$$ ERROR 17 / ")) << lines[19];
    EXPECT_TRUE(shows(lines, 25, row(12), col(5), "Bills Processed =     3   Bills Marked =     2"));
    EXPECT_TRUE(shows(lines, 50, row(15), col(5), "Bills Processed =     3   Bills Cleared =     2"));
    expect_stored(101, {1, 100, 0});
    // Bill 102 counts as processed in both runs but keeps its old flag and balance.
    expect_stored(102, {0, 50, -20});
    expect_stored(103, {1, 30, 0});
}

TEST_F(MarkAndClear, ClearScreenWarnsAndAsksTwice) {
    clear("{Dump}{DumpAttr}a{Dump}{DumpAttr}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(shows(lines, 0, row(0), col(0) + 2, "Clear Bills"));
    EXPECT_TRUE(shows(lines, 0, row(2), col(5), "$$ WARNING: CLEARING OF BILL TOTALS ALSO CLEARS CUSTOMER"));
    EXPECT_TRUE(shows(lines, 0, row(3), col(1), "       TOTALS OF THOSE BILL AMOUNTS. IF YOU ARE ACTIVELY TRACKING"));
    EXPECT_TRUE(shows(lines, 0, row(4), col(1), "       RECEIVABLES YOU WILL LOOSE INFORMATION THAT APPLIES TO"));
    EXPECT_TRUE(shows(lines, 0, row(5), col(1), "       THE INDIVIDUAL AND OVERALL ACCOUNTS RECEIVABLE."));
    EXPECT_TRUE(shows(lines, 0, row(7), col(5), "CLEAR BILL TOTALS: ALL -or- BY SELECTION (A/S)?  "));
    EXPECT_TRUE(shows(lines, 0, row(19), col(0), "\xC0\xC4"));
    for (int r : {2, 3, 4, 5}) EXPECT_EQ(dumped_attr(lines, 25, row(r), col(8)), "3E") << r;
    EXPECT_EQ(dumped_attr(lines, 25, row(7), col(5)), "3F");
    EXPECT_TRUE(shows(lines, 50, row(7), col(5), "CLEAR BILL TOTALS: ALL -or- BY SELECTION (A/S)? A"));
    EXPECT_TRUE(shows(lines, 50, row(9), col(5), "** READY TO CLEAR ALL BILL TOTALS **"));
    EXPECT_TRUE(shows(lines, 50, row(10), col(5), "ARE YOU SURE (Y/N)?"));
    EXPECT_EQ(dumped_attr(lines, 75, row(9), col(5)), "3F");
    EXPECT_EQ(dumped_attr(lines, 75, row(10), col(5)), "3F");
    EXPECT_EQ(bells(), 1);

    // The x, {F7} and {Del} leave the first question open, and the capital S is then accepted. The
    // earlier script made 100 lines, so this screen starts there.
    clear("x{F7}{Del}S{Dump}{Esc}");
    EXPECT_TRUE(shows(dump_lines(), 100, row(7), col(5), "CLEAR BILL TOTALS: ALL -or- BY SELECTION (A/S)? S"));
    EXPECT_TRUE(shows(dump_lines(), 100, row(9), col(5), "** READY TO SELECTIVELY CLEAR BILL TOTALS **"));
}

TEST_F(MarkAndClear, ClearingAllSetsEveryBalanceTo0AndNothingElse) {
    add_book();
    clear("ay{Dump}{DumpAttr}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    // Row 10 held the ARE YOU SURE question, which must be wiped before the results appear.
    EXPECT_TRUE(shows(lines, 0, row(10), col(1), std::string(66, ' ')));
    // AMT on this screen is the balance due, not the bill amount, which is 30 for bill 103.
    EXPECT_TRUE(shows(lines, 0, row(11), col(1), " BILL NO.:   103    DATE: 12/15/92    AMT:       0.00"));
    EXPECT_TRUE(shows(lines, 0, row(12), col(2), "CUSTOMER: (   1) Acme Dental Group"));
    EXPECT_TRUE(shows(lines, 0, row(15), col(5), "Bills Processed =     3   Bills Cleared =     3"));
    EXPECT_TRUE(shows(lines, 0, row(16), col(22), "*** COMPLETED ***"));
    EXPECT_EQ(dumped_attr(lines, 25, row(11), col(2)), "30");
    EXPECT_EQ(dumped_attr(lines, 25, row(12), col(2)), "30");
    EXPECT_EQ(dumped_attr(lines, 25, row(15), col(5)), "3F");
    EXPECT_EQ(dumped_attr(lines, 25, row(16), col(22)), "3F");
    expect_stored(101, {0, 100, 0});
    expect_stored(102, {1, 50, 0});
    expect_stored(103, {0, 30, 0});
}

TEST_F(MarkAndClear, ClearingBySelectionAsksForEachBillAndShowsItsBalance) {
    add_book();
    // After s and the confirming y, n keeps 101 and y clears 102. {Enter} is no answer for 103, so
    // its question waits for the last y.
    clear("sy{Dump}n{Dump}y{Enter}y{Dump}{Enter}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    EXPECT_TRUE(shows(lines, 0, row(11), col(2), BILL_101));
    EXPECT_TRUE(shows(lines, 0, row(13), col(1), "CLEAR THIS BILL'S TOTAL (Y/N)?"));
    EXPECT_TRUE(shows(lines, 25, row(11), col(2), "BILL NO.:   102    DATE: 12/15/92    AMT:     -20.00"));
    // Bill 103 counts as cleared although its balance was 0 already.
    EXPECT_TRUE(shows(lines, 50, row(15), col(5), "Bills Processed =     3   Bills Cleared =     2"));
    expect_stored(101, {0, 100, 100});
    expect_stored(102, {1, 50, 0});
    expect_stored(103, {0, 30, 0});
}

TEST_F(MarkAndClear, AClearedCreditBillOpensViewOnly) {
    add_book();
    // The answers after sy are n, y, n, so only 102 is cleared, going from -20 to 0, before it is
    // opened by number below.
    clear("synyn{Enter}");
    expect_stored(102, {1, 50, 0});
    run("102{Enter}{Dump}{Esc}{Esc}");
    EXPECT_TRUE(shows(dump_lines(), 0, 9, 12, "$$$ VIEW ONLY - NO EDITS ALLOWED $$$"));
}

TEST_F(MarkAndClear, EscapeOrNoInClearingEndsWithoutTheSummary) {
    add_book();
    const std::string before = books();
    // These leave at the first question, at the confirmation by Escape or N, and at the question
    // for bill 101. No script needs a closing {Enter}, because no summary waits for one.
    for (const char* keys : {"{Esc}", "a{Esc}", "an", "s{Esc}", "sn", "sy{Esc}"}) {
        SCOPED_TRACE(keys);
        clear(keys);
        EXPECT_EQ(books(), before);
    }
    // Bill 101 is cleared as soon as it is answered, and Escape at 102 does not take that back,
    // unlike a refused write when clearing all.
    clear("syy{Dump}{Esc}");
    EXPECT_TRUE(shows(dump_lines(), 0, row(15), col(1), std::string(66, ' ')));
    expect_stored(101, {0, 100, 0});
    expect_stored(102, {1, 50, -20});
}

}  // namespace
