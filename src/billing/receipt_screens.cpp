/*
 * Takes a typed bill number to a held, displayed bill in steps that callers run in order. The text
 * from enter_bill_number goes to claim_bill_typed, then to find_bill_typed, which fills the bill
 * header in memory that the display functions read. Claiming before finding means the values shown
 * are read while the bill is held.
 */
#include "billing/receipt_screens.h"

#include "billing/rules/lookups.h"
#include "store/keys.h"
#include "store/pick_field.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "ui/colours.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

constexpr int BILL_NUMBER_WIDTH = 5;

}  // namespace

BillChoice enter_bill_number(int row, int col, char* text, size_t size) {
    text[0] = '\0';
    use_value_colour();
    const PickField field{row, col, -BILL_NUMBER_WIDTH, invoice_list, ListOn::f1_or_empty, -1, 1, 2};
    if (enter_pick_field(field, text, size) == Picked::escape) return BillChoice::leave;
    put_text_at(row, col, text);
    return text[0] != '\0' ? BillChoice::chosen : BillChoice::none;
}

bool claim_bill_typed(const char* text, RecordClaim* claim) {
    // The claim goes by number, not by text, so 12 and 00012 claim the same bill.
    return claim->take_or_refuse(SLOT_BILL_HEADER, int32_t(field_whole_number(text)));
}

bool find_bill_typed(const char* text) {
    // The key is built in the header's own number field, so even a failed look-up changes the
    // header in memory.
    make_bill_key(bill_header_rec.bill_number, sizeof bill_header_rec.bill_number, field_whole_number(text));
    if (find_bill(bill_header_rec.bill_number)) return true;
    show_error(ERR_BILL_NOT_FOUND);
    return false;
}

void write_bill_block_labels() {
    use_label_colour();
    put_text_at(2, 1, "  Bill Number:                    Bill Date:");
    put_text_at(3, 1, " Customer No.:                    PO Number:");
    put_text_at(4, 1, "     Customer:");
    put_text_at(6, 1, " Bill Original Amount .....");
    put_text_at(7, 1, " Current Balance ..........");
}

void show_bill_block() {
    const BillHeaderRec& bill = bill_header_rec;
    use_value_colour();
    put_text_at(2, 46, format_date(nullptr, bill.bill_date));
    put_text_at(3, 16, bill.customer_number);
    put_text_at(3, 46, bill.po_number);
    put_text_at(4, 16, bill.ship_name);
    put_fmt_at(6, 30, "%11.2f", bill.bill_amount);
}

void show_current_balance() {
    use_value_colour();
    put_fmt_at(7, 30, "%11.2f", bill_header_rec.balance_due);
}

void show_blinking(int row, int col, const char* text) {
    // The 8 added to the background turns on the blink; the value colour is set again below so
    // that later text does not blink.
    set_colour(scheme.C_HLTTXT, scheme.C_MAINT + 8);
    put_text_at(row, col, text);
    use_value_colour();
}

// The tests are exact, so the balance must already be rounded to cents: a leftover of 0.004 would
// print as 0.00 but get no note.
void show_balance_note(int row, int col, double balance) {
    if (balance == 0) show_blinking(row, col, "PAID IN FULL");
    if (balance < 0) show_blinking(row, col, "CREDIT BALANCE");
}
