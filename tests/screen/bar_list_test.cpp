#include <string>
#include <vector>

#include "books_fixture.h"
#include "platform/console.h"
#include "screen_fixture.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/bar_list.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

using BarLists = ScreenTest;

constexpr int FG = 7, BG = 1, ACCENT = 14;

// Three rows from screen row 5, text from column 3, the bar over columns 2 to 9; the
// second letter of each row is its accent. The rows are blanked in the rows' colours.
BarList three_rows(int (*read)() = get_key) {
    set_colour(FG, BG);
    for (int row = 5; row <= 7; ++row) clear_at(row, 1, 0);
    BarList list{{}, 5, 3, 2, 8, FG, BG, ACCENT, read};
    for (const char* text : {"ONE", "TWO", "SIX"}) list.rows.push_back(BarRow{text, 1});
    return list;
}

int attr(int fg, int bg) { return (bg << 4) | fg; }

TEST_F(BarLists, RowsAreDrawnWithTheirAccentsAndTheBarSwapsTheColours) {
    BarList list = three_rows();
    draw_bar_rows(list);
    EXPECT_EQ(text_at(5, 3, 3) + text_at(6, 3, 3) + text_at(7, 3, 3), "ONETWOSIX");
    EXPECT_EQ(attr_at(6, 4), attr(ACCENT, BG));
    EXPECT_EQ(attr_at(6, 3), attr(FG, BG));
    list.selected = 1;
    show_bar(list, true);
    EXPECT_EQ(attr_at(6, 2), attr(BG, FG));
    EXPECT_EQ(attr_at(6, 9), attr(BG, FG));
    EXPECT_EQ(attr_at(6, 10), attr(FG, BG));
    EXPECT_EQ(attr_at(6, 4), attr(ACCENT, FG));  // the accent keeps its colour on the bar
    EXPECT_EQ(attr_at(5, 2), attr(FG, BG));
    show_bar(list, false);
    EXPECT_EQ(attr_at(6, 2), attr(FG, BG));
    EXPECT_EQ(attr_at(6, 4), attr(ACCENT, BG));
}

TEST_F(BarLists, UpAndDownGoRoundTheListAndOtherKeysComeBack) {
    const struct {
        const char* script;
        int key;
        int code;
        int selected;
    } cases[] = {
        {"{Enter}", KEY_ENTER_CODE, 0, 0},
        {"{Down}{Down}{Esc}", KEY_ESCAPE_CODE, 0, 2},
        {"{Down}{Down}{Down}{Enter}", KEY_ENTER_CODE, 0, 0},  // from the last row to the first
        {"{Up}{Enter}", KEY_ENTER_CODE, 0, 2},                // from the first to the last
        {"{Up}{Up}{Up}{Up}{Enter}", KEY_ENTER_CODE, 0, 2},
        {"{Down}x", 'x', 0, 1},
        {"{Down}{PgDn}", 0, KEY_PGDN, 1},
        {"{Down}{F1}", 0, KEY_F1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        keys(c.script);
        BarList list = three_rows();
        draw_bar_rows(list);
        BarKey pressed = read_bar_list(&list);
        EXPECT_EQ(pressed.key, c.key);
        EXPECT_EQ(pressed.code, c.code);
        EXPECT_EQ(list.selected, c.selected);
        EXPECT_EQ(keys_left(), 0);
        // The bar stays shown after Enter and Escape only.
        bool shown = attr_at(5 + c.selected, 2) == attr(BG, FG);
        EXPECT_EQ(shown, c.key == KEY_ENTER_CODE || c.key == KEY_ESCAPE_CODE);
    }
}

TEST_F(BarLists, TheBarIsShownWhileAKeyIsAwaited) {
    keys("{DumpAttr}{Down}{DumpAttr}{Enter}");
    BarList list = three_rows();
    draw_bar_rows(list);
    read_bar_list(&list);
    std::vector<std::string> lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(dumped_attr(lines, 0, 5, 2), "71");
    EXPECT_EQ(dumped_attr(lines, 0, 6, 2), "17");
    EXPECT_EQ(dumped_attr(lines, 25, 5, 2), "17");
    EXPECT_EQ(dumped_attr(lines, 25, 6, 2), "71");
}

TEST_F(BarLists, AHotKeyMovesTheBarToItsRow) {
    BarList list = three_rows();
    draw_bar_rows(list);
    show_bar(list, true);
    show_bar(list, false);
    select_bar_row(&list, 2);
    EXPECT_EQ(list.selected, 2);
    EXPECT_EQ(attr_at(7, 2), attr(BG, FG));
    EXPECT_EQ(attr_at(5, 2), attr(FG, BG));
}

// A menu reads with read_key, which leaves a key pushed back to the field entry; a pick
// list reached from a field reads with get_key, which takes it.
TEST_F(BarLists, TheListReadsItsKeysAsItWasToldTo) {
    for (int (*read)() : {get_key, read_key}) {
        keys("{Enter}");
        unget_key('x');
        BarList list = three_rows(read);
        BarKey pressed = read_bar_list(&list);
        EXPECT_EQ(pressed.key, read == get_key ? 'x' : KEY_ENTER_CODE);
        get_key();
    }
}

class PickListBar : public BooksTest {};

// A pick list feeds the list a page at a time: each new page starts with the bar on its
// first row, and a short page's bar goes round its own rows.
TEST_F(PickListBar, EachPageStartsWithTheBarOnItsFirstRow) {
    for (int i = 1; i <= 25; ++i) add_customer(i, "Some Customer");
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    keys("{Down}{Down}{DumpAttr}{PgDn}{DumpAttr}{Up}{DumpAttr}{PgUp}{DumpAttr}{Enter}");
    customer_list();
    EXPECT_STREQ(picked_key, "   1");
    std::vector<std::string> lines = dump_lines();
    ASSERT_EQ(lines.size(), 100u);
    const char* bar = "75";  // the pick list's colours swapped
    const struct {
        int dump;
        int bar_row;  // screen row
    } shown[] = {{0, 5}, {1, 3}, {2, 7}, {3, 3}};
    for (const auto& s : shown)
        for (int row = 3; row <= 22; ++row)
            EXPECT_EQ(dumped_attr(lines, size_t(s.dump) * 25, row, 35) == bar, row == s.bar_row)
                << s.dump << " " << row;
}

}  // namespace
