// Writing a new book for the setup tool: the six tables of a data directory and records
// that keep the books' rules (line totals in the header, balances less receipts).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Creates the six empty tables and the audit table, in books marked as this version keeps
// them; false with a message in error on any failure.
bool create_books(const std::string& directory, std::string* error);
// Opens the six tables into the table layer's slots, and the audit table where the books
// have it; false when one of the six cannot be opened.
bool open_books(const std::string& directory, std::string* error);
void close_books();

struct LineSpec {
    int service_code;         // 0 for a text-only line
    double quantity;          // 0 for a text-only line
    const char* description;  // empty: the service's description
    double price;             // used when the line has a service
};

struct ReceiptSpec {
    int16_t kind;
    int32_t date;
    double amount;
    int32_t other_bill;
};

// The service catalogue as written, so that bills can take description, unit, price and
// the taxable flag from it.
struct ServiceSpec {
    int code;
    const char* description;
    char taxable;
    const char* unit;
    double price;
    double cost;
};

struct CustomerSpec {
    int number;
    std::string name, address, city, state, zip, phone;
    double tax_rate;
    int repeat_service;  // 0 for none
    double repeat_quantity, repeat_amount;
};

void write_company(const std::string& name, int32_t next_bill_number, bool with_address);
void write_service(const ServiceSpec& service);
void write_customer(const CustomerSpec& customer);

struct BillTotals {
    double amount, tax, balance;
};

// Writes a completed bill with its lines, then its receipts; returns the totals stored.
BillTotals write_bill(int32_t number, const CustomerSpec& customer, int32_t date, const char* po_number, bool printed,
                      const std::vector<LineSpec>& lines, const std::vector<ServiceSpec>& services);
// The same with the bill's receipts from sequence 0, which receipts_of gives from its
// totals: the header is written once, with the balance the receipts leave.
BillTotals write_paid_bill(int32_t number, const CustomerSpec& customer, int32_t date, const char* po_number,
                           bool printed, const std::vector<LineSpec>& lines, const std::vector<ServiceSpec>& services,
                           const std::function<std::vector<ReceiptSpec>(const BillTotals&)>& receipts_of);
// Adds a receipt to a bill already written and lowers its balance.
void write_receipt(int32_t bill, const ReceiptSpec& receipt);
// Moves amount of a credit bill's balance onto another bill, or pays it out by check
// (target 0), as credit bill application does.
void write_allocation(int32_t credit_bill, int32_t target, int32_t date, double amount);

// Today as the program sees it, from the clock.
int32_t program_today();
