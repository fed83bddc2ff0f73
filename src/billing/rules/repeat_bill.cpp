/*
 * Turns the customer's repeat service into a stored bill, reusing the steps of new_bill for number
 * and header. find_repeat_service must have succeeded first, because the line takes its
 * description, unit and taxable mark from the service in memory. Each failing step returns at once
 * and undoes nothing itself; that is left to the caller's transaction.
 */
#include "billing/rules/repeat_bill.h"

#include <cstring>
#include <string>

#include "billing/rules/bill_totals.h"
#include "billing/rules/lookups.h"
#include "billing/rules/new_bill.h"
#include "store/audit.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "values/amounts.h"
#include "values/error_numbers.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace {

// The line of the customer's repeat service at the customer's own price.
void fill_repeat_line(double tax_rate) {
    BillLineRec& line = bill_line_rec;
    std::memset(&line, 0, sizeof line);
    copy_text(line.service_code, sizeof line.service_code, customer_rec.repeat_service_code);
    line.quantity = customer_rec.repeat_quantity;
    copy_text(line.description, sizeof line.description, service_rec.description);
    copy_text(line.unit, sizeof line.unit, service_rec.unit);
    line.price = customer_rec.repeat_amount;
    line.extension = line_extension(line.quantity, line.price);
    // When the service is not taxable or the rate is 0, the tax stays at the 0 set by the clearing
    // above.
    if (service_rec.taxable == 'Y' && tax_rate != 0) line.tax = line_tax(tax_rate, line.extension);
}

}  // namespace

bool find_repeat_service() {
    long code = field_whole_number(customer_rec.repeat_service_code);
    if (code == 0) return false;
    char key[sizeof service_rec.code];
    make_service_key(key, sizeof key, code);
    return find_service(key) == 1;
}

int make_repeat_bill(int32_t date, RecordClaim* offered) {
    if (int error = start_new_bill(offered)) return error;
    copy_customer_to_bill();
    bill_header_rec.bill_date = date;
    fill_repeat_line(bill_header_rec.tax_rate);
    // An extension of 30.00 with tax 1.50 gives a bill amount of 31.50, of which 1.50 is tax.
    complete_bill(bill_line_rec.extension + bill_line_rec.tax, bill_line_rec.tax);
    if (int error = insert_new_bill()) return error;
    if (insert_line(next_bill_counter, 0) != 0) return ERR_WRITE_BILL_LINE;
    const std::string action = std::string("REPEAT BILL FOR CUSTOMER ") + bill_header_rec.customer_number;
    if (audit_change(SLOT_BILL_HEADER, bill_header_rec.bill_number, action) != 0) return ERR_WRITE_BILL_HEADER;
    // This comes last because it moves next_bill_counter, which insert_line above still needs as
    // this bill's number.
    return advance_bill_number();
}
