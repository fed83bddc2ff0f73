/*
 * Drives the receipt entry screen with scripted keystrokes and checks the window, the stored
 * receipts and the bill's balance. A script answers in the screen's order: bill number, date,
 * amount, discount, confirmation. The discount is skipped when the amount settles the balance, so
 * a script's count of {Enter} keys depends on the figures. A payment and its discount become
 * separate records, and the bill's balance falls by both. Each capture adds 25 lines to
 * dump_lines, which keeps those of earlier runs in the same test.
 */
#include <string>
#include <vector>

#include "billing/receipts.h"
#include "billing_fixture.h"
#include "store/records.h"

namespace {

class Receipts : public BillingTest {
protected:
    void run(const std::string& script) { run_screen(enter_receipts, script); }
    // Each test here must end with no bill reported as out of balance, including those whose
    // writes were made to fail. Bills and receipts stored by a test have to agree with each other
    // for this to hold.
    void TearDown() override {
        EXPECT_EQ(unbalanced_bills(), "");
        BillingTest::TearDown();
    }
};

// The window's interior starts at screen row 6, column 16.
int at_row(int row) { return 5 + row; }
int at_col(int col) { return 15 + col; }

TEST_F(Receipts, WindowLabelsAndTheBillShown) {
    add_bill(200, 150.5, 150.5);
    // Of the two {Esc} keys the first leaves the date and returns to the bill number, and the
    // second closes the screen. No receipt may exist after that.
    run("{Dump}{DumpAttr}200{Enter}{Dump}{DumpAttr}{Esc}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    auto shows_at = [&](size_t dump, int row, int col, const std::string& text) {
        return shows(lines, dump * 25, at_row(row), at_col(col), text);
    };
    EXPECT_TRUE(shows(lines, 0, 5, 15, "\xDA\xC4Receipts\xC4"));
    EXPECT_TRUE(shows_at(0, 1, 2, "Press F1 for SELECTIONS"));
    EXPECT_TRUE(shows_at(0, 2, 1, "  Bill Number: \xDB                  Bill Date:"));
    EXPECT_TRUE(shows_at(0, 3, 1, " Customer No.:                    PO Number:"));
    EXPECT_TRUE(shows_at(0, 4, 1, "     Customer:"));
    EXPECT_TRUE(shows_at(0, 6, 1, " Bill Original Amount ....."));
    EXPECT_TRUE(shows_at(0, 7, 1, " Current Balance .........."));
    EXPECT_TRUE(shows_at(0, 9, 1, " Receipt Date ...."));
    EXPECT_TRUE(shows_at(0, 10, 1, " Receipt Amount ..........."));
    EXPECT_TRUE(shows_at(0, 11, 1, " Discount Taken ..........."));
    EXPECT_TRUE(shows_at(0, 12, 1, " New Balance .............."));
    EXPECT_EQ(dumped_attr(lines, 25, at_row(2), at_col(1)), "30");   // labels: C_HDGTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 25, at_row(2), at_col(16)), "3F");  // the field: C_EDITTXT on C_MAINT

    // The 23 blanks are the length of the F1 prompt, which must be gone once a bill has been
    // chosen.
    EXPECT_TRUE(shows_at(2, 1, 2, std::string(23, ' ')));
    EXPECT_TRUE(shows_at(2, 2, 16, "200"));
    EXPECT_TRUE(shows_at(2, 2, 46, "12/15/92"));
    EXPECT_TRUE(shows_at(2, 3, 16, "   1"));
    EXPECT_TRUE(shows_at(2, 3, 46, "OLD-PO"));
    EXPECT_TRUE(shows_at(2, 4, 16, "Acme Dental Group"));
    // The note for a paid bill would stand here and is 28 characters long. This bill still owes
    // 150.50, so the place must be empty.
    EXPECT_TRUE(shows_at(2, 5, 16, std::string(28, ' ')));
    EXPECT_TRUE(shows_at(2, 6, 30, "     150.50"));
    EXPECT_TRUE(shows_at(2, 7, 30, "     150.50"));
    EXPECT_TRUE(shows_at(2, 9, 20, "01/07/93\xDB"));  // today's date offered
    EXPECT_EQ(dumped_attr(lines, 75, at_row(6), at_col(30)), "3F");
    EXPECT_EQ(count(SLOT_RECEIPT), 0);
}

TEST_F(Receipts, APaymentOfTheBalanceTakesNoDiscountAndPaysInFull) {
    add_bill(200, 150.5, 150.5);
    // {Enter} at the amount accepts the whole balance, so the next thing asked is the
    // confirmation. Choosing bill 200 again after y shows the stored result on the same screen.
    run("200{Enter}{Enter}{Enter}{Dump}{DumpAttr}y200{Enter}{Dump}{DumpAttr}{Esc}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(shows(lines, 0, at_row(10), at_col(30), "     150.50"));
    EXPECT_TRUE(shows(lines, 0, at_row(11), at_col(30), std::string(11, ' ')));  // no discount field
    EXPECT_TRUE(shows(lines, 0, at_row(12), at_col(30), "       0.00  PAID IN FULL"));
    EXPECT_TRUE(shows(lines, 0, at_row(14), at_col(5), "Record This Receipt (Y/N)?"));
    EXPECT_EQ(dumped_attr(lines, 25, at_row(12), at_col(43)), "BE");  // blinking C_HLTTXT on C_MAINT
    // PAID IN FULL has twelve letters from column 43 on, so column 54 is its last one and the
    // whole note blinks.
    EXPECT_EQ(dumped_attr(lines, 25, at_row(12), at_col(54)), "BE");
    EXPECT_EQ(dumped_attr(lines, 25, at_row(14), at_col(5)), "3E");  // C_HLTTXT on C_MAINT
    // Picked again, the bill says it is paid and still takes a receipt.
    EXPECT_TRUE(shows(lines, 50, at_row(5), at_col(16), "This Bill shows PAID IN FULL"));
    EXPECT_EQ(dumped_attr(lines, 75, at_row(5), at_col(16)), "BE");
    EXPECT_TRUE(shows(lines, 50, at_row(7), at_col(30), "       0.00"));
    EXPECT_TRUE(shows(lines, 50, at_row(9), at_col(20), "01/07/93"));

    ASSERT_EQ(receipts_of(200), 1);
    ASSERT_TRUE(receipt(200, 0));
    // The key is the bill number in five digits, 00200, followed by the sequence in two, 00 for
    // the first receipt.
    EXPECT_STREQ(receipt_rec.receipt_key, "0020000");
    EXPECT_EQ(receipt_rec.kind, RECEIPT_PAYMENT);
    EXPECT_EQ(receipt_rec.receipt_date, day_of("01/07/93"));
    EXPECT_EQ(receipt_rec.amount, 150.5);
    EXPECT_EQ(receipt_rec.other_bill, 0);
    ASSERT_TRUE(bill(200));
    EXPECT_EQ(bill_header_rec.balance_due, 0);
    EXPECT_EQ(bill_header_rec.bill_amount, 150.5);
}

TEST_F(Receipts, APaymentWithADiscountWritesTwoRecordsOnConsecutiveSequences) {
    add_bill(200, 100, 60);
    add_stored_receipt(200, 0, RECEIPT_PAYMENT, "12/20/92", 40);
    // The stored payment of 40 holds sequence 0, so the new payment takes 1 and its discount 2.
    // The balance of 60 less 58.80 and 1.20 is exactly paid, although the amount alone did not
    // settle it and the discount was asked for.
    run("200{Enter}01/05/93{Enter}58.8{Enter}1.2{Enter}{Dump}y{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, at_row(9), at_col(20), "01/05/93"));
    EXPECT_TRUE(shows(lines, 0, at_row(10), at_col(30), "      58.80"));
    // The discount is still shown as it was typed, while the amount above it has been formatted to
    // two decimals.
    EXPECT_TRUE(shows(lines, 0, at_row(11), at_col(30), "1.2"));
    EXPECT_TRUE(shows(lines, 0, at_row(12), at_col(30), "       0.00  PAID IN FULL"));
    const struct {
        int seq;
        int16_t kind;
        double amount;
    } expected[] = {{1, RECEIPT_PAYMENT, 58.8}, {2, RECEIPT_DISCOUNT, 1.2}};
    for (const auto& e : expected) {
        ASSERT_TRUE(receipt(200, e.seq)) << e.seq;
        EXPECT_EQ(receipt_rec.kind, e.kind) << e.seq;
        EXPECT_EQ(receipt_rec.amount, e.amount) << e.seq;
        EXPECT_EQ(receipt_rec.receipt_date, day_of("01/05/93")) << e.seq;
        EXPECT_EQ(receipt_rec.other_bill, 0) << e.seq;
    }
    EXPECT_EQ(receipts_of(200), 3);
    ASSERT_TRUE(bill(200));
    // The comparison is exact. Taking 58.8 and then 1.2 from 60 in binary floating point leaves a
    // remainder of about 3e-15, which would not pass as 0.
    EXPECT_EQ(bill_header_rec.balance_due, 0);
}

TEST_F(Receipts, AnOverpaymentMakesACreditBillThatRefusesReceipts) {
    add_bill(200, 100, 100);
    // An amount of 120 against 100 does not settle the balance, so the discount is asked for, and
    // {Enter} on the empty field means none: one record is stored and the balance is 100 - 120 =
    // -20. When the bill is chosen again, its figures are shown together with the error, and
    // dismissing it returns to an empty bill number.
    run("200{Enter}{Enter}120{Enter}{Dump}{Enter}{Dump}{DumpAttr}y200{Enter}{Dump}{Enter}{Dump}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 125u);
    EXPECT_TRUE(shows(lines, 0, at_row(11), at_col(30), "\xDB"));  // the discount is asked for
    EXPECT_TRUE(shows(lines, 25, at_row(12), at_col(30), "     -20.00  CREDIT BALANCE"));
    EXPECT_EQ(dumped_attr(lines, 50, at_row(12), at_col(43)), "BE");
    EXPECT_TRUE(contains(lines[75 + 21], " CREDIT BILLS CANNOT ACCEPT RECEIPTS - USE CREDIT BILL ALLOCATION"));
    EXPECT_TRUE(contains(lines[75 + 19], "$$$ ERROR 5 / "));
    EXPECT_TRUE(shows(lines, 75, at_row(7), at_col(30), "     -20.00"));
    EXPECT_TRUE(shows(lines, 100, at_row(2), at_col(16), EMPTY_BILL_NUMBER));
    EXPECT_EQ(receipts_of(200), 1);
    ASSERT_TRUE(bill(200));
    EXPECT_EQ(bill_header_rec.balance_due, -20);
}

TEST_F(Receipts, AmountsAreRoundedToCentsAndAZeroAmountIsAskedAgain) {
    add_bill(200, 100, 100);
    // A zero amount keeps its text in the field; a negative amount and discount raise the balance.
    run("200{Enter}{Enter}0{Enter}{Dump}-10.004{Enter}-0.555{Enter}{Dump}y{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, at_row(10), at_col(30), "0\xDB"));
    EXPECT_TRUE(shows(lines, 25, at_row(10), at_col(30), "     -10.00"));
    EXPECT_TRUE(shows(lines, 25, at_row(12), at_col(30), "     110.56"));
    ASSERT_TRUE(receipt(200, 0));
    EXPECT_EQ(receipt_rec.amount, -10);
    ASSERT_TRUE(receipt(200, 1));
    EXPECT_EQ(receipt_rec.amount, -0.56);
    EXPECT_EQ(receipt_rec.kind, RECEIPT_DISCOUNT);
    ASSERT_TRUE(bill(200));
    EXPECT_EQ(bill_header_rec.balance_due, 110.56);
}

TEST_F(Receipts, AnInvalidDateIsRefusedWithError10AndOfferedAgain) {
    add_bill(200, 100, 100);
    // After the error today's date is offered afresh, not the refused text. The second date is
    // typed with a four-digit year, and {Enter} at the amount then pays the whole 100, so y
    // answers the confirmation directly.
    run("200{Enter}13/45/93{Enter}{Dump}{Enter}{Dump}02/01/1993{Enter}{Enter}y{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_TRUE(contains(lines[19], "$$$ ERROR 10 / "));
    EXPECT_TRUE(shows(lines, 25, at_row(9), at_col(20), "01/07/93\xDB"));
    ASSERT_TRUE(receipt(200, 0));
    EXPECT_EQ(receipt_rec.receipt_date, day_of("02/01/93"));
}

TEST_F(Receipts, UnknownBillsAndTheInvoiceList) {
    add_bill(200, 100, 100);
    add_bill(300, 50, 50);
    run("555{Enter}{Dump}{Enter}"                 // error 12
        "{F1}{Dump}{Esc}{Dump}"                   // the list left without a choice
        "{Enter}{Down}{Enter}{Dump}{Esc}{Esc}");  // Enter on an empty field: bill 300 from the list
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(contains(lines[21], "       BILL NOT FOUND"));
    EXPECT_TRUE(contains(lines[19], "$$$ ERROR 12 / "));
    EXPECT_TRUE(contains(lines[25 + 1], "Invoice List"));
    EXPECT_TRUE(shows(lines, 50, at_row(2), at_col(16), EMPTY_BILL_NUMBER));
    // A number taken from the list is right-aligned in five characters, unlike the typed 200 in
    // the first test, which stays at the left of the field.
    EXPECT_TRUE(shows(lines, 75, at_row(2), at_col(16), "  300"));
    EXPECT_TRUE(shows(lines, 75, at_row(6), at_col(30), "      50.00"));
    EXPECT_EQ(count(SLOT_RECEIPT), 0);
}

TEST_F(Receipts, EscapeOrNoWritesNothing) {
    add_bill(200, 100, 100);
    const std::string before = books();
    // The scripts stop at the date, the amount, the discount and twice at the confirmation, once
    // with n and once with {Esc}. The last one pays the whole balance and so reaches the question
    // without passing the discount.
    for (const char* keys : {"200{Enter}{Esc}", "200{Enter}{Enter}{Esc}", "200{Enter}{Enter}50{Enter}{Esc}",
                             "200{Enter}{Enter}50{Enter}{Enter}n", "200{Enter}{Enter}{Enter}{Esc}"}) {
        SCOPED_TRACE(keys);
        run(std::string(keys) + "{Dump}{Esc}");
        auto lines = dump_lines();
        EXPECT_TRUE(shows(lines, lines.size() - 25, at_row(2), at_col(16), EMPTY_BILL_NUMBER));
        // The balance of the abandoned bill must be wiped along with its number.
        EXPECT_TRUE(shows(lines, lines.size() - 25, at_row(7), at_col(30), std::string(11, ' ')));
        EXPECT_EQ(books(), before);
    }
}

// Receipt 98 takes the last sequence; the 99th is refused and the screen closes.
TEST_F(Receipts, TheNinetyEighthReceiptIsTheLast) {
    add_bill(200, 100, 100 - 97);
    // Sequences 0 to 96 are taken, which leaves 97 for one more receipt and a balance of 3.
    for (int seq = 0; seq < 97; ++seq) add_stored_receipt(200, seq, RECEIPT_PAYMENT, "12/20/92", 1);
    // The amount of 1 settles neither the balance of 3 nor the 2 left after it, so the discount is
    // asked for both times and needs its own {Enter}. The script has no {Esc} because the screen
    // closes by itself once the error has been dismissed.
    run("200{Enter}{Enter}1{Enter}{Enter}y"
        "200{Enter}{Enter}1{Enter}{Enter}y{Dump}{Enter}");
    EXPECT_TRUE(contains(dumps(), "$$$ ERROR 13 / "));
    EXPECT_TRUE(contains(dumps(), " RECEIPTS HAVE EXCEEDED MAXIMUM ALLOWED PER BILL"));
    ASSERT_TRUE(receipt(200, 97));
    EXPECT_EQ(receipt_rec.amount, 1);
    EXPECT_EQ(receipts_of(200), 98);
    ASSERT_TRUE(bill(200));
    EXPECT_EQ(bill_header_rec.balance_due, 2);
}

// The payment, its discount and the new balance are written together or not at all: a
// failure at any of them leaves the books exactly as they were before the answer.
TEST_F(Receipts, AFailedWriteLeavesTheBooksAsTheyWere) {
    // The cases fail at different points of the same entry. The second trigger looks at the kind,
    // so the payment goes in and its discount is refused. In the third the payment gets sequence
    // 97, the last one, and nothing is left for the discount. In both, a payment already written
    // has to be taken back.
    const struct {
        const char* name;
        int receipts;  // stored before
        const char* failure;
        const char* error;
        bool screen_closes;
    } cases[] = {
        {"balance refused", 0,
         "CREATE TRIGGER refuse BEFORE UPDATE ON TK_SCBHD BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Updating BILL HEADER Record", false},
        {"discount refused", 0,
         "CREATE TRIGGER refuse BEFORE INSERT ON TK_SCREC WHEN NEW.kind = 2 BEGIN SELECT RAISE(ABORT, 'refused'); "
         "END",
         " ERROR Writing RECEIPT Record", true},
        {"no sequence left for the discount", 97, nullptr, " RECEIPTS HAVE EXCEEDED MAXIMUM ALLOWED PER BILL", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores bill 200 anew with its own number of receipts, so the rows of the case
        // before must go first.
        sql("DELETE FROM TK_SCBHD");
        sql("DELETE FROM TK_SCREC");
        add_bill(200, 100, 100 - c.receipts);
        for (int seq = 0; seq < c.receipts; ++seq) add_stored_receipt(200, seq, RECEIPT_PAYMENT, "12/20/92", 1);
        if (c.failure) sql(c.failure);
        const std::string before = books();
        const size_t first = dump_lines().size();
        // A screen that closes ends the script after the error. One that stays open is captured
        // again at the bill number and left with {Esc}, which is why 25 or 50 lines are expected
        // below.
        run(std::string("200{Enter}{Enter}50{Enter}2{Enter}y{Dump}{Enter}") + (c.screen_closes ? "" : "{Dump}{Esc}"));
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + (c.screen_closes ? 25 : 50));
        EXPECT_TRUE(contains(lines[first + 21], c.error));
        EXPECT_EQ(books(), before);
        if (!c.screen_closes) {
            EXPECT_TRUE(shows(lines, first + 25, at_row(2), at_col(16), EMPTY_BILL_NUMBER));
        }
        // The last case creates no trigger, so the statement has to accept that there is none.
        sql("DROP TRIGGER IF EXISTS refuse");
    }
}

}  // namespace

// The amount fields and the new balance are eleven characters wide ("%11.2f"): what would
// not fit is refused with error 48 and asked again.
TEST_F(Receipts, AmountsAndBalancesTooWideForTheirFieldsAreRefused) {
    // Eleven characters hold at most 99999999.99 or, with the sign, -9999999.99. In the fourth
    // case the amount fits but 100 - 99999999.99 = -99999899.99 takes twelve, so the refusal comes
    // after the discount and the amount is asked again. The last two cases lie exactly on the
    // limits and are accepted: 100 - 10000099.99 = -9999999.99.
    const struct {
        const char* name;
        double balance;
        const char* keys;  // from the amount field on, through the confirmation
        double amount, discount, new_balance;
    } cases[] = {
        {"an amount of eleven digits", 100, "99999999999{Enter}{Dump}{Enter}50{Enter}{Enter}y", 50, 0, 50},
        {"a negative amount past the sign's room", 100, "-9999999999{Enter}{Dump}{Enter}50{Enter}{Enter}y", 50, 0, 50},
        {"a discount of eleven digits", 100, "50{Enter}99999999999{Enter}{Dump}{Enter}2{Enter}y", 50, 2, 48},
        {"an amount that fits, leaving a balance that does not", 100,
         "99999999.99{Enter}{Enter}{Dump}{Enter}100{Enter}y", 100, 0, 0},
        {"the widest amount, settling the balance", 99999999.99, "{Enter}y", 99999999.99, 0, 0},
        {"the widest negative balance", 100, "10000099.99{Enter}{Enter}y", 10000099.99, 0, -9999999.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM TK_SCBHD");
        sql("DELETE FROM TK_SCREC");
        add_bill(200, c.balance, c.balance);
        const size_t first = dump_lines().size();
        run(std::string("200{Enter}{Enter}") + c.keys + "{Esc}");
        auto lines = dump_lines();
        // The two accepted limits take no capture, so for them there is no error to look for.
        if (lines.size() > first) {
            EXPECT_TRUE(contains(lines[first + 19], "$$$ ERROR 48 / ")) << lines[first + 19];
            EXPECT_TRUE(shows(lines, first, 22, 4, " VALUE EXCEEDS MAXIMUM (99999999.99)"));
        }
        // The count also shows that the refused entry left no record: one receipt for the amount,
        // and a second when a discount was given.
        ASSERT_EQ(receipts_of(200), c.discount != 0 ? 2 : 1);
        ASSERT_TRUE(receipt(200, 0));
        EXPECT_EQ(receipt_rec.amount, c.amount);
        if (c.discount != 0) {
            ASSERT_TRUE(receipt(200, 1));
            EXPECT_EQ(receipt_rec.amount, c.discount);
        }
        ASSERT_TRUE(bill(200));
        EXPECT_EQ(bill_header_rec.balance_due, c.new_balance);
    }
}
