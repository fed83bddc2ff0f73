// Confirmations that write while another program holds the books' write lock, as the
// sqlite3 shell or a backup may: the program waits and says so, Escape stops the wait
// with everything typed still on the screen, and Enter stores it once the lock is gone.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data_dir.h"
#include "tmux_session.h"

namespace {

const char* const WAITING = "BOOKS BUSY - WAITING";
const char* const CURSOR_MARK = "\u25BA";  // code page 437 character 16

// A second connection that holds the write lock of the books from its creation until
// release, as BEGIN IMMEDIATE in the sqlite3 shell does.
class WriteLock {
public:
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would leave it until the
    // first write. Other connections can still read, which the queries made under the lock rely
    // on.
    explicit WriteLock(const DataDir& data) {
        EXPECT_EQ(sqlite3_open(data.database().c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // An ASSERT that fails while the lock is held returns from the test early; the lock, declared
    // after the session, is then destroyed first and lets go of the books before the program is
    // shut down.
    ~WriteLock() { release(); }
    void release() {
        // A null db_ marks the lock as already released, so the destructor does nothing after a
        // test has called release itself.
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

// Empty text sends Enter alone, which leaves the field with what it already shows, such as the
// offered receipt date.
void type_field(TmuxSession& tm, const std::string& text) {
    if (!text.empty()) tm.send_text(text);
    tm.send_keys({"Enter"});
}

// Waits for the wait window, stops the wait with Escape and waits for the window to go.
testing::AssertionResult stop_waiting(TmuxSession& tm) {
    // The window has to be on the screen before Escape is sent, or the key could reach the form
    // underneath. A failed wait is returned as it is, so the caller's ASSERT_TRUE prints its
    // message.
    testing::AssertionResult shown = tm.wait_for(WAITING);
    if (!shown) return shown;
    tm.send_keys({"Escape"});
    return tm.wait_gone(WAITING);
}

void add_customer(const DataDir& data) {
    data.sql("INSERT INTO TK_SCCUS VALUES ('   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', 'ME', "
             "'04092', '(207) 555-0101', 5.5, '', 0.0, 0.0)");
}

// Works from the main menu only, so each test closes its own windows first. A failed ASSERT here
// ends this helper and not the test, which is harmless as the last call.
void leave(TmuxSession& tm) {
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
}

TEST(BusyBooks, AReceiptWaitsAndIsStoredOnceTheLockIsGone) {
    DataDir data;
    add_customer(data);
    data.sql("INSERT INTO TK_SCBHD VALUES ('   50', '   1', 'Acme Dental Group', '17 Commercial St', 'Westbrook', "
             "'ME', '04092', 5.5, 'PO-50', 727540, 1, 60.0, 0.0, 60.0)");
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("r");
    ASSERT_TRUE(tm.wait_for("RECEIPTS MENU"));
    tm.send_text("r");
    ASSERT_TRUE(tm.wait_for_row(7, "Bill Number: \u2588"));
    type_field(tm, "50");
    ASSERT_TRUE(tm.wait_for_row(14, "Receipt Date .... 01/07/93"));
    type_field(tm, "");
    type_field(tm, "25");
    type_field(tm, "");
    ASSERT_TRUE(tm.wait_for("Record This Receipt (Y/N)?"));

    // Taken only at the last question, so that opening the bill and filling the fields are over
    // before anything is locked.
    WriteLock lock(data);
    tm.send_text("y");
    ASSERT_TRUE(stop_waiting(tm));
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCREC"), "0");
    // The bill's balance of 60.00 less the 25.00 typed gives the 35.00 shown; the figures must
    // outlast the stopped wait.
    const std::vector<std::string> typed = {"Bill Number: 50", "Receipt Date .... 01/07/93",
                                            "Receipt Amount ...........        25.00",
                                            "New Balance ..............        35.00", "Record This Receipt (Y/N)?"};
    for (const std::string& text : typed) EXPECT_NE(tm.screen().find(text), std::string::npos) << text << tm.screen();

    lock.release();
    tm.send_keys({"Enter"});
    // The emptied bill number field shows that the receipt is finished with, so the queries below
    // don't run ahead of the write.
    ASSERT_TRUE(tm.wait_for_row(7, "Bill Number: \u2588"));
    // The key is the bill number in five digits, 00050, followed by 00 for this first receipt.
    EXPECT_EQ(data.query("SELECT receipt_key || '|' || kind || '|' || amount FROM TK_SCREC"), "0005000|0|25.0");
    EXPECT_EQ(data.query("SELECT balance_due FROM TK_SCBHD WHERE bill_number = '   50'"), "35.0");
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Receipt Amount"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("RECEIPTS MENU"));
    leave(tm);
}

TEST(BusyBooks, ANewBillWaitsAtItsPoNumberAndIsStoredOnceTheLockIsGone) {
    DataDir data;
    add_customer(data);
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("b");
    ASSERT_TRUE(tm.wait_for("BILL NUMBER:"));
    tm.send_keys({"Enter"});
    // Enter on the blank number takes the next free one, 101, the value next_bill_number still
    // holds while the lock stands.
    ASSERT_TRUE(tm.wait_for_row(3, "BILL NUMBER:   101"));
    type_field(tm, "1");
    ASSERT_TRUE(tm.wait_for("Acme Dental Group"));
    type_field(tm, "01/05/93");

    WriteLock lock(data);
    type_field(tm, "PO-BUSY");
    ASSERT_TRUE(stop_waiting(tm));
    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCBHD"), "0");
    // The counter must stay with the bill: had it moved on without a stored header, 101 would be
    // skipped.
    EXPECT_EQ(data.query("SELECT next_bill_number FROM COMPANY"), "101");
    for (const char* text : {"BILL NUMBER:   101", "Acme Dental Group", "BILL DATE: 01/05/93", "P.O. NUMBER: PO-BUSY"})
        EXPECT_NE(tm.screen().find(text), std::string::npos) << text << tm.screen();

    lock.release();
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_until(
        [](const std::vector<std::string>& lines) {
            // Index 10 is the eleventh row, where the first bill line is typed; the size check
            // keeps a shorter screen from being read past its end.
            return lines.size() >= 11 && lines[10].find(CURSOR_MARK) != std::string::npos;
        },
        "the line area"));
    // Bill numbers are stored right-aligned in five characters, hence the two spaces before 101,
    // and the date typed as 01/05/93 is stored as 727568.
    EXPECT_EQ(
        data.query("SELECT bill_number || '|' || ship_name || '|' || po_number || '|' || bill_date FROM TK_SCBHD"),
        "  101|Acme Dental Group|PO-BUSY|727568");
    EXPECT_EQ(data.query("SELECT next_bill_number FROM COMPANY"), "102");
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_for("Is This Bill Completed (Y/N)?"));
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("BILL NUMBER:"));
    leave(tm);
}

TEST(BusyBooks, ACustomerChangeWaitsAndIsStoredOnceTheLockIsGone) {
    DataDir data;
    add_customer(data);
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("m");
    ASSERT_TRUE(tm.wait_for("CUSTOMER MAINTENANCE"));
    tm.send_text("c");
    ASSERT_TRUE(tm.wait_for("Customer Number:"));
    type_field(tm, "1");
    ASSERT_TRUE(tm.wait_for("Acme Dental Group"));
    // Name and city are typed over while the address between them is passed with Enter, so the
    // test can tell changed fields from kept ones.
    type_field(tm, "Acme Dental Partners");
    type_field(tm, "");
    type_field(tm, "Portland");
    for (int field = 0; field < 4; ++field) type_field(tm, "");  // state, zip, phone, tax rate as they are

    WriteLock lock(data);
    type_field(tm, "");  // no repeat service: the customer is written
    ASSERT_TRUE(stop_waiting(tm));
    // Read while the lock is still held: the old name and city show that the stopped wait wrote
    // nothing.
    EXPECT_EQ(data.query("SELECT name || '|' || city FROM TK_SCCUS"), "Acme Dental Group|Westbrook");
    for (const char* text : {"Acme Dental Partners", "Portland", "17 Commercial St"})
        EXPECT_NE(tm.screen().find(text), std::string::npos) << text << tm.screen();

    lock.release();
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone("Acme Dental Partners"));
    // The address, state and tax rate come back as inserted, so storing after the wait changed
    // just the two fields typed.
    EXPECT_EQ(
        data.query("SELECT name || '|' || address || '|' || city || '|' || state || '|' || tax_rate FROM TK_SCCUS"),
        "Acme Dental Partners|17 Commercial St|Portland|ME|5.5");
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Customer Number:"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("SERVICES MAINTENANCE"));
    leave(tm);
}

}  // namespace
