/*
 * Writes hand-set books into a data directory by pasting values into INSERT statements for DataDir
 * to run. Dates become day numbers on the way. No balance is worked out here, so a bill's amount,
 * its stored balance and its receipts must be kept in step by hand.
 */
#include "aging_book.h"

#include <cstdint>
#include <cstdio>

#include "data_dir.h"
#include "day_numbers.h"

namespace {

// Text goes between the quotes as it stands, so a name must hold no apostrophe, and a row over 255
// characters would be cut short.
void add_bill(const DataDir& data, const char* bill, const char* customer, const char* ship_name,
              const std::string& date, double amount, double balance) {
    char values[256];
    std::snprintf(values, sizeof values, "'%s', '%s', '%s', '', '', '', '', 0.0, '', %s, 1, %.2f, 0.0, %.2f", bill,
                  customer, ship_name, date.c_str(), amount, balance);
    data.sql(std::string("INSERT INTO TK_SCBHD VALUES (") + values + ")");
}

// The key is the bill number zero-padded to five digits, then a two-digit sequence: 0010801 is
// sequence 01 of bill 108.
void add_receipt(const DataDir& data, const char* key, int kind, const std::string& date, double amount) {
    char values[128];
    std::snprintf(values, sizeof values, "'%s', %d, %s, %.2f, 0, 0", key, kind, date.c_str(), amount);
    data.sql(std::string("INSERT INTO TK_SCREC VALUES (") + values + ")");
}

std::string day(int month, int day, int year) { return std::to_string(day_number(month, day, year)); }

}  // namespace

void add_aging_book(const DataDir& data) {
    data.sql("INSERT INTO TK_SCCUS VALUES ('   1', 'Westbrook Marina', '12 Pier Rd', 'Westbrook', 'ME', '04092', "
             "'', 0.0, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCCUS VALUES ('   2', 'acme Dental Group', '17 Commercial St', 'Portland', 'ME', "
             "'04101', '', 0.0, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCCUS VALUES ('   3', 'Baxter Farms', '480 Route 1', 'Scarborough', 'ME', '04074', "
             "'', 0.0, '', 0.0, 0.0)");
    data.sql("INSERT INTO TK_SCCUS VALUES ('   5', 'Casco Bay Realty Trust', '3 Fore St', 'Portland', 'ME', "
             "'04101', '', 0.0, '', 0.0, 0.0)");
    add_bill(data, "  101", "   1", "Westbrook Marina", day(1, 7, 1993), 100.00, 100.00);
    // Bills 102 to 107 sit in pairs one day apart, 29 and 30, 59 and 60, 89 and 90 days before
    // 01/07/93, so shifting a date by a day loses an edge.
    add_bill(data, "  102", "   2", "acme Dental Group", day(12, 9, 1992), 229.50, 229.50);
    add_bill(data, "  103", "   1", "Westbrook Marina", day(12, 8, 1992), 130.00, 130.00);
    add_bill(data, "  104", "   5", "Casco Bay Realty Trust", day(11, 9, 1992), 59.95, 59.95);
    add_bill(data, "  105", "   2", "acme Dental Group", day(11, 8, 1992), 160.00, 160.00);
    add_bill(data, "  106", "   7", "Old Port Bakery", day(10, 10, 1992), 89.10, 89.10);
    add_bill(data, "  107", "   5", "Casco Bay Realty Trust", day(10, 9, 1992), 900.00, 900.00);
    // The balance is 0 because 240 + 10 were received, but three days after the aging date: on
    // 01/07/93 all 250 was still open.
    add_bill(data, "  108", "   1", "Westbrook Marina", day(12, 28, 1992), 250.00, 0.00);
    add_receipt(data, "0010800", 0, day(1, 10, 1993), 240.00);
    add_receipt(data, "0010801", 2, day(1, 10, 1993), 10.00);
    // The 100 received on the aging date itself leaves 200.
    add_bill(data, "  109", "   2", "acme Dental Group", day(11, 23, 1992), 300.00, 200.00);
    add_receipt(data, "0010900", 0, day(1, 7, 1993), 100.00);
    add_bill(data, "  110", "   3", "Baxter Farms", day(12, 18, 1992), -50.00, -50.00);
    add_bill(data, "  111", "   1", "Westbrook Marina", day(1, 8, 1993), 75.00, 75.00);
    add_bill(data, "  112", "   2", "acme Dental Group", day(10, 29, 1992), 80.00, 0.00);
    add_receipt(data, "0011200", 0, day(11, 28, 1992), 80.00);
}
