/*
 * Plays key scripts against the repeat billing screen and compares three things: the dumped
 * screen, the bills in the tables and the next bill number. A dump adds 25 lines to dump_lines(),
 * one per screen row, so the dumps of a test begin at 0, 25, 50 and so on, and keep adding up over
 * several runs. The lookups of a bill or a line leave the row in the global records, which the
 * checks after them read. One fixture sets up the customers; a second builds on it with a fixed
 * date and earlier bills, for the rules about billing a customer twice in a month. Failing writes
 * are brought about by SQL triggers that refuse one chosen row.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "billing/repeat_billing.h"
#include "billing_fixture.h"
#include "store/company.h"
#include "store/records.h"
#include "values/dates.h"

namespace {

// Five customers: 1 on the taxable rental at 5.5 %, 2 without a repeat service, 3 on the
// non-taxable consulting, 4 on a service no longer on file, 5 on the rental without tax.
class RepeatBilling : public BillingTest {
protected:
    // Customers 1 and 2 come from the base fixture. Customer numbers are stored right-aligned in
    // four characters, so the WHERE clauses must carry the leading blanks.
    void SetUp() override {
        BillingTest::SetUp();
        add_customer(3, "Cedar Law Office");
        add_customer(4, "Dockside Hardware");
        add_customer(5, "Elm Street Bakery");
        // The amounts are chosen to need more than two decimals: 2.5 * 40.3 is 100.75, and 5.5 %
        // of that is 5.54125, so a rounded tax or total would show.
        sql("UPDATE TK_SCCUS SET repeat_service_code = '120', repeat_quantity = 2.5, repeat_amount = 40.3 "
            "WHERE number = '   1'");
        // Customer 3 has a tax rate although the service is not taxable: the bill must carry the
        // 6.25 in its header and still charge a tax of 0.
        sql("UPDATE TK_SCCUS SET address = '8 Pine St', city = 'Gorham', state = 'ME', zip = '04038', tax_rate = 6.25, "
            "repeat_service_code = '100', repeat_quantity = 1.5, repeat_amount = 80.1 WHERE number = '   3'");
        sql("UPDATE TK_SCCUS SET repeat_service_code = '130', repeat_quantity = 1, repeat_amount = 10 "
            "WHERE number = '   4'");
        sql("UPDATE TK_SCCUS SET repeat_service_code = '120', repeat_quantity = 3, repeat_amount = 45 "
            "WHERE number = '   5'");
    }
    // Every test ends with this check, also those that make a write fail halfway, so a header
    // whose totals do not match its lines fails the test that left it.
    void TearDown() override {
        EXPECT_EQ(unbalanced_bills(), "");
        BillingTest::TearDown();
    }
    void run(const std::string& script) { run_screen(generate_repeat_bills, script); }

    // Returns the customer number with its leading blanks, as in "   1". EXPECT_TRUE does not stop
    // the test, so for a number without a bill the failure is recorded and the text returned means
    // nothing.
    static std::string customer_of(long number) {
        EXPECT_TRUE(bill(number)) << number;
        return bill_header_rec.customer_number;
    }
    // Fetches the row again, so the answer is what the table holds and not what the program keeps
    // in memory. The fetch replaces the contents of company_rec.
    static int32_t stored_next_number() {
        EXPECT_TRUE(fetch(SLOT_COMPANY, "TK_SC"));
        return company_rec.next_bill_number;
    }
};

// The window's interior starts at screen row 5, column 5.
int at_row(int row) { return 4 + row; }
// Interior positions count from 1: at_col(2) is screen column 6. Row 4 and column 4 belong to the
// frame, where the title is checked without these helpers.
int at_col(int col) { return 4 + col; }

// The first y chooses all customers, the second answers ARE YOU SURE.
const char* const ALL_CUSTOMERS = "yy";
// This mode has no second question: after the n the screen goes straight to the first customer
// with a repeat service.
const char* const ONE_BY_ONE = "n";

TEST_F(RepeatBilling, AllCustomersGetOneCompleteBillEachNumberedInTurn) {
    // The five dumps are the first question at 0 with its attributes at 25, the second question at
    // 50, and the finished run at 75 with its attributes at 100. The x is the key that leaves the
    // completed screen.
    run("{Dump}{DumpAttr}y{Dump}y{Dump}{DumpAttr}x");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 125u);
    EXPECT_TRUE(shows(lines, 0, 4, 4,
                      "\xDA\xC4"
                      "Repeat Billing\xC4"));
    EXPECT_TRUE(shows(lines, 0, at_row(2), at_col(2), "GENERATE REPEAT BILLING FOR ALL CUSTOMERS (Y/N)? "));
    EXPECT_EQ(dumped_attr(lines, 25, at_row(2), at_col(2)), "30");  // C_HDGTXT on C_MAINT
    EXPECT_TRUE(shows(lines, 50, at_row(2), at_col(51), "Y"));
    EXPECT_TRUE(shows(lines, 50, at_row(4), at_col(2), "ARE YOU SURE (Y/N)?"));
    // After the run: the labels, the number the last customer's bill took, and the
    // completion line.
    EXPECT_TRUE(shows(lines, 75, at_row(4), at_col(2), std::string(19, ' ')));
    // The number on the screen stays at 103, the last one used, while the stored number has
    // already moved on to 104.
    EXPECT_TRUE(shows(lines, 75, at_row(5), at_col(20), "NEXT BILL NUMBER: 103"));
    EXPECT_TRUE(shows(lines, 75, at_row(7), at_col(2), "CUSTOMER NUMBER:" + std::string(38, ' ')));
    EXPECT_TRUE(shows(lines, 75, at_row(8), at_col(2), "  CUSTOMER NAME:"));
    EXPECT_TRUE(shows(lines, 75, at_row(9), at_col(2), "   SERVICE CODE:"));
    EXPECT_TRUE(shows(lines, 75, at_row(10), at_col(2), "SVC DESCRIPTION:"));
    EXPECT_TRUE(shows(lines, 75, at_row(11), at_col(2), "  SERVICE PRICE:"));
    EXPECT_TRUE(shows(lines, 75, at_row(12), at_col(2), "   SVC QUANTITY:"));
    EXPECT_TRUE(shows(lines, 75, at_row(16), at_col(2), "*** COMPLETED ***   3 BILLS GENERATED"));
    EXPECT_EQ(dumped_attr(lines, 100, at_row(5), at_col(38)), "3F");  // C_EDITTXT on C_MAINT

    // Customers 2 and 4 get no bill and use up no number, so the three bills are numbered 101 to
    // 103 without a gap.
    const struct {
        long number;
        const char* customer;
        const char* name;
        const char* city;
        double tax_rate;
        const char* code;
        double quantity;
        const char* description;
        const char* unit;
        double price;
        // Compared with EXPECT_EQ, that is to the last bit. The expected tax is therefore written
        // as rate / 100 * (price * quantity); the same product in another order could differ in
        // its last digit.
        double tax;
    } expected[] = {
        {101, "   1", "Acme Dental Group", "Westbrook", 5.5, "120", 2.5, "Equipment rental", "DAY", 40.3,
         5.5 / 100 * (40.3 * 2.5)},
        {102, "   3", "Cedar Law Office", "Gorham", 6.25, "100", 1.5, "Consulting", "HR", 80.1, 0},
        {103, "   5", "Elm Street Bakery", "", 0, "120", 3, "Equipment rental", "DAY", 45, 0},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.number);
        // The bill must be there before going on: b below refers to the one global header record,
        // which would otherwise still hold an earlier bill.
        ASSERT_TRUE(bill(e.number));
        const BillHeaderRec& b = bill_header_rec;
        EXPECT_STREQ(b.customer_number, e.customer);
        EXPECT_STREQ(b.ship_name, e.name);
        EXPECT_STREQ(b.ship_city, e.city);
        EXPECT_EQ(b.tax_rate, e.tax_rate);
        EXPECT_STREQ(b.po_number, "");
        EXPECT_EQ(b.bill_date, today_date);
        EXPECT_EQ(b.printed, 0);
        // For customer 3 this is 80.1 * 1.5, about 120.15, and with no tax it is also the bill
        // amount and the balance due.
        const double extension = e.price * e.quantity;  // not rounded
        EXPECT_EQ(b.bill_amount, extension + e.tax);
        EXPECT_EQ(b.tax_amount, e.tax);
        EXPECT_EQ(b.balance_due, b.bill_amount);
        ASSERT_TRUE(line(e.number, 0));
        const BillLineRec& l = bill_line_rec;
        EXPECT_STREQ(l.service_code, e.code);
        EXPECT_EQ(l.quantity, e.quantity);
        EXPECT_STREQ(l.description, e.description);
        EXPECT_STREQ(l.unit, e.unit);
        EXPECT_EQ(l.price, e.price);
        EXPECT_EQ(l.extension, extension);
        EXPECT_EQ(l.tax, e.tax);
        EXPECT_EQ(lines_of(e.number), 1);
    }
    EXPECT_EQ(count(SLOT_BILL_HEADER), 3);
    // The number has to move on in the table as well as in the counter the program keeps, or the
    // next bill entered would start from a number already used.
    EXPECT_EQ(stored_next_number(), 104);
    EXPECT_EQ(next_bill_counter, 104);
    EXPECT_EQ(company_rec.next_bill_number, 104);
}

TEST_F(RepeatBilling, AnythingButYesToAreYouSureAsksAgainAndEscapeLeaves) {
    const std::string before = books();
    // The n and the first Escape both answer ARE YOU SURE and lead back to the first question;
    // only the Escape given there leaves the screen. Each dump is taken just after such a return.
    run("yn{Dump}y{Esc}{Dump}{Esc}");
    auto lines = dump_lines();
    // The second blank after the question mark is the place of the answer: the y typed before must
    // be gone when the question is asked again.
    EXPECT_TRUE(shows(lines, 0, at_row(2), at_col(2), "GENERATE REPEAT BILLING FOR ALL CUSTOMERS (Y/N)?  "));
    EXPECT_TRUE(shows(lines, 0, at_row(4), at_col(2), std::string(19, ' ')));
    EXPECT_TRUE(shows(lines, 25, at_row(2), at_col(2), "GENERATE REPEAT BILLING FOR ALL CUSTOMERS (Y/N)?  "));
    EXPECT_EQ(books(), before);
}

TEST_F(RepeatBilling, CustomerByCustomerAsksForEachAndEscapeEndsTheRun) {
    // Customer 1 is answered with a capital Y, customer 3 with n, and Escape at customer 5 ends
    // the run. Each dump but the last shows a customer before the answer is given.
    run(std::string(ONE_BY_ONE) + "{Dump}Y{Dump}n{Dump}{Esc}{Dump}x");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_TRUE(shows(lines, 0, at_row(2), at_col(51), "N"));
    EXPECT_TRUE(shows(lines, 0, at_row(5), at_col(20), "NEXT BILL NUMBER: 101"));
    EXPECT_TRUE(shows(lines, 0, at_row(7), at_col(19), "   1"));
    EXPECT_TRUE(shows(lines, 0, at_row(8), at_col(19), "Acme Dental Group"));
    EXPECT_TRUE(shows(lines, 0, at_row(9), at_col(19), "120"));
    EXPECT_TRUE(shows(lines, 0, at_row(10), at_col(19), "Equipment rental"));
    EXPECT_TRUE(shows(lines, 0, at_row(11), at_col(19), "  40.30"));
    EXPECT_TRUE(shows(lines, 0, at_row(12), at_col(19), " 2.50"));
    EXPECT_TRUE(shows(lines, 0, at_row(14), at_col(2), "CREATE BILL (Y/N)?"));
    // Customers 2 and 4 are passed over without a question.
    EXPECT_TRUE(shows(lines, 25, at_row(5), at_col(20), "NEXT BILL NUMBER: 102"));
    EXPECT_TRUE(shows(lines, 25, at_row(7), at_col(19), "   3"));
    EXPECT_TRUE(shows(lines, 25, at_row(11), at_col(19), "  80.10"));
    EXPECT_TRUE(shows(lines, 50, at_row(7), at_col(19), "   5"));
    // Still 102, the number offered for customer 3: a customer who is declined uses up no number.
    EXPECT_TRUE(shows(lines, 50, at_row(5), at_col(20), "NEXT BILL NUMBER: 102"));
    // Escape ends the run like its normal end, with the count of the bills made so far, and keeps
    // bill 101.
    EXPECT_TRUE(shows(lines, 75, at_row(16), at_col(2), "*** COMPLETED ***   1 BILLS GENERATED"));
    EXPECT_EQ(customer_of(101), "   1");
    EXPECT_EQ(count(SLOT_BILL_HEADER), 1);
    EXPECT_EQ(stored_next_number(), 102);
}

// Each bill takes the stored next number past numbers on file, as a bill from bill entry.
TEST_F(RepeatBilling, BillsAreNumberedAsBillEntryNumbersThem) {
    sql("UPDATE COMPANY SET next_bill_number = 250");
    add_bill(251, 10, 10);
    // A counter that disagrees with the table. The run must go by the stored 250: customer 1 gets
    // 250, 251 is on file and passed over, the next two get 252 and 253, and both numbers end at
    // 254.
    next_bill_counter = 7;
    run(std::string(ALL_CUSTOMERS) + "x");
    EXPECT_EQ(customer_of(250), "   1");
    EXPECT_EQ(customer_of(252), "   3");
    EXPECT_EQ(customer_of(253), "   5");
    EXPECT_EQ(stored_next_number(), 254);
    EXPECT_EQ(next_bill_counter, 254);
}

TEST_F(RepeatBilling, RunningTwiceBillsEveryoneTwice) {
    run(std::string(ALL_CUSTOMERS) + "x");
    // The y is typed for each of the three customers, so their bills from the first run do not
    // hold the second one back; it takes 104 to 106.
    run(std::string(ONE_BY_ONE) + "yyyx");
    EXPECT_EQ(count(SLOT_BILL_HEADER), 6);
    EXPECT_EQ(customer_of(104), "   1");
    EXPECT_EQ(customer_of(106), "   5");
    EXPECT_EQ(stored_next_number(), 107);
}

// No number left ends the run: all at once nothing stays, one by one the bills answered.
TEST_F(RepeatBilling, NoBillNumberLeftEndsTheRunWithError27) {
    // Two numbers are left, 99998 and 99999, for three customers. One by one, the first two bills
    // are kept and the third y meets the error; all at once, the two bills already made go as
    // well.
    const struct {
        const char* mode;
        int generated;
    } cases[] = {{ALL_CUSTOMERS, 0}, {ONE_BY_ONE, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sql("DELETE FROM TK_SCBHD");
        sql("DELETE FROM TK_SCBLN");
        sql("UPDATE COMPANY SET next_bill_number = 99998");
        const std::string answers = c.generated ? "yyy" : "";
        // The dumps of the earlier case are still in the list, so this case's own begin at its
        // present end.
        const size_t first = dump_lines().size();
        run(std::string(c.mode) + answers + "{Dump}{Enter}{Dump}x");
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        // Index 21 is screen row 22, where the error is shown. The Enter in the script clears it,
        // and the second dump then shows the completed run.
        EXPECT_TRUE(contains(lines[first + 21], " BILL NUMBER OUT OF RANGE - MUST BE 1 - 99999"));
        EXPECT_TRUE(shows(lines, first + 25, at_row(16), at_col(2),
                          "*** COMPLETED ***   " + std::to_string(c.generated) + " BILLS GENERATED"));
        EXPECT_EQ(count(SLOT_BILL_HEADER), c.generated);
        // After 99999 is used the stored number is 100000, one past the range, and stays there.
        // The undone run has to leave 99998.
        EXPECT_EQ(stored_next_number(), c.generated ? 100000 : 99998);
    }
}

// All at once, the run is one set: the first write that fails leaves the books as they
// were before it, and the count shows 0. A bill's header, line and the advanced number
// are one set in either mode.
TEST_F(RepeatBilling, AFailedWriteInARunOfAllCustomersLeavesTheBooksAsTheyWere) {
    const struct {
        const char* failure;
        const char* error;
    } cases[] = {
        {"CREATE TRIGGER refuse BEFORE UPDATE ON COMPANY WHEN NEW.next_bill_number = 103 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Updating COMPANY Record"},
        {"CREATE TRIGGER refuse BEFORE INSERT ON TK_SCBLN WHEN NEW.line_key = '0010300' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Writing BILL LINE Record"},
        {"CREATE TRIGGER refuse BEFORE INSERT ON TK_SCBHD WHEN NEW.bill_number = '  102' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Writing BILL HEADER Record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sql(c.failure);
        const std::string before = books();
        // A copy, as company_rec is changed by the run. The comparison below shows that the number
        // in memory goes back together with the tables.
        const CompanyRec company = company_rec;
        const size_t first = dump_lines().size();
        run(std::string(ALL_CUSTOMERS) + "{Dump}{Enter}{Dump}x");
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        EXPECT_TRUE(contains(lines[first + 21], c.error));
        EXPECT_TRUE(shows(lines, first + 25, at_row(16), at_col(2), "*** COMPLETED ***   0 BILLS GENERATED"));
        EXPECT_EQ(books(), before);
        // With the counter back at 101 and the books unchanged, the next case starts from the same
        // state without any clearing.
        EXPECT_EQ(next_bill_counter, 101);
        EXPECT_EQ(company_rec.next_bill_number, company.next_bill_number);
        // All cases name their trigger refuse, so it has to go before the next one is created.
        sql("DROP TRIGGER refuse");
    }
}

TEST_F(RepeatBilling, AFailedWriteCustomerByCustomerLeavesNothingOfThatBill) {
    const struct {
        const char* failure;
        const char* error;
        // The answers up to the end of the run; each {Enter} clears an error. In the last case the
        // refused header ends the run at the second customer, so there is no answer for the third.
        std::string keys;
        int generated;
    } cases[] = {
        // The last write of each bill refused: the run goes on, and nothing is written.
        {"CREATE TRIGGER refuse BEFORE UPDATE ON COMPANY BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Updating COMPANY Record", "y{Enter}y{Enter}y{Enter}", 0},
        // The line of the first customer's bill refused; the next customers are billed from 101.
        {"CREATE TRIGGER refuse BEFORE INSERT ON TK_SCBLN WHEN NEW.quantity = 2.5 "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Writing BILL LINE Record", "y{Enter}yy", 2},
        // A header refused ends the run.
        {"CREATE TRIGGER refuse BEFORE INSERT ON TK_SCBHD WHEN NEW.bill_number = '  102' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         " ERROR Writing BILL HEADER Record", "yy{Enter}", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        sql("DELETE FROM TK_SCBHD");
        sql("DELETE FROM TK_SCBLN");
        sql("UPDATE COMPANY SET next_bill_number = 101");
        sql(c.failure);
        const std::string before = books();
        const size_t first = dump_lines().size();
        run(std::string(ONE_BY_ONE) + c.keys + "{Dump}x");
        auto lines = dump_lines();
        EXPECT_TRUE(shows(lines, first, at_row(16), at_col(2),
                          "*** COMPLETED ***   " + std::to_string(c.generated) + " BILLS GENERATED"));
        EXPECT_EQ(count(SLOT_BILL_HEADER), c.generated);
        EXPECT_EQ(count(SLOT_BILL_LINE), c.generated);
        // A refused bill gives its number back: in the second case customer 1 fails at 101, the
        // next two customers take 101 and 102, and 103 is stored.
        EXPECT_EQ(stored_next_number(), 101 + c.generated);
        // Only where no bill got through can the whole books be compared with those before the
        // run.
        if (c.generated == 0) {
            EXPECT_EQ(books(), before);
        }
        sql("DROP TRIGGER refuse");
    }
}

// A month already billed is known from the books: a bill of the customer dated in the
// run's month that holds the customer's repeat service.
class RepeatBillingTwice : public RepeatBilling {
protected:
    void SetUp() override {
        RepeatBilling::SetUp();
        // Set last, so nothing in the base SetUp can replace it. The dates in the tests are chosen
        // around this day: December 2026 is the run's month.
        today_date = day_of("12/20/26");
    }
    // A bill of the customer dated date with one line of the service.
    void add_billed(long number, const char* customer, const char* date, const char* code) {
        add_bill(number, 10, 10);
        // One unit at 10 without tax adds up to the bill's 10, which the balance check in TearDown
        // needs.
        add_line(number, 0, code, 1, 10, 0);
        sql("UPDATE TK_SCBHD SET customer_number = '" + std::string(customer) +
            "', bill_date = " + std::to_string(day_of(date)) + " WHERE bill_number = '" + key_of(number) + "'");
    }
    // Bill numbers are stored right-aligned in five characters, 60 as "   60". The buffer has room
    // for those five and the closing null; snprintf would cut off a longer number.
    static std::string key_of(long number) {
        char key[6];
        std::snprintf(key, sizeof key, "%5ld", number);
        return key;
    }
    // Walks up from first to the first number without a bill and strings the four-character
    // customer numbers together. "   3   5" from 101 thus says that 101 is customer 3's, 102 is
    // customer 5's and there is no 103.
    static std::string customers_billed_from(long first) {
        std::string customers;
        for (long number = first; bill(number); ++number) customers += bill_header_rec.customer_number;
        return customers;
    }
};

TEST_F(RepeatBillingTwice, ASecondRunInTheSameMonthLeavesOutWhoIsBilledUnlessTheOperatorSaysYes) {
    run(std::string(ALL_CUSTOMERS) + "x");
    ASSERT_EQ(count(SLOT_BILL_HEADER), 3);
    // Enter takes the offered N, and Escape counts as N too: the run still goes to its end and
    // reports who was left out. Only y bills the three again.
    const struct {
        const char* answer;
        int generated;
    } cases[] = {{"{Enter}", 0}, {"n", 0}, {"{Esc}", 0}, {"N", 0}, {"y", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const int32_t next = stored_next_number();
        const size_t first = dump_lines().size();
        run(std::string(ALL_CUSTOMERS) + "{Dump}" + c.answer + "{Dump}x");
        auto lines = dump_lines();
        ASSERT_EQ(lines.size(), first + 50);
        // The question has a window of its own, so these are plain screen positions and not at_row
        // and at_col.
        EXPECT_TRUE(shows(lines, first, 12, 12, "3 CUSTOMERS ALREADY BILLED THIS MONTH"));
        EXPECT_TRUE(shows(lines, first, 13, 12, "BILL THEM AGAIN (Y/N)? N"));
        EXPECT_TRUE(shows(lines, first + 25, at_row(16), at_col(2),
                          "*** COMPLETED ***   " + std::to_string(c.generated) + " BILLS GENERATED"));
        const std::string left_out = c.generated ? std::string(45, ' ')
                                                 : "3 CUSTOMERS ALREADY BILLED THIS MONTH LEFT OUT";
        EXPECT_TRUE(shows(lines, first + 25, at_row(17), at_col(2), left_out));
        // Customers left out use up no numbers: the stored number moves by 3 for y and not at all
        // for the other answers.
        EXPECT_EQ(stored_next_number(), next + c.generated);
    }
    EXPECT_EQ(count(SLOT_BILL_HEADER), 6);
}

// Only the customer's own bills of this month holding its repeat service count, whether
// repeat billing or bill entry made them.
TEST_F(RepeatBillingTwice, OnlyABillOfThisMonthWithTheRepeatServiceCounts) {
    add_billed(50, "   1", "12/01/26", "120");  // by hand, this month, the repeat service
    add_billed(51, "   3", "12/31/26", "120");  // this month, but not customer 3's service 100
    add_billed(52, "   5", "11/30/26", "120");  // the service, but last month
    add_billed(53, "   5", "12/05/25", "120");  // the service, December a year ago
    add_billed(54, "   2", "12/05/26", "120");  // customer 2 has no repeat service
    // The bills above are numbered below 101, so all that the run makes can be told from them by
    // number.
    sql("UPDATE COMPANY SET next_bill_number = 101");
    run(std::string(ALL_CUSTOMERS) + "{Dump}{Enter}{Dump}x");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, 12, 12, "1 CUSTOMERS ALREADY BILLED THIS MONTH"));
    EXPECT_TRUE(shows(lines, 25, at_row(16), at_col(2), "*** COMPLETED ***   2 BILLS GENERATED"));
    EXPECT_TRUE(shows(lines, 25, at_row(17), at_col(2), "1 CUSTOMERS ALREADY BILLED THIS MONTH LEFT OUT"));
    // Customer 5 is billed although both of its earlier bills hold the service: one is a month
    // old, the other is from a December, but of another year.
    EXPECT_EQ(customers_billed_from(101), "   3   5");
}

// A new month, or a repeat service changed since the earlier bill, bills the customer
// without a question.
TEST_F(RepeatBillingTwice, ANewMonthOrAChangedRepeatServiceIsNotBilledAlready) {
    run(std::string(ALL_CUSTOMERS) + "x");
    today_date = day_of("01/02/27");
    // No answer is in the script between the choice and the dump, so the completed screen at dump
    // 0 also shows that nothing was asked.
    run(std::string(ALL_CUSTOMERS) + "{Dump}x");
    auto lines = dump_lines();
    EXPECT_TRUE(shows(lines, 0, at_row(16), at_col(2), "*** COMPLETED ***   3 BILLS GENERATED"));
    EXPECT_EQ(customers_billed_from(104), "   1   3   5");

    // Customer 1 has a January bill for 120, but none for 110, so it no longer counts as billed.
    // Customers 3 and 5 do, and the Enter leaves them out.
    sql("UPDATE TK_SCCUS SET repeat_service_code = '110' WHERE number = '   1'");
    run(std::string(ALL_CUSTOMERS) + "{Dump}{Enter}{Dump}x");
    lines = dump_lines();
    EXPECT_TRUE(shows(lines, 25, 12, 12, "2 CUSTOMERS ALREADY BILLED THIS MONTH"));
    EXPECT_TRUE(shows(lines, 50, at_row(16), at_col(2), "*** COMPLETED ***   1 BILLS GENERATED"));
    EXPECT_EQ(customers_billed_from(107), "   1");
    ASSERT_TRUE(line(107, 0));
    EXPECT_STREQ(bill_line_rec.service_code, "110");
}

// One by one, the earlier bill is shown and Enter answers N; Y still bills.
TEST_F(RepeatBillingTwice, CustomerByCustomerShowsTheEarlierBillAndOffersNo) {
    add_billed(50, "   1", "12/03/26", "120");
    add_billed(60, "   1", "12/09/26", "120");
    sql("UPDATE COMPANY SET next_bill_number = 101");
    // Enter takes the offered N for customer 1, then y bills customers 3 and 5. The dumps at 0 and
    // 25 show customer 1, 50 customer 3, 75 customer 5 and 100 the end.
    run(std::string(ONE_BY_ONE) + "{Dump}{DumpAttr}{Enter}{Dump}y{Dump}y{Dump}x");
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 125u);
    EXPECT_TRUE(shows(lines, 0, at_row(7), at_col(19), "   1"));
    // Of the two earlier bills the screen names 60, which has both the later date and the higher
    // number.
    EXPECT_TRUE(shows(lines, 0, at_row(13), at_col(2), "ALREADY BILLED THIS MONTH: BILL 60 OF 12/09/26"));
    EXPECT_TRUE(shows(lines, 0, at_row(14), at_col(2), "CREATE BILL (Y/N)? N"));
    EXPECT_EQ(dumped_attr(lines, 25, at_row(13), at_col(2)), "30");   // the label, C_HDGTXT on C_MAINT
    EXPECT_EQ(dumped_attr(lines, 25, at_row(13), at_col(29)), "3F");  // the bill, C_EDITTXT on C_MAINT
    // Customer 3 has no earlier bill: no line, no answer offered.
    EXPECT_TRUE(shows(lines, 50, at_row(7), at_col(19), "   3"));
    // The line shown for customer 1 must be wiped before customer 3 appears, or it would seem to
    // speak of the wrong customer.
    EXPECT_TRUE(shows(lines, 50, at_row(13), at_col(2), std::string(60, ' ')));
    EXPECT_TRUE(shows(lines, 50, at_row(14), at_col(2), "CREATE BILL (Y/N)?  "));
    EXPECT_TRUE(shows(lines, 100, at_row(16), at_col(2), "*** COMPLETED ***   2 BILLS GENERATED"));
    EXPECT_EQ(customers_billed_from(101), "   3   5");
}

}  // namespace
