/*
 * Checks how a new bill gets its number and reaches the books. start_new_bill picks a free number
 * and empties the header, copy_customer_to_bill fills in the customer, and store_new_bill writes
 * the header and advances the stored number. These functions share the global records and
 * next_bill_counter, so the tests set those to known values first and compare both memory and file
 * afterwards. Rows are prepared by SQL before the tables are opened.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "billing/rules/new_bill.h"
#include "billing_rules_fixture.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/error_numbers.h"

namespace {

class NewBill : public BillingRulesTest {
protected:
    // The next bill number the company record holds on file; the company in memory stays.
    static int32_t stored_next_bill() {
        // The fetch reads into company_rec itself, so the copy is put back; otherwise looking at
        // the file would change the memory that the tests compare.
        const CompanyRec kept = company_rec;
        EXPECT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));
        const int32_t next = company_rec.next_bill_number;
        company_rec = kept;
        return next;
    }
    void set_stored_next_bill(long next) const { sql("UPDATE COMPANY SET next_bill_number = " + std::to_string(next)); }
};

// The stored next number, passed over any number on file, up to 99999 and no further.
TEST_F(NewBill, TheNumberIsTheStoredNextOnePastTheNumbersOnFile) {
    // The search starts at the stored number and takes the first gap: from 101 with 99, 100, 101
    // and 103 on file it gives 102. A start of 0, -3 or 100000 is outside the range and yields no
    // number, even with no bills on file.
    const struct {
        long next;
        std::vector<long> on_file;
        long number;  // 0: none is free
    } cases[] = {
        {101, {}, 101},      {101, {101, 102}, 103},     {101, {102, 103}, 101},  {101, {99, 100, 101, 103}, 102},
        {1, {1}, 2},         {99998, {}, 99998},         {99998, {99998}, 99999}, {99999, {}, 99999},
        {99999, {99999}, 0}, {99998, {99998, 99999}, 0}, {100000, {}, 0},         {0, {}, 0},
        {-3, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("next " + std::to_string(c.next));
        close_all_tables();
        sql("DELETE FROM TK_SCBHD");
        for (long number : c.on_file) add_bill(number, 10, 10);
        set_stored_next_bill(c.next);
        open_tables();
        // Differs from most stored numbers in the table, so a result taken from memory would show.
        next_bill_counter = 101;
        // Filled with junk so that the empty fields checked below prove that start_new_bill
        // cleared them.
        std::memset(&bill_header_rec, 'x', sizeof bill_header_rec);
        if (c.number == 0) {
            EXPECT_EQ(start_new_bill(), ERR_BILL_NUMBER_RANGE);
            continue;
        }
        ASSERT_EQ(start_new_bill(), 0);
        EXPECT_EQ(next_bill_counter, c.number);
        char key[24];
        // Bill numbers are kept as text, right-aligned in five places: 101 becomes "  101".
        std::snprintf(key, sizeof key, "%5ld", c.number);
        EXPECT_STREQ(bill_header_rec.bill_number, key);
        // The rest of the header starts empty.
        EXPECT_STREQ(bill_header_rec.customer_number, "");
        EXPECT_EQ(bill_header_rec.bill_date, 0);
        EXPECT_EQ(bill_header_rec.bill_amount, 0);
        EXPECT_EQ(stored_next_bill(), c.next);  // taking a number writes nothing
    }
}

// Another run of the program may have advanced the stored number; without a company
// record the counter in memory serves.
TEST_F(NewBill, TheStoredNumberWinsOverTheCounterInMemory) {
    set_stored_next_bill(150);
    open_tables();
    next_bill_counter = 101;
    ASSERT_EQ(start_new_bill(), 0);
    EXPECT_EQ(next_bill_counter, 150);
    EXPECT_EQ(company_rec.next_bill_number, 150);

    close_all_tables();
    // With no company row to read, the 120 set below is the only source for the number.
    sql("DELETE FROM COMPANY");
    open_tables();
    next_bill_counter = 120;
    ASSERT_EQ(start_new_bill(), 0);
    EXPECT_EQ(next_bill_counter, 120);
}

TEST_F(NewBill, TheBillIsMadeOutToTheCustomerInMemory) {
    open_tables();
    ASSERT_EQ(start_new_bill(), 0);
    // The customer is copied after start_new_bill, because that call empties the header and would
    // wipe fields filled in earlier.
    ASSERT_TRUE(fetch(SLOT_CUSTOMER, "   1"));
    copy_customer_to_bill();
    const BillHeaderRec& b = bill_header_rec;
    EXPECT_STREQ(b.bill_number, "  101");
    EXPECT_STREQ(b.customer_number, "   1");
    EXPECT_STREQ(b.ship_name, "Acme Dental Group");
    EXPECT_STREQ(b.ship_address, "17 Commercial St");
    EXPECT_STREQ(b.ship_city, "Westbrook");
    EXPECT_STREQ(b.ship_state, "ME");
    EXPECT_STREQ(b.ship_zip, "04092");
    EXPECT_EQ(b.tax_rate, 5.5);
    EXPECT_STREQ(b.po_number, "");
}

// The header and the advanced number together, or neither: a failure leaves the number
// free on file and in memory.
TEST_F(NewBill, TheHeaderAndTheAdvancedNumberAreStoredTogetherOrNotAtAll) {
    // One case succeeds; the others fail at the header insert, at the company update, and for want
    // of a company row. The last two show that a header is not left behind when the number cannot
    // be advanced.
    const struct {
        const char* refused_what;  // nullptr: nothing refused
        const char* refused_table;
        bool company_missing;
        int error;
    } cases[] = {
        {nullptr, nullptr, false, 0},
        {"INSERT", "TK_SCBHD", false, ERR_WRITE_BILL_HEADER},
        {"UPDATE", "COMPANY", false, ERR_UPDATE_COMPANY},
        {nullptr, nullptr, true, ERR_UPDATE_COMPANY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        close_all_tables();
        // Triggers stay in the database from one case to the next, so those of an earlier case are
        // dropped before the rows are rebuilt.
        sql("DROP TRIGGER IF EXISTS refuse_INSERT_TK_SCBHD");
        sql("DROP TRIGGER IF EXISTS refuse_UPDATE_COMPANY");
        sql("DELETE FROM TK_SCBHD");
        sql("DELETE FROM COMPANY");
        if (!c.company_missing) add_company("Harbor Light Services", 101);
        if (c.refused_what) refuse(c.refused_what, c.refused_table);
        open_tables();
        next_bill_counter = 101;
        ASSERT_EQ(start_new_bill(), 0);
        ASSERT_TRUE(fetch(SLOT_CUSTOMER, "   2"));
        copy_customer_to_bill();
        // Taken after start_new_bill, which may itself refresh company_rec from the file; only
        // changes made by store_new_bill should count.
        const CompanyRec company_before = company_rec;

        EXPECT_EQ(store_new_bill(), c.error);
        if (c.error == 0) {
            EXPECT_EQ(next_bill_counter, 102);
            EXPECT_EQ(company_rec.next_bill_number, 102);
            EXPECT_EQ(stored_next_bill(), 102);
            ASSERT_TRUE(bill(101));
            EXPECT_STREQ(bill_header_rec.customer_number, "   2");
            EXPECT_EQ(bill_header_rec.bill_amount, 0);
            continue;
        }
        EXPECT_EQ(count(SLOT_BILL_HEADER), 0);
        EXPECT_EQ(next_bill_counter, 101);
        EXPECT_EQ(std::memcmp(&company_rec, &company_before, sizeof company_rec), 0);
        // Without a company row stored_next_bill would fail its own expectation, so the file is
        // checked only where the row exists.
        if (!c.company_missing) {
            EXPECT_EQ(stored_next_bill(), 101);
        }
    }
}

// The number after the last is stored as it is, so the next bill finds none free.
TEST_F(NewBill, Bill99999IsTheLast) {
    set_stored_next_bill(99999);
    open_tables();
    ASSERT_EQ(start_new_bill(), 0);
    ASSERT_EQ(store_new_bill(), 0);
    EXPECT_TRUE(bill(99999));
    EXPECT_EQ(stored_next_bill(), 100000);
    // 100000 is past the range, so the refusal comes from the stored number itself, and the count
    // below stays at the one bill.
    EXPECT_EQ(start_new_bill(), ERR_BILL_NUMBER_RANGE);
    EXPECT_EQ(count(SLOT_BILL_HEADER), 1);
}

TEST_F(NewBill, AdvancingTheNumberThatCannotBeWrittenChangesNothing) {
    refuse("UPDATE", "COMPANY");
    open_tables();
    ASSERT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));
    // Memory holds 105 and the file 101, so the checks below would notice either value being
    // copied over the other when the update is refused.
    next_bill_counter = 105;
    const CompanyRec before = company_rec;
    EXPECT_EQ(advance_bill_number(), ERR_UPDATE_COMPANY);
    EXPECT_EQ(next_bill_counter, 105);
    EXPECT_EQ(std::memcmp(&company_rec, &before, sizeof company_rec), 0);
    EXPECT_EQ(stored_next_bill(), 101);
}

}  // namespace
