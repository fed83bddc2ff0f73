/*
 * Follows one bill through its life on the real screens: it is entered, paid in part with a
 * discount, overpaid, and its credit applied to another bill of the same customer. The rows
 * inserted before the program starts give the amounts a known base, and each step works on the
 * balance the one before it left. The helpers wait for a text or mark on the screen before they
 * send the key that answers it. At the end the stored receipts and balances are compared with the
 * figures the screens showed.
 */
#include <string>
#include <vector>

#include "data_dir.h"
#include "tmux_session.h"

namespace {

const char* const CURSOR_MARK = "\u25BA";   // code page 437 character 16
const char* const CONFIRM_MARK = "\u25C4";  // character 17

// Looks for the mark on one row only, since the same mark moves from line to line of the bill and
// its row tells how far the entry has got. Rows count from 1, and a screen with fewer rows than
// asked for means not yet.
testing::AssertionResult wait_for_mark(TmuxSession& tm, int row, const char* mark) {
    return tm.wait_until(
        [&](const std::vector<std::string>& lines) {
            return lines.size() >= size_t(row) && lines[size_t(row - 1)].find(mark) != std::string::npos;
        },
        std::string("mark ") + mark + " on row " + std::to_string(row));
}

// Questions and waits read their key after emptying the type-ahead, so each key is sent
// only once the screen shows what it answers.
void answer(TmuxSession& tm, const std::string& shown, const std::string& key) {
    ASSERT_TRUE(tm.wait_for(shown));
    tm.send_text(key);
}

// Empty text sends Enter alone, which accepts what the field offers.
void type_field(TmuxSession& tm, const std::string& text) {
    if (!text.empty()) tm.send_text(text);
    tm.send_keys({"Enter"});
}

// A payment on the receipts screen: bill number, today's date as offered, the amount and,
// when the screen asks for one, the discount.
void pay(TmuxSession& tm, const std::string& bill, const std::string& amount, const std::string& discount,
         const std::string& new_balance) {
    // The block after the prompt is the cursor in an empty field, so the screen is ready for a new
    // number and no longer shows the last receipt.
    ASSERT_TRUE(tm.wait_for_row(7, "Bill Number: \u2588"));
    type_field(tm, bill);
    ASSERT_TRUE(tm.wait_for_row(14, "Receipt Date .... 01/07/93"));
    type_field(tm, "");
    type_field(tm, amount);  // the first key typed replaces the balance offered
    // An empty discount still sends its Enter.
    type_field(tm, discount);
    ASSERT_TRUE(tm.wait_for_row(17, "New Balance ..............  " + new_balance));
    answer(tm, "Record This Receipt (Y/N)?", "y");
}

TEST(ReceivablesEndToEnd, ABillPaidWithADiscountOverpaidAndItsCreditAppliedToAnotherBill) {
    DataDir data;
    // The service is stored with 78, the character N, as not taxable, so the customer's rate of
    // 5.5 adds nothing: two hours at 85.00 make a bill of 170.00.
    data.sql("INSERT INTO TK_SCCUS VALUES ('   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', "
             "'04092', '', 5.5, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCSVC VALUES ('100', 'Consulting', 78, 'HR', 85.0, 40.0)");
    // An open bill of the same customer from last month.
    data.sql("INSERT INTO TK_SCBHD VALUES ('   50', '   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', "
             "'ME', '04092', 5.5, '', 727540, 1, 60.0, 0.0, 60.0)");

    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));

    // The bill: two hours of consulting.
    tm.send_text("b");
    ASSERT_TRUE(tm.wait_for("BILL NUMBER:"));
    // Enter on the empty field takes the next free number, 101 in new books.
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for_row(3, "BILL NUMBER:   101"));
    type_field(tm, "1");
    ASSERT_TRUE(tm.wait_for("Acme Dental Group"));
    type_field(tm, "");
    type_field(tm, "PO-12");
    ASSERT_TRUE(wait_for_mark(tm, 11, CURSOR_MARK));
    type_field(tm, "2");
    tm.send_text("100");
    // The first Enter ends the service code; the others pass the fields after it as they stand, up
    // to the confirm mark.
    tm.send_keys({"Enter", "Enter", "Enter", "Enter"});
    ASSERT_TRUE(wait_for_mark(tm, 11, CONFIRM_MARK));
    tm.send_keys({"Enter"});
    // The cursor on row 12 shows that the first line was taken; Escape then ends the entry from an
    // empty line.
    ASSERT_TRUE(wait_for_mark(tm, 12, CURSOR_MARK));
    tm.send_keys({"Escape"});
    answer(tm, "Is This Bill Completed (Y/N)?", "y");
    ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("BILL NUMBER:"));

    // Paid in part with a discount, then overpaid.
    answer(tm, "BILLING MAIN MENU", "r");
    answer(tm, "RECEIPTS MENU", "r");
    // 170.00 less 100.00 and the discount of 5.00 leaves 65.00; the 90.00 paid next turns that
    // into a credit of 25.00.
    pay(tm, "101", "100", "5", "      65.00");
    pay(tm, "101", "90", "", "     -25.00  CREDIT BALANCE");
    ASSERT_TRUE(tm.wait_for_row(7, "Bill Number: \u2588"));
    type_field(tm, "101");
    ASSERT_TRUE(tm.wait_for("CREDIT BILLS CANNOT ACCEPT RECEIPTS - USE CREDIT BILL ALLOCATION"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone("CREDIT BILLS CANNOT ACCEPT RECEIPTS"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Receipt Amount"));

    // The credit applied to the other bill, in full as offered.
    answer(tm, "RECEIPTS MENU", "a");
    ASSERT_TRUE(tm.wait_for("Apply Credit Bills"));
    type_field(tm, "101");
    ASSERT_TRUE(tm.wait_for_row(14, "Credit Balance ......      -25.00"));
    type_field(tm, "50");
    ASSERT_TRUE(tm.wait_for_row(17, "Balance .............       60.00"));
    type_field(tm, "");
    ASSERT_TRUE(tm.wait_for_row(19, "Amount to Apply .....       25.00"));
    type_field(tm, "");
    ASSERT_TRUE(tm.wait_for_row(14, "New Balance ...        0.00"));
    ASSERT_TRUE(tm.wait_for_row(17, "New Balance ...       35.00"));
    answer(tm, "MAKE THIS ALLOCATION (Y/N)?", "y");
    // Here x only answers the message. At the main menu the same key ends the program, so the test
    // waits until the message is gone before it goes on.
    answer(tm, "*** ALLOCATION COMPLETED ***", "x");
    ASSERT_TRUE(tm.wait_gone("*** ALLOCATION COMPLETED ***"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Apply Credit Bills"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("RECEIPTS MENU"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);

    // A key is five digits of bill number and two of sequence, so 0010103 is the fourth receipt of
    // bill 101. The discount is a receipt of its own, of kind 2. The allocation left two of kind
    // 1, 25.0 on bill 50 and -25.0 on bill 101, each naming the other bill. 727570 is 01/07/93 as
    // a day count from 1 January of year 1.
    EXPECT_EQ(
        data.query("SELECT group_concat(receipt_key || ',' || kind || ',' || receipt_date || ',' || amount || ',' "
                   "|| other_bill, ';') FROM (SELECT * FROM TK_SCREC ORDER BY receipt_key)"),
        "0005000,1,727570,25.0,101;"
        "0010100,0,727570,100.0,0;"
        "0010101,2,727570,5.0,0;"
        "0010102,0,727570,90.0,0;"
        "0010103,1,727570,-25.0,50");
    // Bill 101: 170 less 100, 5 and 90, plus the 25 given away, is 0. Bill 50: 60 less 25 is 35.
    EXPECT_EQ(data.query("SELECT group_concat(trim(bill_number) || ',' || bill_amount || ',' || balance_due, ';') FROM "
                         "(SELECT * FROM TK_SCBHD ORDER BY bill_number)"),
              "50,60.0,35.0;101,170.0,0.0");
    // Every balance is the bill's amount less its receipts.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD h WHERE abs(h.balance_due - h.bill_amount + "
                         "(SELECT coalesce(sum(amount), 0) FROM TK_SCREC WHERE substr(receipt_key, 1, 5) = "
                         "printf('%05d', CAST(h.bill_number AS INTEGER)))) >= 0.005"),
              "0");
}

}  // namespace
