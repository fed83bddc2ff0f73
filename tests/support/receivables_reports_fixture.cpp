#include "receivables_reports_fixture.h"

#include <cstdio>
#include <cstring>

#include "golden.h"
#include "platform/printer.h"
#include "reports/report_output.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/tables.h"
#include "ui/dates.h"
#include "ui/screen.h"

namespace {

constexpr int BODY_FIRST_ROW = 4;
constexpr int BODY_ROWS = 22;

}  // namespace

void ReceivablesReportTest::SetUp() {
    BooksTest::SetUp();
    printer_capture(&printed_);
    date_from = date_to = 0;
    range_from = range_to = 0;
    report_aborted = 0;
    insert(SLOT_COMPANY, [] {
        std::strcpy(company_rec.code, COMPANY_CODE);
        std::strcpy(company_rec.name, "Harbor Light Services");
        std::strcpy(company_rec.address, "200 Harbor Way");
        std::strcpy(company_rec.city, "Springfield");
        std::strcpy(company_rec.state, "IL");
        std::strcpy(company_rec.zip, "62701");
        company_rec.next_bill_number = 400;
    });
    ASSERT_TRUE(fetch(SLOT_COMPANY, COMPANY_CODE));  // the company as start-up loads it
    std::strcpy(current_company_code, company_rec.code);
}

void ReceivablesReportTest::TearDown() {
    printer_capture_off();
    sort_set_block_limit(51200);
    BooksTest::TearDown();
}

void ReceivablesReportTest::add_full_customer(int number, const char* name, const char* address, const char* city,
                                              const char* state, const char* zip) {
    insert(SLOT_CUSTOMER, [&] {
        make_customer_key(customer_rec.number, sizeof customer_rec.number, number);
        std::snprintf(customer_rec.name, sizeof customer_rec.name, "%s", name);
        std::snprintf(customer_rec.address, sizeof customer_rec.address, "%s", address);
        std::snprintf(customer_rec.city, sizeof customer_rec.city, "%s", city);
        std::snprintf(customer_rec.state, sizeof customer_rec.state, "%s", state);
        std::snprintf(customer_rec.zip, sizeof customer_rec.zip, "%s", zip);
    });
}

int32_t ReceivablesReportTest::day(const char* date) {
    int32_t number = 0;
    EXPECT_EQ(parse_date(date, &number), 1) << date;
    return number;
}

void ReceivablesReportTest::add_book_bill(long number, int customer, const char* ship_name, const char* date,
                                          double amount, double balance, const std::vector<BookReceipt>& receipts) {
    insert(SLOT_BILL_HEADER, [&] {
        make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, number);
        make_customer_key(bill_header_rec.customer_number, sizeof bill_header_rec.customer_number, customer);
        std::snprintf(bill_header_rec.ship_name, sizeof bill_header_rec.ship_name, "%s", ship_name);
        bill_header_rec.bill_date = day(date);
        bill_header_rec.printed = 1;
        bill_header_rec.bill_amount = amount;
        bill_header_rec.balance_due = balance;
    });
    int seq = 0;
    for (const BookReceipt& receipt : receipts) {
        insert(SLOT_RECEIPT, [&] {
            make_sequence_key(receipt_rec.receipt_key, sizeof receipt_rec.receipt_key, number, seq);
            receipt_rec.kind = receipt.kind;
            receipt_rec.receipt_date = day(receipt.date);
            receipt_rec.amount = receipt.amount;
        });
        ++seq;
    }
}

void ReceivablesReportTest::run(void (*report)(), const std::string& script) {
    first_line_ = dump_lines().size();
    keys(script);
    int job_ends = printer_capture_job_ends();
    EXPECT_EQ(ended_with(report), -1);
    EXPECT_EQ(keys_left(), 0) << script;
    for (int slot = 0; slot < TABLE_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << "slot " << slot;
    for (int n = 1; n < WINDOW_COUNT; ++n) EXPECT_EQ(window_table[n].bottom, 0) << "window " << n;
    EXPECT_EQ(printer_capture_job_ends(), job_ends + 1);
}

std::vector<std::vector<std::string>> ReceivablesReportTest::body_dumps() {
    std::vector<std::string> lines = dump_lines();
    std::vector<std::vector<std::string>> pages;
    for (size_t first = first_line_; first + 25 <= lines.size(); first += 25) {
        pages.emplace_back();
        for (int row = BODY_FIRST_ROW; row < BODY_FIRST_ROW + BODY_ROWS; ++row)
            pages.back().push_back(as_cp437(dumped_text(lines, first, row, 1, 80)));
    }
    return pages;
}

void ReceivablesReportTest::expect_printed(const std::string& golden) {
    EXPECT_EQ(printed_, golden_printer_bytes(golden)) << golden;
}

void ReceivablesReportTest::expect_shown(const std::string& golden) {
    std::vector<std::vector<std::string>> expected = golden_screen_pages(golden);
    std::vector<std::vector<std::string>> shown = body_dumps();
    ASSERT_EQ(shown.size(), expected.size()) << golden;
    for (size_t page = 0; page < expected.size(); ++page) {
        ASSERT_EQ(expected[page].size(), size_t(BODY_ROWS)) << golden << " page " << page + 1;
        for (int row = 0; row < BODY_ROWS; ++row)
            EXPECT_EQ(shown[page][size_t(row)], expected[page][size_t(row)])
                << golden << " page " << page + 1 << " row " << row + 1;
    }
}

std::string ReceivablesReportTest::error_shown(size_t dump) {
    return dumped_text(dump_lines(), first_line_ + dump * 25, 22, 4, 70);
}

std::string ReceivablesReportTest::dumped_row(size_t dump, int row) {
    return as_cp437(dumped_text(dump_lines(), first_line_ + dump * 25, row, 1, 80));
}

std::string ReceivablesReportTest::padded(const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); }
