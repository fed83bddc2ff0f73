/*
 * Fills the books with customers or bills, runs a pick list over them with scripted keys, and
 * checks the rows shown, the position text, the colours and the key picked. A table must be open
 * in its slot before its list is called, and the choice comes back in picked_key, empty after
 * Escape. A page has 20 records on screen rows 3 to 22, with the position on row 23. The last test
 * replaces the key script by a console that runs code at each wait, so that another connection can
 * write between two pages.
 */
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "platform/engine.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/keyboard.h"
#include "waiting_console.h"

namespace {

class PickList : public BooksTest {
protected:
    void with_customers(int n) {
        for (int i = 1; i <= n; ++i) {
            char name[16];
            // Two digits in each name let pages() read the number back from a fixed place, so n
            // must stay below 100.
            std::snprintf(name, sizeof name, "Cust %02d", i);
            add_customer(i, name);
        }
        open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    }

    // What each {Dump} showed: the customer numbers listed and the position text.
    struct Shown {
        std::vector<int> listed;
        std::string position;
    };
    // Splits the dumps into screens of 25 lines. A row without a customer name adds nothing, so a
    // short page gives a short list.
    std::vector<Shown> pages() {
        std::vector<Shown> all;
        auto lines = dump_lines();
        for (size_t first = 0; first + 25 <= lines.size(); first += 25) {
            Shown shown;
            for (int row = 3; row <= 22; ++row) {
                const std::string& line = lines[first + size_t(row - 1)];
                size_t at = line.find("Cust ");
                if (at != std::string::npos) shown.listed.push_back(std::stoi(line.substr(at + 5, 2)));
            }
            // The position window: "n of m" from column 59 of row 23.
            std::string row23 = as_cp437(lines[first + 22]);
            // The search starts at index 56, to the left of the window's text, so that an " of "
            // further left on the row is passed over.
            size_t of = row23.find(" of ", 56);
            if (of != std::string::npos) {
                // From the blank before "of" the search goes back to the blank in front of the
                // first number and on to the blank behind the second: "  21 of 25 " gives "21 of
                // 25".
                size_t start = row23.find_last_of(' ', of - 1) + 1;
                size_t end = row23.find(' ', of + 4);
                shown.position = row23.substr(start, end - start);
            }
            all.push_back(shown);
        }
        return all;
    }
    // Both ends are included; range(25, 25) is the one number 25.
    static std::vector<int> range(int from, int to) {
        std::vector<int> v;
        for (int i = from; i <= to; ++i) v.push_back(i);
        return v;
    }
};

TEST_F(PickList, TwentyFiveRecords) {
    with_customers(25);
    keys("{Dump}{PgDn}{Dump}{PgDn}{Dump}{PgUp}{Dump}{Esc}");
    customer_list();
    auto shown = pages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].listed, range(1, 20));
    // After a full page with more to come the position is one past the last row listed: 20 rows,
    // position 21. On the last page it is the last record itself.
    EXPECT_EQ(shown[0].position, "21 of 25");
    EXPECT_EQ(shown[1].listed, range(21, 25));
    EXPECT_EQ(shown[1].position, "25 of 25");
    // PgDn on the last page does not stay there or wrap: it leaves the last record alone on the
    // page.
    EXPECT_EQ(shown[2].listed, range(25, 25));
    EXPECT_EQ(shown[3].listed, range(1, 20));
    EXPECT_STREQ(picked_key, "");
}

TEST_F(PickList, FortyAndFortyFiveRecordsPageBack) {
    with_customers(45);
    keys("{PgDn}{PgDn}{Dump}{PgUp}{Dump}{Esc}");
    customer_list();
    auto shown = pages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].listed, range(41, 45));
    EXPECT_EQ(shown[0].position, "45 of 45");
    // PgUp goes back 40 records from the position, not to the page seen before: 45 - 40 = 5, so 5
    // to 24 are listed and not 21 to 40.
    EXPECT_EQ(shown[1].listed, range(5, 24));
}

TEST_F(PickList, ExactlyFortyRecords) {
    with_customers(40);
    keys("{PgDn}{Dump}{PgUp}{Dump}{Esc}");
    customer_list();
    auto shown = pages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].listed, range(21, 40));
    EXPECT_EQ(shown[0].position, "40 of 40");
    // Here 40 - 40 would fall before the first record, so the page starts at record 1.
    EXPECT_EQ(shown[1].listed, range(1, 20));
}

TEST_F(PickList, BarWrapsAndEnterPicksTheKey) {
    with_customers(25);
    // The table stays open from case to case, yet each call starts again at the first record. On
    // the short page of 21 to 25 the bar wraps among those five rows.
    const struct {
        const char* script;
        const char* key;
    } cases[] = {
        {"{Enter}", "   1"},
        {"{Up}{Enter}", "  20"},        // full page: Up on row 1 goes to row 20
        {"{Up}{Down}{Enter}", "   1"},  // Down on row 20 goes to row 1
        {"{PgDn}{Up}{Enter}", "  25"},  // short page: the last row shown
        {"{PgDn}{Up}{Down}{Enter}", "  21"},
        {"{Down}{Down}x5{Enter}", "   3"},  // letters and digits do not search
        {"{Down}{Esc}", ""},
    };
    for (const auto& c : cases) {
        keys(c.script);
        customer_list();
        EXPECT_STREQ(picked_key, c.key) << c.script;
        EXPECT_EQ(keys_left(), 0) << c.script;
    }
}

TEST_F(PickList, BarCoversFortyOneCells) {
    with_customers(3);
    keys("{Down}{DumpAttr}{Esc}");
    customer_list();
    auto lines = dump_lines();
    // One Down moves the bar from row 3 to row 4. It covers columns 35 to 75, which is 41 cells;
    // column 76 and the row it left have the list's own colours, the same two digits the other way
    // round.
    EXPECT_EQ(dumped_attr(lines, 0, 4, 35), "75");  // pick-list background as the bar's text
    EXPECT_EQ(dumped_attr(lines, 0, 4, 75), "75");
    EXPECT_EQ(dumped_attr(lines, 0, 4, 76), "57");
    EXPECT_EQ(dumped_attr(lines, 0, 3, 35), "57");
}

TEST_F(PickList, EmptyTableSaysSoAndWaitsForAKey) {
    open_table(SERVICE_TABLE, SLOT_SERVICE, 0);
    // The pattern under the window shows afterwards whether the list put back the screen it
    // covered.
    fill_pattern();
    keys("{Dump}x");
    services_list();
    EXPECT_STREQ(picked_key, "");
    EXPECT_NE(dumps().find("* NO RECORDS *"), std::string::npos);
    EXPECT_TRUE(screen_is_pattern());
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(PickList, TitleIsCutToTwentyFiveCharacters) {
    add_customer(1, "One");
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    keys("{Dump}{Esc}");
    pick_list(table_handles[SLOT_CUSTOMER], record_handles[SLOT_CUSTOMER], 1, 2,
              "A VERY LONG TITLE OF A LIST THAT GOES ON");
    auto lines = dump_lines();
    // The cut falls inside the word LIST, after 25 characters with blanks counted; the key hints
    // follow unharmed.
    EXPECT_NE(lines[1].find("A VERY LONG TITLE OF A LI  (PgUp PgDn \u2191\u2193)"), std::string::npos);
}

TEST_F(PickList, InvoiceListShowsTheShipToName) {
    insert(SLOT_BILL_HEADER, [] {
        std::snprintf(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, "%5ld", 101L);
        std::snprintf(bill_header_rec.ship_name, sizeof bill_header_rec.ship_name, "Ship To Name");
    });
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    keys("{Dump}{Enter}");
    invoice_list();
    EXPECT_STREQ(picked_key, "  101");
    EXPECT_NE(dump_lines()[2].find("   101  Ship To Name"), std::string::npos);
}

// A ship-to name of 35 characters is longer than the row: it is cut at the window's edge
// and never spills into the next row, nor from the last row round to the first.
TEST_F(PickList, ALongShipToNameIsCutToItsRow) {
    const std::string name(35, 'N');
    // Twenty bills fill the page, so the last row is also tested with a long name.
    for (long number = 101; number <= 120; ++number)
        insert(SLOT_BILL_HEADER, [&] {
            std::snprintf(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, "%5ld", number);
            std::snprintf(bill_header_rec.ship_name, sizeof bill_header_rec.ship_name, "%s", name.c_str());
        });
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    keys("{Dump}{Esc}");
    invoice_list();
    auto lines = dump_lines();
    for (int row = 3; row <= 22; ++row) {
        // The 43 cells from column 35 are nine for the number and its blanks and 34 for the name,
        // one less than its 35 characters. Row 3 shows bill 98 + 3 = 101 and row 22 bill 120.
        std::string cells = as_cp437(lines[size_t(row - 1)]).substr(34, 43);
        EXPECT_EQ(cells.substr(0, 9), "    " + std::to_string(98 + row) + "  ") << row;
        EXPECT_EQ(cells.substr(9), std::string(34, 'N')) << row;
    }
}

// While the list waits for a key it holds no transaction on the books: another program
// may write and even checkpoint the log to its end, and the next page shows its changes.
TEST_F(PickList, AnotherProgramsWritesBetweenPagesShowOnTheNextPage) {
    SQLITE_BOOKS_ONLY("another program writes to SQLite's file and its log is checkpointed");
    for (int i = 1; i <= 45; ++i)
        if (i != 24) add_customer(i, ("Cust " + std::to_string(i)).c_str());
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    const std::string database = engine_database_path(dir_.string());
    std::vector<std::vector<std::string>> pages;
    std::vector<bool> checkpointed;
    // The function runs each time the list waits for a key: wait 0 is the first page, answered by
    // PgDn, and wait 1 the second, answered by Escape.
    use_waiting_console({KEY_EXTENDED + KEY_PGDN, KEY_ESCAPE_CODE}, [&](int wait) {
        std::vector<std::string> rows;
        // Row 23 is taken as well, so index 20 of a page is its position text.
        for (int row = 3; row <= 23; ++row) {
            std::string text = text_at(row, 36, 41);
            rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
        pages.push_back(rows);
        // Tried at both waits, before the other program writes and again after the list has read
        // the changed records. A read transaction left open by the list could keep the log from
        // being checkpointed to its end.
        checkpointed.push_back(log_checkpoints_to_its_end(database));
        if (wait != 0) return;
        sqlite3* other = nullptr;
        // A failed ASSERT leaves just this function, not the test, so the list goes on and the
        // later checks still run.
        ASSERT_EQ(sqlite3_open(database.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other,
                               "UPDATE TK_SCCUS SET name = 'Cust 22 renamed' WHERE number = '  22';"
                               "DELETE FROM TK_SCCUS WHERE number = '  23';"
                               "INSERT INTO TK_SCCUS (number, name) VALUES ('  24', 'Cust 24')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    });
    customer_list();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0][0], "    1  Cust 1");
    EXPECT_EQ(pages[1][0], "   21  Cust 21");
    EXPECT_EQ(pages[1][1], "   22  Cust 22 renamed");
    EXPECT_EQ(pages[1][2], "   24  Cust 24");
    EXPECT_EQ(pages[1][19], "   41  Cust 41");
    // Without 23 and with 24 the table has 44 records, and customer 41 is the 40th of them. The
    // position is again one past the last row listed, 41.
    EXPECT_NE(pages[1][20].find("41 of 44"), std::string::npos) << pages[1][20];
    EXPECT_EQ(checkpointed, (std::vector<bool>{true, true}));
}

}  // namespace
