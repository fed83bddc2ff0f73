/*
 * Fills the tables with a small book of services, customers, bills, receipts and allocations.
 * Services and customers are written first, then 150 bills from oldest to newest, and last an open
 * bill with a credit bill partly applied to it. One Random runs through the choice of customer,
 * the lines and the payment of each bill, so adding, dropping or reordering a single draw changes
 * what is drawn after it. Dates count back from program_today() and so move with the day of the
 * run.
 */
#include "demo_book.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "book_writer.h"
#include "store/records.h"

namespace {

// A small fixed generator, so that every demo book is the same.
struct Random {
    uint32_t state = 20261220;
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so eight are dropped; the 24
        // left always fit an int.
        return (state >> 8) & 0xFFFFFF;
    }
    // Gives 0 to n - 1. n is the divisor and must be above zero.
    int below(int n) { return int(next() % uint32_t(n)); }
};

const std::vector<ServiceSpec> demo_services = {
    {100, "Consulting", 'N', "HR", 85.00, 40.00},
    {110, "Site visit", 'N', "EA", 120.00, 55.00},
    {120, "Equipment rental", 'Y', "DAY", 45.00, 12.50},
    {130, "Office cleaning", 'Y', "EA", 65.00, 30.00},
    {140, "Window washing", 'Y', "EA", 48.50, 20.00},
    {150, "Monthly maintenance plan", 'N', "MO", 150.00, 70.00},
    {160, "Carpet shampoo", 'Y', "RM", 35.00, 14.00},
    {170, "Lawn care", 'N', "HR", 32.00, 16.00},
    {180, "Snow removal", 'N', "EA", 75.00, 30.00},
    {190, "Supplies", 'Y', "EA", 9.95, 4.10},
    {200, "Travel", 'N', "MI", 0.55, 0.40},
    {210, "Emergency call-out", 'N', "EA", 195.00, 90.00},
    {220, "Filter replacement", 'Y', "EA", 22.40, 8.00},
    {230, "Pest control", 'Y', "EA", 89.00, 35.00},
    {240, "Annual inspection", 'N', "EA", 250.00, 110.00},
};

const char* const first_names[] = {"Acme",   "Bayside", "Cedar",     "Dockside",    "Elm Street",
                                   "Foster", "Granite", "Hillcrest", "Iron Bridge", "Juniper"};
const char* const kinds[] = {"Dental Group", "Bakery", "Law Office", "Hardware"};
const char* const streets[] = {"Main St", "Commercial St", "Forest Ave", "Congress St", "Ocean Ave"};

struct Town {
    const char* city;
    const char* state;
    const char* zip;
    double tax_rate;
};
const Town towns[] = {{"Portland", "ME", "04101", 5.5},
                      {"Westbrook", "ME", "04092", 5.5},
                      {"Portsmouth", "NH", "03801", 0.0},
                      {"Boston", "MA", "02108", 6.25}};

std::vector<CustomerSpec> demo_customers() {
    std::vector<CustomerSpec> customers;
    for (int n = 1; n <= 40; ++n) {
        const Town& town = towns[n % 4];
        CustomerSpec c;
        c.number = n;
        // The first name changes with each customer and the kind after every ten, which makes 40
        // different names: customer 1 is Acme Dental Group, customer 11 is Acme Bakery. A 41st
        // customer would index past the end of kinds.
        c.name = std::string(first_names[(n - 1) % 10]) + " " + kinds[(n - 1) / 10];
        c.address = std::to_string(10 + n * 7) + " " + streets[n % 5];
        c.city = town.city;
        c.state = town.state;
        c.zip = town.zip;
        char phone[16];
        std::snprintf(phone, sizeof phone, "(207) 555-%04d", 1000 + n * 37);
        c.phone = phone;
        c.tax_rate = town.tax_rate;
        c.repeat_service = 0;
        c.repeat_quantity = c.repeat_amount = 0;
        if (n % 5 == 0) {  // every fifth customer is on the monthly plan
            c.repeat_service = 150;
            c.repeat_quantity = 1;
            c.repeat_amount = 150.00;
        } else if (n % 7 == 0) {
            // Customer 35 divides by both 5 and 7 and stays on the monthly plan, so only 7, 14, 21
            // and 28 get here.
            c.repeat_service = 130;
            c.repeat_quantity = 2;
            c.repeat_amount = 60.00;
        }
        customers.push_back(c);
    }
    return customers;
}

std::vector<LineSpec> random_lines(Random& rng) {
    std::vector<LineSpec> lines;
    int count = 1 + rng.below(5);
    for (int i = 0; i < count; ++i) {
        const ServiceSpec& s = demo_services[size_t(rng.below(int(demo_services.size())))];
        double quantity = 1 + rng.below(8);
        // The second draw is made only for units starting with H, so changing a service's unit
        // shifts the rest of the random stream.
        if (s.unit[0] == 'H' && rng.below(2)) quantity -= 0.5;
        lines.push_back(LineSpec{s.code, quantity, "", s.price});
    }
    return lines;
}

// Older bills are mostly paid, some with a discount; the newest are mostly open.
void pay_demo_bill(Random& rng, int32_t number, const BillTotals& totals, int32_t date, int32_t today) {
    int age = today - date;
    // Chances in ten of any receipt: a bill 100 days old stays open only on a draw of 9, one 10
    // days old is paid only on a draw of 0.
    int chance = age > 90 ? 9 : age > 45 ? 6 : age > 20 ? 3 : 1;
    if (rng.below(10) >= chance) return;
    int32_t paid_on = date + 5 + rng.below(20);
    // Without this cap a bill 2 days old could be paid up to 22 days in the future.
    if (paid_on > today) paid_on = today;
    int how = rng.below(10);
    if (how < 6) {
        write_receipt(number, ReceiptSpec{RECEIPT_PAYMENT, paid_on, totals.amount, 0});
    } else if (how < 8) {
        // Discount and payment add up to the total, so the two receipts cover the bill: 2.00 and
        // 98.00 on 100.00.
        double discount = totals.amount * 0.02;
        write_receipt(number, ReceiptSpec{RECEIPT_DISCOUNT, paid_on, discount, 0});
        write_receipt(number, ReceiptSpec{RECEIPT_PAYMENT, paid_on, totals.amount - discount, 0});
    } else {
        // Half the total with the cents cut off: 85.50 gives a payment of 42.00 and leaves 43.50.
        write_receipt(number, ReceiptSpec{RECEIPT_PAYMENT, paid_on, double(int(totals.amount / 2)), 0});
    }
}

}  // namespace

int write_demo_book() {
    Random rng;
    const int32_t today = program_today();
    for (const ServiceSpec& s : demo_services) write_service(s);
    std::vector<CustomerSpec> customers = demo_customers();
    for (const CustomerSpec& c : customers) write_customer(c);

    const int bill_count = 150;
    const int32_t first_bill = NEW_COMPANY_FIRST_BILL;
    int32_t number = first_bill;
    for (int i = 0; i < bill_count; ++i, ++number) {
        // Multiplying before the integer division spreads the bills evenly: i = 0 falls 180 days
        // back, 75 falls 90 back and 149 falls 2 back.
        int32_t date = today - 180 + i * 180 / bill_count;
        const CustomerSpec& customer = customers[size_t(rng.below(int(customers.size())))];
        std::vector<LineSpec> lines = random_lines(rng);
        if (i % 9 == 4) lines.push_back(LineSpec{0, 0, "Work done as agreed on site", 0});
        char po[12] = "";
        if (i % 3 == 0) std::snprintf(po, sizeof po, "PO-%04d", 3000 + i);
        BillTotals totals = write_bill(number, customer, date, po, today - date > 14, lines, demo_services);
        pay_demo_bill(rng, number, totals, date, today);
    }

    // A credit bill: a returned item for the first customer, part of it applied to a new
    // open bill of the same customer and the rest paid out by check.
    const CustomerSpec& credited = customers[0];
    int32_t open_bill = number++;
    write_bill(open_bill, credited, today - 3, "", false, {{100, 3, "", 85.00}}, demo_services);
    int32_t credit_bill = number++;
    BillTotals credit = write_bill(
        credit_bill, credited, today - 2, "RETURN-7", false,
        {{240, -1, "Annual inspection refunded", 250.00}, {0, 0, "Credit for the cancelled visit", 0}}, demo_services);
    double applied = 100.00;
    write_allocation(credit_bill, open_bill, today - 1, applied);
    // The credit's total is negative, so it is negated before the applied part comes off: -250.00
    // would leave 150.00 here.
    write_allocation(credit_bill, 0, today - 1, -credit.amount - applied);
    // Numbers are handed out without gaps, so the difference is the count of bills, and make_books
    // adds it to the first number to get the next free one.
    return number - first_bill;
}
