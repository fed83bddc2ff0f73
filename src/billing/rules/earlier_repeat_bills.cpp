/*
 * Scans the customers once for their repeat service codes, then the bill headers once, and keeps
 * the bills that match customer, month and service. The lines of a bill are read last, after the
 * two cheaper tests on its header have passed. Both scans work through the shared record
 * instances, so what is needed later is copied into maps.
 */
#include "billing/rules/earlier_repeat_bills.h"

#include <cstdlib>

#include "billing/rules/bill_totals.h"
#include "billing/rules/repeat_bill.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

struct Month {
    int month = 0;
    int year = 0;
};

// A date that split_date refuses gives month 0 of year 0, which the callers take as no month.
Month month_of(int32_t date) {
    Month m;
    int day = 0;
    if (!split_date(date, &m.month, &day, &m.year)) return Month{};
    return m;
}

bool same_month(int32_t date, const Month& month) {
    Month m = month_of(date);
    return m.year != 0 && m.month == month.month && m.year == month.year;
}

// The repeat service code of every customer that has a repeat service, as a number.
std::map<std::string, long> repeat_codes() {
    std::map<std::string, long> codes;
    for_each_record(SLOT_CUSTOMER, [&] {
        if (find_repeat_service()) codes[customer_rec.number] = field_whole_number(customer_rec.repeat_service_code);
        return true;
    });
    return codes;
}

// Codes are compared as numbers, and the visit stops at the first match, so found still holds that
// line's answer afterwards.
bool bill_holds_service(int32_t bill, long code) {
    bool found = false;
    for_each_line(bill, [&] {
        found = field_whole_number(bill_line_rec.service_code) == code;
        return !found;
    });
    return found;
}

}  // namespace

std::map<std::string, EarlierRepeatBill> repeat_bills_of_month(int32_t date) {
    const Month month = month_of(date);
    const std::map<std::string, long> codes = repeat_codes();
    std::map<std::string, EarlierRepeatBill> billed;
    if (codes.empty() || month.year == 0) return billed;
    // Bills come in number order, so the last one kept is the customer's latest.
    for_each_record(SLOT_BILL_HEADER, [&] {
        const BillHeaderRec& bill = bill_header_rec;
        auto code = codes.find(bill.customer_number);
        if (code == codes.end() || !same_month(bill.bill_date, month)) return true;
        const int32_t number = int32_t(std::atol(bill.bill_number));
        // Assigning replaces an earlier entry: with bills 1005 and 1010 both matching, 1010
        // remains.
        if (bill_holds_service(number, code->second))
            billed[bill.customer_number] = EarlierRepeatBill{number, bill.bill_date};
        return true;
    });
    return billed;
}
