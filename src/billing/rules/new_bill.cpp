/*
 * Chooses a free bill number, prepares the header in memory under it, and stores the header
 * together with the advanced company number. The number travels in next_bill_counter:
 * start_new_bill sets it and advance_bill_number moves it on once the bill is inserted. Between
 * the two the caller fills the header, for instance with copy_customer_to_bill.
 */
#include "billing/rules/new_bill.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "billing/rules/lookups.h"
#include "store/all_or_nothing.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/error_numbers.h"
#include "values/texts.h"

namespace {

// Looks for the key without reading the record, so the bill in memory keeps its contents.
bool on_file(int32_t number) {
    char key[sizeof bill_header_rec.bill_number];
    make_bill_key(key, sizeof key, number);
    return find_key(SLOT_BILL_HEADER, key) == 0;
}

// Another run of the program, or a number typed in company maintenance, may have used
// numbers after the one the company record holds: those are passed over, as are those
// another program offers. A number claimed is looked for once more, as the books stand
// now: the program that held it may have stored it just before it let go.
int first_free_bill_number(int32_t from, RecordClaim* offered, int32_t* number) {
    // With 1005 to start from, 1005 on file and 1006 claimed by another program, the loop ends on
    // 1007.
    for (*number = from < FIRST_BILL_NUMBER ? FIRST_BILL_NUMBER : from; *number <= LAST_BILL_NUMBER; ++*number) {
        if (on_file(*number)) continue;
        if (!offered) return 0;
        if (!offered->take(SLOT_BILL_HEADER, *number)) {
            // When the whole book is claimed, trying further numbers cannot help, so the search
            // ends here.
            if (offered->books_claimed()) return ERR_LOCK_RECORD;
            continue;
        }
        if (!on_file(*number)) return 0;
    }
    if (offered) offered->release();
    return ERR_BILL_NUMBER_RANGE;
}

}  // namespace

int start_new_bill(RecordClaim* offered) {
    if (find_key(SLOT_COMPANY, current_company_code) == 0) {
        get_company();
        next_bill_counter = company_rec.next_bill_number;
    }
    if (next_bill_counter < FIRST_BILL_NUMBER) return ERR_BILL_NUMBER_RANGE;
    int32_t number = 0;
    if (int error = first_free_bill_number(next_bill_counter, offered, &number)) return error;
    next_bill_counter = number;
    // The header is cleared after a number has been found, so a failed start leaves the bill in
    // memory as it was. Anything the caller sets in the header must come after this call.
    std::memset(&bill_header_rec, 0, sizeof bill_header_rec);
    make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, number);
    return 0;
}

void copy_customer_to_bill() {
    BillHeaderRec& bill = bill_header_rec;
    copy_text(bill.customer_number, sizeof bill.customer_number, customer_rec.number);
    copy_text(bill.ship_name, sizeof bill.ship_name, customer_rec.name);
    copy_text(bill.ship_address, sizeof bill.ship_address, customer_rec.address);
    copy_text(bill.ship_city, sizeof bill.ship_city, customer_rec.city);
    copy_text(bill.ship_state, sizeof bill.ship_state, customer_rec.state);
    copy_text(bill.ship_zip, sizeof bill.ship_zip, customer_rec.zip);
    bill.tax_rate = customer_rec.tax_rate;
}

int insert_new_bill() {
    put_bill_header();
    return insert_record(SLOT_BILL_HEADER) == 0 ? 0 : ERR_WRITE_BILL_HEADER;
}

int advance_bill_number() {
    if (find_key(SLOT_COMPANY, current_company_code) != 0) return ERR_UPDATE_COMPANY;
    const CompanyRec kept = company_rec;
    get_company();
    // With the counter at 1007, a stored 1005 becomes 1008, while a stored 1010 stays 1010.
    company_rec.next_bill_number = std::max(company_rec.next_bill_number, int32_t(next_bill_counter + 1));
    put_company();
    if (update_record(SLOT_COMPANY) != 0) {
        company_rec = kept;
        return ERR_UPDATE_COMPANY;
    }
    next_bill_counter = company_rec.next_bill_number;
    return 0;
}

int store_new_bill() {
    char action[64];
    std::snprintf(action, sizeof action, "NEW BILL FOR CUSTOMER %s", bill_header_rec.customer_number);
    return write_confirmed(
        {SLOT_BILL_HEADER, bill_header_rec.bill_number, action}, ERR_WRITE_BILL_HEADER,
        [] {
            // A failed insert returns before the company record is touched, and its error ends the
            // transaction.
            if (int error = insert_new_bill()) return error;
            return advance_bill_number();
        },
        Snapshot::company);
}
