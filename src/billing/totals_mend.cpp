/*
 * Compares each editable bill header with the totals of its lines, rewrites those that differ, and
 * then marks the books as done. The version decides whether the pass runs at all, so later starts
 * skip it.
 */
#include "billing/totals_mend.h"

#include "billing/rules/bill_totals.h"
#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/messages.h"
#include "values/numbers.h"

namespace {

// The header in memory, when editable and off its lines, takes their totals.
int mend_header() {
    const BillHeaderRec& bill = bill_header_rec;
    if (!bill_is_editable(bill)) return 0;
    double amount = 0, tax = 0;
    totals_from_lines(int32_t(field_whole_number(bill.bill_number)), &amount, &tax);
    if (amount == bill.bill_amount && tax == bill.tax_amount) return 0;
    return store_bill_totals(amount, tax);
}

int mend_every_header() {
    int error = 0;
    // The first header that cannot be written stops the scan, and its error keeps the version from
    // being raised below.
    for_each_record(SLOT_BILL_HEADER, [&] { return (error = mend_header()) == 0; });
    if (error) return error;
    return set_books_version(BOOKS_HEADERS_FOLLOW_LINES) == 0 ? 0 : ERR_UPDATE_BILL_HEADER;
}

}  // namespace

bool books_need_header_mend() {
    int32_t version = 0;
    // A version that cannot be read counts as no mend needed.
    return books_version(&version) == 0 && version < BOOKS_HEADERS_FOLLOW_LINES;
}

void mend_header_totals_once() {
    if (!books_need_header_mend()) return;
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER}, {BILL_LINE_TABLE, SLOT_BILL_LINE}};
    int error = write_all_or_nothing(ERR_UPDATE_BILL_HEADER, mend_every_header);
    tables.close();
    if (error) show_error(error);
}
