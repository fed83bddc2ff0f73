/*
 * Runs the program in a terminal session over its own data directory and checks what it paints,
 * glyphs and colours alike, and how it ends. A test that needs damaged or configured books changes
 * the directory before it makes the TmuxSession, so the program meets the change from its start.
 * Keys are sent once the screen they answer is up, and the closing messages are read after the
 * exit. The fatal file errors are expected to end with status 0 too, so the text alone tells them
 * from a normal end.
 */
#include <string>

#include "data_dir.h"
#include "tmux_session.h"

namespace {

// Takes a new snapshot of the screen on each call, so use it for a single cell; checks that belong
// to one moment share one grid instead. Rows and columns count from 1.
int attr(TmuxSession& tm, int row, int col) { return pc_attribute(tm.cells().at(row, col)); }

TEST(Program, TitleScreenMenusAndExit) {
    DataDir data;
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(tm.wait_for("Press Any Key ..."));
    // Offsets in substr count from 0 and cells from 1: offset 32 is column 33, the cell whose
    // colour is checked below.
    EXPECT_EQ(tm.row(3).substr(32, 13), "T A L L Y O N");
    EXPECT_EQ(tm.row(24).substr(30, 17), "Press Any Key ...");
    EXPECT_EQ(attr(tm, 3, 33), 0x70);

    tm.send_text(" ");
    ASSERT_TRUE(tm.wait_for("BILLING MAIN MENU"));
    TerminalGrid grid = tm.cells();
    EXPECT_EQ(grid.row_text(1).substr(1, 21), "Harbor Light Services");
    EXPECT_EQ(grid.row_text(1).substr(64, 15), "Today: 01/07/93");
    EXPECT_EQ(grid.at(25, 2).glyph, "\u221a");
    EXPECT_EQ(grid.row_text(25).substr(61, 20), "Ver. S1.0 - 01/07/93");
    // The main menu's outer rectangle, rows 6 to 19 and columns 11 to 40, double-framed.
    EXPECT_EQ(grid.at(6, 11).glyph, "\u2554");
    EXPECT_EQ(grid.at(6, 40).glyph, "\u2557");
    EXPECT_EQ(grid.at(19, 11).glyph, "\u255a");
    EXPECT_EQ(grid.at(19, 40).glyph, "\u255d");
    EXPECT_EQ(grid.at(12, 11).glyph, "\u2551");
    // The high hex digit is the background and the low one the foreground: 0x1E is 1, blue, under
    // 14, yellow.
    EXPECT_EQ(pc_attribute(grid.at(6, 11)), 0x1E);   // frame in yellow on blue
    EXPECT_EQ(pc_attribute(grid.at(9, 15)), 0x17);   // items light grey on blue
    EXPECT_EQ(pc_attribute(grid.at(9, 14)), 0x1E);   // hot key letter
    EXPECT_EQ(pc_attribute(grid.at(8, 15)), 0x71);   // the bar
    EXPECT_EQ(pc_attribute(grid.at(10, 41)), 0x08);  // shadow
    EXPECT_EQ(pc_attribute(grid.at(1, 2)), 0x70);

    tm.send_text("r");  // a hot key in lower case opens the receipts menu
    ASSERT_TRUE(tm.wait_for("RECEIPTS MENU"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("RECEIPTS MENU"));
    EXPECT_EQ(attr(tm, 9, 15), 0x71);  // the bar stayed on RECEIPTS

    tm.send_text("X");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    ASSERT_TRUE(tm.wait_for("Thank You for using TALLYON"));
    // The message is 27 characters long, so a line of 54 holds it in columns 28 to 54. The wait
    // before the loop makes sure there is such a line to measure.
    for (const std::string& line : tm.lines()) {
        if (line.find("Thank You") == std::string::npos) continue;
        EXPECT_EQ(line.size(), 54u);  // right-aligned to column 54
    }
}

// The table is there but has no row, so the program gets past its title screen and paints the
// header with a notice in place of the company's name.
TEST(Program, WithoutACompanyTheProgramSaysSoAndEnds) {
    DataDir data;
    data.sql("DELETE FROM COMPANY");
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(tm.wait_for("Press Any Key ..."));
    tm.send_text(" ");
    ASSERT_TRUE(tm.wait_for("NOT IMPLEMENTED"));
    TerminalGrid grid = tm.cells();
    EXPECT_EQ(grid.row_text(1).substr(1, 25), "## NO COMPANY SELECTED ##");
    EXPECT_TRUE(grid.at(1, 2).blink);
    // The mask drops the top bit, which stands for blinking and is checked on its own in the line
    // before.
    EXPECT_EQ(pc_attribute(grid.at(1, 2)) & 0x7F, 0x75);  // magenta on light grey
    EXPECT_NE(grid.row_text(20).find("$$$ ERROR 45 / 0 $$$"), std::string::npos);
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    EXPECT_TRUE(tm.wait_for("Thank You for using TALLYON"));
}

TEST(Program, AMissingTableEndsWithTheFileManagerStatus) {
    DataDir data;
    data.sql("DROP TABLE COMPANY");
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(tm.wait_for("FILE SYSTEM ERROR- Application Aborted"));
    EXPECT_NE(tm.row(20).find("$$$ ERROR 1 / "), std::string::npos);
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    ASSERT_TRUE(tm.wait_for("FATAL ERROR - File Manager # 2"));
    ASSERT_TRUE(tm.wait_for("Table COMPANY is not in the database " + data.database()));
    EXPECT_NE(tm.screen().find("Books are made with the setup tool: tallyon-setup DIR --company \"NAME\""),
              std::string::npos)
        << tm.screen();
}

// The wrong table does not stop the start: the main menu comes up, and the error shows only once
// customer maintenance is chosen. Here tax_rate is the eighth column, INTEGER instead of REAL,
// which is what the last message must say.
TEST(Program, ATableUnlikeItsRecordLayoutIsNamedAfterTheFatalError) {
    DataDir data;
    data.sql("DROP TABLE TK_SCCUS;"
             "CREATE TABLE TK_SCCUS (number TEXT NOT NULL PRIMARY KEY, name TEXT, address TEXT, city TEXT,"
             " state TEXT, zip TEXT, phone TEXT, tax_rate INTEGER, repeat_service_code TEXT,"
             " repeat_quantity REAL, repeat_amount REAL) WITHOUT ROWID");
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("M");
    ASSERT_TRUE(tm.wait_for("CUSTOMER MAINTENANCE"));
    tm.send_text("C");
    ASSERT_TRUE(tm.wait_for("FILE SYSTEM ERROR- Application Aborted"));
    EXPECT_NE(tm.row(20).find("$$$ ERROR 1 / 14 $$$"), std::string::npos);
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    ASSERT_TRUE(tm.wait_for("FATAL ERROR - File Manager # 14"));
    EXPECT_TRUE(tm.wait_for("Table TK_SCCUS: column 8 \"tax_rate\" is declared INTEGER, the program needs REAL"));
}

TEST(Program, ConfiguredAttentionColourBlinksLightRed) {
    DataDir data;
    // Without a company the header shows its notice in the attention colour, which makes the
    // setting visible.
    data.sql("DELETE FROM COMPANY");
    {
        std::FILE* ini = std::fopen((data.path() / "BILL.INI").c_str(), "w");
        std::fputs("// colours\nc_attntxt = 12\n", ini);
        std::fclose(ini);
    }
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(tm.wait_for("Press Any Key ..."));
    tm.send_text(" ");
    ASSERT_TRUE(tm.wait_for("NOT IMPLEMENTED"));
    TerminalGrid grid = tm.cells();
    EXPECT_TRUE(grid.at(1, 2).blink);
    // 12 is hex C, so only the foreground digit differs from the 0x75 of the unconfigured notice;
    // the light grey background stays.
    EXPECT_EQ(pc_attribute(grid.at(1, 2)) & 0x7F, 0x7C);
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_exit());
}

}  // namespace
