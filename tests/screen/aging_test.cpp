#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golden.h"
#include "pdf_files.h"
#include "platform/printer.h"
#include "receivables_reports_fixture.h"
#include "reports/aging.h"
#include "reports/report_output.h"
#include "store/records.h"
#include "store/sort_block_limit.h"
#include "store/tables.h"

namespace fs = std::filesystem;

namespace {

class AgingReport : public ReceivablesReportTest {
protected:
    // The book of the aging cases, aged on 01/07/93 (tests/golden/books/aging.sql).
    void add_aging_book() { sql(golden_book_sql("aging")); }

    // The page heading of a printed aging report by date, up to the carriage return that
    // starts its first bill.
    static std::string printed_headings() { return golden_printer_bytes_before("aging_by_date", "\r10/09/92"); }

    // The report lines of the last printed run, from the first after the headings.
    std::string printed_body() const {
        size_t headings = printed_headings().size();
        return printed_.size() > headings ? printed_.substr(headings) : "";
    }
};

// On a PDF printer a report is one file, named after the report and the time it ran,
// holding its printed text page for page.
TEST_F(AgingReport, APrintedReportIsOnePdfFile) {
    add_aging_book();
    const fs::path folder = dir_ / "reports";
    {
        PrintingToPdf pdf(folder, &printed_);
        captured_ = false;
        run(aging_report, "p{Enter}1");
    }
    const std::string file = "accounts-receivable-aging-1993-01-07-1015.pdf";
    EXPECT_EQ(names_in(folder), std::vector<std::string>{file});
    const std::string printed = golden_printer_bytes("aging_by_date");
    EXPECT_EQ(pdf_page_count(folder / file), int(std::count(printed.begin(), printed.end(), '\f')));
    EXPECT_EQ(pdf_page_texts(folder / file), printed_page_texts(printed));
    EXPECT_NE(pdf_info(folder / file).find("Title:           Accounts Receivable Aging\n"), std::string::npos);
}

TEST_F(AgingReport, TheTitleAndTheSelectionsWindowAndTheirColours) {
    fill_pattern();
    run(aging_report, "s{Dump}{DumpAttr}{Enter}{Dump}{Esc}");
    EXPECT_TRUE(screen_is_pattern());
    EXPECT_EQ(dumped_row(0, 3).substr(27, 25), "Accounts Receivable Aging");
    std::vector<std::string> lines = dump_lines();
    EXPECT_EQ(dumped_attr(lines, first_line_ + 25, 3, 28), "0E") << "C_HLTTXT on C_REPORT";
    // The selections window: interior rows 8 to 12 from column 10, titled in its frame.
    EXPECT_EQ(dumped_row(0, 7).substr(10, 17), "Report Selections");
    EXPECT_EQ(dumped_row(0, 9).substr(13, 26), "Date to Age From: 01/07/93");  // the field with its cursor
    EXPECT_EQ(dumped_attr(lines, first_line_ + 25, 9, 14), "1F") << "C_EDITTXT on C_SELECT";
    EXPECT_EQ(dumped_row(2, 11).substr(13, 35), "GROUP REPORT BY: 1=DATE 2=CUSTOMER ");
}

TEST_F(AgingReport, EscapeAtEitherSelectionEndsWithoutOutputOrKeyWait) {
    add_aging_book();
    for (const char* keys : {"p{Esc}", "p{Enter}{Esc}", "p{Enter}x3{F1}{Esc}", "s{Esc}", "s{Enter}{Esc}"}) {
        SCOPED_TRACE(keys);
        printed_.clear();
        run(aging_report, keys);
        EXPECT_EQ(printed_, keys[0] == 'p' ? "\r" : "");
    }
}

TEST_F(AgingReport, AnInvalidAgingDateIsRefusedAndEditedAgain) {
    add_aging_book();
    run(aging_report, "s13/45/93{Enter}{Dump}{Enter}12/31/92{Enter}{Dump}1{Enter}");
    EXPECT_EQ(error_shown(0), padded(" INVALID DATE - Must be MM/DD/YY -or- MMDDYY", 70));
    EXPECT_EQ(dumped_row(1, 9).substr(13, 28), "Date to Age From: 12/31/92  ");
    // Aged on 12/31/92 nothing dated in January is collected, every bill is a week younger
    // and the receipt of 01/07/93 is added back to bill 109.
    printed_.clear();
    run(aging_report, "p12/31/92{Enter}1");
    EXPECT_EQ(printed_body(), "\r10/09/92 Casco Bay Realty    107                            900.00\n"
                              "\r10/10/92 Old Port Bakery     106                             89.10\n"
                              "\r11/08/92 acme Dental Group   105                 160.00\n"
                              "\r11/09/92 Casco Bay Realty    104                  59.95\n"
                              "\r11/23/92 acme Dental Group   109                 300.00\n"
                              "\r12/08/92 Westbrook Marina    103     130.00\n"
                              "\r12/09/92 acme Dental Group   102     229.50\n"
                              "\r12/28/92 Westbrook Marina    108     250.00\n"
                              "\r                                ----------- ----------- ----------- -----------\n"
                              "\rTOTALS          [    2118.55]        609.50      519.95      989.10        0.00\n"
                              "\r\f");
}

// A bill of 32768 days or more is as overdue as one of 90: none is left out or taken for
// a newer one.
TEST_F(AgingReport, ABillIsAgedInFullDaysHoweverOld) {
    add_book_bill(201, 1, "Westbrook Marina", "04/23/1903", 1.00, 1.00);  // 32767 days
    add_book_bill(202, 1, "Westbrook Marina", "04/22/1903", 2.00, 2.00);  // 32768
    add_book_bill(203, 1, "Westbrook Marina", "08/03/1813", 4.00, 4.00);  // 65536
    add_book_bill(204, 1, "Westbrook Marina", "08/02/1813", 8.00, 8.00);  // 65537
    run(aging_report, "p{Enter}1");
    EXPECT_EQ(printed_body(), "\r08/02/13 Westbrook Marina    204                                           8.00\n"
                              "\r08/03/13 Westbrook Marina    203                                           4.00\n"
                              "\r04/22/03 Westbrook Marina    202                                           2.00\n"
                              "\r04/23/03 Westbrook Marina    201                                           1.00\n"
                              "\r                                ----------- ----------- ----------- -----------\n"
                              "\rTOTALS          [      15.00]          0.00        0.00        0.00       15.00\n"
                              "\r\f");
}

TEST_F(AgingReport, NoBillOnOrBeforeTheAgingDateGivesError38AfterTheHeadings) {
    add_aging_book();
    run(aging_report, "p10/08/92{Enter}1{Enter}");
    std::string headings = printed_headings();
    std::string dated = headings;
    dated.replace(dated.find("01/07/93", 10), 8, "10/08/92");
    EXPECT_EQ(printed_, dated + "\r\f");
    run(aging_report, "s10/08/92{Enter}2{Dump}{Enter}{Dump}{Enter}");
    EXPECT_EQ(error_shown(0), padded(" NO RECORDS FITTING REPORT CRITERIA", 70));
    EXPECT_EQ(body_dumps()[1][6], std::string(80, ' '));  // below the headings nothing is shown
}

// Bills that count as collected but owe nothing give the headings and zero totals, and no error.
TEST_F(AgingReport, WhenEveryBillIsPaidOnlyTheHeadingsAndZeroTotalsArePrinted) {
    add_book_bill(110, 3, "Baxter Farms", "12/18/92", -50.00, -50.00);
    add_book_bill(112, 2, "acme Dental Group", "10/29/92", 80.00, 0.00, {{"11/28/92", 80.00, RECEIPT_PAYMENT}});
    add_book_bill(113, 2, "acme Dental Group", "10/30/92", 80.00, 0.004);
    run(aging_report, "p{Enter}2");
    EXPECT_EQ(printed_body(), "\r                    ----------- ----------- ----------- ----------- -----------\n"
                              "\rTOTALS                     0.00        0.00        0.00        0.00        0.00\n"
                              "\r\n"
                              "\r\f");
    run(aging_report, "s{Enter}1{Dump}{Enter}");
    EXPECT_EQ(body_dumps()[0][7],
              padded("TOTALS          [       0.00]          0.00        0.00        0.00        0.00", 80));
}

// The books order the bills: neither sort space nor sort files are needed.
TEST_F(AgingReport, NeedsNoSortSpaceNorSortFiles) {
    add_aging_book();
    sort_set_block_limit(0);
    if (fs::exists("/proc") && !std::ofstream("/proc/SORT0.$$$")) put_sort_files_in("/proc");
    run(aging_report, "p{Enter}1");
    EXPECT_EQ(printed_, golden_printer_bytes("aging_by_date"));
    printed_.clear();
    run(aging_report, "p{Enter}2");
    EXPECT_EQ(printed_, golden_printer_bytes("aging_by_customer"));
}

TEST_F(AgingReport, ALongReportContinuesUnderThePageHeading) {
    begin_transaction();
    for (long bill = 1; bill <= 60; ++bill) add_book_bill(bill, 1, "Westbrook Marina", "01/02/93", 1.00, 1.00);
    commit_transaction();
    run(aging_report, "p{Enter}1");
    size_t form_feed = printed_.find('\f');
    ASSERT_NE(form_feed, std::string::npos);
    std::string first_page = printed_.substr(0, form_feed);
    EXPECT_EQ(std::count(first_page.begin(), first_page.end(), '\n'), 6 + 53);  // heading rows, bills on lines 7 to 59
    std::string second_page = printed_.substr(form_feed + 1);
    EXPECT_EQ(second_page.substr(0, 8), "01/07/93");
    EXPECT_NE(second_page.find("Page  2\n\r"), std::string::npos);
    EXPECT_NE(second_page.find("AGING REPORT - AGING DATE: 01/07/93"), std::string::npos);
    EXPECT_EQ(std::count(second_page.begin(), second_page.end(), '\n'), 6 + 7 + 2);  // the last 7 bills, the totals
    EXPECT_NE(second_page.find("TOTALS          [      60.00]         60.00"), std::string::npos);
}

TEST_F(AgingReport, EscapeAbandonsTheReport) {
    add_aging_book();
    for (int i = 0; i < 30; ++i) add_book_bill(300 + i, 2, "acme Dental Group", "01/03/93", 1.00, 1.00);
    printed_.clear();
    run(aging_report, "p{Enter}1{Ahead}{Esc}");
    EXPECT_EQ(report_aborted, 1);
    EXPECT_EQ(printed_, "\r");
    run(aging_report, "s{Enter}1{Esc}");  // at the first page break: no more waits
    EXPECT_EQ(report_aborted, 1);
}

}  // namespace
