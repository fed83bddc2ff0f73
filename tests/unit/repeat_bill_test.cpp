/*
 * Tests the making of a customer's repeat bill and the search for repeat bills a month already
 * holds, using tables that the tests fill themselves. Rows are inserted or changed by SQL first,
 * and open_tables comes before the lookups and calls under test. A lookup leaves its row in a
 * shared record such as customer_rec or service_rec, so customer_in_memory, find_repeat_service
 * and make_repeat_bill must run in that order, the later ones working on what the earlier left in
 * memory. The second fixture adds a fixed set of bills to the first and uses the same customer
 * helper.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "billing/rules/earlier_repeat_bills.h"
#include "billing/rules/lookups.h"
#include "billing/rules/repeat_bill.h"
#include "billing_rules_fixture.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/error_numbers.h"

namespace {

class RepeatBill : public BillingRulesTest {
protected:
    // Fills customer_rec inside the callback given to insert. Name and code go through snprintf,
    // so a text too long for its field is cut and still terminated. The tax rate is a percentage:
    // 5.5 stands for 5.5 / 100 of the extension.
    static void add_repeat_customer(int number, const char* name, double tax_rate, const char* code, double quantity,
                                    double amount) {
        insert(SLOT_CUSTOMER, [&] {
            make_customer_key(customer_rec.number, sizeof customer_rec.number, number);
            std::snprintf(customer_rec.name, sizeof customer_rec.name, "%s", name);
            std::strcpy(customer_rec.city, "Gorham");
            customer_rec.tax_rate = tax_rate;
            std::snprintf(customer_rec.repeat_service_code, sizeof customer_rec.repeat_service_code, "%s", code);
            customer_rec.repeat_quantity = quantity;
            customer_rec.repeat_amount = amount;
        });
    }
    // The key buffer has the size of the record's own field, so the number is formatted as it was
    // for the insert: 11 becomes "  11", padded with blanks on the left.
    static bool customer_in_memory(int number) {
        char key[sizeof customer_rec.number];
        make_customer_key(key, sizeof key, number);
        return find_customer(key) == 1;
    }
};

// A repeat service is a code that reads as a number other than 0 and names a service on
// file, which is then the service in memory.
TEST_F(RepeatBill, ACustomerHasARepeatServiceWhenItsCodeNamesAService) {
    const struct {
        const char* code;
        bool found;
    } cases[] = {
        {"120", true}, {"100", true}, {"", false}, {"  0", false}, {"130", false}, {"abc", false}, {"999", false},
    };
    int number = 10;
    // Customers are numbered from 11 in the order of the cases; the second loop starts again at 10
    // so that the same increment finds the customer of its case.
    for (const auto& c : cases) add_repeat_customer(++number, "Repeat", 0, c.code, 1, 10);
    open_tables();
    number = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(customer_in_memory(++number));
        // Cleared so that a matching code can only come from this lookup and not from the case
        // before.
        std::memset(&service_rec, 0, sizeof service_rec);
        ASSERT_EQ(find_repeat_service(), c.found);
        if (c.found) {
            EXPECT_STREQ(service_rec.code, c.code);
        }
    }
}

// One complete bill of one line at the customer's own price and quantity, its amounts
// unrounded, numbered as every new bill is.
TEST_F(RepeatBill, TheBillHoldsTheRepeatServiceAtTheCustomersPrice) {
    // 2.5 days at 40.3 make 100.75, and 5.5 percent of that is 5.54125, kept with its decimals.
    // Service 100 bears no tax although its customer has a rate of 6.25, and a quantity of -1
    // turns both extension and tax negative.
    const struct {
        const char* what;
        double tax_rate;
        const char* code;
        double quantity, amount;
        const char* description;
        const char* unit;
        double extension, tax;
    } cases[] = {
        {"taxable", 5.5, "120", 2.5, 40.3, "Equipment rental", "DAY", 100.75, 5.5 / 100 * 100.75},
        {"taxable at no rate", 0, "120", 3, 45, "Equipment rental", "DAY", 135, 0},
        {"not taxable", 6.25, "100", 1.5, 19.99, "Consulting", "HR", 29.985, 0},
        {"a credit", 5.5, "120", -1, 45, "Equipment rental", "DAY", -45, 5.5 / 100 * -45},
    };
    int number = 10;
    for (const auto& c : cases) add_repeat_customer(++number, c.what, c.tax_rate, c.code, c.quantity, c.amount);
    add_bill(102, 10, 10);  // a number on file is passed over
    open_tables();
    const int32_t date = day_of("01/07/93");
    // The first bill takes 101. The second would take 102, but add_bill has put that on file, so
    // it gets 103 and the others follow on.
    const long expected_numbers[] = {101, 103, 104, 105};
    number = 10;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(customer_in_memory(++number));
        ASSERT_TRUE(find_repeat_service());
        ASSERT_EQ(make_repeat_bill(date), 0);
        const long bill_number = expected_numbers[i];
        // The counter moves one past the number used without regard to whether the next is free:
        // after bill 101 it is 102, and the following call steps over it.
        EXPECT_EQ(next_bill_counter, bill_number + 1);

        ASSERT_TRUE(bill(bill_number));
        // A reference to the shared record, not a copy, so it shows this bill only until another
        // header is read.
        const BillHeaderRec& b = bill_header_rec;
        EXPECT_EQ(std::string(b.customer_number), "  " + std::to_string(number));
        EXPECT_STREQ(b.ship_name, c.what);
        EXPECT_STREQ(b.ship_city, "Gorham");
        EXPECT_EQ(b.tax_rate, c.tax_rate);
        EXPECT_STREQ(b.po_number, "");
        EXPECT_EQ(b.bill_date, date);
        EXPECT_EQ(b.printed, 0);
        EXPECT_DOUBLE_EQ(b.bill_amount, c.extension + c.tax);
        EXPECT_DOUBLE_EQ(b.tax_amount, c.tax);
        // The balance must be the very same double as the bill amount, while EXPECT_DOUBLE_EQ
        // allows the computed amounts a difference of a few last places.
        EXPECT_EQ(b.balance_due, b.bill_amount);

        EXPECT_EQ(lines_of(bill_number), 1);
        ASSERT_TRUE(line(bill_number, 0));
        const BillLineRec& l = bill_line_rec;
        EXPECT_STREQ(l.service_code, c.code);
        EXPECT_EQ(l.quantity, c.quantity);
        EXPECT_STREQ(l.description, c.description);
        EXPECT_STREQ(l.unit, c.unit);
        EXPECT_EQ(l.price, c.amount);
        EXPECT_DOUBLE_EQ(l.extension, c.extension);
        EXPECT_DOUBLE_EQ(l.tax, c.tax);
    }
    // The counter must also have reached the company row: 105 was used last, so a new fetch finds
    // 106.
    EXPECT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));
    EXPECT_EQ(company_rec.next_bill_number, 106);
}

// One step at a time is made to fail, and make_repeat_bill must return the error number of that
// step instead of 0. The first case needs no trigger, since a counter of 100000 leaves no number
// to give.
TEST_F(RepeatBill, WhatCannotBeWrittenIsNamed) {
    const struct {
        const char* refused_what;  // nullptr: no number is left
        const char* refused_table;
        int error;
    } cases[] = {
        {nullptr, nullptr, ERR_BILL_NUMBER_RANGE},
        {"INSERT", "TK_SCBHD", ERR_WRITE_BILL_HEADER},
        {"INSERT", "TK_SCBLN", ERR_WRITE_BILL_LINE},
        {"UPDATE", "COMPANY", ERR_UPDATE_COMPANY},
    };
    add_repeat_customer(11, "Repeat", 5.5, "120", 1, 45);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The tables are closed while SQL changes the rows, and opened after the last change, so
        // the case starts from the counter and trigger set here.
        close_all_tables();
        // Removes the trigger of the case before, which would go on refusing its write. A name
        // that does not match the one made by refuse would be passed over silently because of IF
        // EXISTS.
        for (const char* trigger : {"refuse_INSERT_TK_SCBHD", "refuse_INSERT_TK_SCBLN", "refuse_UPDATE_COMPANY"})
            sql(std::string("DROP TRIGGER IF EXISTS ") + trigger);
        sql("DELETE FROM TK_SCBHD");
        sql("DELETE FROM TK_SCBLN");
        sql(std::string("UPDATE COMPANY SET next_bill_number = ") + (c.refused_what ? "101" : "100000"));
        if (c.refused_what) refuse(c.refused_what, c.refused_table);
        open_tables();
        ASSERT_TRUE(customer_in_memory(11));
        ASSERT_TRUE(find_repeat_service());
        EXPECT_EQ(make_repeat_bill(day_of("01/07/93")), c.error);
    }
}

// The customers the month's repeat billing has reached already, from the bills of the
// month that hold a line of the customer's repeat service as it stands now.
class EarlierRepeatBills : public RepeatBill {
protected:
    void SetUp() override {
        RepeatBill::SetUp();
        // Customers 14 and 15 can never count, having no repeat service or one that is not on
        // file, even though bill 207 holds the very code 130 that customer 15 names.
        add_repeat_customer(11, "A", 0, "120", 1, 45);
        add_repeat_customer(12, "B", 0, "100", 1, 85);
        add_repeat_customer(13, "C", 0, "110", 1, 120);
        add_repeat_customer(14, "No repeat service", 0, "", 0, 0);
        add_repeat_customer(15, "No such service", 0, "130", 1, 10);
        add_repeat_customer(16, "F", 0, "120", 1, 45);
        // Customer 11 has two January bills with service 120, of which the later, 202, must win.
        // Bill 205 holds a service other than customer 13's own, so only 209 counts for 13.
        add_bill_of(201, 11, "01/03/93", {"100", "120"});
        add_bill_of(202, 11, "01/05/93", {"120"});
        add_bill_of(203, 12, "12/28/92", {"100"});
        add_bill_of(204, 12, "01/07/92", {"100"});
        add_bill_of(205, 13, "01/02/93", {"100"});
        add_bill_of(206, 14, "01/02/93", {"120"});
        add_bill_of(207, 15, "01/02/93", {"130"});
        add_bill_of(208, 16, "01/31/93", {"100", nullptr, "120"});  // the line after a gap is none
        add_bill_of(209, 13, "01/20/93", {"110"});
    }
    // A bill of the customer and date with lines of these service codes, nullptr for a
    // sequence left out.
    static void add_bill_of(long number, int customer, const char* date, const std::vector<const char*>& codes) {
        insert(SLOT_BILL_HEADER, [&] {
            make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, number);
            make_customer_key(bill_header_rec.customer_number, sizeof bill_header_rec.customer_number, customer);
            bill_header_rec.bill_date = day_of(date);
        });
        int seq = 0;
        for (const char* code : codes) {
            if (code) add_line(number, seq, code, 1, 10, 0);
            ++seq;
        }
    }
    struct Billed {
        const char* customer;
        long bill;
        const char* date;
    };
    // An empty month_of is passed on as day 0, meaning no date. As the sizes are compared first,
    // finding the expected customers also shows that the map holds no others.
    static void expect_billed(const char* month_of, const std::vector<Billed>& expected) {
        SCOPED_TRACE(month_of);
        std::map<std::string, EarlierRepeatBill> billed = repeat_bills_of_month(*month_of ? day_of(month_of) : 0);
        ASSERT_EQ(billed.size(), expected.size());
        for (const Billed& e : expected) {
            auto found = billed.find(e.customer);
            ASSERT_NE(found, billed.end()) << e.customer;
            EXPECT_EQ(found->second.bill_number, e.bill) << e.customer;
            EXPECT_EQ(found->second.bill_date, day_of(e.date)) << e.customer;
        }
    }
};

// Only month and year of the given day matter: asking for 01/07/93 finds bill 209 of the 20th, and
// 01/15/92 finds bill 204 but nothing of January 1993.
TEST_F(EarlierRepeatBills, ACustomerCountsByItsLatestBillOfTheMonthWithItsRepeatService) {
    open_tables();
    const struct {
        const char* month_of;
        std::vector<Billed> billed;
    } cases[] = {
        {"01/07/93", {{"  11", 202, "01/05/93"}, {"  13", 209, "01/20/93"}}},
        {"01/31/93", {{"  11", 202, "01/05/93"}, {"  13", 209, "01/20/93"}}},
        {"12/01/92", {{"  12", 203, "12/28/92"}}},
        {"01/15/92", {{"  12", 204, "01/07/92"}}},
        {"02/01/93", {}},
        {"", {}},  // no date
    };
    for (const auto& c : cases) expect_billed(c.month_of, c.billed);
}

// The repeat service as the customer record names it now decides.
TEST_F(EarlierRepeatBills, AChangedRepeatServiceCountsOnlyBillsOfTheNewService) {
    // Customer 11 now repeats service 100, which bill 201 holds and the later 202 does not, so 201
    // takes its place. Customer 13 drops out in spite of bill 209.
    sql("UPDATE TK_SCCUS SET repeat_service_code = '100' WHERE number = '  11'");
    sql("UPDATE TK_SCCUS SET repeat_service_code = '' WHERE number = '  13'");
    open_tables();
    expect_billed("01/07/93", {{"  11", 201, "01/03/93"}});
}

}  // namespace
