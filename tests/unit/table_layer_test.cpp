// The table layer's own calls, without a screen: writes all or nothing with and without
// the company snapshot, the scan of a table with its stop, its position and a scan inside
// it, and a table that cannot be opened with the failure hook and without it.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "platform/engine.h"
#include "store/all_or_nothing.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/messages.h"

namespace {

constexpr int WRITES_FAILED = 77;
constexpr int TRANSACTION_FAILED = 88;

class TableLayer : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        add_company("Harbor Light Services", 101);
        for (int n = 1; n <= 4; ++n) add_customer(n, ("Cust " + std::to_string(n)).c_str());
        add_service(100, "Consulting");
        add_service(110, "Repairs");
        open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
        open_table(SERVICE_TABLE, SLOT_SERVICE, 0);
        open_table(COMPANY_TABLE, SLOT_COMPANY, 0);
    }
    void TearDown() override {
        release_the_books();
        BooksTest::TearDown();
    }

    // Another program holds the books' write lock, so that no transaction can begin.
    void hold_the_books() {
        engine_set_busy_wait(1);  // the refusal comes at once
        ASSERT_EQ(sqlite3_open(database().c_str(), &other_), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    void release_the_books() {
        if (!other_) return;
        sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other_);
        other_ = nullptr;
        engine_set_busy_wait(0);
    }

    static int write_customer(int number) {
        std::memset(&customer_rec, 0, sizeof customer_rec);
        make_customer_key(customer_rec.number, sizeof customer_rec.number, number);
        std::strcpy(customer_rec.name, "Written");
        put_customer();
        return insert_record(SLOT_CUSTOMER);
    }
    static std::string customer_key(int number) {
        char key[sizeof customer_rec.number];
        make_customer_key(key, sizeof key, number);
        return key;
    }
    // The number of the customer in memory.
    static int customer_in_memory() { return std::atoi(customer_rec.number); }

    sqlite3* other_ = nullptr;
};

// Writes that take a bill number change the company record and the counter in memory on
// the way; with the snapshot a failure puts both back, without it they stay changed.
TEST_F(TableLayer, AllOrNothingKeepsEveryWriteOrNoneAndPutsTheSnapshotBack) {
    const struct {
        const char* name;
        Snapshot snapshot;
        bool writes_fail;
        bool books_held;
        int result;
        bool written;
        bool memory_as_before;
    } cases[] = {
        {"written, no snapshot", Snapshot::none, false, false, 0, true, false},
        {"written, snapshot", Snapshot::company, false, false, 0, true, false},
        {"writes failed, no snapshot", Snapshot::none, true, false, WRITES_FAILED, false, false},
        {"writes failed, snapshot", Snapshot::company, true, false, WRITES_FAILED, false, true},
        {"not begun, snapshot", Snapshot::company, false, true, TRANSACTION_FAILED, false, true},
        {"not begun, no snapshot", Snapshot::none, false, true, TRANSACTION_FAILED, false, true},
    };
    int next_number = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));
        next_bill_counter = 101;
        if (c.books_held) hold_the_books();
        const int number = next_number++;
        bool ran = false;
        int result = write_all_or_nothing(
            TRANSACTION_FAILED,
            [&] {
                ran = true;
                company_rec.next_bill_number = 555;
                std::strcpy(company_rec.name, "Changed");
                next_bill_counter = 555;
                if (write_customer(number) != 0 || write_customer(number + 100) != 0) return TRANSACTION_FAILED + 1;
                return c.writes_fail ? WRITES_FAILED : 0;
            },
            c.snapshot);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ran, !c.books_held);
        if (c.books_held) release_the_books();
        EXPECT_EQ(fetch(SLOT_CUSTOMER, customer_key(number)), c.written);
        EXPECT_EQ(fetch(SLOT_CUSTOMER, customer_key(number + 100)), c.written);
        EXPECT_EQ(next_bill_counter, c.memory_as_before ? 101 : 555);
        EXPECT_EQ(company_rec.next_bill_number, c.memory_as_before ? 101 : 555);
        EXPECT_STREQ(company_rec.name, c.memory_as_before ? "Harbor Light Services" : "Changed");
    }
    EXPECT_EQ(count(SLOT_CUSTOMER), 4 + 2 * 2);
}

TEST_F(TableLayer, AScanVisitsEveryRecordInKeyOrderWithItsInstanceRead) {
    std::vector<std::string> names;
    for_each_record(SLOT_CUSTOMER, [&] {
        names.push_back(customer_rec.name);
        return true;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Cust 1", "Cust 2", "Cust 3", "Cust 4"}));
    // At the end the table stays on the last record.
    EXPECT_EQ(current_record_number(SLOT_CUSTOMER), 4);
}

// The visitor that says stop leaves the table on its record: the next read of the table
// goes on after it, and the record can be changed where it stands.
TEST_F(TableLayer, AScanStopsWhereTheVisitorSaysAndStaysOnThatRecord) {
    for (int stop_at = 1; stop_at <= 4; ++stop_at) {
        SCOPED_TRACE("stop at " + std::to_string(stop_at));
        int visits = 0;
        for_each_record(SLOT_CUSTOMER, [&] { return ++visits < stop_at; });
        EXPECT_EQ(visits, stop_at);
        EXPECT_EQ(customer_in_memory(), stop_at);
        EXPECT_EQ(current_record_number(SLOT_CUSTOMER), stop_at);
        std::strcpy(customer_rec.name, "Stopped here");
        put_customer();
        ASSERT_EQ(update_record(SLOT_CUSTOMER), 0);
        EXPECT_EQ(query("SELECT name FROM TK_SCCUS WHERE trim(number) = '" + std::to_string(stop_at) + "'"),
                  "Stopped here");
    }
    int visits = 0;
    for_each_record(SLOT_CUSTOMER, [&] {
        ++visits;
        return true;
    });
    EXPECT_EQ(visits, 4);
}

TEST_F(TableLayer, AScanOfAnotherTableInsideAScanLeavesTheOuterOneWhereItStands) {
    std::string seen;
    for_each_record(SLOT_CUSTOMER, [&] {
        const int customer = customer_in_memory();
        seen += std::to_string(customer) + ":";
        for_each_record(SLOT_SERVICE, [&] {
            seen += service_rec.code;
            return customer != 2;  // the inner scan stops early once
        });
        seen += " ";
        return true;
    });
    EXPECT_EQ(seen, "1:100110 2:100 3:100110 4:100110 ");
    EXPECT_EQ(current_record_number(SLOT_CUSTOMER), 4);
}

TEST_F(TableLayer, AnEmptyTableIsNeverVisited) {
    sql("DELETE FROM TK_SCSVC");
    int visits = 0;
    for_each_record(SLOT_SERVICE, [&] {
        ++visits;
        return true;
    });
    EXPECT_EQ(visits, 0);
}

TEST_F(TableLayer, TheCountOfATableIsItsNumberOfRecords) {
    open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
    EXPECT_EQ(record_count(SLOT_CUSTOMER), 4);
    EXPECT_EQ(record_count(SLOT_SERVICE), 2);
    EXPECT_EQ(record_count(SLOT_COMPANY), 1);
    EXPECT_EQ(record_count(SLOT_BILL_LINE), 0);
    engine_end_reads();  // as before a key: another program's delete is seen after it
    sql("DELETE FROM TK_SCCUS WHERE trim(number) = '3'");
    EXPECT_EQ(record_count(SLOT_CUSTOMER), 3);
    close_table(SLOT_SERVICE);
    EXPECT_EQ(record_count(SLOT_SERVICE), 0);  // a closed slot
}

// Without a hook a table that cannot be opened is the caller's status, and the slot stays
// closed; with one, the hook hears the status and the table's name.
TEST_F(TableLayer, ATableThatCannotBeOpenedGoesToTheHookOrBackToTheCaller) {
    static std::vector<std::string> heard;
    heard.clear();
    const struct {
        const char* name;
        TableFailureHook hook;
        std::vector<std::string> heard;
    } cases[] = {
        {"no hook", nullptr, {}},
        {"a hook that returns",
         [](int status, const char* table) { heard.push_back(std::string(table) + " " + std::to_string(status)); },
         {"NO_SUCH " + std::to_string(ENGINE_NO_SUCH_TABLE)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        set_table_failure_hook(c.hook);
        last_table_status = 0;
        EXPECT_EQ(open_table("NO_SUCH", SLOT_BILL_LINE, 0), ENGINE_NO_SUCH_TABLE);
        EXPECT_EQ(last_table_status, ENGINE_NO_SUCH_TABLE);
        EXPECT_EQ(table_handles[SLOT_BILL_LINE], -1);
        EXPECT_EQ(close_table(SLOT_BILL_LINE), 0);
        EXPECT_EQ(heard, c.heard);
        // The layer goes on working.
        EXPECT_EQ(open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0), 0);
        EXPECT_EQ(last_table_status, 0);
        EXPECT_EQ(close_table(SLOT_BILL_LINE), 0);
        EXPECT_EQ(heard, c.heard);
    }
}

// The tools name the books they work on.
TEST_F(TableLayer, ATableOpensFromTheBooksOfADirectoryNamed) {
    close_table(SLOT_CUSTOMER);
    set_table_failure_hook(nullptr);
    EXPECT_EQ(open_table_of(dir_.string(), SLOT_CUSTOMER), 0);
    int visits = 0;
    for_each_record(SLOT_CUSTOMER, [&] {
        ++visits;
        return true;
    });
    EXPECT_EQ(visits, 4);
    EXPECT_EQ(close_table(SLOT_CUSTOMER), 0);
    EXPECT_EQ(open_table_of((dir_ / "elsewhere").string(), SLOT_CUSTOMER), ENGINE_NO_SUCH_TABLE);
    EXPECT_EQ(table_handles[SLOT_CUSTOMER], -1);
}

}  // namespace
