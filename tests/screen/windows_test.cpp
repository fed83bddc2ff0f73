/*
 * Tests the text windows by drawing into them and reading the cells, attributes and cursor back
 * from the console in absolute screen positions. open_window takes the interior's top, bottom,
 * left and right, then foreground, background, shadow and border; a border adds one cell on each
 * side, and window_table holds that outer rectangle. Text goes to the current window in positions
 * counted from 1 in its interior. Opening a window saves what it covers and closing puts it back,
 * so overlapping windows must be closed last opened first. Attributes read as background * 16 +
 * foreground.
 */
#include <string>

#include "platform/console.h"
#include "screen_fixture.h"
#include "ui/screen.h"

namespace {

using Windows = ScreenTest;

// The interior 21..22 by 3..77 gets an outer rectangle of 20..23 by 2..78. The shadow lies one
// cell down and to the right: column 79 from row 21 and row 24 from column 3. It changes the
// attributes to 8 and keeps the characters.
TEST_F(Windows, ShadowedWindowCoversItsAreaAndRestoresEveryCell) {
    fill_pattern();
    std::string under_shadow = text_at(21, 79, 1) + text_at(24, 3, 76);
    int w = open_window(21, 22, 3, 77, 15, 4, 1, 1);
    ASSERT_EQ(w, 1);
    EXPECT_EQ(window_table[w].top, 20);
    EXPECT_EQ(window_table[w].bottom, 23);
    EXPECT_EQ(window_table[w].left, 2);
    EXPECT_EQ(window_table[w].right, 78);
    for (int row = 21; row <= 22; ++row) EXPECT_EQ(text_at(row, 3, 75), std::string(75, ' '));
    for (int row = 21; row <= 24; ++row) EXPECT_EQ(attr_at(row, 79), 8) << row;
    for (int col = 3; col <= 78; ++col) EXPECT_EQ(attr_at(24, col), 8) << col;
    EXPECT_NE(attr_at(20, 79), 8);
    EXPECT_NE(attr_at(24, 2), 8);
    EXPECT_EQ(text_at(21, 79, 1) + text_at(24, 3, 76), under_shadow);  // characters stay visible
    close_window(w);
    EXPECT_TRUE(screen_is_pattern());
    EXPECT_EQ(current_window, 0);
}

// Nine windows can be open beside the whole screen, which is window 0. The pattern is drawn after
// the ninth, so the refused call is seen to draw nothing; it returns 0 and leaves window 9
// current.
TEST_F(Windows, TenthWindowIsRefused) {
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(open_window(2 + n, 3 + n, 2 + n, 20 + n, 7, 1, 0, 1), n);
    fill_pattern();
    EXPECT_EQ(open_window(5, 6, 5, 6, 7, 1, 1, 1), 0);
    EXPECT_TRUE(screen_is_pattern());
    EXPECT_EQ(current_window, 9);
}

TEST_F(Windows, NestedWindowsRestoreInReverseOrder) {
    fill_pattern();
    int outer = open_window(5, 15, 10, 60, 0, 3, 1, 1);
    put_text_at(1, 1, "outer");
    int inner = open_window(8, 12, 20, 50, 15, 1, 1, 1);
    frame_window(inner, 2, " inner ", 14, 1);
    close_window(inner);
    EXPECT_EQ(text_at(5, 10, 5), "outer");
    close_window(outer);
    EXPECT_TRUE(screen_is_pattern());
}

// A shadow needs one more row and column beyond the outer rectangle. With the frame on row 25 or
// column 80 that cell would lie off the screen, so the window opens without a shadow.
TEST_F(Windows, ShadowIsDroppedAtTheScreenEdges) {
    int bottom = open_window(24, 24, 10, 20, 7, 1, 1, 1);  // outer bottom edge is row 25
    EXPECT_EQ(window_table[bottom].shadow, 0);
    int right = open_window(5, 6, 70, 79, 7, 1, 1, 1);  // outer right edge is column 80
    EXPECT_EQ(window_table[right].shadow, 0);
    int inside = open_window(5, 6, 10, 20, 7, 1, 1, 1);
    EXPECT_EQ(window_table[inside].shadow, 1);
}

TEST_F(Windows, TextWrapsInsideTheInteriorWithoutScrolling) {
    int w = open_window(10, 11, 10, 14, 7, 1, 0, 1);  // interior 2 rows of 5
    // Ten characters fill both rows of five. K and L then go on at the top left over A and B, and
    // the cursor stops in column 3 of the interior, screen column 12.
    put_text("ABCDEFGHIJKL");
    EXPECT_EQ(text_at(10, 10, 5), "KLCDE");
    EXPECT_EQ(text_at(11, 10, 5), "FGHIJ");
    EXPECT_EQ(cell_char(10, 9), 0);  // the frame cells are never written
    EXPECT_EQ(cell_char(10, 15), 0);
    EXPECT_EQ(cursor_row(), 10);
    EXPECT_EQ(cursor_col(), 12);
    close_window(w);
}

TEST_F(Windows, LineFeedGoesToTheStartOfTheNextRow) {
    open_window(5, 8, 10, 30, 7, 1, 0, 1);
    // Starts in column 4 to show that a line feed also returns to column 1: C lands at screen
    // column 10, not below the B.
    goto_rc(1, 4);
    put_text("AB\nC");
    EXPECT_EQ(text_at(5, 13, 2), "AB");
    EXPECT_EQ(text_at(6, 10, 1), "C");
    goto_rc(4, 1);
    put_text("\nD");  // past the last row: back to the first
    EXPECT_EQ(text_at(5, 10, 1), "D");
}

TEST_F(Windows, GotoPullsPositionsOntoTheInterior) {
    open_window(5, 8, 10, 30, 7, 1, 0, 1);  // outer rows 4..9, columns 9..31
    // A window position maps to row + 4 and column + 9. Beyond the bottom or right it is pulled
    // back to the last interior cell, so row 5 gives screen row 8. Below 1 it is held only by the
    // screen's edge: 0 reaches the frame and -20 gives 1.
    const struct {
        int row, col, abs_row, abs_col;
    } cases[] = {
        {1, 1, 5, 10},    {4, 21, 8, 30}, {5, 1, 8, 10},
        {99, 99, 8, 30},  {0, 0, 4, 9},  // not below 1: the frame row and column
        {-20, -20, 1, 1},
    };
    for (const auto& c : cases) {
        goto_rc(c.row, c.col);
        EXPECT_EQ(cursor_row(), c.abs_row) << c.row << "," << c.col;
        EXPECT_EQ(cursor_col(), c.abs_col) << c.row << "," << c.col;
    }
}

TEST_F(Windows, ClearingCellsAndRows) {
    open_window(5, 10, 10, 30, 7, 1, 0, 1);
    for (int row = 1; row <= 6; ++row) put_text_at(row, 1, "#####################");
    // A count of 0 clears to the end of the row. A positive count clears just that many cells, as
    // in the next call, which blanks columns 3 to 6.
    clear_at(1, 5, 0);
    EXPECT_EQ(text_at(5, 10, 21), "####                 ");
    clear_at(2, 3, 4);
    EXPECT_EQ(text_at(6, 10, 21), "##    ###############");
    EXPECT_EQ(cursor_col(), 12);  // clear_chars leaves the cursor
    // The second number is a bound that is not cleared itself: window rows 3 and 4, screen rows 7
    // and 8, are blank, while row 5 keeps its text.
    clear_rows(2, 5);
    EXPECT_EQ(text_at(7, 10, 21), std::string(21, ' '));
    EXPECT_EQ(text_at(8, 10, 21), std::string(21, ' '));
    EXPECT_EQ(text_at(9, 10, 21), "#####################");
    EXPECT_EQ(text_at(10, 10, 21), "#####################");
}

// Closing a window does not make the one below it current. Code that goes on drawing in the outer
// window must select it again first.
TEST_F(Windows, AfterClosingAnInnerWindowOutputGoesToTheWholeScreen) {
    int outer = open_window(5, 15, 10, 60, 7, 1, 0, 1);
    int inner = open_window(8, 12, 20, 50, 7, 1, 0, 1);
    close_window(inner);
    put_text_at(1, 1, "Z");
    EXPECT_EQ(text_at(1, 1, 1), "Z");
    select_window(outer);
    put_text_at(1, 1, "Y");
    EXPECT_EQ(text_at(5, 10, 1), "Y");
}

TEST_F(Windows, EachWindowKeepsItsCursorAndColours) {
    int a = open_window(3, 5, 3, 20, 14, 1, 0, 1);
    put_text_at(2, 3, "ab");
    int b = open_window(10, 12, 30, 50, 15, 4, 0, 1);
    put_text("x");
    // Selecting a window brings back its own cursor, so c follows ab without a goto, and its
    // colours: 14 on 1 reads as 0x1E, 15 on 4 as 0x4F.
    select_window(a);
    put_text("c");
    EXPECT_EQ(text_at(4, 5, 3), "abc");
    EXPECT_EQ(attr_at(4, 7), 0x1E);
    select_window(b);
    put_text("y");
    EXPECT_EQ(text_at(10, 30, 2), "xy");
    EXPECT_EQ(attr_at(10, 31), 0x4F);
}

TEST_F(Windows, FrameStylesAndTitleCutBeforeTheCorner) {
    const struct {
        int style;
        unsigned char tl, tr, bl, br, h, v;
    } styles[] = {
        {1, 218, 191, 192, 217, 196, 179}, {2, 201, 187, 200, 188, 205, 186}, {3, 176, 176, 176, 176, 176, 176}};
    for (const auto& s : styles) {
        int w = open_window(5, 6, 10, 19, 7, 1, 0, 1);  // outer 4..7, 9..20
        // The outer top row has 12 cells, 9 to 20. The title starts in column 11, after the corner
        // and one line character, and may run to column 19, which leaves room for 9 characters.
        frame_window(w, s.style, "A TITLE MUCH TOO LONG", 14, 1);
        EXPECT_EQ(cell_char(4, 9), s.tl);
        EXPECT_EQ(cell_char(4, 20), s.tr);
        EXPECT_EQ(cell_char(7, 9), s.bl);
        EXPECT_EQ(cell_char(7, 20), s.br);
        EXPECT_EQ(cell_char(7, 12), s.h);
        EXPECT_EQ(cell_char(5, 9), s.v);
        EXPECT_EQ(cell_char(6, 20), s.v);
        EXPECT_EQ(cell_char(4, 10), s.h);
        EXPECT_EQ(text_at(4, 11, 9), "A TITLE M");
        EXPECT_EQ(attr_at(4, 11), 0x1E);
        EXPECT_EQ(attr_at(7, 20), 0x1E);
        close_window(w);
    }
}

// Framing a bordered window selects it only while drawing and then returns to the window current
// before. For a window without a border the call ends with that window current instead.
TEST_F(Windows, FramingKeepsTheCurrentWindow) {
    int a = open_window(3, 5, 3, 20, 7, 1, 0, 1);
    int b = open_window(10, 12, 30, 50, 7, 1, 0, 1);
    frame_window(a, 1, "", 7, 1);
    EXPECT_EQ(current_window, b);
    int borderless = open_window(15, 16, 30, 50, 7, 1, 0, 0);
    select_window(a);
    frame_window(borderless, 1, "T", 7, 1);  // nothing to draw; the window stays current
    EXPECT_EQ(current_window, borderless);
}

TEST_F(Windows, RecolourKeepsCharactersAndWraps) {
    open_window(5, 6, 10, 14, 7, 1, 0, 1);
    put_text("ABCDEFGHIJ");
    // Four cells from row 1, column 4 are columns 4 and 5 of the first row, then columns 1 and 2
    // of the second.
    recolour_at(14, 4, 1, 4, 4);
    EXPECT_EQ(text_at(5, 10, 5), "ABCDE");
    EXPECT_EQ(attr_at(5, 12), 0x17);
    EXPECT_EQ(attr_at(5, 13), 0x4E);
    EXPECT_EQ(attr_at(5, 14), 0x4E);
    EXPECT_EQ(attr_at(6, 10), 0x4E);
    EXPECT_EQ(attr_at(6, 11), 0x4E);
    EXPECT_EQ(attr_at(6, 12), 0x17);
    put_text("K");  // the window's own colours are back
    EXPECT_EQ(attr_at(cursor_row(), cursor_col() - 1), 0x17);
    recolour_at(14, 4, 0, 1, 5);  // a row below 1 does nothing
    EXPECT_EQ(attr_at(5, 10), 0x17);
}

// 128 is taken off the foreground and becomes the top bit of the attribute: 5 on 7 is 0x75, and
// with the blink bit 0xF5.
TEST_F(Windows, ForegroundOf128AndMoreBlinks) {
    set_colour(5 + 128, 7);
    put_text_at(1, 1, "!");
    EXPECT_EQ(attr_at(1, 1), 0xF5);
}

TEST_F(Windows, ScrollingMovesTheInteriorOnly) {
    open_window(5, 7, 10, 12, 7, 1, 0, 1);
    put_text_at(1, 1, "AAA");
    put_text_at(2, 1, "BBB");
    put_text_at(3, 1, "CCC");
    // The top row is lost, the others move up, and the freed row is blanked in the window's
    // colours. scroll_down does the reverse and can't bring AAA back.
    scroll_up();
    EXPECT_EQ(text_at(5, 10, 3), "BBB");
    EXPECT_EQ(text_at(6, 10, 3), "CCC");
    EXPECT_EQ(text_at(7, 10, 3), "   ");
    EXPECT_EQ(attr_at(7, 10), 0x17);
    scroll_down();
    EXPECT_EQ(text_at(5, 10, 3), "   ");
    EXPECT_EQ(text_at(6, 10, 3), "BBB");
    EXPECT_EQ(cell_char(4, 9), 0);  // the frame row was not touched
}

// The steps are bounded by the outer rectangle, not the interior. From column 10 the cursor first
// moves onto the frame column 9, and the next step goes to the row above at the outer right
// column, 15.
TEST_F(Windows, EraseBackStepsOverTheLeftEdgeToTheRowAbove) {
    open_window(5, 6, 10, 14, 7, 1, 0, 1);  // outer columns 9..15
    put_text_at(2, 1, "XY");
    erase_back();
    EXPECT_EQ(text_at(6, 10, 2), "X ");
    EXPECT_EQ(attr_at(6, 11), 0x17);
    goto_rc(2, 1);  // absolute column 10
    erase_back();   // column 9, the frame column
    EXPECT_EQ(cursor_col(), 9);
    erase_back();  // passes the outer left edge
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(cursor_col(), 15);
}

TEST_F(Windows, LongFormattedTextIsCutAndStaysInTheWindow) {
    open_window(2, 23, 2, 78, 7, 1, 0, 1);
    std::string long_text(400, 'Q');
    put_fmt_at(1, 1, "%s", long_text.c_str());
    int count = 0;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) count += cell_char(row, col) == 'Q';
    // The window has room for 22 rows of 77, so it is the formatted output that is cut at 259
    // characters. They fill three rows and 28 cells of the fourth.
    EXPECT_EQ(count, 259);
}

TEST_F(Windows, ClearWindowBlanksTheInteriorNotTheFrame) {
    int w = open_window(5, 8, 10, 30, 7, 1, 0, 1);
    frame_window(w, 1, "T", 7, 1);
    for (int row = 1; row <= 4; ++row) put_text_at(row, 1, "#####################");
    clear_window();
    for (int row = 5; row <= 8; ++row) EXPECT_EQ(text_at(row, 10, 21), std::string(21, ' '));
    EXPECT_EQ(cell_char(4, 9), 218);
    EXPECT_EQ(text_at(4, 11, 1), "T");
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(cursor_col(), 10);
}

// The two windows overlap, so the pattern comes back whole only if the second is undone before the
// first. A bottom of 0 marks an entry of window_table as free; entry 0 is the screen itself and is
// left out.
TEST_F(Windows, ShutdownClosesEveryWindow) {
    fill_pattern();
    open_window(5, 8, 10, 30, 7, 1, 1, 1);
    open_window(6, 9, 12, 32, 7, 1, 1, 1);
    shutdown_screen();
    EXPECT_TRUE(screen_is_pattern());
    for (int n = 1; n < WINDOW_COUNT; ++n) EXPECT_EQ(window_table[n].bottom, 0);
}

}  // namespace
