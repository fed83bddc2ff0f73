// Transactions of the table layer: records written together reach the disk all at once
// or not at all, reads inside see the writes, and a roll back leaves the tables, their
// positions and their counts as the books are.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "platform/engine.h"
#include "store/records.h"
#include "store/tables.h"

namespace {

class Transactions : public BooksTest {
protected:
    // The customers are written before the table is opened in its slot, so each test starts with
    // five committed records and an open table.
    void SetUp() override {
        BooksTest::SetUp();
        for (int n = 1; n <= 5; ++n) add_customer(n, ("Cust " + std::to_string(n)).c_str());
        open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    }

    // What another program finds on disk.
    std::string on_disk(const std::string& statement) const { return query(statement); }
    // The inner select puts the keys in order before they are joined, and trim takes off their
    // padding, so the result compares directly with numbers_read().
    std::string numbers_on_disk() const {
        return on_disk("SELECT group_concat(trim(number), ',') FROM (SELECT number FROM TK_SCCUS ORDER BY number)");
    }

    // Setting first_pending makes the first next_record call start at the beginning, wherever the
    // table stood. The scan moves the table's position and overwrites customer_rec, so a test must
    // find its record again before it updates or deletes.
    static std::string numbers_read() {
        std::string numbers;
        first_pending = true;
        while (next_record(SLOT_CUSTOMER) == 0) {
            get_customer();
            if (!numbers.empty()) numbers += ',';
            numbers += std::to_string(std::stoi(customer_rec.number));
        }
        return numbers;
    }
    // Starts from -1 so that a call that leaves the count unset can't pass for an empty table.
    static int32_t customers() {
        int32_t n = -1;
        engine_record_count(table_handles[SLOT_CUSTOMER], &n);
        return n;
    }
    static int write_customer(int number, const char* name) {
        std::snprintf(customer_rec.number, sizeof customer_rec.number, "%4d", number);
        std::snprintf(customer_rec.name, sizeof customer_rec.name, "%s", name);
        put_customer();
        return insert_record(SLOT_CUSTOMER);
    }
    // Besides returning the name, this leaves the table on the found record with its fields in
    // customer_rec. The update and the delete in the first test rely on that position.
    static std::string name_of(int number) {
        char key[6];
        std::snprintf(key, sizeof key, "%4d", number);
        if (find_key(SLOT_CUSTOMER, key) != 0) return "<none>";
        get_customer();
        return customer_rec.name;
    }
};

TEST_F(Transactions, ReadsInsideSeeTheWritesAndARollBackLeavesTheBooksAsTheyWere) {
    ASSERT_EQ(numbers_read(), "1,2,3,4,5");
    ASSERT_EQ(begin_transaction(), 0);
    ASSERT_EQ(write_customer(6, "Six"), 0);
    ASSERT_EQ(name_of(2), "Cust 2");
    std::strcpy(customer_rec.name, "Two renamed");
    put_customer();
    ASSERT_EQ(update_record(SLOT_CUSTOMER), 0);
    ASSERT_NE(name_of(3), "<none>");
    ASSERT_EQ(delete_record(SLOT_CUSTOMER), 0);

    EXPECT_EQ(numbers_read(), "1,2,4,5,6");
    EXPECT_EQ(name_of(2), "Two renamed");
    EXPECT_EQ(name_of(6), "Six");
    // Customer 6 was found last. With 3 deleted the order is 1, 2, 4, 5, 6, so it is record 5. The
    // count is also 5, as one insert and one delete cancel out.
    EXPECT_EQ(current_record_number(SLOT_CUSTOMER), 5);
    EXPECT_EQ(customers(), 5);
    EXPECT_EQ(numbers_on_disk(), "1,2,3,4,5");

    roll_back_transaction();
    int32_t left_on = 0;
    EXPECT_NE(engine_current_record_number(table_handles[SLOT_CUSTOMER], &left_on), 0);  // 6 is gone
    EXPECT_EQ(numbers_read(), "1,2,3,4,5");
    EXPECT_EQ(name_of(2), "Cust 2");
    EXPECT_EQ(name_of(6), "<none>");
    EXPECT_EQ(customers(), 5);
    // Record 3 is customer 3 again; inside the transaction that place belonged to customer 4.
    ASSERT_EQ(goto_record(SLOT_CUSTOMER, 3), 0);
    get_customer();
    EXPECT_STREQ(customer_rec.number, "   3");
    EXPECT_EQ(numbers_on_disk(), "1,2,3,4,5");
}

TEST_F(Transactions, ACommitPutsEveryWriteOnDiskAtOnce) {
    ASSERT_EQ(begin_transaction(), 0);
    ASSERT_EQ(write_customer(7, "Seven"), 0);
    ASSERT_EQ(write_customer(8, "Eight"), 0);
    // The query still finds the old books, so neither insert reached the disk before the commit.
    EXPECT_EQ(numbers_on_disk(), "1,2,3,4,5");
    ASSERT_EQ(commit_transaction(), 0);
    EXPECT_EQ(numbers_on_disk(), "1,2,3,4,5,7,8");
    EXPECT_EQ(numbers_read(), "1,2,3,4,5,7,8");
    EXPECT_NE(commit_transaction(), 0);  // none open
    roll_back_transaction();             // none open: nothing happens
    EXPECT_EQ(numbers_on_disk(), "1,2,3,4,5,7,8");
}

// One transaction at a time: a second begin is refused and changes nothing.
TEST_F(Transactions, ASecondBeginIsRefused) {
    ASSERT_EQ(begin_transaction(), 0);
    ASSERT_EQ(write_customer(6, "Six"), 0);
    EXPECT_NE(begin_transaction(), 0);
    ASSERT_EQ(write_customer(7, "Seven"), 0);
    // Had the refused begin committed the open transaction, customer 6 would be on disk here.
    // Customer 7 joins the same transaction, and the one commit below writes both.
    EXPECT_EQ(numbers_on_disk(), "1,2,3,4,5");
    ASSERT_EQ(commit_transaction(), 0);
    EXPECT_EQ(numbers_on_disk(), "1,2,3,4,5,6,7");
}

}  // namespace
