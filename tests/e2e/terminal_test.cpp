// The terminal console on a real terminal: console_pattern draws known frames, colours
// and glyphs through it and echoes every key's code on row 20 ("KEY ...") with a count
// on row 21 ("KEYS n").
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace {

// The message wraps at the terminal's width, so tests look for its parts.
const std::string SIZE_MESSAGE = "TALLYON needs a terminal of at least 80 columns";
const std::string SIZE_REQUEST = "please enlarge";

// The default 80 by 25 is just large enough for the pattern: the tests below expect the size
// message at 80 by 24 and at 60 by 25.
TmuxOptions pattern_options(const std::string& term = "tmux-256color", int cols = 80, int rows = 25) {
    TmuxOptions options;
    options.command = {built_program("console_pattern")};
    options.term = term;
    options.cols = cols;
    options.rows = rows;
    return options;
}

// The pattern is drawn top to bottom, so the last cell means all of it is there.
testing::AssertionResult wait_for_pattern(TmuxSession& tm) {
    return tm.wait_until(
        [](const std::vector<std::string>& lines) {
            // The checks must stay in this order: lines[24] exists only once there are 25 lines,
            // and back() needs a row that is not empty. size() counts bytes, so 80 of them are 80
            // columns only because row 25 is expected to hold single-byte characters.
            return lines.size() == 25 && lines[24].size() == 80 && lines[24].back() == '*';
        },
        "the whole pattern");
}

// The glyph is a string because a frame character takes several bytes in UTF-8: repeat("═", 20) is
// 20 cells but 60 bytes. An n of zero or less gives an empty string.
std::string repeat(const std::string& glyph, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += glyph;
    return s;
}

TEST(TerminalConsole, DrawsFramesAndGlyphsAtTheirCells) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    TerminalGrid grid = tm.cells();
    // Each box is 22 cells wide (two sides and 20 between) with 5 blanks between the boxes. After
    // the two blanks put in front below, they end at column 2 + 22 + 5 + 22 = 51, where the single
    // frame's last corner is looked for.
    const std::string top = "╔" + repeat("═", 20) + "╗     ┌" + repeat("─", 20) + "┐";
    const std::string side = "║" + repeat(" ", 20) + "║     │" + repeat(" ", 20) + "│";
    const std::string bottom = "╚" + repeat("═", 20) + "╝     └" + repeat("─", 20) + "┘";
    EXPECT_EQ(tm.row(3), "  " + top);
    EXPECT_EQ(tm.row(4), "  " + side);
    EXPECT_EQ(tm.row(5), "  ║  DOUBLE            ║     │  SINGLE            │");
    EXPECT_EQ(tm.row(7), "  " + bottom);
    EXPECT_EQ(tm.row(11), "  ►√░█☺⌂éß");
    // at() takes row and column counted from 1 and sees cells, not bytes, so it checks the column
    // a glyph stands in, which the row texts give only indirectly.
    EXPECT_EQ(grid.at(3, 3).glyph, "╔");
    EXPECT_EQ(grid.at(7, 51).glyph, "┘");
    EXPECT_EQ(grid.at(11, 6).glyph, "█");
    EXPECT_EQ(grid.at(25, 80).glyph, "*");
    EXPECT_EQ(tm.row(1).substr(0, 23), "TALLYON CONSOLE PATTERN");
    EXPECT_NE(tm.row(1).find("MODE 3"), std::string::npos);
}

struct ColourCase {
    const char* term;
    bool sixteen_colours;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ColourCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.term; }

class TerminalColours : public testing::TestWithParam<ColourCase> {};

// Every cell shows its attribute byte: bright foregrounds as bright colours where the
// terminal has 16, as bold where it has 8.
TEST_P(TerminalColours, CellsShowTheirAttributes) {
    TmuxSession tm(pattern_options(GetParam().term));
    ASSERT_TRUE(wait_for_pattern(tm));
    TerminalGrid grid = tm.cells();
    struct Expected {
        int row, col, attr;
    };
    // An attribute holds the foreground in its low four bits, the background in the next three and
    // blink in the top one: 0x1E is foreground 14 on background 1, and 0x85 is foreground 5 on
    // background 0, blinking.
    const Expected cells[] = {
        {1, 1, 0x07},  {3, 3, 0x1E},  {5, 6, 0x1E},  {4, 30, 0x4F}, {5, 33, 0x4F},  {9, 3, 0x70},
        {9, 10, 0x85}, {9, 18, 0x0E}, {9, 27, 0x06}, {9, 35, 0x03}, {25, 80, 0x2F},
    };
    // The same bytes are expected on both terminal types, so pc_attribute has to give 0x0E for
    // colour 11 as well as for bold colour 3.
    for (const Expected& e : cells)
        EXPECT_EQ(pc_attribute(grid.at(e.row, e.col)), e.attr) << "row " << e.row << " column " << e.col;
    EXPECT_TRUE(grid.at(9, 10).blink);
    EXPECT_FALSE(grid.at(9, 18).blink);
    const TerminalCell& bright = grid.at(9, 18);
    if (GetParam().sixteen_colours) {
        // The PC counts blue as 1 and red as 4, the terminal red as 1 and blue as 4. Foreground 14
        // of 0x0E is 8 + 6, the 6 being red and green; that pair is 3 on the terminal, and with
        // the 8 for bright it becomes 11.
        EXPECT_EQ(bright.fg, 11);
        EXPECT_FALSE(bright.bold);
    } else {
        // With eight colours there is no 11: the 3 stays and bold stands for the missing 8.
        EXPECT_EQ(bright.fg, 3);
        EXPECT_TRUE(bright.bold);
    }
}

// Test names may not contain the hyphen of "tmux-256color", so the names come from the flag. They
// must also differ, so a second case with the same flag would need another way of naming.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalColours,
                         testing::Values(ColourCase{"tmux-256color", true}, ColourCase{"screen", false}),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                             return info.param.sixteen_colours ? "SixteenColours" : "EightColours";
                         });

// Without colours the attributes checked above survive as far as they can: 0x70 at row 9 column 3
// becomes reverse video, the bright 0x0E at column 18 becomes bold, and the plain 0x07 at the top
// left has no reverse.
TEST(TerminalConsole, TerminalWithoutColoursIsMonochrome) {
    TmuxSession tm(pattern_options("vt100"));
    ASSERT_TRUE(wait_for_pattern(tm));
    EXPECT_NE(tm.row(1).find("MODE 7"), std::string::npos);
    TerminalGrid grid = tm.cells();
    EXPECT_TRUE(grid.at(9, 3).reverse);
    EXPECT_TRUE(grid.at(9, 18).bold);
    EXPECT_FALSE(grid.at(1, 1).reverse);
}

struct KeyCase {
    // It chooses the way the key is sent; with 'b' just the first byte of the text goes out.
    char how;  // 'k' tmux key name, 'b' one raw byte, 't' literal text
    std::string what;
    std::string shown;
};

TEST(TerminalConsole, KeysArriveAsTheOldCodes) {
    // A single number is a character in code page 437, where é is 130 and ░ is 176; a 0 before it
    // marks an extended key, whose second number is the PC's code for it. Byte 3 is in the list
    // because Ctrl-C has to arrive as a key and not interrupt the program.
    const std::vector<KeyCase> cases = {
        {'k', "Escape", "KEY 27"}, {'k', "F1", "KEY 0 59"},    {'k', "F10", "KEY 0 68"},   {'k', "Up", "KEY 0 72"},
        {'k', "Down", "KEY 0 80"}, {'k', "Left", "KEY 0 75"},  {'k', "Right", "KEY 0 77"}, {'k', "Home", "KEY 0 71"},
        {'k', "End", "KEY 0 79"},  {'k', "PPage", "KEY 0 73"}, {'k', "NPage", "KEY 0 81"}, {'k', "IC", "KEY 0 82"},
        {'k', "DC", "KEY 0 83"},   {'k', "BSpace", "KEY 8"},   {'k', "Enter", "KEY 13"},   {'b', "\r", "KEY 13"},
        {'b', "\n", "KEY 13"},     {'k', "Tab", "KEY 9"},      {'b', "\x03", "KEY 3"},     {'t', "A", "KEY 65"},
        {'t', "é", "KEY 130"},     {'t', "░", "KEY 176"},
    };
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    int count = 0;
    for (const KeyCase& c : cases) {
        if (c.how == 'k') tm.send_keys({c.what});
        if (c.how == 'b') tm.send_bytes({static_cast<unsigned char>(c.what[0])});
        if (c.how == 't') tm.send_text(c.what);
        // The count is waited for before row 20 is read, because the code alone cannot show that a
        // new key came: Enter, "\r" and "\n" follow each other and all show KEY 13.
        ASSERT_TRUE(tm.wait_for_row(21, "KEYS " + std::to_string(++count))) << c.what;
        EXPECT_EQ(tm.row(20), c.shown) << c.what;
    }
}

// Keys that no screen uses arrive all the same, as 0 and the code the PC gave them (Shift
// with a cursor key, which the PC gave as the plain key, has a code of its own).
TEST(TerminalConsole, KeysNoScreenUsesArriveAsExtendedKeys) {
    // Shift with a cursor key is the plain code plus 100 (Left 75, so 175), and Alt is the plain
    // code plus 80 (Up 72, so 152). Where two modifiers are held, Ctrl wins over Shift (C-S-Left
    // is 115, as C-Left) and Alt over Ctrl (C-M-Down is 80 + 80 = 160).
    const std::vector<KeyCase> cases = {
        {'k', "F11", "KEY 0 133"},      {'k', "F12", "KEY 0 134"},   {'k', "BTab", "KEY 0 15"},
        {'k', "S-F1", "KEY 0 84"},      {'k', "S-F10", "KEY 0 93"},  {'k', "S-F12", "KEY 0 136"},
        {'k', "C-F1", "KEY 0 94"},      {'k', "C-F11", "KEY 0 137"}, {'k', "M-F1", "KEY 0 104"},
        {'k', "M-F12", "KEY 0 140"},    {'k', "C-S-F2", "KEY 0 95"}, {'k', "C-Left", "KEY 0 115"},
        {'k', "C-Right", "KEY 0 116"},  {'k', "C-Up", "KEY 0 141"},  {'k', "C-Down", "KEY 0 145"},
        {'k', "C-Home", "KEY 0 119"},   {'k', "C-End", "KEY 0 117"}, {'k', "C-PPage", "KEY 0 132"},
        {'k', "C-NPage", "KEY 0 118"},  {'k', "C-IC", "KEY 0 146"},  {'k', "C-DC", "KEY 0 147"},
        {'k', "C-S-Left", "KEY 0 115"}, {'k', "M-Up", "KEY 0 152"},  {'k', "M-Left", "KEY 0 155"},
        {'k', "C-M-Down", "KEY 0 160"}, {'k', "M-DC", "KEY 0 163"},  {'k', "S-Left", "KEY 0 175"},
        {'k', "S-Right", "KEY 0 177"},  {'k', "S-Up", "KEY 0 172"},  {'k', "S-Down", "KEY 0 180"},
        {'k', "S-Home", "KEY 0 171"},   {'k', "S-End", "KEY 0 179"}, {'k', "S-PPage", "KEY 0 173"},
        {'k', "S-NPage", "KEY 0 181"},  {'k', "S-IC", "KEY 0 182"},  {'k', "S-DC", "KEY 0 183"},
    };
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    int count = 0;
    for (const KeyCase& c : cases) {
        tm.send_keys({c.what});
        ASSERT_TRUE(tm.wait_for_row(21, "KEYS " + std::to_string(++count))) << c.what;
        EXPECT_EQ(tm.row(20), c.shown) << c.what;
    }
}

// Ctrl-Space sends NUL, which is no key: as a 0 it would turn the next key into the
// second code of an extended key ("P" into Down, ";" into F1).
TEST(TerminalConsole, CtrlSpaceIsNoKey) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    tm.send_keys({"C-Space", "P"});
    ASSERT_TRUE(tm.wait_for_row(21, "KEYS 1"));
    EXPECT_EQ(tm.row(20), "KEY 80");
    // Here the NUL and the key go out as raw bytes in one call. The count moves by one, so the NUL
    // was not counted either.
    tm.send_bytes({0x00, ';'});
    ASSERT_TRUE(tm.wait_for_row(21, "KEYS 2"));
    EXPECT_EQ(tm.row(20), "KEY 59");
    // Up reaches the program as an escape sequence, which must still be read whole when a NUL
    // comes just before it.
    tm.send_keys({"C-Space"});
    tm.send_keys({"Up"});
    ASSERT_TRUE(tm.wait_for_row(21, "KEYS 3"));
    EXPECT_EQ(tm.row(20), "KEY 0 72");
}

// One terminal type names ^? as its Backspace key, the other ^H; both bytes are Backspace.
TEST(TerminalConsole, BackspaceIsEightWhicheverByteArrives) {
    for (const char* term : {"tmux-256color", "vt100"}) {
        TmuxSession tm(pattern_options(term));
        ASSERT_TRUE(wait_for_pattern(tm)) << term;
        int count = 0;
        for (unsigned char byte : {0x08, 0x7f}) {
            tm.send_bytes({byte});
            ASSERT_TRUE(tm.wait_for_row(21, "KEYS " + std::to_string(++count))) << term;
            EXPECT_EQ(tm.row(20), "KEY 8") << term << " byte " << int(byte);
        }
    }
}

TEST(TerminalConsole, TypedCharacterWithoutCodePageGlyphIsIgnored) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    // That a key is ignored cannot be waited for, so a z follows it: the first key counted has to
    // be the z, 122.
    tm.send_text("€");
    tm.send_text("z");
    ASSERT_TRUE(tm.wait_for_row(21, "KEYS 1"));
    EXPECT_EQ(tm.row(20), "KEY 122");
}

TEST(TerminalConsole, PollSeesAWaitingKeyAndTheNextReadGetsIt) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    tm.send_text("p");
    // The x may go out only once the poll is running. The p was key 1, so KEYS 2 with code 120
    // shows that the poll left the x for the next read.
    ASSERT_TRUE(tm.wait_for_row(22, "POLLING"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_for_row(22, "POLLED"));
    ASSERT_TRUE(tm.wait_for_row(21, "KEYS 2"));
    EXPECT_EQ(tm.row(20), "KEY 120");
}

TEST(TerminalConsole, DiscardDropsTheKeyAPollSaw) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    tm.send_text("d");
    ASSERT_TRUE(tm.wait_for_row(22, "POLLING"));
    tm.send_text("x");
    // The y has to wait for this, or it could be dropped together with the x. The d and the y make
    // two keys; the x is not counted.
    ASSERT_TRUE(tm.wait_for_row(22, "DISCARDED"));
    tm.send_text("y");
    ASSERT_TRUE(tm.wait_for_row(21, "KEYS 2"));
    EXPECT_EQ(tm.row(20), "KEY 121");
}

// A key typed once the screen showed the question is no type-ahead, however late the
// program comes to read it.
TEST(TerminalConsole, DiscardKeepsAKeyTypedAfterTheScreenShowed) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    tm.send_text("w");
    // Seeing this on the screen before typing is what makes the x an answer and not type-ahead;
    // sent earlier, it could rightly be discarded.
    ASSERT_TRUE(tm.wait_for_row(22, "WATCHING"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_for_row(22, "KEPT"));
    ASSERT_TRUE(tm.wait_for_row(21, "KEYS 2"));
    EXPECT_EQ(tm.row(20), "KEY 120");
}

TEST(TerminalConsole, ShrinkingShowsTheMessageAndGrowingRedraws) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    // The key leaves a line on row 20 that was not in the first drawing, so the redraw after
    // growing has to bring back the current screen and not just the starting pattern.
    tm.send_keys({"F1"});
    ASSERT_TRUE(tm.wait_for_row(20, "KEY 0 59"));
    tm.resize(80, 24);
    ASSERT_TRUE(tm.wait_for(SIZE_MESSAGE));
    EXPECT_TRUE(tm.wait_for(SIZE_REQUEST));
    EXPECT_TRUE(tm.wait_gone("DOUBLE"));
    tm.resize(80, 25);
    ASSERT_TRUE(wait_for_pattern(tm));
    EXPECT_EQ(tm.row(20), "KEY 0 59");
    EXPECT_EQ(tm.cells().at(3, 3).glyph, "╔");
    EXPECT_EQ(pc_attribute(tm.cells().at(3, 3)), 0x1E);
}

TEST(TerminalConsole, StartingNarrowShowsTheMessageUntilWideEnough) {
    TmuxSession tm(pattern_options("tmux-256color", 60, 25));
    ASSERT_TRUE(tm.wait_for(SIZE_MESSAGE));
    EXPECT_TRUE(tm.wait_for(SIZE_REQUEST));
    tm.resize(80, 25);
    ASSERT_TRUE(wait_for_pattern(tm));
    // wait_for_pattern looks at nothing but row 25, so the message higher up could still be
    // standing when it succeeds.
    EXPECT_TRUE(tm.wait_gone(SIZE_REQUEST));
    tm.send_keys({"Up"});
    ASSERT_TRUE(tm.wait_for_row(20, "KEY 0 72"));
}

TEST(TerminalConsole, ClosingLinePrintsOnTheClearedNormalScreen) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    tm.send_text("q");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    ASSERT_TRUE(tm.wait_for_row(1, "pattern done"));
    std::vector<std::string> lines = tm.lines();
    // Index 0 is row 1 with the closing line; everything below it must be blank, with nothing left
    // of the pattern.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << "row " << i + 1;
}

TEST(TerminalConsole, TerminationSignalRestoresTheTerminal) {
    TmuxSession tm(pattern_options());
    ASSERT_TRUE(wait_for_pattern(tm));
    tm.signal_program(SIGTERM);
    ASSERT_TRUE(tm.wait_exit());
    // Status 0 means the program caught the signal and ended by itself; SIGTERM's default action
    // would have killed it.
    EXPECT_EQ(tm.exit_status(), 0);
    EXPECT_TRUE(tm.wait_gone("TALLYON CONSOLE PATTERN"));
}

// A terminal type that is unknown, or that cannot place the cursor, cannot show the
// screen: the program says so in a plain line and ends as it always does, with 0.
TEST(TerminalConsole, TerminalThatCannotShowTheScreenIsToldPlainly) {
    const struct {
        const char* term;
        const char* message;
    } cases[] = {
        {"dumb", "tallyon: the terminal type \"dumb\" cannot move the cursor to draw the screen"},
        {"no-such-terminal", "tallyon: the terminal type \"no-such-terminal\" is not known here"},
    };
    for (const auto& c : cases) {
        TmuxOptions options;
        // This runs tallyon itself, not the pattern program, and sends no key: it has to end by
        // itself.
        options.command = {built_program("tallyon")};
        options.term = c.term;
        TmuxSession tm(options);
        ASSERT_TRUE(tm.wait_exit()) << c.term;
        EXPECT_EQ(tm.exit_status(), 0) << c.term;
        EXPECT_EQ(tm.row(1), c.message) << c.term;
        for (int row = 2; row <= 25; ++row) EXPECT_EQ(tm.row(row), "") << c.term << " row " << row;
    }
}

TEST(TmuxHarness, FakeTimeGivesTheFixedDateAndTheClockRuns) {
    TmuxOptions options = pattern_options();
    options.fake_time = FIXED_CLOCK;
    TmuxSession tm(options);
    ASSERT_TRUE(wait_for_pattern(tm));
    // The text stops before the seconds because the clock runs on from the fixed time; the year
    // stands after them and is looked for separately.
    EXPECT_NE(tm.row(1).find("Thu Jan 07 10:15:"), std::string::npos) << tm.row(1);
    EXPECT_NE(tm.row(1).find(" 1993"), std::string::npos) << tm.row(1);
}

}  // namespace
