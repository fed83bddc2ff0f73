/*
 * Provides the separate steps of making a bill, which work on the header and company records in
 * memory and leave their order to the caller. start_new_bill comes first, because it clears the
 * header that copy_customer_to_bill fills and insert_new_bill writes.
 */
#include "billing/new_bill.h"

#include <cstring>

#include "store/company.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/messages.h"
#include "ui/texts.h"

int start_new_bill() {
    // Tested before the header is cleared, so a refused number leaves the bill in memory as it
    // was.
    if (next_bill_counter < FIRST_BILL_NUMBER || next_bill_counter > LAST_BILL_NUMBER) return ERR_BILL_NUMBER_RANGE;
    std::memset(&bill_header_rec, 0, sizeof bill_header_rec);
    make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, next_bill_counter);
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
    ++next_bill_counter;
    company_rec.next_bill_number = next_bill_counter;
    if (find_key(SLOT_COMPANY, current_company_code) != 0) return ERR_UPDATE_COMPANY;
    get_company();
    // Set a second time because get_company has just loaded the stored record, with its old
    // number, over the one in memory.
    company_rec.next_bill_number = next_bill_counter;
    put_company();
    return update_record(SLOT_COMPANY) == 0 ? 0 : ERR_UPDATE_COMPANY;
}
