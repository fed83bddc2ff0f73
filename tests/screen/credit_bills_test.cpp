/*
 * Plays scripted keys into the screen that applies credit bills, then checks the text it showed,
 * the errors it gave and the receipts and balances it stored. The tests start from the same five
 * bills and end with a check that the books balance. A {Dump} or {DumpAttr} in a script adds a
 * 25-line picture of the screen, so the line offsets in a test follow the order of the dumps in
 * its script. Lookups read into the shared records bill_header_rec and receipt_rec, so a value has
 * to be checked before the next lookup. Where nothing may be written, books() is compared before
 * and after.
 */
#include <string>
#include <vector>

#include "billing/credit_bills.h"
#include "billing_fixture.h"
#include "store/records.h"
#include "values/dates.h"

namespace {

// Customer 1 has the credit bill 500 (100.00 of credit) and the open bills 600 and 700,
// and bill 900 paid; customer 2 has the open bill 800.
class CreditBills : public BillingTest {
protected:
    void SetUp() override {
        BillingTest::SetUp();
        add_bill(500, -100, -100);
        add_bill(600, 80, 80);
        add_bill(700, 50, 50);
        add_bill(800, 30, 30);
        // Bill 800 moves to customer 2 but keeps a balance of 30, so only the customer can be the
        // reason for refusing it. Keys are stored as right-aligned text, five characters for a
        // bill and four for a customer, and the SQL has to match that padding.
        sql("UPDATE TK_SCBHD SET customer_number = '   2', ship_name = 'Bayside Bakery' WHERE bill_number = '  800'");
        add_bill(900, 20, 0);
        // The receipt of 20 accounts for the gap between bill 900's amount of 20 and its balance
        // of 0; TearDown checks that the bills balance.
        add_stored_receipt(900, 0, RECEIPT_PAYMENT, "12/20/92", 20);
    }
    void TearDown() override {
        // Runs after each test, whatever it applied, and comes before the base class takes the
        // books down.
        EXPECT_EQ(unbalanced_bills(), "");
        BillingTest::TearDown();
    }
    void run(const std::string& script) { run_screen(credit_bill_application, script); }

    // Reads the bill afresh from the store. A missing bill fails the test but does not stop it,
    // and the value returned is then whatever the shared record holds.
    static double balance_of(long number) {
        EXPECT_TRUE(bill(number)) << number;
        return bill_header_rec.balance_due;
    }
    // The receipt of a bill at a sequence: kind, amount and other bill.
    static testing::AssertionResult allocation(long bill, int seq, double amount, long other_bill) {
        // This lookup must come first, because it fills receipt_rec for the comparisons below.
        // Sequences count from 0 within each bill.
        if (!receipt(bill, seq)) return testing::AssertionFailure() << "no receipt " << seq << " on bill " << bill;
        if (receipt_rec.kind != RECEIPT_ALLOCATION || receipt_rec.amount != amount ||
            receipt_rec.other_bill != other_bill)
            return testing::AssertionFailure()
                   << "receipt " << seq << " on bill " << bill << ": kind " << receipt_rec.kind << ", amount "
                   << receipt_rec.amount << ", other bill " << receipt_rec.other_bill;
        return testing::AssertionSuccess();
    }
};

// The window's interior starts at screen row 10, column 6.
int at_row(int row) { return 9 + row; }
// Both helpers count from 1, as the screen does: at_row(2) is screen row 11 and at_col(19) is
// screen column 24.
int at_col(int col) { return 5 + col; }

TEST_F(CreditBills, ACreditAppliedInPartThenToAnotherBillThenPaidOutByCheck) {
    // Each line of the script is one allocation from bill 500: 30 to bill 600, 50 to bill 700,
    // then the remaining 20 as a check. The y confirms and the x dismisses the completion message,
    // after which the screen asks for a credit bill again.
    run("{Dump}{DumpAttr}500{Enter}{Dump}600{Enter}{Dump}01/06/93{Enter}{Dump}30{Enter}{Dump}{DumpAttr}y{Dump}x"
        "500{Enter}700{Enter}{Enter}{Dump}{Enter}y{Dump}x"
        "500{Enter}00{Enter}{Dump}{DumpAttr}y{Dump}{Enter}{Dump}{Enter}y{Dump}x{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 375u);
    auto shows_at = [&](size_t dump, int row, int col, const std::string& text) {
        return shows(lines, dump * 25, at_row(row), at_col(col), text);
    };
    // The empty window.
    EXPECT_TRUE(shows(lines, 0, 9, 5,
                      "\xDA\xC4"
                      "Apply Credit Bills\xC4"));
    EXPECT_TRUE(shows_at(0, 1, 2, "Press F1 for SELECTIONS"));
    EXPECT_TRUE(shows_at(0, 2, 1, " Credit Bill No.: \xDB"));
    EXPECT_TRUE(shows_at(0, 2, 46, "Bill Date:"));
    EXPECT_TRUE(shows_at(0, 3, 1, "    Customer No.:                            PO Number:"));
    EXPECT_TRUE(shows_at(0, 4, 1, "        Customer:"));
    EXPECT_TRUE(shows_at(0, 5, 1, " Credit Balance ......                  New Balance ..."));
    EXPECT_TRUE(shows_at(0, 7, 1, " Apply To Bill No. ...             (00 = CHECK ISSUED)"));
    EXPECT_TRUE(shows_at(0, 8, 1, " Balance .............                  New Balance ..."));
    EXPECT_TRUE(shows_at(0, 9, 1, " Application Date ...."));
    EXPECT_TRUE(shows_at(0, 10, 1, " Amount to Apply ....."));
    EXPECT_EQ(dumped_attr(lines, 25, at_row(2), at_col(1)), "30");
    // The credit bill.
    EXPECT_TRUE(shows_at(2, 2, 19, "500  "));
    // A number typed by hand stays at the left of its field; one picked from the list is shown
    // right-aligned.
    EXPECT_TRUE(shows_at(2, 2, 57, "12/15/92"));
    EXPECT_TRUE(shows_at(2, 3, 19, "   1"));
    EXPECT_TRUE(shows_at(2, 3, 57, "OLD-PO"));
    EXPECT_TRUE(shows_at(2, 4, 19, "Acme Dental Group"));
    EXPECT_TRUE(shows_at(2, 5, 24, "    -100.00"));
    EXPECT_TRUE(shows_at(2, 7, 24, EMPTY_BILL_NUMBER));
    // The target and the offer: the smaller of its balance and the credit.
    EXPECT_TRUE(shows_at(3, 8, 24, "      80.00"));
    EXPECT_TRUE(shows_at(3, 9, 24, "01/07/93\xDB"));
    EXPECT_TRUE(shows_at(4, 10, 24, "      80.00\xDB"));
    EXPECT_TRUE(shows_at(5, 10, 24, "      30.00"));
    // Applying 30 moves both bills towards zero: the credit from -100 to -70 and the target from
    // 80 to 50. Nothing is stored until the question is answered with y.
    EXPECT_TRUE(shows_at(5, 5, 57, "     -70.00"));
    EXPECT_TRUE(shows_at(5, 8, 57, "      50.00"));
    EXPECT_TRUE(shows_at(5, 12, 2, "MAKE THIS ALLOCATION (Y/N)?"));
    EXPECT_EQ(dumped_attr(lines, 150, at_row(12), at_col(2)), "3E");  // C_HLTTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 150, at_row(8), at_col(57)), "3F");
    EXPECT_TRUE(shows_at(7, 12, 2, "*** ALLOCATION COMPLETED ***"));

    // Again, to the other bill: the offer is now the rest of that bill.
    EXPECT_TRUE(shows_at(8, 5, 24, "     -70.00"));
    // The smaller of the 70 of credit left and bill 700's balance of 50.
    EXPECT_TRUE(shows_at(8, 10, 24, "      50.00\xDB"));
    EXPECT_TRUE(shows_at(9, 5, 57, "     -20.00"));
    EXPECT_TRUE(shows_at(9, 8, 57, "       0.00"));

    // Paid out by check: the rest of the credit is offered.
    EXPECT_TRUE(shows_at(10, 12, 2, "ARE YOU ISSUING A CHECK TO CLEAR THIS CREDIT (Y/N)?"));
    EXPECT_EQ(dumped_attr(lines, 275, at_row(12), at_col(2)), "3E");
    EXPECT_TRUE(shows_at(12, 7, 24, "* CHECK ISSUE *"));
    // The question is 51 characters long, so this checks that all of it was erased.
    EXPECT_TRUE(shows_at(12, 12, 2, std::string(51, ' ')));
    EXPECT_TRUE(shows_at(13, 10, 24, "      20.00\xDB"));
    EXPECT_TRUE(shows_at(14, 5, 57, "       0.00"));
    // A check has no target bill, so there is no second balance to show.
    EXPECT_TRUE(shows_at(14, 8, 57, "           "));
    EXPECT_TRUE(shows_at(14, 12, 2, "*** ALLOCATION COMPLETED ***"));

    // An allocation stores a receipt on each bill, with opposite signs and each naming the other:
    // +30 on bill 600 and -30 on bill 500. A check stores only the credit bill's receipt, with 0
    // as the other bill.
    EXPECT_TRUE(allocation(600, 0, 30, 500));
    EXPECT_TRUE(allocation(500, 0, -30, 600));
    EXPECT_TRUE(allocation(700, 0, 50, 500));
    EXPECT_TRUE(allocation(500, 1, -50, 700));
    EXPECT_TRUE(allocation(500, 2, -20, 0));
    ASSERT_TRUE(receipt(600, 0));
    EXPECT_EQ(receipt_rec.receipt_date, day_of("01/06/93"));
    ASSERT_TRUE(receipt(500, 2));
    EXPECT_EQ(receipt_rec.receipt_date, today_date);
    EXPECT_EQ(receipts_of(500), 3);
    EXPECT_EQ(receipts_of(600), 1);
    EXPECT_EQ(receipts_of(700), 1);
    // The credit is used up: -100 + 30 + 50 + 20 = 0.
    EXPECT_EQ(balance_of(500), 0);
    EXPECT_EQ(balance_of(600), 50);
    EXPECT_EQ(balance_of(700), 0);
}

// The first two cases fail at the credit bill prompt, the others at the target prompt. Bill 500 as
// its own target is refused for its balance, since -100 leaves nothing to allocate to.
TEST_F(CreditBills, BillsThatCannotGiveOrTakeTheCreditAreRefused) {
    const struct {
        const char* keys;
        bool at_target;
        const char* error;
    } cases[] = {
        {"600{Enter}", false, " THIS BILL DOES NOT HAVE A CREDIT BALANCE"},
        {"555{Enter}", false, "       BILL NOT FOUND"},
        {"500{Enter}555{Enter}", true, "       BILL NOT FOUND"},
        {"500{Enter}800{Enter}", true, " NOT THE SAME CUSTOMER - YOU MUST ALLOCATE TO SAME CUSTOMER"},
        {"500{Enter}900{Enter}", true, " NO AMOUNT TO ALLOCATE TO - MUST HAVE A BALANCE TO ALLOCATE TO"},
        {"500{Enter}500{Enter}", true, " NO AMOUNT TO ALLOCATE TO - MUST HAVE A BALANCE TO ALLOCATE TO"},
    };
    const std::string before = books();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // Dumps pile up over the runs of a test, so each case has to find where its own begin.
        const size_t first = dump_lines().size();
        const bool at_target = c.at_target;
        // The Enter dismisses the error. A refused target needs two Escapes, one back to the
        // credit bill prompt and one to leave.
        run(std::string(c.keys) + "{Dump}{Enter}{Dump}{Esc}" + (at_target ? "{Esc}" : ""));
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        // Dump lines count from 0, so this is screen row 22, where the error text stands.
        EXPECT_TRUE(contains(lines[first + 21], c.error));
        // A refused target is asked for again; a refused credit bill starts the screen again.
        EXPECT_TRUE(
            shows(lines, first + 25, at_row(at_target ? 7 : 2), at_col(at_target ? 24 : 19), EMPTY_BILL_NUMBER));
        EXPECT_EQ(books(), before);
    }
}

// The credit of 100 would cover both 60 and 55, so the refusals come from bill 700's balance of 50
// alone. The refused amount stays in the field, and typing replaces it.
TEST_F(CreditBills, AnAmountOverTheTargetsBalanceIsRefusedAndOfferedAgain) {
    run("500{Enter}700{Enter}{Enter}60{Enter}{Dump}{Enter}{Dump}55{Enter}{Dump}{Enter}{Dump}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(contains(lines[21], " ALLOCATION AMOUNT CANNOT EXCEED BILL'S BALANCE"));
    EXPECT_TRUE(shows(lines, 25, at_row(10), at_col(24), "      60.00\xDB"));
    EXPECT_TRUE(contains(lines[50 + 21], " ALLOCATION AMOUNT CANNOT EXCEED BILL'S BALANCE"));
    EXPECT_TRUE(shows(lines, 75, at_row(10), at_col(24), "      55.00\xDB"));
    EXPECT_EQ(receipts_of(500), 0);
}

// The amount is limited by the target's balance, not by the credit; a check by nothing.
TEST_F(CreditBills, MoreThanTheCreditLeavesAPositiveBalanceAndAnyAmountIsRecorded) {
    add_bill(610, 150, 150);
    // 120 from a credit of 100 leaves bill 500 at -100 + 120 = 20 and bill 610 at 150 - 120 = 30.
    // Bill 610 is then refused as a credit bill because its balance is positive.
    run("500{Enter}610{Enter}{Enter}120{Enter}yx"
        "610{Enter}{Dump}{Enter}{Esc}");
    EXPECT_TRUE(contains(dumps(), " THIS BILL DOES NOT HAVE A CREDIT BALANCE"));
    EXPECT_EQ(balance_of(500), 20);
    EXPECT_EQ(balance_of(610), 30);
    add_bill(510, -10, -10);
    // A single 0 as the target means a check just as 00 does. The first check is for 0 and still
    // gets a receipt; the second is for -5, stored as a receipt of +5, and moves the balance from
    // -10 to -15.
    run("510{Enter}0{Enter}y{Enter}0{Enter}yx"
        "510{Enter}00{Enter}y{Enter}-5{Enter}yx{Esc}");
    EXPECT_TRUE(allocation(510, 0, 0, 0));
    EXPECT_TRUE(allocation(510, 1, 5, 0));
    EXPECT_EQ(balance_of(510), -15);
}

TEST_F(CreditBills, NoToTheCheckAsksForTheTargetAgainAndNoToTheAllocationWritesNothing) {
    const std::string before = books();
    run("500{Enter}00{Enter}n{Dump}600{Enter}{Enter}{Enter}n{Dump}x{Dump}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    EXPECT_TRUE(shows(lines, 0, at_row(7), at_col(24), EMPTY_BILL_NUMBER));
    EXPECT_TRUE(shows(lines, 0, at_row(12), at_col(2), "ARE YOU ISSUING A CHECK TO CLEAR THIS CREDIT (Y/N)?"));
    // The message has 25 characters and the question it replaces has 27; the trailing blanks check
    // that no end of the question is left.
    EXPECT_TRUE(shows(lines, 25, at_row(12), at_col(2), "$$ ALLOCATION NOT MADE $$" + std::string(10, ' ')));
    EXPECT_TRUE(shows(lines, 50, at_row(2), at_col(19), EMPTY_BILL_NUMBER));
    EXPECT_EQ(books(), before);
}

// Escape at the target goes back one step and a second one leaves. At the date or the amount a
// single Escape ends the screen, for a bill and for a check alike.
TEST_F(CreditBills, EscapeAtTheTargetStartsAgainAndAtTheDateOrAmountLeaves) {
    const std::string before = books();
    run("500{Enter}{Esc}{Dump}{Esc}");
    EXPECT_TRUE(shows(dump_lines(), 0, at_row(2), at_col(19), EMPTY_BILL_NUMBER));
    run("500{Enter}600{Enter}{Esc}");
    run("500{Enter}600{Enter}{Enter}{Esc}");
    run("500{Enter}00{Enter}y{Enter}{Esc}");
    EXPECT_EQ(books(), before);
}

TEST_F(CreditBills, TheInvoiceListOffersBothBills) {
    run("{F1}{Enter}{Dump}{Enter}{Dump}{Esc}{Dump}{Esc}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    // The list opens on the lowest bill number, and the pick arrives in the padded form of the
    // stored key.
    EXPECT_TRUE(shows(lines, 0, at_row(2), at_col(19), "  500"));
    EXPECT_TRUE(contains(lines[25 + 1], "Invoice List"));  // Enter on an empty target
    EXPECT_TRUE(shows(lines, 50, at_row(7), at_col(24), EMPTY_BILL_NUMBER));
}

// Both sides of an allocation, receipts and balances, are written together or not at all.
TEST_F(CreditBills, AFailedWriteLeavesTheBooksAsTheyWere) {
    // The first two triggers refuse only bill 500's side, so a write already made for bill 600
    // would show up in books(). RAISE(ABORT) undoes just the failing statement in SQLite; the
    // writes before it go away only if the screen rolls back the whole allocation.
    const struct {
        const char* target;
        const char* failure;
        const char* error;
    } cases[] = {
        {"600{Enter}",
         "CREATE TRIGGER refuse BEFORE UPDATE ON TK_SCBHD WHEN NEW.bill_number = '  500' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Updating BILL HEADER Record"},
        {"600{Enter}",
         "CREATE TRIGGER refuse BEFORE INSERT ON TK_SCREC WHEN NEW.receipt_key LIKE '00500%' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Writing RECEIPT Record"},
        {"00{Enter}y", "CREATE TRIGGER refuse BEFORE UPDATE ON TK_SCBHD BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Updating BILL HEADER Record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        sql(c.failure);
        // Taken after the trigger is in place, so that only the screen's own writes can make a
        // difference.
        const std::string before = books();
        const size_t first = dump_lines().size();
        run(std::string("500{Enter}") + c.target + "{Enter}{Enter}y{Dump}{Enter}{Dump}{Esc}");
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        EXPECT_TRUE(contains(lines[first + 21], c.error));
        EXPECT_TRUE(shows(lines, first + 25, at_row(2), at_col(19), EMPTY_BILL_NUMBER));
        EXPECT_EQ(books(), before);
        // The next case creates a trigger of the same name.
        sql("DROP TRIGGER refuse");
    }
}

}  // namespace

namespace {

// The amount and the new balances are eleven characters wide ("%11.2f"): what would not
// fit is refused with error 48.
TEST_F(CreditBills, AnAmountOrABalanceTooWideForItsFieldIsRefused) {
    // The first amount is too wide by itself. The second, -9999999.99, just fits in eleven
    // characters, but it would take the credit from -60 to -10000059.99, which needs twelve. Each
    // refusal is followed by an amount that fits.
    run("500{Enter}00{Enter}y{Enter}99999999999{Enter}{Dump}{Enter}40{Enter}yx"
        "500{Enter}600{Enter}{Enter}-9999999.99{Enter}{Dump}{Enter}25{Enter}yx{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    for (size_t first : {size_t(0), size_t(25)}) {
        EXPECT_TRUE(contains(lines[first + 19], "$$$ ERROR 48 / ")) << lines[first + 19];
        EXPECT_TRUE(shows(lines, first, 22, 4, " VALUE EXCEEDS MAXIMUM (99999999.99)"));
    }
    EXPECT_TRUE(allocation(500, 0, -40, 0));
    EXPECT_TRUE(allocation(500, 1, -25, 600));
    EXPECT_TRUE(allocation(600, 0, 25, 500));
    // -100 + 40 by check + 25 to bill 600 = -35: the refused amounts left no trace.
    EXPECT_EQ(balance_of(500), -35);
    EXPECT_EQ(balance_of(600), 55);
}

}  // namespace
