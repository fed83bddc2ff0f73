/*
 * Runs the customer, services and company lists from scripted keystrokes and checks what reaches
 * the printer and the screen. Each test gives run() a report function and a key string: "s" or "p"
 * picks screen or printer, the next keys answer the report's questions, and {Dump} captures the
 * screen part way. Printer bytes gather in printed_ across runs, so tests that print more than
 * once clear it in between. The cases cover layout, page breaks, empty tables, sort failures,
 * Escape at each stage, and the company record left behind.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "golden.h"
#include "platform/printer.h"
#include "report_fixture.h"
#include "reports/lists.h"
#include "reports/report_output.h"
#include "store/company.h"
#include "store/records.h"
#include "store/sort_block_limit.h"
#include "store/tables.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace fs = std::filesystem;

namespace {

// Every test starts from the same golden book, with its company loaded and made current.
class Lists : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        take_todays_date();
        parse_date(today_text, &today_date);
        sql(golden_book_sql("lists"));
        // The fetch fills company_rec, which the next line copies from; if it fails, the fatal
        // assertion keeps the test body from running.
        ASSERT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));  // the company as start-up loads it
        std::strcpy(current_company_code, company_rec.code);
    }
    static void add_full_customer(int number, const char* name, const char* address, const char* city, const char* zip,
                                  const char* phone, double tax_rate, const char* repeat_code, double amount,
                                  double quantity) {
        insert(SLOT_CUSTOMER, [&] {
            // The number is right-aligned with blanks, 20 becoming "  20", so up to 9999 text
            // order agrees with numeric order.
            std::snprintf(customer_rec.number, sizeof customer_rec.number, "%4d", number);
            std::strcpy(customer_rec.name, name);
            std::strcpy(customer_rec.address, address);
            std::strcpy(customer_rec.city, city);
            std::strcpy(customer_rec.state, "ME");
            std::strcpy(customer_rec.zip, zip);
            std::strcpy(customer_rec.phone, phone);
            customer_rec.tax_rate = tax_rate;
            std::strcpy(customer_rec.repeat_service_code, repeat_code);
            customer_rec.repeat_amount = amount;
            customer_rec.repeat_quantity = quantity;
        });
    }

    // The customer list's page heading as printed, up to its first customer.
    static std::string printed_headings() {
        return golden_printer_bytes_before("customer_list_by_number_short", "        1        Westbrook");
    }

    static void delete_every_customer() {
        open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
        // Setting first_pending before each read restarts at the first record. As that record has
        // just been deleted, the next read finds a new first one, until the table is empty and
        // next_record returns nonzero.
        for (first_pending = true; next_record(SLOT_CUSTOMER) == 0; first_pending = true)
            ASSERT_EQ(delete_record(SLOT_CUSTOMER), 0);
        close_table(SLOT_CUSTOMER);
    }
};

TEST_F(Lists, TheListsShowTheirTitlesAndTheSelectionsWindow) {
    const struct {
        void (*list)();
        const char* keys;
        const char* title;
    } lists[] = {
        {customer_list_report, "s{Dump}{DumpAttr}{Esc}", "Customer Report"},
        {services_list_report, "s{Dump}{DumpAttr}{Enter}", "Services Report"},
        {company_list_report, "s{Dump}{DumpAttr}{Enter}", "Companies List"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.title);
        // The pattern is laid down before the run and checked after it, so the report must put
        // back whatever it drew over.
        fill_pattern();
        run(list.list, list.keys);
        EXPECT_TRUE(screen_is_pattern());
        std::vector<std::string> lines = dump_lines();
        EXPECT_EQ(dumped_text(lines, first_line_, 3, 32, 16), padded(list.title, 16));
        // The character dump takes 25 lines, so the attribute dump that follows starts at
        // first_line_ + 25.
        EXPECT_EQ(dumped_attr(lines, first_line_ + 25, 3, 32), "0E") << "C_HLTTXT on C_REPORT";
    }
    // Two character dumps are taken here: the first at the sort question, the second, 25 lines
    // further on, after "1" has brought up the format question.
    run(customer_list_report, "s{Dump}1{Dump}{Esc}");
    std::vector<std::string> lines = dump_lines();
    // The selections window: interior from row 6, column 10.
    EXPECT_EQ(dumped_text(lines, first_line_, 5, 11, 17), "Report Selections");
    EXPECT_EQ(dumped_text(lines, first_line_, 7, 17, 35), "SORT CUSTOMERS BY: 1=NUMBER 2=NAME ");
    EXPECT_EQ(dumped_text(lines, first_line_ + 25, 9, 17, 34), "DO YOU WANT THE LONG FORMAT (Y/N)?");
}

TEST_F(Lists, EscapeAtEitherCustomerListQuestionEndsWithoutAKeyWait) {
    // Two cases escape at the sort question and two at the format question; x, 3 and F1 are not
    // valid answers and must not move the list on.
    for (const char* keys : {"p{Esc}", "px3{F1}{Esc}", "p2{Esc}", "p1x{Esc}"}) {
        SCOPED_TRACE(keys);
        printed_.clear();
        run(customer_list_report, keys);
        EXPECT_EQ(printed_, "\r");  // the opening return only: the real port sends nothing for it
    }
    // printed_ is not cleared first, so it still holds the "\r" of the last printer run, and the
    // screen run must add nothing.
    run(customer_list_report, "s1{Esc}");
    EXPECT_EQ(printed_, "\r");
}

TEST_F(Lists, EscapeAtTheOutputChoiceOpensNothing) {
    for (void (*list)() : {customer_list_report, services_list_report, company_list_report}) {
        fill_pattern();
        // Escape in place of "s" or "p" comes before the printer is opened, so not even the
        // opening return is sent.
        run(list, "{Esc}");
        EXPECT_TRUE(screen_is_pattern());
        EXPECT_EQ(printed_, "");
    }
}

TEST_F(Lists, ALongFormatCustomerMovesToANewPageWhenFewerThanEightLinesRemain) {
    // Nine more customers, 14 in all: lines 7 to 54 hold eight of them, and the ninth would
    // start on line 55, where 55 + 7 is past the page limit of 59.
    for (int number = 20; number < 29; ++number)
        add_full_customer(number, "Filler Customer", "", "", "", "", 0, "", 0, 0);
    run(customer_list_report, "p1y");
    size_t form_feed = printed_.find('\f');
    ASSERT_NE(form_feed, std::string::npos);
    std::string first_page = printed_.substr(0, form_feed);
    EXPECT_EQ(std::count(first_page.begin(), first_page.end(), '\n'), 6 + 8 * 6);  // heading rows, 8 customers
    EXPECT_EQ(printed_.compare(form_feed + 1, 8, "01/07/93"), 0);
    EXPECT_NE(printed_.find("Page  2\n\r"), std::string::npos);
    // The last 27 characters are the count line and its closing form feed; 14 is the book's own
    // five customers plus the nine added.
    EXPECT_EQ(printed_.substr(printed_.size() - 27), "    CUSTOMER COUNT =    14\f");
}

TEST_F(Lists, AnEmptyCustomerTableListsOnlyTheHeadings) {
    delete_every_customer();
    run(customer_list_report, "p1y");
    // No count line is printed for an empty table, only the form feed after the headings.
    EXPECT_EQ(printed_, printed_headings() + "\f");
}

// On the screen the error is seen over the headings; on the printer the headings are
// followed by the form feed and nothing else.
TEST_F(Lists, NoSortSpaceOrAMergeFailureEndsTheListAfterItsHeadings) {
    const std::string headings = printed_headings() + "\f";
    sort_set_block_limit(0);
    // The screen run needs one more {Enter} than the printer run below: the error waits for a key
    // on both, the end of the list only on the screen.
    run(customer_list_report, "s1n{Dump}{Enter}{Enter}");
    EXPECT_EQ(error_shown(0), padded(" SORT SPACE NOT AVAILABLE", 70));
    printed_.clear();
    run(customer_list_report, "p1n{Enter}");
    EXPECT_EQ(printed_, headings);

    // A small block fills with 299 names; its run cannot be written where no file can be made.
    if (!fs::exists("/proc") || std::ofstream("/proc/SORT0.$$$")) GTEST_SKIP() << "no directory refuses files";
    sort_set_block_limit(12288);
    put_sort_files_in("/proc");  // no sort file can be made there
    begin_transaction();
    // These 300 customers alone exceed the 299 names a block holds, so sorting by name has to
    // write a run to disk.
    for (int number = 1000; number < 1300; ++number)
        add_full_customer(number, "Filler Customer", "", "", "", "", 0, "", 0, 0);
    commit_transaction();
    run(customer_list_report, "s2n{Dump}{Enter}{Enter}");
    EXPECT_EQ(error_shown(0), padded(" MERGE ERROR", 70));
    printed_.clear();
    run(customer_list_report, "p2n{Enter}");
    EXPECT_EQ(printed_, headings);
}

TEST_F(Lists, EscapeWhilePrintingAbandonsAListWithoutItsEnd) {
    // The Escape typed ahead is seen before the next character is printed: the opening
    // return, or after the customer list's questions the page heading's first one.
    const struct {
        void (*list)();
        const char* keys;
        const char* printed;
    } cases[] = {
        {customer_list_report, "p1y{Ahead}{Esc}", "\r"},
        {services_list_report, "p{Ahead}{Esc}", ""},
        {company_list_report, "p{Ahead}{Esc}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        printed_.clear();
        run(c.list, c.keys);
        EXPECT_EQ(printed_, c.printed);
        // The flag tells an abandoned list from one that finished.
        EXPECT_EQ(report_aborted, 1);
    }
}

TEST_F(Lists, EscapeAtAScreenPageBreakEndsTheCustomerListAtOnce) {
    // Five long entries of six lines need 30 rows, more than the 25 on the screen, so the list
    // pauses part way and Escape answers that pause.
    run(customer_list_report, "s1y{Esc}");
    EXPECT_EQ(report_aborted, 1);
}

TEST_F(Lists, TheCurrentCompanyIsReadBackAfterTheCompanyList) {
    // The company list is ended three ways: printed in full, shown on the screen, and abandoned by
    // Escape. Each must leave company_rec holding the current company again.
    for (const char* keys : {"p", "s{Enter}", "p{Ahead}{Esc}"}) {
        SCOPED_TRACE(keys);
        run(company_list_report, keys);
        EXPECT_STREQ(company_rec.code, "TK_SC");
        // Fields beyond the code are compared too, so restoring the code alone would not pass.
        EXPECT_STREQ(company_rec.name, "Harbor Light Services");
        EXPECT_EQ(company_rec.next_bill_number, 101);
        EXPECT_EQ(company_rec.forms_type, 0);
    }
}

}  // namespace
