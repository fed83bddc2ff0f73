/*
 * Creates and opens the tables of a data directory and fills them with a company, services,
 * customers, bills, receipts and allocations. The writers build each row in the table layer's
 * shared records, such as customer_rec and bill_header_rec, so a call overwrites what those held
 * before. The tables have to be open before anything is written. A new bill goes in with its lines
 * first, then any receipts, and its header last, once totals and balance are known. Failed writes
 * are reported on stderr and not returned to the caller; only creating and opening give a result.
 */
#include "book_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "billing/rules/allocation.h"
#include "billing/rules/balances.h"
#include "billing/rules/bill_totals.h"
#include "billing/rules/lookups.h"
#include "billing/rules/new_bill.h"
#include "billing/totals_mend.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"
#include "values/amounts.h"
#include "values/dates.h"
#include "values/texts.h"

namespace {

// The pointer refers into the caller's vector and is null for a code not listed, which write_line
// then treats as a line without a service. With duplicate codes the first entry wins.
const ServiceSpec* find_spec(const std::vector<ServiceSpec>& services, int code) {
    for (const ServiceSpec& s : services)
        if (s.code == code) return &s;
    return nullptr;
}

// This overload hides the global copy_text inside the namespace, so the leading :: is needed:
// without it the call would convert the text back to std::string and recurse forever. A null
// pointer must not be passed as text, since std::string cannot be built from one.
void copy_text(char* destination, size_t size, const std::string& text) {
    ::copy_text(destination, size, text.c_str());
}

void report_write_failure(int slot) {
    std::fprintf(stderr, "tallyon-setup: could not write to %s\n", table_name(slot));
}

void insert_current(int slot) {
    if (insert_record(slot) != 0) report_write_failure(slot);
}

void fill_service(const ServiceSpec& service) {
    // The record is shared and still holds the previous service, so it is cleared before the new
    // fields go in.
    std::memset(&service_rec, 0, sizeof service_rec);
    make_service_key(service_rec.code, sizeof service_rec.code, service.code);
    copy_text(service_rec.description, sizeof service_rec.description, service.description);
    service_rec.taxable = int16_t(service.taxable);
    copy_text(service_rec.unit, sizeof service_rec.unit, service.unit);
    service_rec.price = service.price;
    service_rec.cost = service.cost;
}

void fill_customer(const CustomerSpec& c) {
    std::memset(&customer_rec, 0, sizeof customer_rec);
    make_customer_key(customer_rec.number, sizeof customer_rec.number, c.number);
    copy_text(customer_rec.name, sizeof customer_rec.name, c.name);
    copy_text(customer_rec.address, sizeof customer_rec.address, c.address);
    copy_text(customer_rec.city, sizeof customer_rec.city, c.city);
    copy_text(customer_rec.state, sizeof customer_rec.state, c.state);
    copy_text(customer_rec.zip, sizeof customer_rec.zip, c.zip);
    copy_text(customer_rec.phone, sizeof customer_rec.phone, c.phone);
    customer_rec.tax_rate = c.tax_rate;
    // Without a repeat service the code, quantity and amount all stay as the memset left them,
    // even if the spec gives a quantity.
    if (c.repeat_service != 0) {
        make_service_key(customer_rec.repeat_service_code, sizeof customer_rec.repeat_service_code, c.repeat_service);
        customer_rec.repeat_quantity = c.repeat_quantity;
        customer_rec.repeat_amount = c.repeat_amount;
    }
}

// A line as the line editor stores it: the service's description, unit and price unless
// the line names its own, and the offered tax kept to cents as its field shows it.
void write_line(int32_t bill, int seq, const LineSpec& line, const ServiceSpec* service, double tax_rate,
                double* amount, double* tax) {
    std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
    // The service is laid in service_rec first because take_service_into_line has no parameters
    // and works on the shared records.
    if (service) {
        fill_service(*service);
        make_service_key(bill_line_rec.service_code, sizeof bill_line_rec.service_code, service->code);
        take_service_into_line();
    }
    if (line.description && *line.description)
        copy_text(bill_line_rec.description, sizeof bill_line_rec.description, line.description);
    // A priced line needs both a quantity and a known service. Its price is the line's own as
    // given, so a price of 0 is stored as 0 and does not fall back on the service's price.
    if (line.quantity != 0 && service) {
        bill_line_rec.quantity = line.quantity;
        bill_line_rec.price = line.price;
        bill_line_rec.extension = line_extension(line.quantity, line.price);
        if (service->taxable == 'Y') bill_line_rec.tax = rounded_to_cents(line_tax(tax_rate, bill_line_rec.extension));
    } else {
        // The service may already have put its unit and price into the line; a text line keeps the
        // description but must not show those two.
        bill_line_rec.unit[0] = '\0';
        bill_line_rec.price = 0;
    }
    if (insert_line(bill, int16_t(seq)) != 0) report_write_failure(SLOT_BILL_LINE);
    // The amount and tax are running sums which fill_bill starts at 0 and passes through every
    // line of the bill.
    take_line_into_totals(amount, tax, 0, 0);
}

}  // namespace

// The books are made as this version keeps them, with nothing for the program to mend.
bool create_books(const std::string& directory, std::string* error) {
    // The bound includes SLOT_AUDIT, so the audit table is made in the same pass. A failure stops
    // at once and leaves the tables already made in the directory.
    for (int slot = 0; slot <= SLOT_AUDIT; ++slot) {
        if (int status = create_table_of(directory, slot)) {
            *error = std::string("cannot create the table ") + table_name(slot) + " (status " + std::to_string(status) +
                     ")";
            return false;
        }
    }
    // The version is marked only after every table exists, so a creation that broke off earlier
    // does not reach the mark.
    if (int status = set_books_version_of(directory, BOOKS_HEADERS_FOLLOW_LINES)) {
        *error = "cannot mark the books' version (status " + std::to_string(status) + ")";
        return false;
    }
    return true;
}

// On failure the slots opened before the failing one stay open; close_books closes them.
bool open_books(const std::string& directory, std::string* error) {
    for (int slot = 0; slot < TABLE_COUNT; ++slot) {
        if (open_table_of(directory, slot) != 0) {
            *error = std::string("cannot open the table ") + table_name(slot);
            return false;
        }
    }
    // Books of an earlier version get their audit table at the program's next start.
    open_table_of(directory, SLOT_AUDIT);
    return true;
}

void close_books() { close_all_tables(); }

void write_company(const std::string& name, int32_t next_bill_number, bool with_address) {
    std::memset(&company_rec, 0, sizeof company_rec);
    // The literals are copied with strcpy and must fit their fields, while the name comes from the
    // caller and goes through the copy that is given the field's size.
    std::strcpy(company_rec.code, COMPANY_CODE);
    copy_text(company_rec.name, sizeof company_rec.name, name);
    if (with_address) {
        std::strcpy(company_rec.address, "125 Harbor Road");
        std::strcpy(company_rec.city, "Portland");
        std::strcpy(company_rec.state, "ME");
        std::strcpy(company_rec.zip, "04101");
        std::strcpy(company_rec.message1, "Thank you for your business!");
        std::strcpy(company_rec.message2, "Payment is due within 30 days.");
        std::strcpy(company_rec.message3, "Questions? Call (207) 555-0186.");
    }
    company_rec.next_bill_number = next_bill_number;
    company_rec.forms_type = 0;
    put_company();
    insert_current(SLOT_COMPANY);
}

void write_service(const ServiceSpec& service) {
    fill_service(service);
    put_service();
    insert_current(SLOT_SERVICE);
}

void write_customer(const CustomerSpec& c) {
    fill_customer(c);
    put_customer();
    insert_current(SLOT_CUSTOMER);
}

namespace {

// The bill's lines written and its header filled in memory with their totals.
BillTotals fill_bill(int32_t number, const CustomerSpec& customer, int32_t date, const char* po_number, bool printed,
                     const std::vector<LineSpec>& lines, const std::vector<ServiceSpec>& services) {
    // The lines are written before the header is filled because the header's totals are summed
    // from them. Sequence numbers start at 0 and follow the order of the vector.
    double amount = 0, tax = 0;
    int seq = 0;
    for (const LineSpec& line : lines)
        write_line(number, seq++, line, find_spec(services, line.service_code), customer.tax_rate, &amount, &tax);
    std::memset(&bill_header_rec, 0, sizeof bill_header_rec);
    make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, number);
    // The customer goes into customer_rec first, as copy_customer_to_bill takes no arguments and
    // fills the header from the shared record.
    fill_customer(customer);
    copy_customer_to_bill();
    // A null po_number becomes "", since the copy builds a std::string from it.
    copy_text(bill_header_rec.po_number, sizeof bill_header_rec.po_number, po_number ? po_number : "");
    bill_header_rec.bill_date = date;
    bill_header_rec.printed = printed ? 1 : 0;
    complete_bill(amount, tax);
    // The balance starts equal to the amount, before any receipt; the header itself is still only
    // in memory and the caller inserts it.
    return BillTotals{amount, tax, amount};
}

}  // namespace

BillTotals write_bill(int32_t number, const CustomerSpec& customer, int32_t date, const char* po_number, bool printed,
                      const std::vector<LineSpec>& lines, const std::vector<ServiceSpec>& services) {
    BillTotals totals = fill_bill(number, customer, date, po_number, printed, lines, services);
    if (insert_new_bill() != 0) report_write_failure(SLOT_BILL_HEADER);
    return totals;
}

BillTotals write_paid_bill(int32_t number, const CustomerSpec& customer, int32_t date, const char* po_number,
                           bool printed, const std::vector<LineSpec>& lines, const std::vector<ServiceSpec>& services,
                           const std::function<std::vector<ReceiptSpec>(const BillTotals&)>& receipts_of) {
    BillTotals totals = fill_bill(number, customer, date, po_number, printed, lines, services);
    int16_t seq = 0;
    // The receipts are asked for only now, so that the callback can derive them from the finished
    // totals, for example to pay a bill in full.
    for (const ReceiptSpec& receipt : receipts_of(totals)) {
        // The same rounded figure is stored and subtracted, so receipts and balance agree to the
        // cent. From a balance of 100.00, receipts of 33.333 and 66.667 are stored as 33.33 and
        // 66.67 and leave 66.67, then 0.
        const double amount = rounded_to_cents(receipt.amount);
        receipt_rec.receipt_date = receipt.date;
        receipt_rec.amount = amount;
        receipt_rec.kind = receipt.kind;
        receipt_rec.other_bill = receipt.other_bill;
        // A receipt that could not be stored ends the loop before its amount is taken off, so the
        // balance reflects only stored receipts. The header is still written afterwards.
        if (insert_receipt(number, seq++) != 0) {
            report_write_failure(SLOT_RECEIPT);
            break;
        }
        bill_header_rec.balance_due = rounded_to_cents(bill_header_rec.balance_due - amount);
    }
    totals.balance = bill_header_rec.balance_due;
    if (insert_new_bill() != 0) report_write_failure(SLOT_BILL_HEADER);
    return totals;
}

void write_receipt(int32_t bill, const ReceiptSpec& receipt) {
    char key[6];
    make_bill_key(key, sizeof key, bill);
    // The bill has to be found first because the balance lowered below is read from
    // bill_header_rec. An unknown bill number returns without a message.
    if (!find_bill(key)) return;
    // The receipt goes in before the balance changes; if it fails, the balance is left alone.
    if (add_receipt(bill, receipt.kind, receipt.date, rounded_to_cents(receipt.amount), receipt.other_bill) != 0) {
        report_write_failure(SLOT_RECEIPT);
        return;
    }
    // The amount is rounded before the subtraction, to match the stored receipt, and the
    // difference is rounded again to drop binary residue.
    if (set_bill_balance(rounded_to_cents(bill_header_rec.balance_due - rounded_to_cents(receipt.amount))) != 0)
        std::fprintf(stderr, "tallyon-setup: could not update a bill\n");
}

// Only the rounding to cents and the failure message happen here; apply_credit does the whole move
// between the bills.
void write_allocation(int32_t credit_bill, int32_t target, int32_t date, double amount) {
    if (apply_credit(credit_bill, target, date, rounded_to_cents(amount)) != 0)
        std::fprintf(stderr, "tallyon-setup: could not write an allocation\n");
}

int32_t program_today() {
    // Refreshes the shared today_date on each call before it is returned.
    take_todays_date();
    return today_date;
}
