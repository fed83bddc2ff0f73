#include <string>
#include <vector>

#include "app/menus.h"
#include "billing/credit_bills.h"
#include "billing/receipt_editing.h"
#include "billing/receipts.h"
#include "billing/repeat_billing.h"
#include "platform/console.h"
#include "reports/aging.h"
#include "reports/income_distribution.h"
#include "reports/invoices.h"
#include "reports/period_reports.h"
#include "reports/receipt_reports.h"
#include "reports/statements.h"
#include "screen_fixture.h"
#include "ui/colours.h"
#include "ui/screen.h"

namespace {

class Menus : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        hot_key_colour = scheme.C_HLTTXT;
        runs.clear();
    }
    static std::vector<std::string> runs;
    static int frame_attr_during_run;
};

std::vector<std::string> Menus::runs;
int Menus::frame_attr_during_run = -1;

// The test menu: three items whose actions record that they ran and what the frame
// looked like meanwhile.
void record_alpha();
void record_beta();
void record_gamma();

const MenuItem test_items[] = {
    {'A', "ALPHA", record_alpha}, {'B', "A BETA ITEM", record_beta},
    {'G', "GAMMA", record_gamma}, {'Q', "QUIT", nullptr},
    {0, nullptr, nullptr},
};

struct Recorder : Menus {
    static void push(const char* name) {
        runs.push_back(name);
        frame_attr_during_run = cell_attr(5, 10);
    }
};

void record_alpha() { Recorder::push("alpha"); }
void record_beta() { Recorder::push("beta"); }
void record_gamma() { Recorder::push("gamma"); }

// The interior starts at row 6, column 11; the outer rectangle is rows 5..12, columns 10..27.
void run_test_menu() { run_menu(test_items, 6, 11, scheme.C_MUTXT, scheme.C_MENUS, 1, "TEST"); }

TEST_F(Menus, LayoutBarAndHotKeyLetters) {
    keys("{Dump}{DumpAttr}{Esc}");
    fill_pattern();
    run_test_menu();
    EXPECT_TRUE(screen_is_pattern());
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    auto attr = [&](int row, int col) { return dumped_attr(lines, 25, row, col); };
    // Bar: 11 cells (the longest label) from the third interior column, reversed.
    EXPECT_EQ(attr(7, 12), "17");  // second blank column, in the menu colours
    EXPECT_EQ(attr(7, 13), "7E");  // the hot key A on the bar: yellow on light grey
    EXPECT_EQ(attr(7, 14), "71");
    EXPECT_EQ(attr(7, 23), "71");
    EXPECT_EQ(attr(7, 24), "17");
    // Second item: its key letter B is the third character of "A BETA ITEM".
    EXPECT_EQ(attr(8, 13), "17");
    EXPECT_EQ(attr(8, 15), "1E");
    EXPECT_EQ(attr(5, 10), "1E");  // frame in the highlight colour
    EXPECT_NE(lines[4].find("TEST"), std::string::npos);
    EXPECT_EQ(attr(6, 28), "08");  // shadow right of the outer column 27
}

TEST_F(Menus, HotKeysRunAtOnceInEitherCaseAndEnterRunsTheBar) {
    keys("g{Enter}b{Up}{Enter}{Esc}");
    run_test_menu();
    EXPECT_EQ(runs, (std::vector<std::string>{"gamma", "gamma", "beta", "alpha"}));
}

TEST_F(Menus, UpAndDownWrap) {
    keys("{Up}{Up}{Enter}{Down}{Down}{Enter}{Esc}");
    run_test_menu();
    // Up from ALPHA goes to QUIT, Up again to GAMMA; Down twice from GAMMA wraps to ALPHA.
    EXPECT_EQ(runs, (std::vector<std::string>{"gamma", "alpha"}));
}

TEST_F(Menus, AnItemWithoutActionClosesTheMenu) {
    keys("q");
    run_test_menu();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(window_table[1].bottom, 0);
}

TEST_F(Menus, OtherKeysAreIgnoredSilently) {
    keys("z9{F1}{PgDn} {Esc}");
    run_test_menu();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(bells(), 0);
}

TEST_F(Menus, FrameShowsPlainColoursWhileAnActionRuns) {
    keys("a{DumpAttr}{Esc}");
    run_test_menu();
    EXPECT_EQ(frame_attr_during_run, 0x17);
    EXPECT_EQ(dumped_attr(dump_lines(), 0, 5, 10), "1E");  // highlighted again after it returned
}

TEST_F(Menus, MainMenuOuterRectangleAndLetters) {
    keys("{Dump}{DumpAttr}{Esc}");
    billing_main_menu();
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[5].find("\u2554"), 10u);  // row 6: double top-left corner in column 11
    EXPECT_NE(lines[5].find("BILLING MAIN MENU"), std::string::npos);
    EXPECT_EQ(lines[18].find("\u255a"), 10u);  // row 19: bottom-left corner
    auto attr = [&](int row, int col) { return dumped_attr(lines, 25, row, col); };
    EXPECT_EQ(attr(12, 18), "1E");  // SELECT COMPANY: its fifth letter, the C
    EXPECT_EQ(attr(12, 14), "17");
    EXPECT_EQ(attr(15, 17), "1E");  // REPORTS MENU: the O
    EXPECT_EQ(attr(17, 15), "1E");  // EXIT TO DOS: the X
    EXPECT_EQ(attr(8, 14), "7E");   // the bar, 23 cells from column 14
    EXPECT_EQ(attr(8, 36), "71");
    EXPECT_EQ(attr(8, 37), "17");
}

TEST_F(Menus, EscapeInASubmenuKeepsTheParentBar) {
    keys("{Down}{Enter}{Dump}{Esc}{Dump}{DumpAttr}{Esc}");
    billing_main_menu();
    auto lines = dump_lines();
    ASSERT_EQ(lines.size(), 75u);
    std::string with_submenu, without;
    for (int r = 0; r < 25; ++r) with_submenu += lines[size_t(r)], without += lines[size_t(25 + r)];
    EXPECT_NE(with_submenu.find("RECEIPTS MENU"), std::string::npos);
    EXPECT_EQ(without.find("RECEIPTS MENU"), std::string::npos);
    EXPECT_EQ(dumped_attr(lines, 50, 9, 15), "71");  // the bar still on RECEIPTS
    EXPECT_EQ(dumped_attr(lines, 50, 8, 15), "17");
}

TEST_F(Menus, ReceivablesItemsRunTheirScreens) {
    EXPECT_EQ(receipts_menu_items[0].action, &enter_receipts);
    EXPECT_EQ(receipts_menu_items[1].action, &adjust_receipts);
    EXPECT_EQ(receipts_menu_items[2].action, &credit_bill_application);
    EXPECT_EQ(main_menu_items[5].action, &generate_repeat_bills);
    EXPECT_STREQ(main_menu_items[5].label, "GENERATE REPEAT BILLING");
}

TEST_F(Menus, PrintReprintBillsRunsInvoicePrinting) {
    EXPECT_EQ(main_menu_items[2].action, &invoice_printing);
    EXPECT_STREQ(main_menu_items[2].label, "PRINT/REPRINT BILLS");
}

TEST_F(Menus, PeriodReportItemsRunTheirReports) {
    EXPECT_EQ(reports_menu_items[1].action, &period_billing_report);
    EXPECT_EQ(reports_menu_items[5].action, &income_distribution_report);
    EXPECT_EQ(reports_menu_items[6].action, &receipt_activity_report);
    EXPECT_EQ(reports_menu_items[7].action, &credit_allocation_report);
    EXPECT_EQ(reports_menu_items[8].action, &tax_billed_report);
    EXPECT_STREQ(reports_menu_items[8].label, "TAX BILLED REPORT");
}

TEST_F(Menus, StatementsAgingAndCustomerReviewRunTheirReports) {
    EXPECT_STREQ(main_menu_items[3].label, "STATEMENTS");
    EXPECT_EQ(main_menu_items[3].action, &statements);
    EXPECT_STREQ(reports_menu_items[0].label, "AGING REPORT");
    EXPECT_EQ(reports_menu_items[0].action, &aging_report);
    EXPECT_STREQ(reports_menu_items[4].label, "CUSTOMER REVIEW");
    EXPECT_EQ(reports_menu_items[4].action, &customer_review);
}

}  // namespace
