/*
 * Plays whole sessions at the bill entry screen from key scripts, then checks the stored header,
 * lines and company record as well as the dumped screens. The helpers bill(), line() and fetch()
 * load a record into a shared global such as bill_header_rec, so the load has to succeed before
 * its fields are compared. {Dump} and {DumpAttr} each add 25 lines, and these pile up over the
 * runs of one test, so a picture is found by a multiple of 25 or counted back from the end.
 * Scripts must answer every prompt in order, including the Enter that dismisses an error message.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "billing_fixture.h"
#include "platform/fixed_clock.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "values/dates.h"

namespace {

using BillEntry = BillingTest;

TEST_F(BillEntry, NewBillStoresItsLinesAndOnCompletionItsTotals) {
    // The quantity 0 makes a line of text: it skips the service code and is stored with only its
    // description.
    run(new_bill_keys("1", "PO-7") + line_keys("2", "120") + line_keys("3", "100") + "0{Enter}Thank you{Enter}{Enter}" +
        complete_and_leave);

    const struct {
        int seq;
        const char* key;
        const char* code;
        double quantity;
        const char* description;
        const char* unit;
        double price, tax, extension;
    } expected[] = {
        {0, "0010100", "120", 2, "Equipment rental", "DAY", 45, 4.95, 90},  // 5.5 % of 90, taken as shown
        {1, "0010101", "100", 3, "Consulting", "HR", 85, 0, 255},
        {2, "0010102", "", 0, "Thank you", "", 0, 0, 0},
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(line(101, e.seq)) << e.seq;
        EXPECT_STREQ(bill_line_rec.line_key, e.key);
        EXPECT_STREQ(bill_line_rec.service_code, e.code) << e.seq;
        EXPECT_EQ(bill_line_rec.quantity, e.quantity) << e.seq;
        EXPECT_STREQ(bill_line_rec.description, e.description) << e.seq;
        EXPECT_STREQ(bill_line_rec.unit, e.unit) << e.seq;
        EXPECT_EQ(bill_line_rec.price, e.price) << e.seq;
        EXPECT_EQ(bill_line_rec.tax, e.tax) << e.seq;
        EXPECT_EQ(bill_line_rec.extension, e.extension) << e.seq;
    }
    EXPECT_EQ(lines_of(101), 3);

    ASSERT_TRUE(bill(101));
    const BillHeaderRec& b = bill_header_rec;
    EXPECT_STREQ(b.customer_number, "   1");
    EXPECT_STREQ(b.ship_name, "Acme Dental Group");
    EXPECT_STREQ(b.ship_address, "17 Commercial St");
    EXPECT_STREQ(b.ship_city, "Westbrook");
    EXPECT_STREQ(b.ship_state, "ME");
    EXPECT_STREQ(b.ship_zip, "04092");
    EXPECT_EQ(b.tax_rate, 5.5);
    EXPECT_STREQ(b.po_number, "PO-7");
    EXPECT_EQ(b.bill_date, today_date);
    EXPECT_EQ(b.printed, 0);
    // Added up one amount at a time, extension then tax, because the comparison below is exact and
    // another order of floating-point additions could differ in the last bit. The sum is 349.95.
    double total = 0;
    total += 90;
    total += 4.95;
    total += 255;
    EXPECT_EQ(b.bill_amount, total);
    EXPECT_EQ(b.tax_amount, 4.95);
    EXPECT_EQ(b.balance_due, b.bill_amount);

    // The number has to move on both in memory and in the stored company record, so both are
    // checked.
    EXPECT_EQ(next_bill_counter, 102);
    ASSERT_TRUE(fetch(SLOT_COMPANY, "TK_SC"));
    EXPECT_EQ(company_rec.next_bill_number, 102);
}

// The header goes in with zero amounts and takes its lines' totals with every line, its
// balance equal to its amount, before the bill is completed.
TEST_F(BillEntry, HeaderAndNextNumberAreWrittenAsSoonAsThePoNumberIsAcceptedAndTheTotalsWithEachLine) {
    // The script stops right after the P.O. number, without completing the bill, so what is found
    // in the tables was written on the way.
    run_until_keys_end(new_bill_keys());
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_amount, 0);
    EXPECT_EQ(bill_header_rec.tax_amount, 0);
    EXPECT_EQ(bill_header_rec.balance_due, 0);
    EXPECT_EQ(bill_header_rec.printed, 0);
    close_all_tables();
    sql("DELETE FROM TK_SCBHD");
    // Puts the number back so that the second run makes bill 101 again from an empty header table.
    sql("UPDATE COMPANY SET next_bill_number = 101");

    run_until_keys_end(new_bill_keys() + line_keys("1", "100"));
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_amount, 85);
    EXPECT_EQ(bill_header_rec.tax_amount, 0);
    EXPECT_EQ(bill_header_rec.balance_due, 85);
    EXPECT_EQ(bill_header_rec.printed, 0);
    EXPECT_TRUE(line(101, 0));
    ASSERT_TRUE(fetch(SLOT_COMPANY, "TK_SC"));
    EXPECT_EQ(company_rec.next_bill_number, 102);
}

TEST_F(BillEntry, EscapeAtTheDateOrPoOfANewBillLeavesNoRecordAndKeepsTheNumber) {
    // The first script escapes at the date, the second at the P.O. number after typing part of it.
    for (const char* escape : {"{Enter}1{Enter}{Esc}", "{Enter}1{Enter}{Enter}PO-1{Esc}"}) {
        SCOPED_TRACE(escape);
        // The picture is taken once the screen is back at the bill number, and the last Escape
        // leaves it.
        run(std::string(escape) + "{Dump}{Esc}");
        EXPECT_EQ(count(SLOT_BILL_HEADER), 0);
        EXPECT_EQ(next_bill_counter, 101);
        ASSERT_TRUE(fetch(SLOT_COMPANY, "TK_SC"));
        EXPECT_EQ(company_rec.next_bill_number, 101);
        // Back at an empty bill-number field, with the labels drawn again.
        auto lines = dump_lines();
        EXPECT_TRUE(shows(lines, 0, header_row(1), 69, EMPTY_BILL_NUMBER));
        EXPECT_TRUE(shows(lines, 0, header_row(2), 5, "                 "));
    }
    run(new_bill_keys() + complete_and_leave);
    EXPECT_TRUE(bill(101)) << "the next new bill takes the number not used";
    EXPECT_EQ(next_bill_counter, 102);
}

TEST_F(BillEntry, NewBillScreenLabelsValuesAndColours) {
    run("{Dump}{DumpAttr}" + new_bill_keys() + "{Dump}{DumpAttr}" + complete_and_leave);
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    // Text and attribute pictures alternate, 25 lines each: two taken at the bill number, two once
    // line entry has begun.
    const size_t at_number = 0, attrs_at_number = 25, in_lines = 50, attrs_in_lines = 75;
    EXPECT_TRUE(shows(lines, at_number, header_row(1), 1, " CUSTOMER NUMBER:"));
    EXPECT_TRUE(shows(lines, at_number, header_row(1), 56, "BILL NUMBER:"));
    EXPECT_TRUE(shows(lines, at_number, header_row(2), 56, "  BILL DATE:"));
    EXPECT_TRUE(shows(lines, at_number, header_row(3), 56, "P.O. NUMBER:"));
    EXPECT_TRUE(shows(lines, at_number, header_row(8), 1,
                      " QUANTITY  CODE  DESCRIPTION                        PRICE   TAX        AMOUNT   "));
    EXPECT_TRUE(shows(lines, at_number, header_row(7), 2, "Press F1 for SELECTIONS"));
    // An attribute is two hex digits, background first: 5F is colour F on background 5.
    EXPECT_EQ(dumped_attr(lines, attrs_at_number, header_row(7), 2), "5F");
    EXPECT_EQ(dumped_attr(lines, attrs_at_number, header_row(1), 1), "1E");  // labels: C_HLTTXT on C_SELECT
    EXPECT_EQ(dumped_attr(lines, attrs_at_number, header_row(8), 2), "1E");
    EXPECT_EQ(dumped_attr(lines, attrs_at_number, lines_row(1), 1), "3F");  // lines: C_EDITTXT on C_MAINT

    EXPECT_TRUE(shows(lines, in_lines, header_row(1), 19, "1"));
    // The customer number stands as it was typed, while the bill number is set right-aligned in
    // five places.
    EXPECT_TRUE(shows(lines, in_lines, header_row(1), 69, "  101"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(2), 5, "Acme Dental Group"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(3), 5, "17 Commercial St"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(4), 5, "Westbrook, ME  04092  "));
    EXPECT_TRUE(shows(lines, in_lines, header_row(6), 5, "TAX RATE:  5.50 "));
    EXPECT_TRUE(shows(lines, in_lines, header_row(2), 69, "01/07/93"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(3), 69, "PO-7"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(7), 32, "NEW BILL"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(5), 54, "Lines TOTAL:        0.00"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(6), 54, "  Tax TOTAL:        0.00"));
    EXPECT_TRUE(shows(lines, in_lines, header_row(7), 54, " Bill TOTAL:        0.00"));
    EXPECT_TRUE(shows(lines, in_lines, lines_row(1), 1, "\x10"));
    EXPECT_EQ(dumped_attr(lines, attrs_in_lines, header_row(2), 5), "1F");  // values: C_EDITTXT on C_SELECT
    EXPECT_EQ(dumped_attr(lines, attrs_in_lines, header_row(1), 69), "1F");
    EXPECT_EQ(dumped_attr(lines, attrs_in_lines, header_row(7), 32), "3E");  // C_HLTTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, attrs_in_lines, header_row(5), 54), "17");  // C_MUTXT on C_SELECT
    EXPECT_EQ(dumped_attr(lines, attrs_in_lines, header_row(7), 77), "17");
}

TEST_F(BillEntry, QuestionWindowsStandWhereTheyBelong) {
    add_bill(300, 0, 0);
    // The n declines the customer edit, two Enters keep the date and P.O. number, and Escape at
    // the lines brings up the completion question, which y answers.
    run("300{Enter}{Dump}{DumpAttr}n{Enter}{Enter}{Esc}{Dump}{DumpAttr}y{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    // "Invoice Edit": interior at screen row 21, columns 5 to 75, framed around it.
    EXPECT_TRUE(shows(lines, 0, 20, 4, "\xDA\xC4Invoice Edit\xC4\xC4"));
    EXPECT_TRUE(shows(lines, 0, 21, 12, " DO YOU WANT TO EDIT THE CUSTOMER INFORMATION(Y/N)?"));
    // The corner closes the frame one row below and one column right of the interior. This window
    // has one row inside, so it ends at 22; the completion window has two and ends at 23.
    EXPECT_TRUE(shows(lines, 0, 22, 76, "\xD9"));
    EXPECT_EQ(dumped_attr(lines, 25, 21, 12), "1F");  // C_EDITTXT on C_MENUS
    // "Bill Completion": rows 21 and 22, question at column 20 of the interior.
    EXPECT_TRUE(shows(lines, 50, 20, 4, "\xDA\xC4\xC4"));
    EXPECT_TRUE(shows(lines, 50, 21, 24, "Is This Bill Completed (Y/N)?"));
    EXPECT_TRUE(shows(lines, 50, 23, 76, "\xD9"));
    EXPECT_EQ(dumped_attr(lines, 75, 22, 10), "1F");  // C_EDITTXT on C_SELECT
}

TEST_F(BillEntry, ExistingEditableBillShowsItsHeaderAndEditMode) {
    // The amounts agree with the two lines added below: 2 x 85 + 1 x 45 = 215.00, plus 2.25 tax,
    // makes 217.25. Amount and balance are equal, which keeps the bill editable.
    add_bill(300, 217.25, 217.25, 5, 2.25);
    add_line(300, 0, "100", 2, 85, 0);
    add_line(300, 1, "120", 1, 45, 2.25);
    run("300{Enter}{Dump}n{Enter}{Enter}{Dump}" + std::string(complete_and_leave));
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, header_row(1), 19, "   1"));
    EXPECT_TRUE(shows(lines, 0, header_row(1), 69, "  300"));
    EXPECT_TRUE(shows(lines, 0, header_row(2), 69, "12/15/92"));
    EXPECT_TRUE(shows(lines, 0, header_row(3), 69, "OLD-PO"));
    EXPECT_TRUE(shows(lines, 0, header_row(6), 5, "TAX RATE:  5.00%"));
    EXPECT_TRUE(shows(lines, 0, header_row(5), 54, "Lines TOTAL:      215.00"));
    EXPECT_TRUE(shows(lines, 0, header_row(7), 54, " Bill TOTAL:      217.25"));
    EXPECT_TRUE(shows(lines, 0, lines_row(1), 1,
                      "    2.00   100   Line 0                             85.00     0.00     170.00"));
    EXPECT_TRUE(shows(lines, 0, lines_row(2), 1,
                      "    1.00   120   Line 1                             45.00     2.25      45.00"));
    // The rate written again for entry leaves the percent sign of the first.
    EXPECT_TRUE(shows(lines, 25, header_row(6), 5, "TAX RATE:  5.00%"));
    EXPECT_TRUE(shows(lines, 25, header_row(7), 32, "EDIT MODE"));
    ASSERT_TRUE(bill(300));
    // Completing the bill without a change must give the same amounts again, not add the lines a
    // second time.
    EXPECT_EQ(bill_header_rec.bill_amount, 217.25);
    EXPECT_EQ(bill_header_rec.balance_due, 217.25);
}

TEST_F(BillEntry, BillWithAReceiptOpensViewOnly) {
    // A balance of 60 against an amount of 100 is what makes this bill view only.
    add_bill(200, 100, 60);
    add_line(200, 0, "100", 1, 85, 0);
    add_line(200, 1, "110", 1, 15, 0);
    // The x, 5 and Enter are there to be ignored; the 5 would start a quantity if the lines could
    // be edited.
    run("200{Enter}{Dump}{DumpAttr}x5{Enter}{Down}{Dump}{Esc}{Dump}{Esc}");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(shows(lines, 0, header_row(7), 12, "$$$ VIEW ONLY - NO EDITS ALLOWED $$$"));
    EXPECT_EQ(dumped_attr(lines, 25, header_row(7), 12), "15");  // C_ATTNTXT on C_SELECT
    EXPECT_TRUE(shows(lines, 0, lines_row(1), 1, "\x10"));
    // Keys other than Up and Down do nothing; Down moves the cursor.
    EXPECT_TRUE(shows(lines, 50, lines_row(1), 1, " "));
    EXPECT_TRUE(shows(lines, 50, lines_row(2), 1, "\x10   1.00   110   Line 1 "));
    // Escape goes straight back to an empty bill number: no question.
    EXPECT_TRUE(shows(lines, 75, header_row(1), 69, EMPTY_BILL_NUMBER));
    // The completion question would stand here, so blanks show that it was not asked.
    EXPECT_TRUE(shows(lines, 75, 21, 24, "    "));
    ASSERT_TRUE(bill(200));
    EXPECT_EQ(bill_header_rec.bill_amount, 100);
    EXPECT_EQ(bill_header_rec.balance_due, 60);
    ASSERT_TRUE(line(200, 0));
    EXPECT_EQ(bill_line_rec.quantity, 1);
}

TEST_F(BillEntry, AnAdjustmentBackToTheAmountMakesTheBillEditableAgain) {
    // A difference of 0.0000001 still counts as a difference and gives view only; bill 201, with
    // equal amounts, opens for editing.
    add_bill(200, 100, 100.0000001);
    add_bill(201, 100, 100);
    run("200{Enter}{Dump}{Esc}201{Enter}{Dump}n{Esc}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, header_row(7), 12, "$$$ VIEW"));
    // Second picture, screen row 21: rows count from 1 but the dumped lines from 0, hence 20.
    EXPECT_TRUE(contains(lines[size_t(25 + 20)], "DO YOU WANT TO EDIT THE CUSTOMER INFORMATION(Y/N)?"));
}

TEST_F(BillEntry, TypedBillNumbersAreReadAsNumbers) {
    add_bill(42, 0, 0);
    // Leading zeros, a space or a plus sign must all lead to the record stored as 42.
    for (const char* typed : {"42", "0042", " 42", "+42"}) {
        run(std::string(typed) + "{Enter}{Dump}{Esc}{Esc}{Esc}");
        auto lines = dump_lines();
        // Earlier rounds leave their pictures in the list, so the newest is counted back from the
        // end.
        EXPECT_TRUE(shows(lines, lines.size() - 25, header_row(1), 69, "   42")) << typed;
    }
}

TEST_F(BillEntry, AnUnknownBillNumberSaysSoAndStartsAgain) {
    add_bill(42, 0, 0);
    // The x dismisses the message and must not end up in the bill number field, which the second
    // picture shows empty.
    run("555{Enter}{Dump}x{Dump}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, header_row(3), 20, "$$ BILL NOT FOUND $$"));
    // The message is 20 characters long, and all of them have to be blanked.
    EXPECT_TRUE(shows(lines, 25, header_row(3), 20, std::string(20, ' ')));
    EXPECT_TRUE(shows(lines, 25, header_row(1), 69, EMPTY_BILL_NUMBER));
    EXPECT_EQ(bells(), 1);
}

TEST_F(BillEntry, PickListsOpenWithF1) {
    add_bill(300, 0, 0);
    // Every stage with a list is visited in turn: bill number, customer, then service code.
    // Opening bill 300 from its list is followed by an ordinary completion before the new bill
    // starts.
    run("{F1}{Dump}{Esc}{Dump}"                   // leaving the list without a choice
        "{F1}{Enter}{Dump}n{Enter}{Enter}{Esc}y"  // the list's bill opens
        "{Enter}{F1}{Dump}{Down}{Enter}"          // customer 2 from the list
        "{Enter}PO{Enter}"
        "2{Enter}{F1}{Dump}{Down}{Down}{Enter}{Enter}{Enter}{Enter}{Enter}"  // service 120
        "3{Enter}{Enter}{Dump}{Enter}{Enter}{Enter}{Enter}{Enter}"           // Enter on an empty code
        + std::string(complete_and_leave));
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 150u);
    EXPECT_TRUE(contains(lines[1], "Invoice List"));
    EXPECT_TRUE(contains(lines[2], "  300  Acme Dental Group"));
    EXPECT_TRUE(shows(lines, 25, header_row(1), 69, EMPTY_BILL_NUMBER));
    EXPECT_TRUE(shows(lines, 50, header_row(1), 69, "  300"));
    EXPECT_TRUE(contains(lines[75 + 1], "Customer List"));
    EXPECT_TRUE(contains(lines[100 + 1], "Services List"));
    EXPECT_TRUE(contains(lines[125 + 1], "Services List"));
    ASSERT_TRUE(bill(101));
    // One Down from the top of the list reaches customer 2, whose name is then copied to the
    // ship-to fields.
    EXPECT_STREQ(bill_header_rec.customer_number, "   2");
    EXPECT_STREQ(bill_header_rec.ship_name, "Bayside Bakery");
    ASSERT_TRUE(line(101, 0));
    EXPECT_STREQ(bill_line_rec.service_code, "120");
    // Two Downs reach service 120, so the quantity of 2 at 45 gives 90.
    EXPECT_EQ(bill_line_rec.extension, 90);
    ASSERT_TRUE(line(101, 1));
    // An empty code opens the same list as F1, and Enter there takes its first row.
    EXPECT_STREQ(bill_line_rec.service_code, "100");
}

TEST_F(BillEntry, ACustomerNotOnFileCanBeCreatedOnTheSpot) {
    // The customer screen in called mode: name, then address to phone, rate, no repeat service.
    run("{Enter}55{Enter}{Dump}y"
        "New Client{Enter}9 Dock St{Enter}{Enter}{Enter}{Enter}555-0199{Enter}6.25{Enter}{Enter}"
        "{Dump}{Enter}PO-55{Enter}" +
        line_keys("1", "120") + complete_and_leave);
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, 21, 12, " CUSTOMER NOT FOUND - CREATE A NEW CUSTOMER(Y/N)?"));
    EXPECT_TRUE(shows(lines, 25, header_row(1), 19, "55"));
    EXPECT_TRUE(shows(lines, 25, header_row(2), 5, "New Client"));
    // Customer numbers are stored right-aligned in four characters, so the key needs its leading
    // spaces.
    ASSERT_TRUE(fetch(SLOT_CUSTOMER, "  55"));
    EXPECT_STREQ(customer_rec.name, "New Client");
    ASSERT_TRUE(bill(101));
    EXPECT_STREQ(bill_header_rec.customer_number, "  55");
    EXPECT_STREQ(bill_header_rec.ship_name, "New Client");
    EXPECT_STREQ(bill_header_rec.ship_address, "9 Dock St");
    EXPECT_STREQ(bill_header_rec.ship_city, "Springfield");  // the company's, as a new customer's default
    EXPECT_EQ(bill_header_rec.tax_rate, 6.25);
    ASSERT_TRUE(line(101, 0));
    // The exact product is 2.8125; the stored tax is the rounded 2.81.
    EXPECT_EQ(bill_line_rec.tax, 2.81);  // 6.25 % of 45 as the field shows it
}

TEST_F(BillEntry, DecliningOrAbandoningTheNewCustomerAsksForTheNumberAgain) {
    // After n the field still holds 55, so a bare Enter asks about the same customer again. Typing
    // 1 at the end replaces it.
    run("{Enter}55{Enter}n{Dump}"
        "{Enter}y{Esc}{Dump}n"  // the customer screen left at the name: still not on file
        "1{Enter}{Enter}{Enter}" +
        std::string(complete_and_leave));
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, header_row(1), 19, "55"));
    EXPECT_TRUE(shows(lines, 25, 21, 12, " CUSTOMER NOT FOUND - CREATE A NEW CUSTOMER(Y/N)?"));
    // Leaving the customer screen at the name must not store a half-made customer.
    EXPECT_FALSE(fetch(SLOT_CUSTOMER, "  55"));
    ASSERT_TRUE(bill(101));
    EXPECT_STREQ(bill_header_rec.customer_number, "   1");
}

TEST_F(BillEntry, ZeroOrANegativeCustomerNumberPicksFromTheList) {
    // Escape from the list returns to the customer number, which lets the script try -3 next and
    // then a real customer.
    run("{Enter}0{Enter}{Dump}{Esc}-3{Enter}{Dump}{Esc}1{Enter}{Enter}{Enter}" + std::string(complete_and_leave));
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_NE(lines[1].find("Customer List"), std::string::npos);  // the list frame, row 2
    EXPECT_NE(lines[25 + 1].find("Customer List"), std::string::npos);
    // Neither number may be offered for creation or end up as a customer record.
    EXPECT_FALSE(fetch(SLOT_CUSTOMER, "   0"));
    EXPECT_FALSE(fetch(SLOT_CUSTOMER, "  -3"));
    ASSERT_TRUE(bill(101));
    EXPECT_STREQ(bill_header_rec.customer_number, "   1");
}

TEST_F(BillEntry, ShipToChangesReachTheTableOnlyWithCompletion) {
    add_bill(300, 0, 0);
    // Escape at the date throws the changes away; Escape in the editor keeps what was typed.
    run("300{Enter}yOther Name{Enter}{Esc}{Esc}"
        "300{Enter}y{Dump}Harbor Clinic{Enter}{Enter}{Enter}nh{Enter}{Enter}{Dump}{Enter}NEW-PO{Enter}" +
        std::string(complete_and_leave));
    auto lines = dump_lines();
    // The window's interior starts at screen row 5, column 6.
    EXPECT_TRUE(shows(lines, 0, 4, 5,
                      "\xDA\xC4"
                      "EDIT SHIP TO\xC4\xC4"));
    EXPECT_TRUE(shows(lines, 0, 6, 7, " NAME: Acme Dental Group"));
    EXPECT_TRUE(shows(lines, 0, 9, 7, "STATE: ME"));
    EXPECT_TRUE(shows(lines, 0, 10, 7, "  ZIP: 04092  "));
    // The trailing spaces matter: the new name is shorter than Acme Dental Group, and no letters
    // of the old one may remain.
    EXPECT_TRUE(shows(lines, 25, header_row(2), 5, "Harbor Clinic     "));
    ASSERT_TRUE(bill(300));
    EXPECT_STREQ(bill_header_rec.ship_name, "Harbor Clinic");
    EXPECT_STREQ(bill_header_rec.ship_address, "17 Commercial St");
    // Typed as nh and stored in capitals.
    EXPECT_STREQ(bill_header_rec.ship_state, "NH");
    EXPECT_STREQ(bill_header_rec.po_number, "NEW-PO");
    EXPECT_EQ(bill_header_rec.bill_date, day_of("12/15/92"));
}

TEST_F(BillEntry, EscapeInTheShipToEditorKeepsWhatWasTyped) {
    add_bill(300, 0, 0);
    // No Enter follows Pier 4, so Escape itself has to take the text of the field being typed. The
    // two Enters after it keep the date and the P.O. number.
    run("300{Enter}y{Enter}Pier 4{Esc}{Enter}{Enter}" + std::string(complete_and_leave));
    ASSERT_TRUE(bill(300));
    EXPECT_STREQ(bill_header_rec.ship_name, "Acme Dental Group");
    EXPECT_STREQ(bill_header_rec.ship_address, "Pier 4");
    EXPECT_STREQ(bill_header_rec.ship_city, "Westbrook");
}

TEST_F(BillEntry, AnInvalidDateIsRefusedWithError10) {
    // After the refusal the date is asked again, and this time the form without slashes is
    // accepted: 010893 is stored as 01/08/93.
    run("{Enter}1{Enter}13/45/93{Enter}{Dump}{Enter}010893{Enter}PO{Enter}" + std::string(complete_and_leave));
    EXPECT_TRUE(contains(dumps(), "$$$ ERROR 10 / "));
    EXPECT_TRUE(contains(dumps(), " INVALID DATE - Must be MM/DD/YY -or- MMDDYY"));
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_date, day_of("01/08/93"));
}

// After 1999 a new bill takes today's day number; Enter on its date keeps it when the
// bill is opened again.
TEST_F(BillEntry, ABillDatedAfter1999KeepsItsDate) {
    clock_fix(ClockReading{2026, 12, 20, 10, 15, 0, 0});
    // Moving the clock alone is not enough: today_date has to be taken again, as new bills are
    // dated from it.
    take_todays_date();
    ASSERT_EQ(today_date, 739970);
    run("{Enter}1{Enter}{Dump}{Enter}PO-7{Enter}" + std::string(complete_and_leave));
    // The picture is taken while the date is being asked, so the cursor block stands right after
    // the offered date.
    EXPECT_TRUE(shows(dump_lines(), 0, header_row(2), 69, "12/20/26\xDB "));
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_date, 739970);

    // The date shows two digits of the year, yet a plain Enter must keep day 739970 and not read
    // 26 as a year in another century.
    run("101{Enter}n{Dump}{Enter}{Enter}" + std::string(complete_and_leave));
    EXPECT_TRUE(shows(dump_lines(), 25, header_row(2), 69, "12/20/26"));
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_date, 739970);

    run("{Enter}2{Enter}12/21/2026{Enter}{Dump}PO-8{Enter}" + std::string(complete_and_leave));
    // The ten characters typed are shown again as eight, and the last two cells must be blank. The
    // day number is one more than that of 12/20/26.
    EXPECT_TRUE(shows(dump_lines(), 50, header_row(2), 69, "12/21/26  "));
    ASSERT_TRUE(bill(102));
    EXPECT_EQ(bill_header_rec.bill_date, 739971);
}

// The header and the company's next number are written together or not at all, so a
// failure can never leave a used number behind for the next bill to trip over.
TEST_F(BillEntry, AFailedCompanyUpdateWritesNeitherAndLeavesTheNumberFree) {
    // Two ways for the company update to fail: the database refuses it, or there is no record left
    // to update.
    const char* const failures[] = {
        "CREATE TRIGGER refuse BEFORE UPDATE ON COMPANY BEGIN SELECT RAISE(ABORT, 'refused'); END",
        "DELETE FROM COMPANY",
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        // Kept as a copy because the second failure deletes the stored record, which is put back
        // from here below.
        const CompanyRec loaded = company_rec;
        next_bill_counter = company_rec.next_bill_number;  // as the main loop sets it
        sql(failure);
        run(new_bill_keys() + "{Dump}{Enter}{Esc}");
        EXPECT_TRUE(contains(dumps(), "$$$ ERROR 15 / "));
        EXPECT_TRUE(contains(dumps(), " ERROR Updating COMPANY Record"));
        // The header must not remain on file when the company record could not be updated.
        EXPECT_EQ(count(SLOT_BILL_HEADER), 0);
        EXPECT_EQ(next_bill_counter, 101);
        EXPECT_EQ(company_rec.next_bill_number, 101);

        sql("DROP TRIGGER IF EXISTS refuse");
        // The trigger case leaves the record in place, so it is inserted again only if it was
        // deleted.
        if (count(SLOT_COMPANY) == 0) insert(SLOT_COMPANY, [&] { company_rec = loaded; });
        // With the cause removed, the same number must work at once, which shows that the failed
        // try did not use it up.
        run(new_bill_keys() + complete_and_leave);
        EXPECT_TRUE(bill(101));
        EXPECT_EQ(next_bill_counter, 102);
        // Clears the bill and sets the number and the record in memory back, so that the next
        // failure starts from the same state.
        sql("DELETE FROM TK_SCBHD");
        sql("UPDATE COMPANY SET next_bill_number = 101");
        company_rec = loaded;
    }
}

// The number comes from the company record as stored when the bill starts, past every
// number already on file, whatever the counter in memory says.
TEST_F(BillEntry, ANewBillTakesTheStoredNextNumberPassingOverNumbersOnFile) {
    const struct {
        int32_t stored_next;
        // The search stops at the first free number, not after the highest: starting at 101 with
        // 101, 102 and 104 on file, it gives 103.
        std::vector<long> on_file;
        long expected;
    } cases[] = {
        {101, {}, 101},
        {250, {}, 250},
        {101, {101, 102, 104}, 103},
        {99998, {99998}, 99999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        sql("DELETE FROM TK_SCBHD");
        sql("UPDATE COMPANY SET next_bill_number = " + std::to_string(c.stored_next));
        for (long number : c.on_file) add_bill(number, 10, 10);
        // A number that no case expects, so a bill numbered from memory would be noticed.
        next_bill_counter = 7;
        run(new_bill_keys() + "{Dump}" + complete_and_leave);
        auto lines = dump_lines();
        char shown[8];
        std::snprintf(shown, sizeof shown, "%5ld", c.expected);
        EXPECT_TRUE(shows(lines, lines.size() - 25, header_row(1), 69, shown));
        EXPECT_TRUE(bill(c.expected));
        EXPECT_EQ(next_bill_counter, c.expected + 1);
        ASSERT_TRUE(fetch(SLOT_COMPANY, "TK_SC"));
        // The stored number follows the one really taken, not the old value plus one: 101 becomes
        // 104 in the third case.
        EXPECT_EQ(company_rec.next_bill_number, c.expected + 1);
    }
}

// A header left with 0.00 by an interrupted or failed completion is mended by opening the
// bill and completing it: the running totals start from the stored lines.
TEST_F(BillEntry, AnEditableBillsTotalsStartFromItsLines) {
    add_bill(300, 0, 0);
    // The lines come to 2 x 80 + 45 = 205.00 with 1.50 + 2.48 = 3.98 tax, while the header still
    // says 0.
    add_line(300, 0, "100", 2, 80, 1.5);
    add_line(300, 1, "120", 1, 45, 2.48);
    run(open_bill_keys(300) + "{Dump}" + complete_and_leave);
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, header_row(5), 54, "Lines TOTAL:      205.00"));
    EXPECT_TRUE(shows(lines, 0, header_row(6), 54, "  Tax TOTAL:        3.98"));
    ASSERT_TRUE(bill(300));
    // Extension and tax are added line by line, as in the first test, for an exact comparison; the
    // result is 208.98.
    double amount = 0;
    amount += 160;
    amount += 1.5;
    amount += 45;
    amount += 2.48;
    EXPECT_EQ(bill_header_rec.bill_amount, amount);
    EXPECT_EQ(bill_header_rec.balance_due, amount);
    EXPECT_EQ(bill_header_rec.tax_amount, 1.5 + 2.48);
}

TEST_F(BillEntry, HeaderWritesThatFailAreReported) {
    // Refuses the insert, so the new bill fails before it has a header and its number stays free.
    sql("CREATE TRIGGER refuse BEFORE INSERT ON TK_SCBHD BEGIN SELECT RAISE(ABORT, 'refused'); END");
    run(new_bill_keys() + "{Dump}{Enter}{Dump}{Esc}");
    EXPECT_TRUE(contains(dumps(), "$$$ ERROR 16 / "));
    EXPECT_TRUE(contains(dumps(), " ERROR Writing BILL HEADER Record"));
    EXPECT_EQ(count(SLOT_BILL_HEADER), 0);
    EXPECT_EQ(next_bill_counter, 101);
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 25, header_row(1), 69, EMPTY_BILL_NUMBER));

    // A header that cannot take a line's totals keeps the line out too, and the completion
    // fails as well.
    sql("DROP TRIGGER refuse");
    // Now the header can be inserted but not updated, so the failure comes later, with the first
    // line's totals.
    sql("CREATE TRIGGER refuse BEFORE UPDATE ON TK_SCBHD BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const size_t first = dump_lines().size();
    // The first error comes from the line. Escape and y then ask for completion, which must update
    // the header too and brings the second error.
    run(new_bill_keys() + line_keys("1", "100") + "{Dump}{Enter}{Esc}y{Dump}{Enter}{Esc}");
    lines = dump_lines();
    ASSERT_EQ(lines.size(), first + 50);
    // Both pictures must show the same error, on screen row 20, with its text on row 22.
    for (size_t dump : {first, first + 25}) {
        EXPECT_TRUE(contains(lines[dump + 19], "$$$ ERROR 17 / ")) << lines[dump + 19];
        EXPECT_TRUE(shows(lines, dump, 22, 4, " ERROR Updating BILL HEADER Record"));
    }
    ASSERT_TRUE(bill(101));
    // The header from the P.O. number stays with its zero amount, in step with there being no
    // lines.
    EXPECT_EQ(bill_header_rec.bill_amount, 0);
    EXPECT_EQ(lines_of(101), 0);
}

TEST_F(BillEntry, BillNumbersPastTheLastAreRefusedWithError27) {
    // The last number allowed is still given out; it fills all five characters of the key.
    sql("UPDATE COMPANY SET next_bill_number = 99999");
    run(new_bill_keys() + complete_and_leave);
    ASSERT_TRUE(bill(99999));
    EXPECT_STREQ(bill_header_rec.bill_number, "99999");
    // The counter moves past the last number, and that is what refuses the next bill.
    EXPECT_EQ(next_bill_counter, 100000);

    // Past the last number, and a last number already on file, leave no number free.
    for (const char* stored : {"100000", "99999"}) {
        SCOPED_TRACE(stored);
        sql(std::string("UPDATE COMPANY SET next_bill_number = ") + stored);
        run("{Enter}{Dump}{Enter}{Dump}{Esc}");
        EXPECT_TRUE(contains(dumps(), "$$$ ERROR 27 / "));
        EXPECT_TRUE(contains(dumps(), " BILL NUMBER OUT OF RANGE - MUST BE 1 - 99999"));
        auto lines = dump_lines();
        EXPECT_TRUE(shows(lines, lines.size() - 25, header_row(1), 69, EMPTY_BILL_NUMBER));
        // The one header is bill 99999 from above; the refused entries add none.
        EXPECT_EQ(count(SLOT_BILL_HEADER), 1);
    }
}

}  // namespace
