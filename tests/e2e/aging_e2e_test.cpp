/*
 * Drives the program through a terminal session and checks its aging report, in the printer file
 * and on the screen, and the removal of sort files left by a killed run. Each test makes its own
 * data directory and waits for a text on the screen before it sends the next keys, because the
 * program redraws in its own time. Printed output is compared byte for byte with golden texts, so
 * the order of the runs matters: each one adds to the same file.
 */
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data_dir.h"
#include "golden.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

// The line-drawing character in front ties a match to the title set in the menu's frame, not to
// the same words elsewhere on the screen.
const char* const REPORTS_MENU_FRAME = "\u2500REPORTS MENU";

// Binary mode leaves line ends and control bytes as they are, which the byte comparison needs. A
// file that cannot be opened gives an empty text.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// AGING REPORT on the reports menu, to the printer, aged on the day offered; returns once
// the run is back at the menu, by which time its print job has ended.
void print_aging_report(TmuxSession& tm, const std::string& grouping) {
    tm.send_text("a");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("Date to Age From: 01/07/93"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("GROUP REPORT BY: 1=DATE 2=CUSTOMER"));
    tm.send_text(grouping);
    // The menu's frame alone does not count: the selection box and the report's heading must be
    // gone from that same screen. Joining the rows with line breaks keeps a text from matching
    // across two rows.
    ASSERT_TRUE(tm.wait_until(
        [](const std::vector<std::string>& lines) {
            std::string screen;
            for (const std::string& line : lines) screen += line + "\n";
            return screen.find(REPORTS_MENU_FRAME) != std::string::npos &&
                   screen.find("Report Selections") == std::string::npos &&
                   screen.find("Accounts Receivable Aging") == std::string::npos;
        },
        "the reports menu after the run"));
}

TEST(AgingEndToEnd, TheAgingReportChosenThroughTheMenusIsPrintedToPrinterTxt) {
    DataDir data;
    data.sql(golden_book_sql("aging"));
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("o");
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));
    print_aging_report(tm, "1");
    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"), golden_printer_bytes("aging_by_date"));
    print_aging_report(tm, "2");
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(REPORTS_MENU_FRAME));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    // The second run appends, so the file holds both reports in the order they were run.
    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"),
              golden_printer_bytes("aging_by_date") + golden_printer_bytes("aging_by_customer"));
}

// On the screen the report waits at its end; Escape from the menu then leaves it.
TEST(AgingEndToEnd, TheAgingReportOnTheScreenWaitsForAKeyAtItsEnd) {
    DataDir data;
    data.sql(golden_book_sql("aging"));
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("o");
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));
    tm.send_text("a");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("s");
    ASSERT_TRUE(tm.wait_for("Date to Age From: 01/07/93"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("GROUP REPORT BY: 1=DATE 2=CUSTOMER"));
    tm.send_text("2");
    ASSERT_TRUE(tm.wait_for("    7 UNKNOWN              0.00        0.00       89.10        0.00       89.10"));
    // The last total is the sum of the four before it: 579.50 + 389.95 + 249.10 + 900.00 =
    // 2118.55.
    EXPECT_NE(tm.screen().find("TOTALS                   579.50      389.95      249.10      900.00     2118.55"),
              std::string::npos);
    EXPECT_NE(tm.row(3).find("Accounts Receivable Aging"), std::string::npos);
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_gone("Accounts Receivable Aging"));
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(REPORTS_MENU_FRAME));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_FALSE(fs::exists(data.path() / "PRINTER.TXT"));
}

}  // namespace

namespace {

// Searching backwards from position 0 can match only at the start of the name, so this is a prefix
// test.
std::vector<std::string> sort_files_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("tallyon-sort.", 0) == 0 || name.rfind("tallyon-merge.", 0) == 0) names.push_back(name);
    }
    return names;
}

// Killed while a long report that sorts waits at its first page, the program leaves its
// merge file behind; the next program to start removes it.
TEST(AgingEndToEnd, TheSortFilesOfAKilledReportAreGoneAfterTheNextStart) {
    DataDir data("Harbor Light Services", "--bills 4000");  // more receipts than one sort block holds
    {
        TmuxSession killed(program_in(data));
        ASSERT_TRUE(reach_main_menu(killed));
        killed.send_text("o");
        ASSERT_TRUE(killed.wait_for(REPORTS_MENU_FRAME));
        killed.send_text("e");
        ASSERT_TRUE(killed.wait_for("Send Output to:"));
        killed.send_text("s");
        // Every receipt of the book, which is dated by the real clock.
        ASSERT_TRUE(killed.wait_for("Starting FROM Date : "));
        killed.send_text("01011990");
        killed.send_keys({"Enter"});
        ASSERT_TRUE(killed.wait_for("Ending   TO   Date : "));
        // The year needs four digits: by parse_date's rule two digits typed in 1993 reach no
        // further than 2013.
        killed.send_text("12312090");
        killed.send_keys({"Enter"});
        ASSERT_TRUE(killed.wait_for("DISCOUNTS   RECEIPT AMT"));
        // Looked up while the report waits at its first page: by then one merge file is left and
        // no sort blocks.
        std::vector<std::string> left = sort_files_in(data.path());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("tallyon-merge.", 0), 0u) << left[0];
        // SIGKILL cannot be caught, so the program gets no chance to clean up.
        killed.signal_program(SIGKILL);
        ASSERT_TRUE(killed.wait_exit());
    }
    // Still there after the kill, so its absence below is the work of the next start.
    EXPECT_EQ(sort_files_in(data.path()).size(), 1u);
    TmuxSession next(program_in(data));
    ASSERT_TRUE(reach_main_menu(next));
    EXPECT_EQ(sort_files_in(data.path()), std::vector<std::string>{});
    next.send_text("x");
    ASSERT_TRUE(next.wait_exit());
    EXPECT_EQ(next.exit_status(), 0);
}

}  // namespace
