// Ctrl-Space through the whole program: the terminal sends NUL, which is no key, so the
// key after it keeps its meaning in a menu and in a field.
#include <string>

#include "data_dir.h"
#include "tmux_session.h"

namespace {

TEST(ProgramKeys, CtrlSpaceLeavesTheNextKeyAlone) {
    DataDir data;
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_keys({"C-Space", "M"});                    // as a 0, the M would have been Right
    ASSERT_TRUE(tm.wait_for("CUSTOMER MAINTENANCE"));  // the main menu names the submenu itself
    tm.send_text("c");
    ASSERT_TRUE(tm.wait_for("Customer Number:"));
    tm.send_keys({"C-Space", "7"});  // as a 0, the 7 would have been a key no field takes
    tm.send_keys({"C-Space", "2"});
    ASSERT_TRUE(tm.wait_for("Customer Number: 72"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Customer Number:"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("SERVICES MAINTENANCE"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
}

}  // namespace
