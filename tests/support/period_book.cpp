/*
 * Writes a small set of bills, with their lines and receipts, as SQL INSERT statements and hands
 * them one by one to the caller's function. The helpers above the main function put each row
 * together from text, turning dates into day numbers on the way. Amounts are passed as text and go
 * into the SQL as written; nothing here adds them up. Lines, tax, receipts and balance of a bill
 * therefore have to be kept in step by hand when one of them changes.
 */
#include "period_book.h"

#include <cstdint>
#include <cstdio>

#include "day_numbers.h"
#include "ui/dates.h"

namespace {

std::string day(const char* date) { return std::to_string(day_of(date)); }

// The texts are put between single quotes as they are, so a name must not hold a quote itself. The
// address, the order number and the 1 after the date are the same for every bill.
std::string bill(const char* number, const char* customer, const char* name, double tax_rate, const char* date,
                 const char* amount, const char* tax, const char* balance) {
    char rate[16];
    // %g writes the rate without needless zeros: 5.5 stays 5.5, and 0 becomes 0.
    std::snprintf(rate, sizeof rate, "%g", tax_rate);
    return std::string("INSERT INTO TK_SCBHD VALUES ('") + number + "', '" + customer + "', '" + name +
           "', '1 Main St', 'Portland', 'ME', '04101', " + rate + ", 'PO-1', " + day(date) + ", 1, " + amount + ", " +
           tax + ", " + balance + ")";
}

std::string line(const char* key, const char* code, const char* quantity, const char* description, const char* unit,
                 const char* price, const char* tax, const char* extension) {
    return std::string("INSERT INTO TK_SCBLN VALUES ('") + key + "', '" + code + "', " + quantity + ", '" +
           description + "', '" + unit + "', " + price + ", " + tax + ", " + extension + ")";
}

// other_bill is the bill at the other end of an applied credit, or 0 when there is none.
std::string receipt(const char* key, int kind, const char* date, const char* amount, int other_bill) {
    return std::string("INSERT INTO TK_SCREC VALUES ('") + key + "', " + std::to_string(kind) + ", " + day(date) +
           ", " + amount + ", 0, " + std::to_string(other_bill) + ")";
}

}  // namespace

void add_period_book(const std::function<void(const std::string&)>& statement) {
    statement("INSERT INTO TK_SCSVC VALUES ('100', 'Consulting', 89, 'HR', 85.0, 40.0)");
    statement("INSERT INTO TK_SCSVC VALUES ('120', 'Equipment rental by the day', 78, 'DAY', 45.0, 12.5)");
    statement("INSERT INTO TK_SCSVC VALUES ('250', 'Window cleaning', 89, 'EA', 60.0, 22.5)");
    statement("INSERT INTO TK_SCSVC VALUES ('300', 'Snow removal', 78, 'EA', 150.0, 90.0)");
    statement("INSERT INTO TK_SCCUS VALUES ('   1', 'Westbrook Marina', '12 Pier Rd', 'Westbrook', 'ME', '04092', "
              "'(207) 555-0101', 5.5, '', 0.0, 0.0)");
    statement("INSERT INTO TK_SCCUS VALUES ('   2', 'Casco Bay Realty', '3 Fore St', 'Portland', 'ME', '04101', "
              "'(207) 555-0177', 0.0, '', 0.0, 0.0)");
    statement("INSERT INTO TK_SCCUS VALUES ('   5', 'Baxter Farms', '480 Route 1', 'Scarborough', 'ME', '04074', "
              "'(207) 555-0190', 6.25, '', 0.0, 0.0)");

    // Bill numbers are padded with blanks to five places, while line and receipt keys hold the
    // number with zeros and then two digits of sequence: bill "  101" has its first line at
    // "0010100".
    statement(bill("  101", "   2", "Casco Bay Realty", 0, "11/30/1992", "90.0", "0.0", "0.0"));
    statement(line("0010100", "120", "2.0", "Equipment rental by the day", "DAY", "45.0", "0.0", "90.0"));
    statement(receipt("0010100", 0, "12/18/1992", "90.0", 0));

    // 170.00 + 45.00 + 9.35 tax = 224.35. The tax is 5.5 percent of the 170.00 alone, as the
    // rental line bears none. The receipts of 200.00 and 24.35 bring the balance to 0.
    statement(bill("  102", "   1", "Westbrook Marina", 5.5, "12/01/1992", "224.35", "9.35", "0.0"));
    statement(line("0010200", "100", "2.0", "Consulting", "HR", "85.0", "9.35", "170.0"));
    statement(line("0010201", "120", "1.0", "Equipment rental by the day", "DAY", "45.0", "0.0", "45.0"));
    statement(line("0010202", "", "0.0", "Thank you for your business", "", "0.0", "0.0", "0.0"));
    statement(receipt("0010200", 0, "12/10/1992", "200.0", 0));
    statement(receipt("0010201", 2, "12/10/1992", "24.35", 0));

    // 240.00 and 6.25 percent tax of 15.00 make 255.00; the receipt of 100.00 leaves 155.00.
    statement(bill("  103", "   5", "Baxter Farms Orchard and Cider Mill", 6.25, "12/31/1992", "255.0", "15.0",
                   "155.0"));
    statement(line("0010300", "250", "4.0", "Window cleaning", "EA", "60.0", "15.0", "240.0"));
    statement(receipt("0010300", 0, "12/31/1992", "100.0", 0));

    // -85.00 and -4.68 tax make -89.68. The receipts are negative as well, -50.00 and -39.68, and
    // bring the credit to 0.
    statement(bill("  104", "   1", "Westbrook Marina", 5.5, "12/15/1992", "-89.68", "-4.68", "0.0"));
    statement(line("0010400", "100", "-1.0", "Consulting", "HR", "85.0", "-4.68", "-85.0"));
    statement(receipt("0010400", 1, "12/22/1992", "-50.0", 105));
    statement(receipt("0010401", 1, "12/28/1992", "-39.68", 0));

    statement(bill("  105", "   1", "Westbrook Marina", 5.5, "12/20/1992", "134.51", "7.01", "84.51"));
    statement(line("0010500", "100", "1.5", "Consulting", "HR", "85.0", "7.01", "127.5"));
    // The other half of receipt 0010400: the same day and amount with the sign turned, each naming
    // the other's bill. Both must change together. It takes bill 105 from 134.51 down to 84.51.
    statement(receipt("0010500", 1, "12/22/1992", "50.0", 104));

    // 135.00 + 60.00 = 195.00, less the 95.00 paid, leaves 100.00. Neither customer 9 nor service
    // 410 may be added above, or the case of a missing record is lost.
    statement(bill("  106", "   9", "Old Port Bakery", 0, "12/08/1992", "195.0", "0.0", "100.0"));
    statement(line("0010600", "120", "3.0", "Equipment rental by the day", "DAY", "45.0", "0.0", "135.0"));
    statement(line("0010601", "410", "2.0", "Gutter repair", "FT", "30.0", "0.0", "60.0"));
    statement(receipt("0010600", 0, "12/10/1992", "95.0", 0));

    statement(bill("  107", "   2", "Casco Bay Realty", 0, "01/04/1993", "60.0", "0.0", "0.0"));
    statement(line("0010700", "250", "1.0", "Window cleaning", "EA", "60.0", "0.0", "60.0"));
    statement(receipt("0010700", 0, "01/05/1993", "60.0", 0));

    // No bill 99 is inserted, so this receipt has no header to be matched with.
    statement(receipt("0009900", 0, "12/01/1992", "40.0", 0));
}
