/*
 * Writes a book of any requested size by arithmetic on the bill number, with no random draws.
 * Services and customers go in first and stay in vectors, from which each bill picks its customer
 * and lines. Bills are numbered from 1 and stop at the requested count or at LAST_BILL_NUMBER,
 * whichever is lower.
 */
#include <cstdint>
#include <cstdio>
#include <vector>

#include "book_writer.h"
#include "demo_book.h"
#include "store/records.h"

namespace {

constexpr int LARGE_CUSTOMERS = 2000;
constexpr int LARGE_SERVICES = 60;

std::vector<ServiceSpec> large_services() {
    // Static, so the text outlives the call for any spec that points at it.
    static char names[LARGE_SERVICES][32];
    std::vector<ServiceSpec> services;
    for (int i = 0; i < LARGE_SERVICES; ++i) {
        std::snprintf(names[i], sizeof names[i], "Service %d", 100 + i * 10);
        services.push_back(ServiceSpec{100 + i * 10, names[i], i % 3 == 0 ? 'Y' : 'N', "EA", 10.0 + i * 2.5, 4.0 + i});
    }
    return services;
}

CustomerSpec large_customer(int n) {
    char name[40];
    std::snprintf(name, sizeof name, "Customer %04d", n);
    return CustomerSpec{
        n, name, std::to_string(n) + " Long Road", "Portland", "ME", "04101", "(207) 555-0100", n % 2 ? 5.5 : 0.0, 0,
        0, 0};
}

}  // namespace

// About three lines and one receipt a bill, dated over the last two years.
int write_large_book(int bills) {
    const int32_t today = program_today();
    std::vector<ServiceSpec> services = large_services();
    for (const ServiceSpec& s : services) write_service(s);
    std::vector<CustomerSpec> customers;
    for (int n = 1; n <= LARGE_CUSTOMERS; ++n) {
        customers.push_back(large_customer(n));
        write_customer(customers.back());
    }
    int written = 0;
    for (int32_t number = 1; number <= bills && number <= LAST_BILL_NUMBER; ++number, ++written) {
        // 7919 shares no factor with 2000, so 2000 bills in a row go to 2000 different customers.
        const CustomerSpec& customer = customers[size_t(number * 7919 % LARGE_CUSTOMERS)];
        // Widened to 64 bits so that the product cannot overflow; of 1000 bills, number 500 falls
        // 365 days back and number 1000 today.
        int32_t date = today - 730 + int32_t(int64_t(number) * 730 / bills);
        std::vector<LineSpec> lines;
        for (int l = 0; l < 2 + number % 3; ++l) {
            // Steps of 13 keep the two to four services of one bill distinct.
            const ServiceSpec& s = services[size_t((number + l * 13) % LARGE_SERVICES)];
            lines.push_back(LineSpec{s.code, double(1 + (number + l) % 5), "", s.price});
        }
        write_paid_bill(number, customer, date, "", true, lines, services, [&](const BillTotals& totals) {
            // Every fourth bill is only half paid.
            double paid = number % 4 == 0 ? totals.amount / 2 : totals.amount;
            return std::vector<ReceiptSpec>{{RECEIPT_PAYMENT, date + 10 > today ? today : date + 10, paid, 0}};
        });
    }
    return written;
}
