/*
 * Drives the receipt correction screen with scripted keystrokes and checks both what it draws and
 * what it stores. The fixture stores two bills joined by an allocation, run feeds a script to
 * adjust_receipts, and the screens captured by {Dump} and {DumpAttr} are read back by row and
 * column, 25 lines to a capture. Afterwards receipt and bill fetch a record, and the test then
 * reads receipt_rec and bill_header_rec, so the fetch has to come first. The rule behind the
 * expected figures is new balance = current balance + old amount - new amount.
 */
#include <string>
#include <vector>

#include "billing/receipt_editing.h"
#include "billing_fixture.h"
#include "store/records.h"

namespace {

// A bill of 200.00 with a payment, a discount and an allocation received from bill 400;
// another bill of the customer with the allocation's other side.
class ReceiptEditing : public BillingTest {
protected:
    // Sequences are stored from 0 while the screen numbers receipts from 1, so sequence 0 appears
    // as Receipt No. 1. Bill 300 owes 200 - 120 - 3 - 25 = 52. Bill 400 is a credit of -40 whose
    // allocation is stored as -25, which leaves -40 + 25 = -15. The expected balances of these two
    // bills start from those figures.
    void SetUp() override {
        BillingTest::SetUp();
        add_bill(300, 200, 200 - 120 - 3 - 25);
        add_stored_receipt(300, 0, RECEIPT_PAYMENT, "12/20/92", 120);
        add_stored_receipt(300, 1, RECEIPT_DISCOUNT, "12/20/92", 3);
        add_stored_receipt(300, 2, RECEIPT_ALLOCATION, "12/28/92", 25, 400);
        add_bill(400, -40, -40 + 25);
        add_stored_receipt(400, 0, RECEIPT_ALLOCATION, "12/28/92", -25, 300);
    }
    // Whatever a script did, no bill may be reported as out of balance when the test ends. A test
    // that stores a bill of its own must therefore give it a balance that agrees with its
    // receipts.
    void TearDown() override {
        EXPECT_EQ(unbalanced_bills(), "");
        BillingTest::TearDown();
    }
    void run(const std::string& script) { run_screen(adjust_receipts, script); }
};

// The window's interior starts at screen row 6, column 14.
int at_row(int row) { return 5 + row; }
// Window and screen columns both count from 1: window column 1 is screen column 14, and the
// frame's corner stands at column 13.
int at_col(int col) { return 13 + col; }

TEST_F(ReceiptEditing, TheReceiptsAreShownInSequenceOrderToTheirEnd) {
    // The script takes eight captures, numbered from 0: the empty window, receipt 1 and its
    // attributes, receipt 2, receipt 3 and its attributes, the end message, and the window after a
    // key answers that message. Hence 8 * 25 = 200 lines, with the attributes at offsets 50 and
    // 125. Both n and N are typed because either case must move on.
    run("{Dump}300{Enter}{Dump}{DumpAttr}n{Dump}N{Dump}{DumpAttr}n{Dump}x{Dump}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 200u);
    auto shows_at = [&](size_t dump, int row, int col, const std::string& text) {
        return shows(lines, dump * 25, at_row(row), at_col(col), text);
    };
    // The literal is split because a hex escape takes in all the hex digits that follow it:
    // written in one piece, \xC4 would swallow the E and D of EDIT.
    EXPECT_TRUE(shows(lines, 0, 5, 13,
                      "\xDA\xC4"
                      "EDIT Receipts\xC4"));
    EXPECT_TRUE(shows_at(0, 1, 2, "Press F1 for SELECTIONS"));
    EXPECT_TRUE(shows_at(0, 2, 1, "  Bill Number: \xDB                  Bill Date:"));
    EXPECT_TRUE(shows_at(0, 9, 1, " Receipt No. ....."));
    EXPECT_TRUE(shows_at(0, 10, 1, " Receipt Date ...."));
    EXPECT_TRUE(shows_at(0, 11, 1, " Receipt Amount .."));
    EXPECT_TRUE(shows_at(0, 12, 1, " Adjusted Date ................."));
    EXPECT_TRUE(shows_at(0, 13, 1, " Adjusted Receipt .............."));
    EXPECT_TRUE(shows_at(0, 14, 1, " New Balance ..................."));

    EXPECT_TRUE(shows_at(1, 2, 46, "12/15/92"));
    EXPECT_TRUE(shows_at(1, 3, 16, "   1"));
    EXPECT_TRUE(shows_at(1, 4, 16, "Acme Dental Group"));
    EXPECT_TRUE(shows_at(1, 6, 30, "     200.00"));
    EXPECT_TRUE(shows_at(1, 7, 30, "      52.00"));
    EXPECT_TRUE(shows_at(1, 9, 20, " 1"));
    EXPECT_TRUE(shows_at(1, 10, 20, "12/20/92"));
    // The fifteen blanks cover the place where a discount or an allocation has its label, so a
    // payment must show none.
    EXPECT_TRUE(shows_at(1, 11, 20, "     120.00" + std::string(15, ' ')));
    EXPECT_TRUE(shows_at(1, 17, 2, "(E)dit Receipt  (N)ext Receipt"));
    EXPECT_EQ(dumped_attr(lines, 50, at_row(17), at_col(2)), "3E");  // C_HLTTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 50, at_row(9), at_col(1)), "30");
    EXPECT_EQ(dumped_attr(lines, 50, at_row(11), at_col(20)), "3F");

    EXPECT_TRUE(shows_at(3, 9, 20, " 2"));
    EXPECT_TRUE(shows_at(3, 11, 20, "       3.00 DISCOUNT TAKEN"));
    EXPECT_TRUE(shows_at(4, 9, 20, " 3"));
    EXPECT_TRUE(shows_at(4, 10, 20, "12/28/92"));
    // The trailing blanks are part of the check: ALLOCATION is four characters shorter than the
    // DISCOUNT TAKEN shown before it, and the rest of the old label must be gone.
    EXPECT_TRUE(shows_at(4, 11, 20, "      25.00 ALLOCATION    "));
    EXPECT_EQ(dumped_attr(lines, 125, at_row(11), at_col(32)), "3F");
    EXPECT_TRUE(shows_at(6, 17, 2, "** END OF RECEIPTS FOR THIS BILL **"));
    EXPECT_TRUE(shows_at(7, 2, 16, EMPTY_BILL_NUMBER));
    // The end message is 35 characters long, so this many blanks prove that it was wiped
    // completely.
    EXPECT_TRUE(shows_at(7, 17, 2, std::string(35, ' ')));
}

TEST_F(ReceiptEditing, ABillWithoutReceiptsEndsAtOnce) {
    add_bill(500, 80, 80);
    // The first {Enter} after the capture answers the end message and returns to the bill number,
    // where {Esc} leaves the screen.
    run("500{Enter}{Dump}{Enter}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, at_row(17), at_col(2), "** END OF RECEIPTS FOR THIS BILL **"));
    EXPECT_TRUE(shows(lines, 0, at_row(7), at_col(30), "      80.00"));
    EXPECT_TRUE(shows(lines, 0, at_row(9), at_col(20), "  "));
}

TEST_F(ReceiptEditing, ChangingOnlyTheDateWritesItAndAnUnchangedBalance) {
    const std::string before = books();
    // The year typed with four digits comes back with two. {Enter} at the amount keeps 120, and
    // the changed date alone is enough for the question to be asked. After y the screen moves to
    // receipt 2, so the first {Esc} leaves its choice and the second leaves the bill number.
    run("300{Enter}e{Dump}12/21/1992{Enter}{Enter}{Dump}{DumpAttr}y{Dump}{Esc}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(shows(lines, 0, at_row(12), at_col(35), "12/20/92\xDB"));  // the receipt's date offered
    EXPECT_TRUE(shows(lines, 25, at_row(12), at_col(35), "12/21/92"));
    EXPECT_TRUE(shows(lines, 25, at_row(13), at_col(35), "     120.00"));
    EXPECT_TRUE(shows(lines, 25, at_row(14), at_col(35), "      52.00"));
    EXPECT_TRUE(shows(lines, 25, at_row(17), at_col(5), "Record This Adjusted Receipt (Y/N)?"));
    EXPECT_EQ(dumped_attr(lines, 50, at_row(17), at_col(5)), "3E");
    // The next receipt, the adjusted fields cleared.
    EXPECT_TRUE(shows(lines, 75, at_row(9), at_col(20), " 2"));
    EXPECT_TRUE(shows(lines, 75, at_row(12), at_col(35), std::string(27, ' ')));
    ASSERT_TRUE(receipt(300, 0));
    EXPECT_EQ(receipt_rec.receipt_date, day_of("12/21/92"));
    EXPECT_EQ(receipt_rec.amount, 120);
    EXPECT_EQ(receipt_rec.kind, RECEIPT_PAYMENT);
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.balance_due, 52);
}

TEST_F(ReceiptEditing, ACorrectedAmountChangesTheBalanceByTheDifference) {
    // The typed 100.004 is taken as 100.00, and the balance becomes 52 + 120 - 100 = 72. {Enter}
    // at the date keeps the stored date, which is checked below.
    run("300{Enter}e{Enter}100.004{Enter}{Dump}y{Dump}{Esc}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, at_row(13), at_col(35), "     100.00"));
    EXPECT_TRUE(shows(lines, 0, at_row(14), at_col(35), "      72.00"));
    // The next receipt's current balance already has the correction.
    EXPECT_TRUE(shows(lines, 25, at_row(7), at_col(30), "      72.00"));
    ASSERT_TRUE(receipt(300, 0));
    EXPECT_EQ(receipt_rec.amount, 100);
    EXPECT_EQ(receipt_rec.receipt_date, day_of("12/20/92"));
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.balance_due, 72);
}

TEST_F(ReceiptEditing, ACorrectionToPayInFullOrIntoCreditSaysSo) {
    // With the old 120 taken back the bill owes 172, so 172 leaves 0.00 and 180 leaves -8.00. The
    // note stands at column 48, two columns after the eleven characters of the balance that begins
    // at column 35.
    const struct {
        const char* amount;
        const char* balance;
        const char* note;
    } cases[] = {{"172", "       0.00", "PAID IN FULL"}, {"180", "      -8.00", "CREDIT BALANCE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        // Captures pile up over the runs of one test, so the count before a run is the offset of
        // that run's first capture. Answering n keeps the books as they were for the next case.
        const size_t first = dump_lines().size();
        run(std::string("300{Enter}e{Enter}") + c.amount + "{Enter}{Dump}{DumpAttr}n{Esc}{Esc}");
        auto lines = dump_lines();
        EXPECT_TRUE(shows(lines, first, at_row(14), at_col(35), c.balance));
        EXPECT_TRUE(shows(lines, first, at_row(14), at_col(48), c.note));
        EXPECT_EQ(dumped_attr(lines, first + 25, at_row(14), at_col(48)), "BE");  // blinking
    }
    ASSERT_TRUE(receipt(300, 0));
    EXPECT_EQ(receipt_rec.amount, 120);
}

TEST_F(ReceiptEditing, NeitherChangedAsksNothingAndWritesNothing) {
    const std::string before = books();
    // The capture follows directly on the second {Enter}. Had the screen asked whether to record,
    // the question would be on it in place of receipt 2 and its choices.
    run("300{Enter}e{Enter}{Enter}{Dump}{Esc}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, at_row(9), at_col(20), " 2"));
    EXPECT_TRUE(shows(lines, 0, at_row(17), at_col(2), "(E)dit Receipt  (N)ext Receipt"));
    EXPECT_EQ(books(), before);
}

TEST_F(ReceiptEditing, AnAmountOfZeroKeepsTheRecord) {
    // Two n keys step to the third receipt, the allocation of 25. Setting it to 0 gives the 25
    // back to the balance, 52 + 25 = 77, while the record stays with its kind and its link to bill
    // 400.
    run("300{Enter}nne{Enter}0{Enter}y{Esc}{Esc}");
    ASSERT_TRUE(receipt(300, 2));
    EXPECT_EQ(receipt_rec.amount, 0);
    EXPECT_EQ(receipt_rec.kind, RECEIPT_ALLOCATION);
    EXPECT_EQ(receipt_rec.other_bill, 400);
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.balance_due, 77);
}

// One side of an allocation corrected leaves the other bill and its receipt as they were.
TEST_F(ReceiptEditing, CorrectingOneSideOfAnAllocationChangesOnlyThatBill) {
    // The signs work the same way on a credit bill: -15 + (-25) - (-30) = -10. Bill 300 holds the
    // other side as 25 and must keep both that amount and its balance of 52.
    run("400{Enter}e{Enter}-30{Enter}y{Esc}{Esc}");
    ASSERT_TRUE(receipt(400, 0));
    EXPECT_EQ(receipt_rec.amount, -30);
    ASSERT_TRUE(bill(400));
    EXPECT_EQ(bill_header_rec.balance_due, -10);
    ASSERT_TRUE(receipt(300, 2));
    EXPECT_EQ(receipt_rec.amount, 25);
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.balance_due, 52);
}

TEST_F(ReceiptEditing, EscapeAndNoKeepTheReceiptAndMoveOn) {
    const std::string before = books();
    const struct {
        const char* keys;
        int shown_receipt;  // 0: back at the bill number
    } cases[] = {
        {"e{Esc}", 2},              // at the adjusted date
        {"e{Enter}{Esc}", 2},       // at the adjusted amount
        {"e{Enter}99{Enter}n", 2},  // not recorded
        {"e{Enter}99{Enter}{Esc}", 2},
        {"{Esc}", 0},  // at the choice
    };
    // {Esc} at the choice goes back to the bill number, while the other cases go on to receipt 2.
    // Those need one {Esc} more to leave the screen, which is why the script's end depends on
    // shown_receipt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        run(std::string("300{Enter}") + c.keys + "{Dump}{Esc}" + (c.shown_receipt ? "{Esc}" : ""));
        auto lines = dump_lines();
        // The offset of the latest capture, since those of the earlier cases are still in the
        // list.
        const size_t last = lines.size() - 25;
        if (c.shown_receipt) {
            EXPECT_TRUE(shows(lines, last, at_row(9), at_col(20), " 2"));
            EXPECT_TRUE(shows(lines, last, at_row(13), at_col(35), std::string(11, ' ')));
            EXPECT_TRUE(shows(lines, last, at_row(17), at_col(2), "(E)dit"));
        } else {
            EXPECT_TRUE(shows(lines, last, at_row(2), at_col(16), EMPTY_BILL_NUMBER));
        }
        EXPECT_EQ(books(), before);
    }
}

TEST_F(ReceiptEditing, AnInvalidAdjustedDateIsRefusedWithError10) {
    // February 30 fits the field but is no calendar date. The {Enter} after the first capture
    // dismisses the error, and the date is offered again from the receipt, not from what was
    // typed.
    run("300{Enter}e02/30/93{Enter}{Dump}{Enter}{Dump}01/02/93{Enter}{Enter}y{Esc}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(contains(lines[19], "$$$ ERROR 10 / "));
    EXPECT_TRUE(shows(lines, 25, at_row(12), at_col(35), "12/20/92\xDB"));
    ASSERT_TRUE(receipt(300, 0));
    EXPECT_EQ(receipt_rec.receipt_date, day_of("01/02/93"));
}

TEST_F(ReceiptEditing, UnknownBillsAndTheInvoiceList) {
    // {Down} moves from bill 300, the first in the list, to bill 400. A number picked from the
    // list is shown right-aligned in five characters.
    run("555{Enter}{Dump}{Enter}{F1}{Down}{Enter}{Dump}{Esc}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(contains(lines[21], "       BILL NOT FOUND"));
    EXPECT_TRUE(shows(lines, 25, at_row(2), at_col(16), "  400"));
    EXPECT_TRUE(shows(lines, 25, at_row(11), at_col(20), "     -25.00 ALLOCATION"));
}

// The corrected receipt and its bill's balance are written together or not at all.
TEST_F(ReceiptEditing, AFailedWriteLeavesTheReceiptAndTheBalanceUnchanged) {
    const struct {
        const char* failure;
        const char* error;
        bool next_receipt_shown;
    } cases[] = {
        {"CREATE TRIGGER refuse BEFORE UPDATE ON TK_SCBHD BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Updating BILL HEADER Record", true},
        {"CREATE TRIGGER refuse BEFORE UPDATE ON TK_SCREC BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Updating RECEIPT Record", false},
    };
    // The two failures end in different places. When the balance is refused the screen goes on to
    // receipt 2, and when the receipt is refused it returns to the bill number, so the first case
    // needs an extra {Esc}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sql(c.failure);
        const std::string before = books();
        const size_t first = dump_lines().size();
        run(std::string("300{Enter}e{Enter}100{Enter}y{Dump}{Enter}{Dump}{Esc}") +
            (c.next_receipt_shown ? "{Esc}" : ""));
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        EXPECT_TRUE(contains(lines[first + 21], c.error));
        EXPECT_EQ(books(), before);
        if (c.next_receipt_shown) {
            // The next receipt comes with the balance as stored.
            EXPECT_TRUE(shows(lines, first + 25, at_row(9), at_col(20), " 2"));
            EXPECT_TRUE(shows(lines, first + 25, at_row(7), at_col(30), "      52.00"));
        } else {
            EXPECT_TRUE(shows(lines, first + 25, at_row(2), at_col(16), EMPTY_BILL_NUMBER));
        }
        // The cases share the trigger name, so the next CREATE TRIGGER would fail if this one were
        // still there.
        sql("DROP TRIGGER refuse");
    }
}

}  // namespace

namespace {

// The adjusted amount and the new balance are eleven characters wide ("%11.2f"): what
// would not fit is refused with error 48 and the amount asked again as typed.
TEST_F(ReceiptEditing, AnAmountOrABalanceTooWideForItsFieldIsRefused) {
    // The first value needs fourteen characters once it has its decimals. The second fits exactly
    // in eleven, but 172 - 99999999.99 = -99999827.99 needs twelve. The cases run on the same
    // books: the first leaves 100 paid and 72 due, which still adds up to 172, so 110 then gives
    // 62.
    const struct {
        const char* name;
        const char* refused;
        const char* taken;
        double amount, balance;
    } cases[] = {
        {"an amount of eleven digits", "99999999999", "100", 100, 72},
        {"an amount that fits, leaving a balance that does not", "99999999.99", "110", 110, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t first = dump_lines().size();
        run(std::string("300{Enter}e{Enter}") + c.refused + "{Enter}{Dump}{Enter}" + c.taken + "{Enter}y{Esc}{Esc}");
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 25);
        // The list index counts from 0 and shows takes a row counted from 1, so the message text
        // on row 22 is at index 21, two lines below the error number.
        EXPECT_TRUE(contains(lines[first + 19], "$$$ ERROR 48 / ")) << lines[first + 19];
        EXPECT_TRUE(shows(lines, first, 22, 4, " VALUE EXCEEDS MAXIMUM (99999999.99)"));
        ASSERT_TRUE(receipt(300, 0));
        EXPECT_EQ(receipt_rec.amount, c.amount);
        ASSERT_TRUE(bill(300));
        EXPECT_EQ(bill_header_rec.balance_due, c.balance);
    }
}

}  // namespace
