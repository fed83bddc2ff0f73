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

const char* const REPORTS_MENU_FRAME = "\u2500REPORTS MENU";  // the menu's frame, not the main menu's item
constexpr int BODY_FIRST_ROW = 4;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string without_trailing_blanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Waits until the body window (rows 4 to 25) shows the page as the golden case has it.
testing::AssertionResult shows_page(TmuxSession& tm, const std::vector<std::string>& page, const std::string& what) {
    return tm.wait_until(
        [&](const std::vector<std::string>& lines) {
            for (size_t row = 0; row < page.size(); ++row) {
                size_t at = BODY_FIRST_ROW - 1 + row;
                std::string shown = at < lines.size() ? lines[at] : "";
                if (without_trailing_blanks(shown) != without_trailing_blanks(page[row])) return false;
            }
            return true;
        },
        what);
}

// Answers the date dialog: the dates typed, or those it offers when empty.
void choose_dates(TmuxSession& tm, const std::string& from, const std::string& to) {
    ASSERT_TRUE(tm.wait_for("Starting FROM Date : "));
    if (!from.empty()) tm.send_text(from);
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for("Ending   TO   Date : "));
    if (!to.empty()) tm.send_text(to);
    tm.send_keys({"Enter"});
}

// Pages through a report on the screen with Enter, every page as its golden case shows it,
// until the reports menu is back.
void page_through(TmuxSession& tm, const std::string& golden, const std::string& title) {
    std::vector<std::vector<std::string>> pages = golden_screen_pages(golden);
    ASSERT_FALSE(pages.empty());
    for (size_t page = 0; page < pages.size(); ++page) {
        ASSERT_TRUE(shows_page(tm, pages[page], golden + " page " + std::to_string(page + 1)));
        tm.send_keys({"Enter"});
    }
    ASSERT_TRUE(tm.wait_gone(title));
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));
}

TEST(PeriodReportsEndToEnd, TwoReportsPagedOnTheScreenAndOnePrintedToPrinterTxt) {
    DataDir data;
    data.sql(golden_book_sql("period"));
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("o");
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));

    tm.send_text("b");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("s");
    ASSERT_TRUE(tm.wait_for("Full Bill Detail including line items (Y/N)?"));
    tm.send_text("y");
    choose_dates(tm, "12/1/92", "12/31/92");
    page_through(tm, "period_billing_detail", "Period Specific Billing Report");

    // The date dialog offers the period chosen last.
    tm.send_text("e");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_keys({"Enter"});
    choose_dates(tm, "", "");
    page_through(tm, "receipt_activity", "Receipt Activity Report");

    tm.send_text("i");
    ASSERT_TRUE(tm.wait_for("Send Output to:"));
    tm.send_text("p");
    ASSERT_TRUE(tm.wait_for("Profit Report or Tax Report (P/T)?"));
    tm.send_text("p");
    choose_dates(tm, "", "");
    ASSERT_TRUE(tm.wait_gone("Income Distribution Report"));
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));

    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(REPORTS_MENU_FRAME));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"), golden_printer_bytes("income_distribution_profit"));
}

}  // namespace
