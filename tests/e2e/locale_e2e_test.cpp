// The program on a real terminal under a locale that writes numbers with a decimal comma:
// prices and receipts are typed with a point and stored, shown and printed as typed. The
// key-script console never reads the locale, so only a terminal run shows this.
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data_dir.h"
#include "golden.h"
#include "tmux_session.h"
#include "typed_bills.h"

namespace fs = std::filesystem;

namespace {

const char* const GERMAN = "de_DE.UTF-8";

bool locale_installed(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(0));
    if (locale == locale_t(0)) return false;
    freelocale(locale);
    return true;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void type_field(TmuxSession& tm, const std::string& text) {
    if (!text.empty()) tm.send_text(text);
    tm.send_keys({"Enter"});
}

// Questions read their key after emptying the type-ahead: the key goes once they show.
void answer(TmuxSession& tm, const std::string& shown, const std::string& key) {
    ASSERT_TRUE(tm.wait_for(shown));
    tm.send_text(key);
}

TEST(DecimalCommaLocale, PricesAndReceiptsAreTypedStoredShownAndPrintedWithAPoint) {
    ASSERT_TRUE(locale_installed(GERMAN)) << GERMAN << " is not installed: generate it with locale-gen";
    DataDir data;
    data.sql(golden_book_sql("period"));
    TmuxOptions options = program_in(data);
    options.env = {{"LANG", GERMAN}, {"LC_ALL", GERMAN}};
    TmuxSession tm(options);
    ASSERT_TRUE(reach_main_menu(tm));

    // Bill 108 for a customer without tax: one and a half window cleanings at 12.50.
    answer(tm, "BILLING MAIN MENU", "b");
    ASSERT_TRUE(tm.wait_for("BILL NUMBER:"));
    tm.send_keys({"Enter"});
    ASSERT_TRUE(tm.wait_for_row(3, "BILL NUMBER:   108"));
    type_field(tm, "2");
    ASSERT_TRUE(tm.wait_for("Casco Bay Realty"));
    type_field(tm, "");
    type_field(tm, "PO-DE");
    ASSERT_TRUE(wait_for_mark(tm, 11, CURSOR_MARK));
    type_field(tm, "1.5");
    type_field(tm, "250");
    type_field(tm, "");
    type_field(tm, "12.50");  // the first key typed replaces the price offered
    type_field(tm, "");
    ASSERT_TRUE(wait_for_mark(tm, 11, CONFIRM_MARK));
    EXPECT_NE(tm.row(11).find("   1.50   250   Window cleaning"), std::string::npos) << tm.screen();
    EXPECT_NE(tm.row(11).find("12.50     0.00      18.75"), std::string::npos) << tm.screen();
    tm.send_keys({"Enter"});
    ASSERT_TRUE(wait_for_mark(tm, 12, CURSOR_MARK));
    ASSERT_TRUE(tm.wait_for_row(9, "Bill TOTAL:       18.75"));
    tm.send_keys({"Escape"});
    answer(tm, "Is This Bill Completed (Y/N)?", "y");
    ASSERT_TRUE(tm.wait_gone("Is This Bill Completed (Y/N)?"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("BILL NUMBER:"));

    // A receipt of 7.25 on it, without a discount.
    answer(tm, "BILLING MAIN MENU", "r");
    answer(tm, "RECEIPTS MENU", "r");
    ASSERT_TRUE(tm.wait_for_row(7, "Bill Number: \u2588"));
    type_field(tm, "108");
    ASSERT_TRUE(tm.wait_for_row(12, "Current Balance ..........        18.75"));
    type_field(tm, "");
    type_field(tm, "7.25");
    type_field(tm, "");
    ASSERT_TRUE(tm.wait_for_row(15, "Receipt Amount ...........         7.25"));
    ASSERT_TRUE(tm.wait_for_row(17, "New Balance ..............        11.50"));
    answer(tm, "Record This Receipt (Y/N)?", "y");
    ASSERT_TRUE(tm.wait_for_row(7, "Bill Number: \u2588"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("Receipt Amount"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("RECEIPTS MENU"));

    // December's income report on the printer, as the golden case writes its figures.
    answer(tm, "BILLING MAIN MENU", "o");
    ASSERT_TRUE(tm.wait_for("\u2500REPORTS MENU"));
    tm.send_text("i");
    answer(tm, "Send Output to:", "p");
    answer(tm, "Profit Report or Tax Report (P/T)?", "p");
    ASSERT_TRUE(tm.wait_for("Starting FROM Date : "));
    type_field(tm, "12/1/92");
    ASSERT_TRUE(tm.wait_for("Ending   TO   Date : "));
    type_field(tm, "12/31/92");
    ASSERT_TRUE(tm.wait_gone("Income Distribution Report"));
    ASSERT_TRUE(tm.wait_for("\u2500REPORTS MENU"));
    tm.send_keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("\u2500REPORTS MENU"));
    tm.send_text("x");
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 0);

    EXPECT_EQ(contents(data.path() / "PRINTER.TXT"), golden_printer_bytes("income_distribution_profit"));
    EXPECT_EQ(data.query("SELECT quantity || '|' || price || '|' || tax || '|' || extension FROM TK_SCBLN "
                         "WHERE line_key = '0010800'"),
              "1.5|12.5|0.0|18.75");
    EXPECT_EQ(data.query("SELECT bill_amount || '|' || tax_amount || '|' || balance_due FROM TK_SCBHD "
                         "WHERE bill_number = '  108'"),
              "18.75|0.0|11.5");
    EXPECT_EQ(data.query("SELECT kind || '|' || amount FROM TK_SCREC WHERE receipt_key = '0010800'"), "0|7.25");
}

}  // namespace
