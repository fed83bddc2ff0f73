#include "book_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/engine.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/dates.h"

namespace {

std::string table_path(const std::string& directory, int slot) { return directory + "/" + table_name(slot); }

const ServiceSpec* find_spec(const std::vector<ServiceSpec>& services, int code) {
    for (const ServiceSpec& s : services)
        if (s.code == code) return &s;
    return nullptr;
}

void copy_text(char* destination, size_t size, const std::string& text) {
    std::snprintf(destination, size, "%s", text.c_str());
}

double cents(double amount) {
    round_to_cents(&amount);
    return amount;
}

void insert_current(int slot) {
    if (insert_record(slot) != 0) std::fprintf(stderr, "tallyon-setup: could not write to %s\n", table_name(slot));
}

void write_line(int32_t bill, int seq, const LineSpec& line, const ServiceSpec* service, double tax_rate,
                double* amount, double* tax) {
    std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
    make_sequence_key(bill_line_rec.line_key, sizeof bill_line_rec.line_key, bill, seq);
    if (service) make_service_key(bill_line_rec.service_code, sizeof bill_line_rec.service_code, service->code);
    copy_text(bill_line_rec.description, sizeof bill_line_rec.description,
              line.description && *line.description ? line.description : service ? service->description : "");
    if (line.quantity != 0 && service) {
        bill_line_rec.quantity = line.quantity;
        copy_text(bill_line_rec.unit, sizeof bill_line_rec.unit, service->unit);
        bill_line_rec.price = line.price;
        bill_line_rec.extension = line.quantity * line.price;
        // The tax the line editor offers: the bill's rate of the amount, kept to cents.
        if (service->taxable == 'Y') bill_line_rec.tax = cents(tax_rate / 100 * bill_line_rec.extension);
    }
    put_bill_line();
    insert_current(SLOT_BILL_LINE);
    *amount += bill_line_rec.extension;
    if (bill_line_rec.tax != 0) {
        *tax += bill_line_rec.tax;
        *amount += bill_line_rec.tax;
    }
}

}  // namespace

bool create_books(const std::string& directory, std::string* error) {
    for (int slot = 0; slot < TABLE_COUNT; ++slot) {
        int16_t status = engine_create_table(table_path(directory, slot).c_str(), table_fields(slot));
        if (status != 0) {
            *error = std::string("cannot create the table ") + table_name(slot) + " (status " +
                     std::to_string(status) + ")";
            return false;
        }
    }
    return true;
}

bool open_books(const std::string& directory, std::string* error) {
    for (int slot = 0; slot < TABLE_COUNT; ++slot) {
        int16_t status = engine_open_table(table_path(directory, slot).c_str(), &table_handles[slot], 0, 1,
                                           &table_fields(slot));
        if (status == 0) status = engine_open_record_buffer(table_handles[slot], &record_handles[slot]);
        if (status != 0) {
            *error = std::string("cannot open the table ") + table_name(slot);
            return false;
        }
    }
    return true;
}

void close_books() {
    for (int slot = 0; slot < TABLE_COUNT; ++slot) {
        if (table_handles[slot] == -1) continue;
        engine_close_record_buffer(record_handles[slot]);
        engine_close_table(table_handles[slot]);
        table_handles[slot] = record_handles[slot] = -1;
    }
}

void write_company(const std::string& name, int32_t next_bill_number, bool with_address) {
    std::memset(&company_rec, 0, sizeof company_rec);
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
    std::memset(&service_rec, 0, sizeof service_rec);
    make_service_key(service_rec.code, sizeof service_rec.code, service.code);
    copy_text(service_rec.description, sizeof service_rec.description, service.description);
    service_rec.taxable = int16_t(service.taxable);
    copy_text(service_rec.unit, sizeof service_rec.unit, service.unit);
    service_rec.price = service.price;
    service_rec.cost = service.cost;
    put_service();
    insert_current(SLOT_SERVICE);
}

void write_customer(const CustomerSpec& c) {
    std::memset(&customer_rec, 0, sizeof customer_rec);
    make_customer_key(customer_rec.number, sizeof customer_rec.number, c.number);
    copy_text(customer_rec.name, sizeof customer_rec.name, c.name);
    copy_text(customer_rec.address, sizeof customer_rec.address, c.address);
    copy_text(customer_rec.city, sizeof customer_rec.city, c.city);
    copy_text(customer_rec.state, sizeof customer_rec.state, c.state);
    copy_text(customer_rec.zip, sizeof customer_rec.zip, c.zip);
    copy_text(customer_rec.phone, sizeof customer_rec.phone, c.phone);
    customer_rec.tax_rate = c.tax_rate;
    if (c.repeat_service != 0) {
        make_service_key(customer_rec.repeat_service_code, sizeof customer_rec.repeat_service_code,
                         c.repeat_service);
        customer_rec.repeat_quantity = c.repeat_quantity;
        customer_rec.repeat_amount = c.repeat_amount;
    }
    put_customer();
    insert_current(SLOT_CUSTOMER);
}

BillTotals write_bill(int32_t number, const CustomerSpec& customer, int32_t date, const char* po_number,
                      bool printed, const std::vector<LineSpec>& lines, const std::vector<ServiceSpec>& services) {
    double amount = 0, tax = 0;
    int seq = 0;
    for (const LineSpec& line : lines)
        write_line(number, seq++, line, find_spec(services, line.service_code), customer.tax_rate, &amount, &tax);
    std::memset(&bill_header_rec, 0, sizeof bill_header_rec);
    make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, number);
    make_customer_key(bill_header_rec.customer_number, sizeof bill_header_rec.customer_number, customer.number);
    copy_text(bill_header_rec.ship_name, sizeof bill_header_rec.ship_name, customer.name);
    copy_text(bill_header_rec.ship_address, sizeof bill_header_rec.ship_address, customer.address);
    copy_text(bill_header_rec.ship_city, sizeof bill_header_rec.ship_city, customer.city);
    copy_text(bill_header_rec.ship_state, sizeof bill_header_rec.ship_state, customer.state);
    copy_text(bill_header_rec.ship_zip, sizeof bill_header_rec.ship_zip, customer.zip);
    bill_header_rec.tax_rate = customer.tax_rate;
    copy_text(bill_header_rec.po_number, sizeof bill_header_rec.po_number, po_number ? po_number : "");
    bill_header_rec.bill_date = date;
    bill_header_rec.printed = printed ? 1 : 0;
    bill_header_rec.bill_amount = amount;
    bill_header_rec.tax_amount = tax;
    bill_header_rec.balance_due = amount;
    put_bill_header();
    insert_current(SLOT_BILL_HEADER);
    return BillTotals{amount, tax, amount};
}

void write_receipt(int32_t bill, const ReceiptSpec& receipt) {
    char key[6];
    make_bill_key(key, sizeof key, bill);
    if (find_key(SLOT_BILL_HEADER, key) != 0) return;
    get_bill_header();
    int seq = 0;
    char receipt_key[9];
    for (; seq < 98; ++seq) {
        make_sequence_key(receipt_key, sizeof receipt_key, bill, seq);
        if (find_key(SLOT_RECEIPT, receipt_key) != 0) break;
    }
    if (seq == 98) return;
    std::memset(&receipt_rec, 0, sizeof receipt_rec);
    std::memcpy(receipt_rec.receipt_key, receipt_key, sizeof receipt_key);
    receipt_rec.kind = receipt.kind;
    receipt_rec.receipt_date = receipt.date;
    receipt_rec.amount = cents(receipt.amount);
    receipt_rec.other_bill = receipt.other_bill;
    put_receipt();
    insert_current(SLOT_RECEIPT);
    bill_header_rec.balance_due = cents(bill_header_rec.balance_due - receipt_rec.amount);
    put_bill_header();
    if (update_record(SLOT_BILL_HEADER) != 0) std::fprintf(stderr, "tallyon-setup: could not update a bill\n");
}

int32_t program_today() {
    int year, month, day;
    clock_today(&year, &month, &day);
    int32_t today = 0;
    engine_encode_date(month, day, year % 100, &today);
    return today;
}
