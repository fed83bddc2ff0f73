/*
 * Checks how a bill's amount, tax and balance follow from its stored lines: summed afresh,
 * adjusted when one line changes, and written to the header together with a line. The tests share
 * bill_line_rec and bill_header_rec, which are input to the rules, stand for what the screen
 * holds, and receive the rows read back, so checks on memory come before a read. Rows are prepared
 * while the tables are closed, and the tables are then opened for the rule under test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "billing/rules/bill_totals.h"
#include "billing/rules/lookups.h"
#include "billing_rules_fixture.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/error_numbers.h"

namespace {

using BillTotals = BillingRulesTest;

struct Line {
    int seq;
    double quantity, price, tax;
};

// Lines plus tax, and tax alone, added in sequence order up to the first missing line.
TEST_F(BillTotals, TotalsComeFromTheStoredLinesInSequenceOrder) {
    // The tax counts into bill_total too: 3 at 45 is 135, plus 7.43 tax, plus 85 gives 227.43. The
    // gap case stores sequences 0 and 2, so the 120 and 6.60 of sequence 2 stay out.
    const struct {
        const char* what;
        std::vector<Line> lines;
        double bill_total, tax_total;
    } cases[] = {
        {"no lines", {}, 0, 0},
        {"one line", {{0, 2, 85, 0}}, 170, 0},
        {"a taxed line", {{0, 3, 45, 7.43}, {1, 1, 85, 0}}, 135 + 7.43 + 85, 7.43},
        {"a text line", {{0, 0, 0, 0}, {1, 1, 120, 0}}, 120, 0},
        {"a credit line", {{0, 1, 85, 0}, {1, -1, 45, -2.48}}, 85 - 45 - 2.48, -2.48},
        {"a gap ends them", {{0, 1, 85, 0}, {2, 1, 120, 6.6}}, 85, 0},
        {"none at 0", {{1, 1, 85, 0}}, 0, 0},
    };
    long number = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++number;
        for (const Line& l : c.lines) add_line(number, l.seq, "100", l.quantity, l.price, l.tax);
        open_tables();
        // Both start at -1 so that the case without lines proves the rule sets them to 0 rather
        // than leaving them alone.
        double bill_total = -1, tax_total = -1;
        totals_from_lines(int32_t(number), &bill_total, &tax_total);
        EXPECT_DOUBLE_EQ(bill_total, c.bill_total);
        EXPECT_DOUBLE_EQ(tax_total, c.tax_total);
        close_all_tables();
    }
}

TEST_F(BillTotals, AllHundredLinesOfABillCount) {
    // Each line adds 2.00 and 0.50 tax, so 100 lines give 200 + 50 = 250; a last line left out
    // would show as 247.50.
    for (int seq = 0; seq <= LAST_LINE_SEQ; ++seq) add_line(101, seq, "100", 1, 2, 0.5);
    open_tables();
    double bill_total = 0, tax_total = 0;
    totals_from_lines(101, &bill_total, &tax_total);
    EXPECT_DOUBLE_EQ(bill_total, 250);
    EXPECT_DOUBLE_EQ(tax_total, 50);
}

// A changed line takes its old amount and tax out of the running totals and puts its new
// ones in: the totals then are those the stored lines give.
TEST_F(BillTotals, AChangedLineReplacesItsOldAmountsInTheRunningTotals) {
    const struct {
        double old_extension, old_tax, new_extension, new_tax;
    } cases[] = {
        {170, 0, 85, 0}, {135, 7.43, 135, 0}, {85, 0, 135, 7.43}, {135, 7.43, 0, 0}, {0, 0, -45, -2.48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.old_extension) + " to " + std::to_string(c.new_extension));
        // The 120 stands for the bill's other lines. When 135 with 7.43 tax becomes 135 without
        // tax, the total goes from 262.43 to 255 and the tax from 7.43 to 0.
        double bill_total = 120 + c.old_extension + c.old_tax, tax_total = c.old_tax;
        // The new amounts reach the rule through this record and the old ones as arguments, since
        // the record no longer holds them.
        std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
        bill_line_rec.extension = c.new_extension;
        bill_line_rec.tax = c.new_tax;
        take_line_into_totals(&bill_total, &tax_total, c.old_extension, c.old_tax);
        EXPECT_DOUBLE_EQ(bill_total, 120 + c.new_extension + c.new_tax);
        EXPECT_DOUBLE_EQ(tax_total, c.new_tax);
    }
}

TEST_F(BillTotals, ABillIsEditableWhileItsBalanceIsItsAmount) {
    // A balance above the amount closes the bill as well as one below: 100.01 owing on 100 is not
    // editable, while a credit of -45 still at -45 is.
    const struct {
        double amount, balance;
        bool editable;
    } cases[] = {
        {0, 0, true},       {262.43, 262.43, true}, {-45, -45, true}, {262.43, 200, false},
        {262.43, 0, false}, {100, 100.01, false},   {-45, 0, false},
    };
    for (const auto& c : cases) {
        BillHeaderRec bill{};
        bill.bill_amount = c.amount;
        bill.balance_due = c.balance;
        EXPECT_EQ(bill_is_editable(bill), c.editable) << c.amount << " owing " << c.balance;
    }
}

// Starts each test from bill 101 with one stored line, 2 at 85 = 170, and a header that agrees
// with it.
class LineWrites : public BillingRulesTest {
protected:
    void SetUp() override {
        BillingRulesTest::SetUp();
        add_bill(101, 170, 170, 5.5, 0);
        add_line(101, 0, "100", 2, 85, 0);
    }
    // The header as bill entry holds it while the operator types: ship-to and P.O.
    // changed, not yet stored.
    static void header_being_typed() {
        ASSERT_TRUE(find_bill("  101"));
        std::strcpy(bill_header_rec.ship_name, "Typed Name");
        std::strcpy(bill_header_rec.po_number, "TYPED");
        // 1 is neither the stored 170 nor a total in the cases below, so an amount taken from
        // memory would show.
        bill_header_rec.bill_amount = bill_header_rec.balance_due = 1;
    }
    // A line as a caller fills it, without its key: the rule keys it as the line it writes.
    static void line_in_memory(double quantity, double price, double tax) {
        std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
        std::strcpy(bill_line_rec.service_code, "120");
        std::strcpy(bill_line_rec.description, "Equipment rental");
        bill_line_rec.quantity = quantity;
        bill_line_rec.price = price;
        bill_line_rec.extension = quantity * price;
        bill_line_rec.tax = tax;
    }
};

// Every line written carries its header's totals: amount and tax of the stored lines,
// balance equal to amount, and nothing else of the header in memory.
TEST_F(LineWrites, EachLineWrittenCarriesTheHeadersTotals) {
    // A new line joins the stored 170: -1 at 45 with -2.48 tax gives 170 - 45 - 2.48 = 122.52. The
    // changed line replaces the 170, so 85 alone is left.
    const struct {
        const char* what;
        int16_t seq;
        bool existing;
        double quantity, price, tax;
        double bill_total, tax_total;
    } cases[] = {
        {"a new line", 1, false, 3, 45, 7.43, 170 + 135 + 7.43, 7.43},
        {"the line changed", 0, true, 1, 85, 0, 85, 0},
        {"a credit line", 1, false, -1, 45, -2.48, 170 - 45 - 2.48, -2.48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        close_all_tables();
        sql("DELETE FROM TK_SCBLN WHERE line_key <> '0010100'");
        sql("UPDATE TK_SCBLN SET quantity = 2, extension = 170");
        sql("UPDATE TK_SCBHD SET bill_amount = 170, balance_due = 170, tax_amount = 0");
        open_tables();
        header_being_typed();
        const BillHeaderRec typed = bill_header_rec;
        line_in_memory(c.quantity, c.price, c.tax);

        double bill_total = 0, tax_total = 0;
        ASSERT_EQ(store_line_and_totals(101, c.seq, c.existing, &bill_total, &tax_total), 0);
        EXPECT_DOUBLE_EQ(bill_total, c.bill_total);
        EXPECT_DOUBLE_EQ(tax_total, c.tax_total);
        // What the screen holds stays as it was: the header typed and the line written.
        EXPECT_EQ(std::memcmp(&bill_header_rec, &typed, sizeof typed), 0);
        EXPECT_EQ(bill_line_rec.quantity, c.quantity);
        EXPECT_EQ(bill_line_rec.extension, c.quantity * c.price);
        EXPECT_STREQ(bill_line_rec.description, "Equipment rental");

        ASSERT_TRUE(bill(101));
        EXPECT_EQ(bill_header_rec.bill_amount, bill_total);
        EXPECT_EQ(bill_header_rec.tax_amount, tax_total);
        EXPECT_EQ(bill_header_rec.balance_due, bill_total);
        EXPECT_STREQ(bill_header_rec.ship_name, "Acme Dental Group");
        EXPECT_STREQ(bill_header_rec.po_number, "OLD-PO");
        EXPECT_EQ(bill_header_rec.tax_rate, 5.5);
        ASSERT_TRUE(this->line(101, c.seq));
        EXPECT_EQ(bill_line_rec.quantity, c.quantity);
        EXPECT_EQ(bill_line_rec.tax, c.tax);
        EXPECT_EQ(lines_of(101), c.existing ? 1 : 2);
    }
}

TEST_F(LineWrites, AWriteThatFailsNamesWhatFailed) {
    // Sequence 0 is stored and sequence 1 is not, so inserting at 0 and updating at 1 fail without
    // a trigger.
    const struct {
        const char* what;
        const char* refused_what;  // nullptr: nothing refused
        const char* refused_table;
        int16_t seq;
        bool existing;
        int error;
    } cases[] = {
        {"a new line refused", "INSERT", "TK_SCBLN", 1, false, ERR_WRITE_BILL_LINE},
        {"a new line on a used sequence", nullptr, nullptr, 0, false, ERR_WRITE_BILL_LINE},
        {"a changed line refused", "UPDATE", "TK_SCBLN", 0, true, ERR_UPDATE_BILL_LINE},
        {"a changed line gone", nullptr, nullptr, 1, true, ERR_UPDATE_BILL_LINE},
        {"the header refused", "UPDATE", "TK_SCBHD", 1, false, ERR_UPDATE_BILL_HEADER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        close_all_tables();
        // Triggers stay in the database after their case; a refused insert left in place would
        // also stop the header case, which has to write a new line.
        for (const char* trigger : {"refuse_INSERT_TK_SCBLN", "refuse_UPDATE_TK_SCBLN", "refuse_UPDATE_TK_SCBHD"})
            sql(std::string("DROP TRIGGER IF EXISTS ") + trigger);
        sql("DELETE FROM TK_SCBLN WHERE line_key <> '0010100'");
        if (c.refused_what) refuse(c.refused_what, c.refused_table);
        open_tables();
        header_being_typed();
        line_in_memory(1, 45, 0);
        double bill_total = 0, tax_total = 0;
        EXPECT_EQ(store_line_and_totals(101, c.seq, c.existing, &bill_total, &tax_total), c.error);
    }

    // A header that is gone cannot take the totals.
    close_all_tables();
    sql("DROP TRIGGER IF EXISTS refuse_UPDATE_TK_SCBHD");
    sql("DELETE FROM TK_SCBLN WHERE line_key <> '0010100'");
    sql("DELETE FROM TK_SCBHD");
    open_tables();
    line_in_memory(1, 45, 0);
    double bill_total = 0, tax_total = 0;
    EXPECT_EQ(store_line_and_totals(101, 1, false, &bill_total, &tax_total), ERR_UPDATE_BILL_HEADER);
}

// Completing a bill stores its totals over the header the table stands on.
TEST_F(LineWrites, CompletingABillStoresItsTotalsAndItsBalance) {
    open_tables();
    // Puts the table on the header to update, since store_bill_totals takes no bill number.
    ASSERT_TRUE(find_bill("  101"));
    // The tax is already part of the first figure: the balance becomes 262.43, not 269.86.
    ASSERT_EQ(store_bill_totals(262.43, 7.43), 0);
    ASSERT_TRUE(bill(101));
    EXPECT_EQ(bill_header_rec.bill_amount, 262.43);
    EXPECT_EQ(bill_header_rec.tax_amount, 7.43);
    EXPECT_EQ(bill_header_rec.balance_due, 262.43);
    EXPECT_STREQ(bill_header_rec.po_number, "OLD-PO");
}

}  // namespace
