/*
 * Checks the finders for bills, customers, services, bill lines and receipts, and the inserts that
 * build line and receipt keys. Setup stores one customer, one service and one bill header; the
 * tests then read results through the shared global records, which a successful find fills. The
 * tests therefore zero a record before searching, so that leftover data cannot pass for a hit. Two
 * return conventions are pinned down: 1 or 0 for header, customer and service, but 0 or -1 for
 * lines and receipts.
 */
#include <cstdio>
#include <cstring>

#include "billing/rules/lookups.h"
#include "books_fixture.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"

namespace {

class Lookups : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        add_customer(7, "Seven Seas");
        add_service(105, "Window cleaning", 'Y', 12.5);
        insert(SLOT_BILL_HEADER, [] {
            std::strcpy(bill_header_rec.bill_number, "   42");
            std::strcpy(bill_header_rec.ship_name, "Bill Forty-Two");
        });
        for (int slot : {SLOT_SERVICE, SLOT_CUSTOMER, SLOT_BILL_HEADER, SLOT_BILL_LINE, SLOT_RECEIPT})
            open_table(table_name(slot), slot, 0);
    }
};

TEST_F(Lookups, HeaderCustomerAndServiceFindersAnswerOneWhenFound) {
    const struct {
        int (*find)(const char*);
        const char* present;
        const char* absent;
        const char* shown;  // the describing field of the instance
    } cases[] = {
        {find_bill, "   42", "   43", bill_header_rec.ship_name},
        {find_customer, "   7", "   8", customer_rec.name},
        {find_service, "105", "106", service_rec.description},
    };
    // Setup may leave its own values in these records, so without the clearing the text checked
    // below could be there before the first find.
    std::memset(&bill_header_rec, 0, sizeof bill_header_rec);
    std::memset(&customer_rec, 0, sizeof customer_rec);
    std::memset(&service_rec, 0, sizeof service_rec);
    for (const auto& c : cases) {
        EXPECT_EQ(c.find(c.present), 1) << c.present;
        // c.shown points into the live record, so the text has to be copied; otherwise the
        // comparison after the miss would compare the record with itself.
        std::string found = c.shown;
        EXPECT_FALSE(found.empty()) << c.present;
        EXPECT_EQ(c.find(c.absent), 0) << c.absent;
        EXPECT_EQ(std::string(c.shown), found) << "a miss leaves the instance alone";
    }
    EXPECT_STREQ(bill_header_rec.ship_name, "Bill Forty-Two");
    EXPECT_STREQ(customer_rec.name, "Seven Seas");
    EXPECT_EQ(service_rec.price, 12.5);
}

TEST_F(Lookups, LinesAreKeyedByBillAndSequenceAndFoundWithZero) {
    std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
    std::strcpy(bill_line_rec.description, "Third line");
    bill_line_rec.quantity = 2;
    ASSERT_EQ(insert_line(42, 3), 0);
    // The key is the bill in five digits and the sequence in two, both zero-filled: 42 and 3 give
    // 00042 and 03.
    EXPECT_STREQ(bill_line_rec.line_key, "0004203");
    EXPECT_NE(insert_line(42, 3), 0) << "a sequence holds one line";

    std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
    EXPECT_EQ(find_line(42, 3), 0);
    EXPECT_STREQ(bill_line_rec.line_key, "0004203");
    EXPECT_STREQ(bill_line_rec.description, "Third line");
    EXPECT_EQ(bill_line_rec.quantity, 2);
    EXPECT_EQ(find_line(42, 2), -1);
    EXPECT_EQ(find_line(4, 23), -1) << "bill 4 line 23 is not bill 42 line 3";
    EXPECT_TRUE(fetch(SLOT_BILL_LINE, "0004203"));
}

TEST_F(Lookups, ReceiptsAreKeyedByBillAndSequenceAndFoundWithZero) {
    std::memset(&receipt_rec, 0, sizeof receipt_rec);
    receipt_rec.amount = 25.75;
    receipt_rec.kind = RECEIPT_DISCOUNT;
    ASSERT_EQ(insert_receipt(99999, 97), 0);
    // 99999 and 97 fill all seven places, so this key has no padding.
    EXPECT_STREQ(receipt_rec.receipt_key, "9999997");
    EXPECT_NE(insert_receipt(99999, 97), 0);

    std::memset(&receipt_rec, 0, sizeof receipt_rec);
    EXPECT_EQ(find_receipt(99999, 97), 0);
    EXPECT_EQ(receipt_rec.amount, 25.75);
    EXPECT_EQ(receipt_rec.kind, RECEIPT_DISCOUNT);
    EXPECT_EQ(find_receipt(99999, 0), -1);
    EXPECT_EQ(find_line(99999, 97), -1) << "receipts and lines are separate tables";
}

}  // namespace
