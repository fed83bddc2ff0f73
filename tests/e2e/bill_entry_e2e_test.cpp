/*
 * Types bills through the program's menus, then reads the tables to see that they hold what was
 * entered. The first test stores one bill with a taxed line, an untaxed line and a line of text
 * only; the second sets the clock to 2026, saves a bill without lines, reopens it and adds one.
 * Keys follow the screen: the tests wait for a prompt, a row or the cursor mark before they go on.
 * The tables are checked after the program has ended, except for one poll between saving and
 * reopening.
 */
#include <string>
#include <vector>

#include "data_dir.h"
#include "tmux_session.h"
#include "typed_bills.h"

namespace {

TEST(BillEntryEndToEnd, ABillTypedThroughTheMenusIsStoredWithItsTotals) {
    DataDir data;
    // The customer number is stored right-aligned in four characters, and the plain "1" typed
    // below has to find it.
    data.sql("INSERT INTO TK_SCCUS VALUES ('   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', "
             "'04092', '', 5.5, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCSVC VALUES ('100', 'Consulting', 78, 'HR', 85.0, 40.0)");
    data.sql("INSERT INTO TK_SCSVC VALUES ('120', 'Equipment rental', 89, 'DAY', 45.0, 12.5)");
    std::string first_number = data.query("SELECT next_bill_number FROM COMPANY");
    ASSERT_EQ(first_number, "101");

    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("b");
    ASSERT_TRUE(tm.wait_for("BILL NUMBER:"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for_row(3, "BILL NUMBER:   101"));
    tm.send_text("1");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("Acme Dental Group"));
    tm.send_keys({"Enter"});  // today's date as offered
    tm.send_text("PO-9");
    tm.send_keys({"Enter"});
    type_line(tm, 11, "2", "120");
    type_line(tm, 12, "3", "100");
    type_line(tm, 13, "0", "", "Thank you");
    // Line one is 2 x 45.00 = 90.00 with 5.5% tax of 4.95, line two 3 x 85.00 = 255.00 without
    // tax, and the text line adds nothing: 90.00 + 4.95 + 255.00 = 349.95.
    ASSERT_TRUE(tm.wait_for_row(9, "Bill TOTAL:      349.95"));
    // The cursor on row 14 shows that the third line was taken; Escape sent earlier could cut it
    // off.
    ASSERT_TRUE(wait_for_mark(tm, 14, CURSOR_MARK));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_for("Is This Bill Completed (Y/N)?"));
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("BILL NUMBER:"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);

    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD"), "1");
    // Name, city and tax rate come from the customer's record. The bill number is padded to five
    // characters, and the balance is the full amount, tax included.
    EXPECT_EQ(
        data.query("SELECT bill_number || '|' || customer_number || '|' || ship_name || '|' || ship_city || '|' || "
                   "tax_rate || '|' || po_number || '|' || printed || '|' || bill_amount || '|' || tax_amount || "
                   "'|' || balance_due FROM TK_SCBHD"),
        "  101|   1|Acme Dental Group|Westbrook|5.5|PO-9|0|349.95|4.95|349.95");
    // The bill date is the day the program ran: 7 January 1993 as an engine day number.
    EXPECT_EQ(data.query("SELECT bill_date FROM TK_SCBHD"), "727570");
    // A line key is the bill number in five digits and the line's position in two, counted from
    // 00: bill 101, second line, gives 0010101. The inner SELECT sorts the rows before they are
    // joined into one text.
    EXPECT_EQ(
        data.query("SELECT group_concat(line_key || ',' || service_code || ',' || quantity || ',' || description || "
                   "',' || unit || ',' || price || ',' || tax || ',' || extension, ';') FROM "
                   "(SELECT * FROM TK_SCBLN ORDER BY line_key)"),
        "0010100,120,2.0,Equipment rental,DAY,45.0,4.95,90.0;"
        "0010101,100,3.0,Consulting,HR,85.0,0.0,255.0;"
        "0010102,,0.0,Thank you,,0.0,0.0,0.0");
    EXPECT_EQ(data.query("SELECT next_bill_number FROM COMPANY"), "102");
}

// A run in 2026: today's date, a new bill's date and its day number follow the real
// calendar, and Enter on the date of the reopened bill keeps that day.
TEST(BillEntryEndToEnd, ABillDatedIn2026KeepsItsDayNumber) {
    DataDir data;
    data.sql("INSERT INTO TK_SCCUS VALUES ('   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', "
             "'04092', '', 5.5, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCSVC VALUES ('120', 'Equipment rental', 89, 'DAY', 45.0, 12.5)");
    TmuxOptions options = program_in(data);
    options.fake_time = "@2026-12-20 10:15:00";
    // The two day numbers lie 36525 apart, a hundred years with 25 leap days, so a wrong century
    // cannot pass unnoticed.
    const std::string day_number = "739970";  // 20 December 2026; the same day of 1926 would be 703445

    TmuxSession tm(options);
    ASSERT_TRUE(reach_main_menu(tm));
    ASSERT_TRUE(tm.wait_for_row(1, "Today: 12/20/26"));
    tm.send_text("b");
    ASSERT_TRUE(tm.wait_for("BILL NUMBER:"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for_row(3, "BILL NUMBER:   101"));
    tm.send_text("1");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for_row(4, "  BILL DATE: 12/20/26"));
    tm.send_keys({"Enter"});
    tm.send_text("PO-9");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(wait_for_mark(tm, 11, CURSOR_MARK));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_for("Is This Bill Completed (Y/N)?"));
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    // The program is still running, so the table is polled until the saved header shows up with
    // the right day.
    ASSERT_TRUE(tm.wait_until(
        [&](const std::vector<std::string>&) {
            return data.query("SELECT bill_date FROM TK_SCBHD WHERE bill_number = '  101'") == day_number;
        },
        "bill 101 dated " + day_number));

    tm.send_text("101");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("DO YOU WANT TO EDIT THE CUSTOMER INFORMATION(Y/N)?"));
    tm.send_text("n");
    ASSERT_TRUE(tm.wait_for_row(4, "  BILL DATE: 12/20/26"));
    // Enter hands back the two-digit year as shown; the stored day must survive that, which the
    // day number at the end proves.
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for_row(5, "P.O. NUMBER: PO-9"));
    tm.send_keys({"Enter"});
    type_line(tm, 11, "2", "120");
    ASSERT_TRUE(wait_for_mark(tm, 12, CURSOR_MARK));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_for("Is This Bill Completed (Y/N)?"));
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("BILL NUMBER:"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);

    // Still one header: reopening changed bill 101 and added no second one. Its amount is now 2 x
    // 45.00 plus 4.95 tax, 94.95.
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD"), "1");
    EXPECT_EQ(data.query("SELECT bill_date || '|' || bill_amount || '|' || balance_due FROM TK_SCBHD"),
              day_number + "|94.95|94.95");
}

}  // namespace
