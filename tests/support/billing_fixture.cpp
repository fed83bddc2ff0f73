/*
 * Prepares the books and globals that billing screens start from, then drives a screen with
 * scripted keys and checks what it left behind. SetUp stores the company, customers and services
 * through the insert of BooksTest, and a test adds bills, lines and receipts the same way. Those
 * helpers and the readers share the global record instances, so each call overwrites what the one
 * before left there. Stored records are not reconciled with each other; unbalanced_bills finds
 * headers that disagree with their receipts.
 */
#include "billing_fixture.h"

#include <cstdio>
#include <cstring>

#include "billing/bill_entry.h"
#include "platform/script_console.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"

const char* const BillingTest::complete_and_leave = "{Esc}y{Esc}";

namespace {

// Only fills service_rec, so it has to run inside insert, which clears the instance before and
// stores it after. Unlike add_service it also sets the unit.
void add_service_in(int code, const char* description, char taxable, const char* unit, double price) {
    std::snprintf(service_rec.code, sizeof service_rec.code, "%3d", code);
    std::snprintf(service_rec.description, sizeof service_rec.description, "%s", description);
    service_rec.taxable = int16_t(taxable);
    std::snprintf(service_rec.unit, sizeof service_rec.unit, "%s", unit);
    service_rec.price = price;
}

}  // namespace

// The base SetUp must come first, since it makes the tables that the inserts write to.
void BillingTest::SetUp() {
    BooksTest::SetUp();
    add_company("Harbor Light Services", 101);
    fetch(SLOT_COMPANY, "TK_SC");  // the company as start-up loads it
    // These globals outlive a test, so they are set again here; otherwise the next test would go
    // on from the last one's bill number instead of 101.
    std::strcpy(current_company_code, company_rec.code);
    next_bill_counter = company_rec.next_bill_number;
    insert(SLOT_CUSTOMER, [] {
        std::strcpy(customer_rec.number, "   1");
        std::strcpy(customer_rec.name, "Acme Dental Group");
        std::strcpy(customer_rec.address, "17 Commercial St");
        std::strcpy(customer_rec.city, "Westbrook");
        std::strcpy(customer_rec.state, "ME");
        std::strcpy(customer_rec.zip, "04092");
        // Differs from the default rate of 5 in add_bill, so a test can tell a customer's rate
        // from a stored bill's. Customer 2 keeps rate 0, because insert clears the record.
        customer_rec.tax_rate = 5.5;
    });
    add_customer(2, "Bayside Bakery");
    insert(SLOT_SERVICE, [] { add_service_in(100, "Consulting", 'N', "HR", 85); });
    insert(SLOT_SERVICE, [] { add_service_in(110, "Site visit", 'N', "EA", 120); });
    // The one taxable service of the three.
    insert(SLOT_SERVICE, [] { add_service_in(120, "Equipment rental", 'Y', "DAY", 45); });
}

void BillingTest::run(const std::string& script) { run_screen(bill_entry, script); }

void BillingTest::run_until_keys_end(const std::string& script) { run_screen_until_keys_end(bill_entry, script); }

// The screen has to return by itself before the checks run. A key left over means that it ended
// earlier than the script expected, and a handle other than -1 is a table still open.
void BillingTest::run_screen(void (*screen)(), const std::string& script) {
    keys(script);
    screen();
    EXPECT_EQ(keys_left(), 0) << script;
    for (int slot = 0; slot < TABLE_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << "slot " << slot;
}

// Here the screen must not return: it has to ask for one key more than the script holds, which
// ends it with SCRIPT_EXHAUSTED_STATUS. Tables it held open are closed by TearDown.
void BillingTest::run_screen_until_keys_end(void (*screen)(), const std::string& script) {
    keys(script);
    EXPECT_EQ(ended_with([&] { screen(); }), SCRIPT_EXHAUSTED_STATUS) << "the screen should still wait for a key";
}

// The header's number is padded with spaces and the receipt key with zeros, so "  101" is cast to
// 101 and printed as 00101 to match. Amount 300, balance 200 and receipts of 100 give 200 - 300 +
// 100 = 0. The half-cent limit absorbs floating-point error, and coalesce turns the NULL of an
// empty sum or list into 0 or ''.
std::string BillingTest::unbalanced_bills() const {
    return query("SELECT coalesce(group_concat(trim(bill_number)), '') FROM TK_SCBHD h WHERE abs(h.balance_due - "
                 "h.bill_amount + (SELECT coalesce(sum(amount), 0) FROM TK_SCREC WHERE substr(receipt_key, 1, 5) = "
                 "printf('%05d', CAST(h.bill_number AS INTEGER)))) >= 0.005");
}

// Stores the header alone. With a balance below the amount, the difference also needs
// add_stored_receipt, or unbalanced_bills will list the bill.
void BillingTest::add_bill(long number, double amount, double balance, double tax_rate, double tax_amount) {
    insert(SLOT_BILL_HEADER, [&] {
        make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, number);
        std::strcpy(bill_header_rec.customer_number, "   1");
        std::strcpy(bill_header_rec.ship_name, "Acme Dental Group");
        std::strcpy(bill_header_rec.ship_address, "17 Commercial St");
        std::strcpy(bill_header_rec.ship_city, "Westbrook");
        std::strcpy(bill_header_rec.ship_state, "ME");
        std::strcpy(bill_header_rec.ship_zip, "04092");
        // Unlike the PO-7 that new_bill_keys types, so a kept P.O. number can be told from a typed
        // one.
        std::strcpy(bill_header_rec.po_number, "OLD-PO");
        bill_header_rec.tax_rate = tax_rate;
        bill_header_rec.bill_date = day_of("12/15/92");
        bill_header_rec.bill_amount = amount;
        bill_header_rec.balance_due = balance;
        bill_header_rec.tax_amount = tax_amount;
    });
}

// Leaves the header's amount and tax alone; the caller passes matching totals to add_bill. The
// extension is the bare product, 2 at 45 giving 90, with the tax kept apart.
void BillingTest::add_line(long bill, int seq, const char* code, double quantity, double price, double tax) {
    insert(SLOT_BILL_LINE, [&] {
        make_sequence_key(bill_line_rec.line_key, sizeof bill_line_rec.line_key, bill, seq);
        std::snprintf(bill_line_rec.service_code, sizeof bill_line_rec.service_code, "%s", code);
        bill_line_rec.quantity = quantity;
        std::snprintf(bill_line_rec.description, sizeof bill_line_rec.description, "Line %d", seq);
        bill_line_rec.price = price;
        bill_line_rec.tax = tax;
        bill_line_rec.extension = quantity * price;
    });
}

// On false, bill_header_rec is not refilled, so its fields must not be read as this bill's.
bool BillingTest::bill(long number) {
    char key[6];
    make_bill_key(key, sizeof key, number);
    return fetch(SLOT_BILL_HEADER, key);
}

bool BillingTest::line(long bill, int seq) {
    char key[9];
    make_sequence_key(key, sizeof key, bill, seq);
    return fetch(SLOT_BILL_LINE, key);
}

// Does not lower the bill's balance_due: the caller gives add_bill the balance that remains after
// this receipt.
void BillingTest::add_stored_receipt(long bill, int seq, int16_t kind, const char* date, double amount,
                                     long other_bill) {
    insert(SLOT_RECEIPT, [&] {
        make_sequence_key(receipt_rec.receipt_key, sizeof receipt_rec.receipt_key, bill, seq);
        receipt_rec.kind = kind;
        receipt_rec.receipt_date = day_of(date);
        receipt_rec.amount = amount;
        receipt_rec.other_bill = int32_t(other_bill);
    });
}

bool BillingTest::receipt(long bill, int seq) {
    char key[9];
    make_sequence_key(key, sizeof key, bill, seq);
    return fetch(SLOT_RECEIPT, key);
}

// Tries each sequence from 0 to 99, so gaps do not end the count. Each hit overwrites receipt_rec,
// which ends up holding the last receipt found.
int BillingTest::receipts_of(long bill) {
    int n = 0;
    for (int seq = 0; seq < 100; ++seq)
        if (receipt(bill, seq)) ++n;
    return n;
}

// Counts as receipts_of does, leaving the last line found in bill_line_rec.
int BillingTest::lines_of(long bill) {
    int n = 0;
    for (int seq = 0; seq < 100; ++seq)
        if (line(bill, seq)) ++n;
    return n;
}

// The first Enter leaves the bill number empty; the defaults give
// {Enter}1{Enter}{Enter}PO-7{Enter}.
std::string BillingTest::new_bill_keys(const std::string& customer, const std::string& po) {
    return "{Enter}" + customer + "{Enter}{Enter}" + po + "{Enter}";
}

std::string BillingTest::open_bill_keys(long number) { return std::to_string(number) + "{Enter}n{Enter}{Enter}"; }

// The Enter after the code ends that field, and the four that follow pass the rest of the line.
std::string BillingTest::line_keys(const std::string& quantity, const std::string& code) {
    return quantity + "{Enter}" + code + "{Enter}{Enter}{Enter}{Enter}{Enter}";
}

// Compares only as many cells as text has bytes, so what follows on the row is not checked. The
// text must be in CP437, one byte to a cell, as EMPTY_BILL_NUMBER is.
testing::AssertionResult BillingTest::shows(const std::vector<std::string>& lines, size_t first, int row, int col,
                                            const std::string& text) {
    std::string shown = as_cp437(dumped_text(lines, first, row, col, int(text.size())));
    if (shown == text) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "row " << row << ", column " << col << " shows \"" << shown
                                       << "\" instead of \"" << text << "\"";
}
