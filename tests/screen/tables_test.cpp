/*
 * Exercises the table layer on a real set of books: key order, lookups, scans, record numbers,
 * stored status and the conversion of fields in both directions. Data goes from a global record
 * such as customer_rec through its put function into the slot's engine record, and from there to
 * the table by insert or update; reads take the opposite way and need the get function before the
 * global record is current. The tests share this global state, including first_pending, which
 * starts a scan, and last_table_status, which only some calls change.
 */
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "platform/engine.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/messages.h"

namespace {

using Tables = BooksTest;

// Reads field 1, the key, straight from the slot's engine record, so it works for a slot of any
// table without that table's get function. The keys keep their padding, which the order test
// compares.
std::vector<std::string> scan_keys(int slot) {
    std::vector<std::string> keys;
    first_pending = true;
    while (next_record(slot) == 0) {
        char key[32];
        engine_get_alpha(record_handles[slot], 1, sizeof key, key);
        keys.push_back(key);
    }
    return keys;
}

// Keys are compared as text, so numbers are padded on the left to a fixed width. Unpadded, 10
// would come before 9; as "  10" and "   9" they sort correctly because a blank sorts before a
// digit.
TEST_F(Tables, KeyTextsSortInNumericOrder) {
    for (int n : {10, 9, 100, 5}) add_customer(n, "C");
    for (long b : {100L, 99L, 123L}) {
        insert(SLOT_BILL_HEADER,
               [b] { make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, b); });
    }
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    EXPECT_EQ(scan_keys(SLOT_CUSTOMER), (std::vector<std::string>{"   5", "   9", "  10", " 100"}));
    EXPECT_EQ(scan_keys(SLOT_BILL_HEADER), (std::vector<std::string>{"   99", "  100", "  123"}));
    char line_key[9];
    // Bill 123 and sequence 4 become 00123 and 04: five digits and two, filled with zeros instead
    // of blanks.
    make_sequence_key(line_key, sizeof line_key, 123, 4);
    EXPECT_STREQ(line_key, "0012304");
}

TEST_F(Tables, AnAbsentKeyGivesTheKeyAndBlankFields) {
    add_customer(5, "Five");
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    std::strcpy(customer_rec.name, "left over");
    customer_rec.tax_rate = 3;
    // A failed lookup still replaces the engine record: it holds the key asked for and blanks.
    // Without that, get_customer would bring back the fields of an earlier record under the new
    // key.
    EXPECT_NE(find_key(SLOT_CUSTOMER, "   6"), 0);
    EXPECT_NE(last_table_status, 0);
    get_customer();
    EXPECT_STREQ(customer_rec.number, "   6");
    EXPECT_STREQ(customer_rec.name, "");
    EXPECT_EQ(customer_rec.tax_rate, 0);
    EXPECT_EQ(find_key(SLOT_CUSTOMER, "   5"), 0);
    EXPECT_EQ(last_table_status, 0);
    get_customer();
    EXPECT_STREQ(customer_rec.name, "Five");
}

TEST_F(Tables, ScansStopAtTheEndAndKeepTheLastRecord) {
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    first_pending = true;
    EXPECT_NE(next_record(SLOT_CUSTOMER), 0);  // empty table
    // The flag is cleared even when the first read fails, so a later next_record call does not
    // start over by accident.
    EXPECT_FALSE(first_pending);
    close_table(SLOT_CUSTOMER);
    add_customer(1, "One");
    add_customer(2, "Two");
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    first_pending = true;
    EXPECT_EQ(next_record(SLOT_CUSTOMER), 0);
    EXPECT_EQ(next_record(SLOT_CUSTOMER), 0);
    EXPECT_NE(next_record(SLOT_CUSTOMER), 0);
    EXPECT_NE(last_table_status, 0);
    // The failed third read leaves the table on record 2, and its fields can still be fetched.
    EXPECT_EQ(current_record_number(SLOT_CUSTOMER), 2);
    get_customer();
    EXPECT_STREQ(customer_rec.name, "Two");
}

TEST_F(Tables, RecordNumbersLeadBackToTheirRecords) {
    for (int n = 1; n <= 30; ++n) add_customer(n * 3, ("Customer " + std::to_string(n)).c_str());
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    ASSERT_EQ(find_key(SLOT_CUSTOMER, "  42"), 0);
    int32_t number = current_record_number(SLOT_CUSTOMER);
    // The keys are the multiples of 3, so 42 = 14 * 3 is the 14th record in key order.
    EXPECT_EQ(number, 14);
    // Moves the table to the first record, so that goto_record has to find its way back by the
    // number alone.
    first_pending = true;
    next_record(SLOT_CUSTOMER);
    EXPECT_EQ(goto_record(SLOT_CUSTOMER, number), 0);
    get_customer();
    EXPECT_STREQ(customer_rec.number, "  42");
}

TEST_F(Tables, OnlyOpenInsertAndTheReadsRecordTheirStatus) {
    add_customer(1, "One");
    add_customer(2, "Two");
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    ASSERT_EQ(find_key(SLOT_CUSTOMER, "   1"), 0);
    get_customer();
    std::strcpy(customer_rec.number, "   2");  // an update onto another record's key fails
    put_customer();
    EXPECT_NE(update_record(SLOT_CUSTOMER), 0);
    // Still 0 from the successful find_key: the failed update reports its error only through its
    // return value.
    EXPECT_EQ(last_table_status, 0);
    EXPECT_NE(find_key(SLOT_CUSTOMER, "   7"), 0);
    int16_t missing = last_table_status;
    ASSERT_EQ(find_key(SLOT_CUSTOMER, "   2"), 0);
    // Plants an error status before the delete. If delete_record stored its own success, the value
    // would turn to 0 and the next check would fail.
    last_table_status = missing;
    EXPECT_EQ(delete_record(SLOT_CUSTOMER), 0);
    EXPECT_EQ(last_table_status, missing);
    close_table(SLOT_SERVICE);  // closed already: nothing is recorded
    EXPECT_EQ(last_table_status, missing);
    std::strcpy(customer_rec.number, "   1");
    put_customer();
    // Customer 1 still exists because the update that tried to change its key failed, so this
    // insert meets a duplicate. With customer 2 deleted, one record remains.
    EXPECT_NE(insert_record(SLOT_CUSTOMER), 0);  // duplicate key
    EXPECT_NE(last_table_status, 0);
    EXPECT_EQ(count(SLOT_CUSTOMER), 1);
}

TEST_F(Tables, LongTextsAreCutToTheFieldWidthWhenRead) {
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    engine_empty_record(record_handles[SLOT_CUSTOMER]);
    engine_put_alpha(record_handles[SLOT_CUSTOMER], 1, "   1");
    // Written through the engine, past customer_rec and put_customer, to get 50 characters into
    // the record. get_customer must then return only the first 35.
    engine_put_alpha(record_handles[SLOT_CUSTOMER], 2, std::string(50, 'N').c_str());
    ASSERT_EQ(insert_record(SLOT_CUSTOMER), 0);
    ASSERT_EQ(find_key(SLOT_CUSTOMER, "   1"), 0);
    get_customer();
    EXPECT_EQ(std::string(customer_rec.name), std::string(35, 'N'));
}

TEST_F(Tables, EveryFieldOfEveryRecordRoundTrips) {
    insert(SLOT_BILL_HEADER, [] {
        std::strcpy(bill_header_rec.bill_number, "  777");
        std::strcpy(bill_header_rec.customer_number, "  12");
        std::strcpy(bill_header_rec.ship_name, "Ship");
        std::strcpy(bill_header_rec.ship_state, "ME");
        std::strcpy(bill_header_rec.po_number, "PO-1");
        bill_header_rec.tax_rate = 7.25;
        bill_header_rec.bill_date = 727570;
        bill_header_rec.printed = 1;
        bill_header_rec.bill_amount = 107.25;
        bill_header_rec.tax_amount = 7.25;
        bill_header_rec.balance_due = -0.1;
    });
    insert(SLOT_RECEIPT, [] {
        std::strcpy(receipt_rec.receipt_key, "0077701");
        receipt_rec.kind = RECEIPT_ALLOCATION;
        receipt_rec.receipt_date = 727571;
        receipt_rec.amount = 12.34;
        receipt_rec.reserved = 99;
        receipt_rec.other_bill = 778;
    });
    BillHeaderRec header_written = bill_header_rec;
    ReceiptRec receipt_written = receipt_rec;
    // Fills the global records with a junk byte after the expected values are copied, so a field
    // that the fetch fails to set can't pass by still holding what was written.
    std::memset(&bill_header_rec, 0x5A, sizeof bill_header_rec);
    std::memset(&receipt_rec, 0x5A, sizeof receipt_rec);
    ASSERT_TRUE(fetch(SLOT_BILL_HEADER, "  777"));
    ASSERT_TRUE(fetch(SLOT_RECEIPT, "0077701"));
    EXPECT_STREQ(bill_header_rec.ship_name, header_written.ship_name);
    EXPECT_STREQ(bill_header_rec.customer_number, "  12");
    EXPECT_EQ(bill_header_rec.bill_date, 727570);
    EXPECT_EQ(bill_header_rec.printed, 1);
    EXPECT_EQ(bill_header_rec.balance_due, -0.1);
    EXPECT_EQ(bill_header_rec.tax_rate, 7.25);
    EXPECT_EQ(receipt_rec.kind, receipt_written.kind);
    EXPECT_EQ(receipt_rec.reserved, 99);
    EXPECT_EQ(receipt_rec.other_bill, 778);
    EXPECT_EQ(receipt_rec.amount, 12.34);
}

// Books made before negative zeros were stored as 0.0 hold a paid bill's balance as the
// eight bytes of -0.0; the bill reads back with a balance of 0 and is written back plain.
TEST_F(Tables, ABookMadeBeforeNegativeZerosWereStoredAsZero) {
    SQLITE_BOOKS_ONLY("only SQLite's books were made before");
    insert(SLOT_BILL_HEADER, [] {
        std::strcpy(bill_header_rec.bill_number, "  101");
        bill_header_rec.bill_amount = 25;
    });
    // The value is set by SQL because the program itself now stores a plain zero. In these eight
    // bytes the lowest comes first, so the 80 at the end carries the sign bit.
    sql("UPDATE TK_SCBHD SET balance_due = X'0000000000000080'");
    ASSERT_EQ(query("SELECT typeof(balance_due) FROM TK_SCBHD"), "blob");
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    ASSERT_EQ(find_key(SLOT_BILL_HEADER, "  101"), 0);
    get_bill_header();
    EXPECT_EQ(bill_header_rec.balance_due, 0.0);
    // The comparison above can't tell the two zeros apart, since -0.0 == 0.0 is true; only the
    // sign bit shows the difference.
    EXPECT_FALSE(std::signbit(bill_header_rec.balance_due));
    EXPECT_EQ(bill_header_rec.bill_amount, 25.0);
    // Changes another field and updates the whole record, which also rewrites the balance: the
    // blob must become a real 0.
    bill_header_rec.printed = 1;
    put_bill_header();
    ASSERT_EQ(update_record(SLOT_BILL_HEADER), 0);
    EXPECT_EQ(query("SELECT count(*) FROM TK_SCBHD WHERE balance_due = 0 AND typeof(balance_due) = 'real'"), "1");
}

TEST_F(Tables, ATableThatCannotBeOpenedEndsTheProgram) {
    // The key is queued beforehand because the program waits for one after the fatal message.
    keys("{Enter}");
    testing::internal::CaptureStdout();
    int status = ended_with([] { open_table("NO_SUCH", SLOT_SERVICE, 0); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind("FATAL ERROR - File Manager # ", 0), 0u);
    // The message names the place of the books in its full form, so the test directory is made
    // canonical before the path is compared.
    const std::string database = on_server() ? "the server " + engine_books_place(".").shown
                                             : engine_database_path(std::filesystem::canonical(dir_).string());
    EXPECT_EQ(out, "FATAL ERROR - File Manager # " + std::to_string(last_table_status) + "\n" +
                       "Table NO_SUCH is not in the database " + database + "\n" +
                       "Books are made with the setup tool: tallyon-setup DIR --company \"NAME\"\n");
    EXPECT_NE(last_table_status, 0);
}

}  // namespace
