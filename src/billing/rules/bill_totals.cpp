#include "billing/rules/bill_totals.h"

#include "billing/rules/lookups.h"
#include "store/keys.h"
#include "store/ordered_read.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/error_numbers.h"
#include "values/texts.h"

bool bill_is_editable(const BillHeaderRec& bill) { return bill.bill_amount == bill.balance_due; }

void take_service_into_line() {
    BillLineRec& line = bill_line_rec;
    copy_text(line.description, sizeof line.description, service_rec.description);
    copy_text(line.unit, sizeof line.unit, service_rec.unit);
    line.price = service_rec.price;
    line.tax = line.extension = 0;
}

// In the order the line area has always taken them, so that totals made again from the
// stored lines come out to the same bits.
void take_line_into_totals(double* bill_total, double* tax_total, double old_amount, double old_tax) {
    *bill_total -= old_amount;
    *tax_total -= old_tax;
    *bill_total -= old_tax;
    *bill_total += bill_line_rec.extension;
    if (bill_line_rec.tax != 0) {
        *tax_total += bill_line_rec.tax;
        *bill_total += bill_line_rec.tax;
    }
}

void for_each_line(int32_t bill, const std::function<bool()>& visit) {
    for (int16_t seq = 0; seq <= LAST_LINE_SEQ; ++seq)
        if (find_line(bill, seq) != 0 || !visit()) return;
}

void for_each_read_line(int32_t bill, const std::function<bool()>& visit) {
    for_each_child_in_sequence(SLOT_BILL_LINE, bill, LAST_LINE_SEQ, visit);
}

void totals_from_lines(int32_t bill, double* bill_total, double* tax_total) {
    *bill_total = *tax_total = 0;
    for_each_line(bill, [&] {
        take_line_into_totals(bill_total, tax_total, 0, 0);
        return true;
    });
}

void complete_bill(double bill_total, double tax_total) {
    BillHeaderRec& bill = bill_header_rec;
    bill.balance_due = bill.bill_amount = bill_total;
    bill.tax_amount = tax_total;
}

int store_bill_totals(double bill_total, double tax_total) {
    complete_bill(bill_total, tax_total);
    put_bill_header();
    return update_record(SLOT_BILL_HEADER) == 0 ? 0 : ERR_UPDATE_BILL_HEADER;
}

namespace {

// The stored line is found again by its key: the line table may stand elsewhere since it
// was read, as after a try that did not go through. The line in memory takes that key, so
// that the update never moves the line to another one.
int store_line(int32_t bill, int16_t seq, bool existing) {
    if (!existing) return insert_line(bill, seq) == 0 ? 0 : ERR_WRITE_BILL_LINE;
    make_sequence_key(bill_line_rec.line_key, sizeof bill_line_rec.line_key, bill, seq);
    if (find_key(SLOT_BILL_LINE, bill_line_rec.line_key) != 0) return ERR_UPDATE_BILL_LINE;
    put_bill_line();
    return update_record(SLOT_BILL_LINE) == 0 ? 0 : ERR_UPDATE_BILL_LINE;
}

// The header on file takes the totals and nothing else of the header in memory.
int store_header_totals(double bill_total, double tax_total) {
    const BillHeaderRec kept = bill_header_rec;
    int error = 0;
    if (!find_bill(kept.bill_number))
        error = ERR_UPDATE_BILL_HEADER;
    else
        error = store_bill_totals(bill_total, tax_total);
    bill_header_rec = kept;
    return error;
}

}  // namespace

int store_line_and_totals(int32_t bill, int16_t seq, bool existing, double* bill_total, double* tax_total) {
    if (int error = store_line(bill, seq, existing)) return error;
    const BillLineRec line = bill_line_rec;
    totals_from_lines(bill, bill_total, tax_total);
    bill_line_rec = line;
    return store_header_totals(*bill_total, *tax_total);
}
