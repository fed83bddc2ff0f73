/*
 * Prepares a company and makes it current, and adds bills with their receipts straight to the
 * tables. Records are passed on through global buffers: each insert is given a function that fills
 * the buffer of its table. Reports can then run on the book without any bill having been typed in.
 */
#include "receivables_reports_fixture.h"

#include <cstdio>
#include <cstring>

#include "day_numbers.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "values/dates.h"

void ReceivablesReportTest::SetUp() {
    ReportTest::SetUp();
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
    // The code is copied from the record just fetched, so this must come after the fetch has
    // succeeded.
    std::strcpy(current_company_code, company_rec.code);
}

void ReceivablesReportTest::add_book_bill(long number, int customer, const char* ship_name, const char* date,
                                          double amount, double balance, const std::vector<BookReceipt>& receipts) {
    insert(SLOT_BILL_HEADER, [&] {
        make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, number);
        make_customer_key(bill_header_rec.customer_number, sizeof bill_header_rec.customer_number, customer);
        // A ship name too long for the field is cut to fit and still ends with a null.
        std::snprintf(bill_header_rec.ship_name, sizeof bill_header_rec.ship_name, "%s", ship_name);
        bill_header_rec.bill_date = day_of(date);
        bill_header_rec.printed = 1;
        bill_header_rec.bill_amount = amount;
        // The balance is stored as given and not worked out from the receipts, so the caller must
        // make the two agree.
        bill_header_rec.balance_due = balance;
    });
    int seq = 0;
    for (const BookReceipt& receipt : receipts) {
        insert(SLOT_RECEIPT, [&] {
            // The place in the list becomes the sequence in the key: the first receipt of a bill
            // gets 0, the second 1, so two receipts of one bill never share a key.
            make_sequence_key(receipt_rec.receipt_key, sizeof receipt_rec.receipt_key, number, seq);
            receipt_rec.kind = receipt.kind;
            receipt_rec.receipt_date = day_of(receipt.date);
            receipt_rec.amount = receipt.amount;
        });
        ++seq;
    }
}
