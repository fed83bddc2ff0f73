// The window guard and the guards of an action's windows and tables: whatever way the
// scope that holds them ends, everything they opened is closed and the window current
// before is current again, with its colours.
#include <stdexcept>
#include <string>

#include "books_fixture.h"
#include "platform/console.h"
#include "store/action_tables.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/dialog_window.h"
#include "ui/screen.h"

namespace {

using WindowGuards = ScreenTest;

// How the scope of the guards below is left.
enum class Way { end_of_scope, early_return, exception, early_close };

void with_a_dialog(Way way) {
    DialogWindow dialog({10, 12, 10, 40}, {15, 4, 1, 1}, "Title");
    put_text_at(1, 1, "inside");
    if (way == Way::early_return) return;
    if (way == Way::exception) throw std::runtime_error("left");
    if (way == Way::early_close) dialog.close();
    put_text_at(1, 1, "after");  // early_close: on the window current before
}

TEST_F(WindowGuards, ADialogIsClosedOnEveryWayOutAndTheWindowBeforeIsCurrentAgain) {
    for (Way way : {Way::end_of_scope, Way::early_return, Way::exception, Way::early_close}) {
        SCOPED_TRACE(int(way));
        fill_pattern();
        int outer = open_window(3, 20, 5, 60, 7, 1, 0, 1);
        set_colour(14, 1);
        try {
            with_a_dialog(way);
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(current_window, outer);
        EXPECT_EQ(current_foreground(), 14);
        EXPECT_EQ(current_background(), 1);
        EXPECT_EQ(window_table[2].bottom, 0);
        EXPECT_EQ(text_at(3, 5, 6), way == Way::early_close ? "after " : "      ");
        close_window(outer);
        EXPECT_TRUE(screen_is_pattern());
    }
}

TEST_F(WindowGuards, TheLookGivesColoursShadowAndFrame) {
    const struct {
        WindowLook look;
        const char* title;
        int corner;       // the top left cell of the outer rectangle, or of the interior without a frame
        int shadow_attr;  // right of the window, on its second row
    } cases[] = {
        {{15, 4, 1, 1}, "Title", 218, 8},
        {{15, 4, 0, 1}, "Title", 218, -1},
        {{7, 1, 1, 1, 2}, nullptr, 201, 8},
        {{7, 1, 1, 0}, nullptr, ' ', 8},
    };
    for (const auto& c : cases) {
        fill_pattern();
        const int pattern_right = attr_at(11, 42);
        {
            DialogWindow window({10, 12, 10, 40}, c.look, c.title);
            const int edge = c.look.border ? 9 : 10;
            EXPECT_EQ(cell_char(edge, edge), c.corner);
            EXPECT_EQ(cell_attr(edge, edge), (c.look.bg << 4) | c.look.fg);
            EXPECT_EQ(text_at(9, 11, 5) == "Title", c.title != nullptr);
            EXPECT_EQ(attr_at(11, 40 + c.look.border + 1), c.shadow_attr < 0 ? pattern_right : c.shadow_attr);
        }
        EXPECT_TRUE(screen_is_pattern());
    }
}

TEST_F(WindowGuards, AnActionsWindowsCloseTheLastOpenedFirst) {
    fill_pattern();
    int outer = open_window(2, 22, 2, 78, 7, 1, 0, 0);
    {
        ActionScreen screen("Some Screen", {5, 21, 5, 70});
        EXPECT_EQ(screen.window(), 2);
        EXPECT_EQ(text_at(4, 6, 11), "Some Screen");
        EXPECT_EQ(attr_at(4, 4), (scheme.C_MAINT << 4) | scheme.C_HDGTXT);
        int second = screen.open({10, 12, 10, 40}, {15, 4, 0, 0});
        EXPECT_EQ(second, 3);
        EXPECT_EQ(current_window, 3);
        screen.close();
        EXPECT_EQ(screen.window(), 0);
        EXPECT_EQ(current_window, outer);
        screen.close();  // nothing more to close
    }
    EXPECT_EQ(current_window, outer);
    close_window(outer);
    EXPECT_TRUE(screen_is_pattern());
}

class ActionTablesTest : public BooksTest {};

void with_tables(Way way) {
    ActionTables tables{{CUSTOMER_TABLE, SLOT_CUSTOMER}, {SERVICE_TABLE, SLOT_SERVICE}};
    tables.take(RECEIPT_TABLE, SLOT_RECEIPT);
    EXPECT_NE(table_handles[SLOT_CUSTOMER], -1);
    EXPECT_NE(table_handles[SLOT_SERVICE], -1);
    EXPECT_NE(table_handles[SLOT_RECEIPT], -1);
    if (way == Way::early_return) return;
    if (way == Way::exception) throw std::runtime_error("left");
    if (way == Way::early_close) {
        tables.close();
        for (int slot : {SLOT_CUSTOMER, SLOT_SERVICE, SLOT_RECEIPT}) EXPECT_EQ(table_handles[slot], -1);
    }
}

TEST_F(ActionTablesTest, AnActionsTablesAreClosedOnEveryWayOut) {
    for (Way way : {Way::end_of_scope, Way::early_return, Way::exception, Way::early_close}) {
        SCOPED_TRACE(int(way));
        try {
            with_tables(way);
        } catch (const std::runtime_error&) {
        }
        for (int slot = 0; slot < SLOT_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << slot;
    }
}

// A screen called from another one takes no tables of its own: the caller's stay open.
TEST_F(ActionTablesTest, AnEmptyGuardLeavesTheCallersTablesOpen) {
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    { ActionTables none; }
    EXPECT_NE(table_handles[SLOT_CUSTOMER], -1);
    close_table(SLOT_CUSTOMER);
}

}  // namespace
