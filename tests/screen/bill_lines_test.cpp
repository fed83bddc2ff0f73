#include <string>
#include <vector>

#include "billing_fixture.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/tables.h"

namespace {

class BillLines : public BillingTest {
protected:
    // A completed bill of n lines 0 .. n-1, each one unit of service 100 at 1.00.
    void add_bill_of_lines(long number, int n) {
        add_bill(number, n, n);
        open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
        engine_begin_batch();
        for (int seq = 0; seq < n; ++seq) add_line(number, seq, "100", 1, 1, 0);
        engine_end_batch(true);
        close_table(SLOT_BILL_LINE);
    }
    static std::string repeat(const std::string& keys, int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += keys;
        return all;
    }
    static int occurrences(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

// The cursor mark, character 16, before a line's row.
const char* const MARK = "\x10";

TEST_F(BillLines, AmountsOf10000AreRefusedAndNegativesAccepted) {
    run(new_bill_keys() + "10000{Enter}{Dump}{Enter}9999.99{Enter}100{Enter}{Enter}" +
        "10000{Enter}{Dump}{Enter}-5{Enter}" + "10000{Enter}{Dump}{Enter}-1.25{Enter}{Enter}" + complete_and_leave);
    EXPECT_EQ(occurrences(dumps(), "$$$ ERROR 11 / "), 3);
    EXPECT_EQ(occurrences(dumps(), " VALUE EXCEEDS MAXIMUM (9999.99)"), 3);
    ASSERT_TRUE(line(101, 0));
    EXPECT_EQ(bill_line_rec.quantity, 9999.99);
    EXPECT_EQ(bill_line_rec.price, -5);
    EXPECT_EQ(bill_line_rec.extension, 9999.99 * -5);
    EXPECT_EQ(bill_line_rec.tax, -1.25);
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_amount, 9999.99 * -5 + -1.25);
    EXPECT_EQ(bill_header_rec.tax_amount, -1.25);
}

TEST_F(BillLines, AnUnknownServiceCodeIsAskedForAgain) {
    run(new_bill_keys() + "2{Enter}999{Enter}{Dump}{Enter}1050{Enter}{Enter}{F1}{Esc}" +
        "110{Enter}{Enter}{Enter}{Enter}{Enter}" + complete_and_leave);
    // 1050 names no service (it does not fit a code); an empty choice from the list asks again.
    EXPECT_EQ(occurrences(dumps(), "$$$ ERROR 9 / "), 1);
    EXPECT_TRUE(shows(dump_lines(), 0, 22, 4, " SERVICE CODE NOT FOUND"));
    EXPECT_EQ(bells(), 2);
    ASSERT_TRUE(line(101, 0));
    EXPECT_STREQ(bill_line_rec.service_code, "110");
    EXPECT_EQ(bill_line_rec.extension, 240);
}

TEST_F(BillLines, StoredLinesShowByTheRowLayout) {
    add_bill(300, 0, 0);
    add_line(300, 0, "100", 1, 0, 0);
    add_line(300, 1, "120", -2.5, 45, -5.63);
    add_line(300, 2, "110", 0, 120, 0);  // text-only: the description alone
    run("300{Enter}{Dump}{Esc}{Esc}{Esc}");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, lines_row(1), 1, "    1.00   100   Line 0"));
    EXPECT_TRUE(shows(lines, 0, lines_row(1), 51, std::string(9, ' ') + "   0.00       0.00"));  // no price shown for 0
    EXPECT_TRUE(shows(lines, 0, lines_row(2), 1, "   -2.50   120   Line 1"));
    EXPECT_TRUE(shows(lines, 0, lines_row(2), 51, "  45.00    -5.63    -112.50"));
    EXPECT_TRUE(shows(lines, 0, lines_row(3), 1, std::string(17, ' ') + "Line 2" + std::string(57, ' ')));
    EXPECT_TRUE(shows(lines, 0, lines_row(4), 1, std::string(80, ' ')));
}

TEST_F(BillLines, QuantityZeroMakesATextOnlyLine) {
    add_bill(300, 217.25, 217.25, 5, 2.25);
    add_line(300, 0, "100", 2, 85, 0);
    add_line(300, 1, "120", 1, 45, 2.25);
    // Line 1 neutralised; then a new text line after it.
    run(open_bill_keys(300) + "{Down}0{Enter}{Enter}{Enter}" + "0{Enter}See attached{Enter}{Dump}{Enter}" +
        complete_and_leave);
    ASSERT_TRUE(line(300, 1));
    EXPECT_STREQ(bill_line_rec.service_code, "120");
    EXPECT_EQ(bill_line_rec.quantity, 0);
    EXPECT_STREQ(bill_line_rec.description, "Line 1");
    EXPECT_STREQ(bill_line_rec.unit, "");
    EXPECT_EQ(bill_line_rec.price, 0);
    EXPECT_EQ(bill_line_rec.tax, 0);
    EXPECT_EQ(bill_line_rec.extension, 0);
    ASSERT_TRUE(line(300, 2));
    EXPECT_STREQ(bill_line_rec.description, "See attached");
    EXPECT_STREQ(bill_line_rec.service_code, "");
    auto lines = dump_lines();
    // Only the description was asked for; the confirmation mark waits at column 79.
    EXPECT_TRUE(shows(lines, 0, lines_row(3), 1, std::string(17, ' ') + "See attached"));
    EXPECT_TRUE(shows(lines, 0, lines_row(3), 79, "\x11"));
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.bill_amount, 170);
    EXPECT_EQ(bill_header_rec.tax_amount, 0);
}

TEST_F(BillLines, EditingAQuantityChangesTheTotalsByTheDifference) {
    add_bill(300, 217.25, 217.25, 5, 2.25);
    add_line(300, 0, "100", 2, 85, 0);
    add_line(300, 1, "120", 1, 45, 2.25);
    run(open_bill_keys(300) + "4{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" +
        "3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + "{Dump}" + complete_and_leave);
    ASSERT_TRUE(line(300, 0));
    EXPECT_EQ(bill_line_rec.quantity, 4);
    EXPECT_EQ(bill_line_rec.extension, 340);
    EXPECT_STREQ(bill_line_rec.description, "Line 0");  // same service: the line's own description stays
    ASSERT_TRUE(line(300, 1));
    EXPECT_EQ(bill_line_rec.extension, 135);
    EXPECT_EQ(bill_line_rec.tax, 6.75);  // a taxable line's tax worked out again
    ASSERT_TRUE(bill(300));
    EXPECT_DOUBLE_EQ(bill_header_rec.bill_amount, 217.25 + 170 + 90 + 4.5);
    EXPECT_DOUBLE_EQ(bill_header_rec.tax_amount, 6.75);
    EXPECT_EQ(bill_header_rec.balance_due, bill_header_rec.bill_amount);
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, header_row(5), 54, "Lines TOTAL:      475.00"));
    EXPECT_TRUE(shows(lines, 0, header_row(6), 54, "  Tax TOTAL:        6.75"));
    EXPECT_TRUE(shows(lines, 0, header_row(7), 54, " Bill TOTAL:      481.75"));
}

// Each line written takes the header's amount, tax and balance with it; the ship-to, date
// and P.O. number typed for the bill reach the header only when the bill is completed.
TEST_F(BillLines, EveryLineWrittenCarriesTheTotalsAndNothingElseOfTheHeader) {
    add_bill(300, 170, 170);
    add_line(300, 0, "100", 2, 85, 0);
    ASSERT_TRUE(bill(300));
    const BillHeaderRec stored = bill_header_rec;
    run_until_keys_end("300{Enter}yNew Name{Enter}{Esc}01/02/93{Enter}NEWPO{Enter}" +
                       std::string("3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}") + line_keys("1", "120"));
    close_all_tables();
    ASSERT_TRUE(line(300, 0));
    EXPECT_EQ(bill_line_rec.quantity, 3);
    ASSERT_TRUE(line(300, 1));
    EXPECT_EQ(bill_line_rec.extension, 45);
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.bill_amount, 255 + 45 + 2.25);  // the second line is taxed at 5%
    EXPECT_EQ(bill_header_rec.tax_amount, 2.25);
    EXPECT_EQ(bill_header_rec.balance_due, 255 + 45 + 2.25);
    EXPECT_STREQ(bill_header_rec.ship_name, stored.ship_name);
    EXPECT_STREQ(bill_header_rec.po_number, stored.po_number);
    EXPECT_EQ(bill_header_rec.bill_date, stored.bill_date);

    run(open_bill_keys(300) + complete_and_leave);
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.bill_amount, 255 + 45 + 2.25);
    EXPECT_EQ(bill_header_rec.balance_due, 255 + 45 + 2.25);
}

TEST_F(BillLines, ChangingTheServiceReloadsDescriptionUnitAndPrice) {
    add_bill(300, 161.5, 161.5);
    add_line(300, 0, "100", 2, 80, 1.5);
    run(open_bill_keys(300) + "{Enter}110{Enter}{Dump}{Enter}{Enter}{Enter}{Enter}" + complete_and_leave);
    ASSERT_TRUE(line(300, 0));
    EXPECT_STREQ(bill_line_rec.service_code, "110");
    EXPECT_STREQ(bill_line_rec.description, "Site visit");
    EXPECT_STREQ(bill_line_rec.unit, "EA");
    EXPECT_EQ(bill_line_rec.price, 120);
    EXPECT_EQ(bill_line_rec.tax, 0);
    EXPECT_EQ(bill_line_rec.extension, 240);
    // The row is written again from the new service before the description is asked.
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, lines_row(1), 18, "Site visit"));
    EXPECT_TRUE(shows(lines, 0, lines_row(1), 51, " 120.00     0.00       0.00"));
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.bill_amount, 161.5 - 160 - 1.5 + 240);
}

TEST_F(BillLines, ATaxableLineWorksItsTaxOutAgainOnReturningToTheTax) {
    run(new_bill_keys() + "2{Enter}120{Enter}{Enter}{Enter}1{Enter}{Esc}{Enter}{Enter}" +
        "2{Enter}100{Enter}{Enter}{Enter}3{Enter}{Esc}{Dump}{Enter}{Enter}" + complete_and_leave);
    ASSERT_TRUE(line(101, 0));
    EXPECT_EQ(bill_line_rec.tax, 4.95);
    ASSERT_TRUE(line(101, 1));
    EXPECT_EQ(bill_line_rec.tax, 3);  // not taxable: the tax typed stays
    EXPECT_TRUE(shows(dump_lines(), 0, lines_row(2), 60, "   3.00"));
    ASSERT_TRUE(bill(101));
    EXPECT_DOUBLE_EQ(bill_header_rec.tax_amount, 7.95);
    EXPECT_DOUBLE_EQ(bill_header_rec.bill_amount, 90 + 4.95 + 170 + 3);
}

TEST_F(BillLines, TheCursorNeverPassesTheFirstFreeSequence) {
    // After an abandoned entry on a free sequence the cursor stays on it, so the next line
    // is stored there.
    run(new_bill_keys() + line_keys("1", "100") + "5{Esc}{Dump}" + "7{Esc}" + line_keys("2", "110") +
        "{Up}{Down}{Dump}" + complete_and_leave);
    EXPECT_EQ(lines_of(101), 2);
    ASSERT_TRUE(line(101, 1));
    EXPECT_STREQ(bill_line_rec.service_code, "110");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, lines_row(2), 1, MARK + std::string(79, ' ')));
    EXPECT_TRUE(shows(lines, 0, lines_row(3), 1, " "));
    // On a new bill Down does not move the cursor.
    EXPECT_TRUE(shows(lines, 25, lines_row(2), 1, MARK));

    // A stored bill without lines: Down stays on line 0.
    add_bill(300, 0, 0);
    run(open_bill_keys(300) + "{Down}{Down}{Dump}" + line_keys("1", "100") + complete_and_leave);
    EXPECT_TRUE(shows(dump_lines(), 50, lines_row(1), 1, MARK));
    EXPECT_EQ(lines_of(300), 1);
    EXPECT_TRUE(line(300, 0));
}

TEST_F(BillLines, ALineTheTableRefusesLeavesTotalsAndCursorAsStored) {
    sql("CREATE TRIGGER refuse BEFORE INSERT ON TK_SCBLN BEGIN SELECT RAISE(ABORT, 'refused'); END");
    run(new_bill_keys() + line_keys("2", "100") + "{Dump}{Enter}{Dump}" + complete_and_leave);
    EXPECT_EQ(occurrences(dumps(), "$$$ ERROR 21 / "), 1);
    EXPECT_EQ(occurrences(dumps(), " ERROR Writing BILL LINE Record"), 1);
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 25, lines_row(1), 1, MARK + std::string(79, ' ')));
    EXPECT_TRUE(shows(lines, 25, header_row(7), 54, " Bill TOTAL:        0.00"));
    EXPECT_EQ(lines_of(101), 0);
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_amount, 0);

    sql("DROP TRIGGER refuse");
    sql("CREATE TRIGGER refuse_change BEFORE UPDATE ON TK_SCBLN BEGIN SELECT RAISE(ABORT, 'refused'); END");
    add_bill(300, 170, 170);
    add_line(300, 0, "100", 2, 85, 0);
    run(open_bill_keys(300) + "5{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Dump}{Enter}{Dump}" + complete_and_leave);
    EXPECT_EQ(occurrences(dumps(), "$$$ ERROR 22 / "), 1);
    EXPECT_EQ(occurrences(dumps(), " ERROR Updating BILL LINE Record"), 1);
    lines = dump_lines();
    EXPECT_TRUE(shows(lines, 75, lines_row(1), 1, "    2.00   100"));
    EXPECT_TRUE(shows(lines, 75, header_row(7), 54, " Bill TOTAL:      170.00"));
    ASSERT_TRUE(line(300, 0));
    EXPECT_EQ(bill_line_rec.quantity, 2);
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.bill_amount, 170);
}

TEST_F(BillLines, Error28WhenALineAtSequence99IsEntered) {
    add_bill_of_lines(300, 99);
    run(open_bill_keys(300) + repeat("{Down}", 99) + line_keys("1", "100") + "{Dump}{Enter}{Dump}" +
        "3{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Dump}" + complete_and_leave);
    EXPECT_EQ(occurrences(dumps(), "$$$ ERROR 28 / "), 1);
    EXPECT_EQ(bells(), 2);  // the second error window took the last Enter
    EXPECT_TRUE(shows(dump_lines(), 0, 22, 4, " LINES HAVE EXCEEDED MAXIMUM ALLOWED PER BILL"));
    auto lines = dump_lines();
    // The cursor stays on line 99, one row up after the scroll.
    EXPECT_TRUE(shows(lines, 25, lines_row(14), 1, std::string(MARK) + "   1.00   100   Consulting"));
    EXPECT_TRUE(shows(lines, 25, lines_row(15), 1, std::string(80, ' ')));
    EXPECT_TRUE(shows(lines, 25, lines_row(13), 1, "    1.00   100   Line 98"));
    EXPECT_TRUE(shows(lines, 50, lines_row(14), 1, std::string(MARK) + "   3.00   100   Consulting"));
    EXPECT_EQ(lines_of(300), 100);
    ASSERT_TRUE(line(300, 99));
    EXPECT_EQ(bill_line_rec.quantity, 3);
    ASSERT_TRUE(bill(300));
    EXPECT_EQ(bill_header_rec.bill_amount, 99 + 255);
}

TEST_F(BillLines, FifteenRowsScrollOverTheLines) {
    add_bill_of_lines(300, 20);
    run(open_bill_keys(300) + repeat("{Down}", 15) + "{Dump}" + repeat("{Down}", 6) + "{Dump}" + repeat("{Up}", 20) +
        "{Dump}" + complete_and_leave);
    auto lines = dump_lines();
    const struct {
        size_t dump;
        int row;
        std::string text;
    } expected[] = {
        {0, 1, "    1.00   100   Line 1"},
        {0, 15, std::string(MARK) + "   1.00   100   Line 15"},
        {25, 14, "    1.00   100   Line 19"},  // line 20 is free: the cursor stops on it
        {25, 15, std::string(MARK) + std::string(79, ' ')},
        {50, 1, std::string(MARK) + "   1.00   100   Line 0"},
        {50, 15, "    1.00   100   Line 14"},
    };
    for (const auto& e : expected) EXPECT_TRUE(shows(lines, e.dump, lines_row(e.row), 1, e.text)) << e.dump;
}

TEST_F(BillLines, NewLinesScrollTheAreaAndTheRowScrolledInShowsItsLine) {
    std::string notes;
    for (int i = 0; i < 16; ++i) notes += "0{Enter}Note " + std::to_string(i) + "{Enter}{Enter}";
    run(new_bill_keys() + notes + "{Dump}" + complete_and_leave);
    EXPECT_EQ(lines_of(101), 16);
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, lines_row(1), 18, "Note 2 "));
    EXPECT_TRUE(shows(lines, 0, lines_row(14), 18, "Note 15"));
    EXPECT_TRUE(shows(lines, 0, lines_row(15), 1, MARK + std::string(79, ' ')));

    add_bill_of_lines(300, 20);
    run(open_bill_keys(300) + repeat("{Down}", 14) + "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Dump}" +
        complete_and_leave);
    EXPECT_TRUE(shows(dump_lines(), 25, lines_row(15), 1, std::string(MARK) + "   1.00   100   Line 15"));
}

}  // namespace
