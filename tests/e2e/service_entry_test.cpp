/*
 * Types a service with an unused code through the maintenance screens, leaves the program, and
 * then reads the stored row back from the database.
 */
#include <string>

#include "data_dir.h"
#include "tmux_session.h"

namespace {

TEST(ServiceEntry, AServiceTypedThroughTheMenusIsStoredAsTyped) {
    DataDir data;
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("M");
    ASSERT_TRUE(tm.wait_for("CUSTOMER MAINTENANCE"));
    tm.send_text("S");
    ASSERT_TRUE(tm.wait_for("Service Maintenance"));
    EXPECT_NE(tm.row(14).find("    Service Code:"), std::string::npos);

    tm.send_text("275");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("NEW SERVICE"));
    tm.send_text("Snow removal, driveway");
    tm.send_keys({"Enter"});
    // Typed in lower case here and in the unit below; the row must hold Y and HR.
    tm.send_text("y");
    tm.send_keys({"Enter"});
    tm.send_text("hr");
    tm.send_keys({"Enter"});
    tm.send_text("19.95");
    tm.send_keys({"Enter"});
    tm.send_text("-2.5");
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone("NEW SERVICE"));  // written, back at the code prompt
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Service Maintenance"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("SERVICES MAINTENANCE"));
    tm.send_text("X");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);

    EXPECT_EQ(data.query("SELECT count(*) FROM TK_SCSVC WHERE code = '275'"), "1");
    // The taxable column holds a character code, which char() turns back into a letter. Price and
    // cost are compared inside SQL, giving 1 for equal, so the result does not depend on how a
    // REAL is printed.
    EXPECT_EQ(data.query("SELECT description || '|' || char(taxable) || '|' || unit || '|' || (price = 19.95) || '|' ||"
                         " (cost = -2.5) FROM TK_SCSVC WHERE code = '275'"),
              "Snow removal, driveway|Y|HR|1|1");
}

}  // namespace
