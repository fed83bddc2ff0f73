/*
 * Types one new customer through the menus in a tmux session, then reads the stored row back with
 * SQL. Each key waits for the screen it is meant for, and the program has ended before the books
 * are queried, so the row is what it left on file.
 */
#include <string>

#include "data_dir.h"
#include "tmux_session.h"

namespace {

TEST(CustomerEntry, ACustomerTypedThroughTheMenusIsStoredAsTyped) {
    DataDir data;
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("m");
    ASSERT_TRUE(tm.wait_for("CUSTOMER MAINTENANCE"));
    tm.send_text("c");
    ASSERT_TRUE(tm.wait_for("Customer Number:"));
    tm.send_text("25");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("NEW CUSTOMER"));
    // The state is typed as "me" and expected back as "ME".
    for (const char* field : {"Dockside Hardware", "12 Pier Rd", "Bath", "me", "04530", "(207) 555-0199", "5.5"}) {
        tm.send_text(field);
        tm.send_keys({"Enter"});
    }
    tm.send_keys({"Enter"});  // repeat service code 0: the customer is written
    ASSERT_TRUE(tm.wait_gone("NEW CUSTOMER"));
    ASSERT_TRUE(tm.wait_for_row(9, "26"));  // the number prompt offers the next number
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Customer Number:"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("SERVICES MAINTENANCE"));  // a menu empties the type-ahead before each key
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);

    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCCUS"), "1");
    // In SQL a NULL makes the whole joined text NULL, so this also shows that no column is NULL.
    // The number 25 is stored padded to four characters, and the repeat service code 0 as empty
    // text.
    EXPECT_EQ(data.query("SELECT number || '|' || name || '|' || address || '|' || city || '|' || state || '|' || "
                         "zip || '|' || phone || '|' || tax_rate || '|' || repeat_service_code || '|' || "
                         "repeat_quantity || '|' || repeat_amount FROM TK_SCCUS"),
              "  25|Dockside Hardware|12 Pier Rd|Bath|ME|04530|(207) 555-0199|5.5||0.0|0.0");
}

}  // namespace
