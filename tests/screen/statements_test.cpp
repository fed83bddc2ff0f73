#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "golden.h"
#include "pdf_files.h"
#include "platform/printer.h"
#include "receivables_reports_fixture.h"
#include "reports/report_output.h"
#include "reports/statements.h"
#include "store/records.h"
#include "store/sort_block_limit.h"
#include "store/tables.h"

namespace fs = std::filesystem;

namespace {

class Statements : public ReceivablesReportTest {
protected:
    // The book of the statements case, for customers 2 to 5 and 12/01/92 to 01/07/93
    // (tests/golden/books/statements.sql).
    void add_statement_book() { sql(golden_book_sql("statements")); }

    // The statement of customer 5 as the golden case prints it second, made the first of a
    // run: after the opening carriage return, without the form feed and the blank before it.
    static std::string customer_5_statement() {
        std::string all = golden_printer_bytes("statements");
        return std::string(1, '\r').append(all.substr(all.find("\f           Harbor") + 2));
    }
};

const char* const PERIOD_KEYS = "12/01/92{Enter}01/07/93{Enter}";

// On a PDF printer every customer's statement is a file of its own, named by the customer
// and the last day of the period, holding that customer's pages of the printed text: the
// second begins after the form feed that ends the first, with its blank.
TEST_F(Statements, EachCustomersStatementIsAPdfFileOfItsOwn) {
    add_statement_book();
    const fs::path folder = dir_ / "statements";
    const std::string all = golden_printer_bytes("statements");
    const size_t second = all.find("\f           Harbor") + 1;
    const struct {
        const char* keys;
        const char* file;
        std::string printed;
    } cases[] = {
        {"p2{Enter}5{Enter}", "statement-0002-1993-01-07.pdf", all.substr(0, second)},
        {"", "statement-0005-1993-01-07.pdf", all.substr(second)},
    };
    {
        PrintingToPdf pdf(folder, &printed_);
        captured_ = false;
        run(statements, std::string(cases[0].keys) + PERIOD_KEYS);
    }
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{cases[0].file, cases[1].file}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(pdf_page_count(folder / c.file), int(std::count(c.printed.begin(), c.printed.end(), '\f')));
        EXPECT_EQ(pdf_page_texts(folder / c.file), printed_page_texts(c.printed));
    }
    const std::string info = pdf_info(folder / cases[1].file);
    EXPECT_NE(info.find("Title:           Statement of account of customer 5 to 1993-01-07\n"), std::string::npos)
        << info;
    EXPECT_NE(info.find("Author:          Harbor Light Services\n"), std::string::npos) << info;
}

TEST_F(Statements, TheTitleAndTheDialogs) {
    fill_pattern();
    run(statements, "s{Dump}{DumpAttr}2{Enter}5{Enter}{Dump}{Esc}");
    EXPECT_TRUE(screen_is_pattern());
    EXPECT_EQ(dumped_row(0, 3).substr(29, 19), "Customer Statements");
    std::vector<std::string> lines = dump_lines();
    EXPECT_EQ(dumped_attr(lines, first_line_ + 25, 3, 30), "0E") << "C_HLTTXT on C_REPORT";
    EXPECT_NE(dumped_row(0, 17).find("Select A Number Range for CUSTOMERS"), std::string::npos);
    EXPECT_NE(dumped_row(2, 16).find("Dates Selection"), std::string::npos);
}

TEST_F(Statements, EscapeInEitherDialogEndsWithoutOutputOrKeyWait) {
    add_statement_book();
    for (const char* keys : {"p{Esc}", "p2{Enter}{Esc}", "p2{Enter}5{Enter}{Esc}",
                             "p2{Enter}5{Enter}12/01/92{Enter}{Esc}", "s2{Enter}5{Enter}12/01/92{Enter}{Esc}"}) {
        SCOPED_TRACE(keys);
        printed_.clear();
        run(statements, keys);
        EXPECT_EQ(printed_, keys[0] == 'p' ? "\r" : "");
    }
}

TEST_F(Statements, TheRangeIsInclusiveAndNothingInItGivesError38) {
    add_statement_book();
    run(statements, std::string("p6{Enter}6{Enter}") + PERIOD_KEYS);
    EXPECT_NE(printed_.find("    6      Old Port Bakery\n"), std::string::npos);
    EXPECT_NE(printed_.find("12/05/92      160               60.00\n"), std::string::npos);
    EXPECT_EQ(printed_.find("\f"), printed_.size() - 1) << "one statement, one page";
    printed_.clear();
    run(statements, std::string("p3{Enter}4{Enter}") + PERIOD_KEYS + "{Enter}");
    EXPECT_EQ(printed_, "\r\f");
    run(statements, std::string("s7{Enter}9999{Enter}") + PERIOD_KEYS + "{Dump}{Enter}{Dump}{Enter}");
    EXPECT_EQ(error_shown(0), padded(" NO RECORDS FITTING REPORT CRITERIA", 70));
    EXPECT_EQ(body_dumps()[1][0], std::string(80, ' '));
}

TEST_F(Statements, ACustomerMissingFromTheBooksHasAnEmptyNameAndAddress) {
    add_book_bill(700, 7, "Gone Away Ltd", "12/15/92", 12.50, 12.50);
    run(statements, std::string("p1{Enter}9999{Enter}") + PERIOD_KEYS);
    EXPECT_NE(printed_.find("\n\r\n\r    7      \n\r           \n\r           ,  \n\r\n\r\n\r  DATE    BILL NO."),
              std::string::npos);
}

// The books order the bills: neither sort space nor sort files are needed.
TEST_F(Statements, NeedNoSortSpaceNorSortFiles) {
    add_statement_book();
    sort_set_block_limit(0);
    if (fs::exists("/proc") && !std::ofstream("/proc/SORT0.$$$")) put_sort_files_in("/proc");
    run(statements, "p2{Enter}5{Enter}12/01/92{Enter}01/07/93{Enter}");
    EXPECT_EQ(printed_, golden_printer_bytes("statements"));
}

TEST_F(Statements, EscapeAbandonsTheRun) {
    add_statement_book();
    run(statements, std::string("s2{Enter}5{Enter}") + PERIOD_KEYS + "{Enter}{Esc}");  // at the second page break
    EXPECT_EQ(report_aborted, 1);
    printed_.clear();
    run(statements, std::string("p2{Enter}5{Enter}") + PERIOD_KEYS + "{Ahead}{Esc}");
    EXPECT_EQ(report_aborted, 1);
    EXPECT_EQ(printed_, "\r");
}

TEST_F(Statements, TheCustomerReviewIsOneCustomersStatement) {
    add_statement_book();
    for (const char* customer : {"5{Enter}", "{F1}{Down}{Down}{Enter}", "{Enter}{Down}{Down}{Enter}"}) {
        SCOPED_TRACE(customer);
        printed_.clear();
        run(customer_review, std::string("p") + customer + PERIOD_KEYS);
        EXPECT_EQ(printed_, customer_5_statement());
        EXPECT_EQ(range_from, 5);
        EXPECT_EQ(range_to, 5);
    }
    run(customer_review, std::string("s5{Enter}") + PERIOD_KEYS + "{Dump}{Enter}");
    std::vector<std::string> shown = body_dumps()[0];
    std::vector<std::string> golden = golden_screen_pages("statements")[4];
    golden[0] = golden[0].substr(1) + " ";  // the first statement of a run has no blank in front
    EXPECT_EQ(shown, golden);
}

TEST_F(Statements, TheCustomerReviewAsksAgainForACustomerNotOnFileOrNone) {
    add_statement_book();
    run(customer_review, "s{Dump}{DumpAttr}3{Enter}{Dump}{Enter}{Dump}0{Enter}{F1}{Esc}{Dump}{Esc}");
    std::vector<std::string> lines = dump_lines();
    EXPECT_EQ(dumped_row(0, 3).substr(31, 15), "Customer Review");
    // The selections window: interior rows 6 to 8 from column 10, the hint on its first row.
    EXPECT_EQ(dumped_row(0, 5).substr(10, 17), "Report Selections");
    EXPECT_EQ(dumped_row(0, 6).substr(10, 23), "Press F1 for SELECTIONS");
    EXPECT_EQ(dumped_attr(lines, first_line_ + 25, 6, 11), "5F") << "white on magenta";
    EXPECT_EQ(dumped_row(0, 7).substr(13, 17), "Customer Number: ");
    EXPECT_EQ(error_shown(2), padded(" CUSTOMER NOT FOUND", 70));
    const std::string empty_field = "Customer Number: \xDB    ";  // the field's cursor, then blanks
    EXPECT_EQ(dumped_row(3, 7).substr(13, 22), empty_field) << "asked again";
    EXPECT_EQ(dumped_row(4, 7).substr(13, 22), empty_field) << "nothing picked";
    EXPECT_EQ(printed_, "");
}

TEST_F(Statements, TheCustomerReviewOfACustomerWithoutBillsInThePeriodGivesError38) {
    add_statement_book();
    run(customer_review, "p1{Enter}01/01/93{Enter}01/07/93{Enter}{Enter}");
    EXPECT_EQ(printed_, "\r\f");
    run(customer_review, "s1{Enter}{Esc}");  // Escape at the dates
}

}  // namespace
