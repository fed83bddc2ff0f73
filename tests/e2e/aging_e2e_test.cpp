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
#include "platform/engine.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

const char* const REPORTS_MENU_FRAME = "\u2500REPORTS MENU";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string day_number(int month, int day, int year) {
    int32_t date = 0;
    engine_encode_date(month, day, year, &date);
    return std::to_string(date);
}

void add_bill(const DataDir& data, const char* bill, const char* customer, const char* ship_name,
              const std::string& date, double amount, double balance) {
    char values[256];
    std::snprintf(values, sizeof values, "'%s', '%s', '%s', '', '', '', '', 0.0, '', %s, 1, %.2f, 0.0, %.2f", bill,
                  customer, ship_name, date.c_str(), amount, balance);
    data.sql(std::string("INSERT INTO TK_SCBHD VALUES (") + values + ")");
}

void add_receipt(const DataDir& data, const char* key, int kind, const std::string& date, double amount) {
    char values[128];
    std::snprintf(values, sizeof values, "'%s', %d, %s, %.2f, 0, 0", key, kind, date.c_str(), amount);
    data.sql(std::string("INSERT INTO TK_SCREC VALUES (") + values + ")");
}

// The book of the aging golden files, aged on 01/07/93.
void add_aging_book(const DataDir& data) {
    data.sql("INSERT INTO TK_SCCUS VALUES ('   1', 'Westbrook Marina', '12 Pier Rd', 'Westbrook', 'ME', '04092', "
             "'', 0.0, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCCUS VALUES ('   2', 'acme Dental Group', '17 Commercial St', 'Portland', 'ME', "
             "'04101', '', 0.0, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCCUS VALUES ('   3', 'Baxter Farms', '480 Route 1', 'Scarborough', 'ME', '04074', "
             "'', 0.0, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCCUS VALUES ('   5', 'Casco Bay Realty Trust', '3 Fore St', 'Portland', 'ME', "
             "'04101', '', 0.0, '', 0.0, 0.0)");
    add_bill(data, "  101", "   1", "Westbrook Marina", day_number(1, 7, 1993), 100.00, 100.00);
    add_bill(data, "  102", "   2", "acme Dental Group", day_number(12, 9, 1992), 229.50, 229.50);
    add_bill(data, "  103", "   1", "Westbrook Marina", day_number(12, 8, 1992), 130.00, 130.00);
    add_bill(data, "  104", "   5", "Casco Bay Realty Trust", day_number(11, 9, 1992), 59.95, 59.95);
    add_bill(data, "  105", "   2", "acme Dental Group", day_number(11, 8, 1992), 160.00, 160.00);
    add_bill(data, "  106", "   7", "Old Port Bakery", day_number(10, 10, 1992), 89.10, 89.10);
    add_bill(data, "  107", "   5", "Casco Bay Realty Trust", day_number(10, 9, 1992), 900.00, 900.00);
    add_bill(data, "  108", "   1", "Westbrook Marina", day_number(12, 28, 1992), 250.00, 0.00);
    add_receipt(data, "0010800", 0, day_number(1, 10, 1993), 240.00);
    add_receipt(data, "0010801", 2, day_number(1, 10, 1993), 10.00);
    add_bill(data, "  109", "   2", "acme Dental Group", day_number(11, 23, 1992), 300.00, 200.00);
    add_receipt(data, "0010900", 0, day_number(1, 7, 1993), 100.00);
    add_bill(data, "  110", "   3", "Baxter Farms", day_number(12, 18, 1992), -50.00, -50.00);
    add_bill(data, "  111", "   1", "Westbrook Marina", day_number(1, 8, 1993), 75.00, 75.00);
    add_bill(data, "  112", "   2", "acme Dental Group", day_number(10, 29, 1992), 80.00, 0.00);
    add_receipt(data, "0011200", 0, day_number(11, 28, 1992), 80.00);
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
    add_aging_book(data);
    TmuxSession tm(program_in(data));
    ASSERT_TRUE(reach_main_menu(tm));
    tm.send_text("o");
    ASSERT_TRUE(tm.wait_for(REPORTS_MENU_FRAME));
    print_aging_report(tm, "1");
    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"), golden_printer_bytes("aging_by_date.printer.txt"));
    print_aging_report(tm, "2");
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(REPORTS_MENU_FRAME));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);
    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"), golden_printer_bytes("aging_by_date.printer.txt") +
                                                         golden_printer_bytes("aging_by_customer.printer.txt"));
}

// On the screen the report waits at its end; Escape from the menu then leaves it.
TEST(AgingEndToEnd, TheAgingReportOnTheScreenWaitsForAKeyAtItsEnd) {
    DataDir data;
    add_aging_book(data);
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

std::vector<std::string> sort_files_in(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("tallyon-sort.", 0) == 0 || name.rfind("tallyon-merge.", 0) == 0) names.push_back(name);
    }
    return names;
}

// Killed while a long report waits at its first page, the program leaves its merge file
// behind; the next program to start removes it.
TEST(AgingEndToEnd, TheSortFilesOfAKilledReportAreGoneAfterTheNextStart) {
    DataDir data("Harbor Light Services", "--bills 4000");  // more bills than one sort block holds
    {
        TmuxSession killed(program_in(data));
        ASSERT_TRUE(reach_main_menu(killed));
        killed.send_text("o");
        ASSERT_TRUE(killed.wait_for(REPORTS_MENU_FRAME));
        killed.send_text("a");
        ASSERT_TRUE(killed.wait_for("Send Output to:"));
        killed.send_text("s");
        ASSERT_TRUE(killed.wait_for("Date to Age From: 01/07/93"));
        killed.send_text("12312090");  // after every bill of the book, which is dated by the real clock
        killed.send_keys({"Enter"});
        ASSERT_TRUE(killed.wait_for("GROUP REPORT BY: 1=DATE 2=CUSTOMER"));
        killed.send_text("1");
        ASSERT_TRUE(killed.wait_for("AGING REPORT - AGING DATE: 12/31/90"));
        std::vector<std::string> left = sort_files_in(data.path());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].rfind("tallyon-merge.", 0), 0u) << left[0];
        killed.signal_program(SIGKILL);
        ASSERT_TRUE(killed.wait_exit());
    }
    EXPECT_EQ(sort_files_in(data.path()).size(), 1u);
    TmuxSession next(program_in(data));
    ASSERT_TRUE(reach_main_menu(next));
    EXPECT_EQ(sort_files_in(data.path()), std::vector<std::string>{});
    next.send_text("x");
    ASSERT_TRUE(next.wait_exit());
    EXPECT_EQ(next.exit_status(), 0);
}

}  // namespace
