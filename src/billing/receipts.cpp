#include "billing/receipts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "billing/receipt_screens.h"
#include "billing/rules/balances.h"
#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/claims.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/amount_field.h"
#include "ui/colours.h"
#include "ui/date_field.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/amounts.h"
#include "values/dates.h"

namespace {

constexpr int AMOUNT_WIDTH = 11;

// How one pass from the bill number on ends.
enum class Pass { again, leave };

struct Receipt {
    int32_t bill;
    int32_t date;
    double amount;
    double discount;
    double new_balance;
};

void write_labels() {
    use_label_colour();
    clear_window();
    write_bill_block_labels();
    put_text_at(9, 1, " Receipt Date ....");
    put_text_at(10, 1, " Receipt Amount ...........");
    put_text_at(11, 1, " Discount Taken ...........");
    put_text_at(12, 1, " New Balance ..............");
    use_value_colour();
}

// False for a credit bill, which only credit bill application may change.
bool show_bill() {
    show_bill_block();
    show_current_balance();
    if (bill_header_rec.balance_due == 0) show_blinking(5, 16, "This Bill shows PAID IN FULL");
    if (bill_header_rec.balance_due < 0) {
        show_error(ERR_CREDIT_BILL_RECEIPT);
        return false;
    }
    return true;
}

// False on Escape. Today is offered, and offered again after a refused text; the date
// taken stays as typed.
bool take_date(int32_t* date) {
    *date = today_date;
    const DateField field{.row = 9, .col = 20, .blank = 12, .again_as_typed = false, .show_taken = false};
    return edit_date(field, date) != KEY_ESCAPE_CODE;
}

// False on Escape. The offer is in the field; an amount of 0 (silently), or one too wide
// for the field, is asked again as typed.
bool take_amount(double offer, double* amount) {
    AmountField field{.row = 10, .col = 30, .width = AMOUNT_WIDTH, .blank = 12, .cents = true};
    offer_amount(&field, "%11.2f", offer);
    if (!edit_amount_until(&field, amount, [](double a) { return a != 0 && !wide_amount_refused(a); })) return false;
    put_fmt_at(10, 30, "%11.2f", *amount);
    return true;
}

// False on Escape. A payment that settles the balance takes no discount; one too wide
// for the field is asked again.
bool take_discount(double balance, double amount, double* discount) {
    *discount = 0;
    if (balance - amount == 0) return true;
    AmountField field{.row = 11, .col = 30, .width = AMOUNT_WIDTH, .blank = 12, .cents = true};
    return edit_amount_until(&field, discount, [](double d) { return !wide_amount_refused(d); });
}

// False on Escape. The balance is offered as the amount; a new balance too wide for its
// field sends the operator back to the amount, which then offers the amount typed.
bool take_amounts(Receipt* r) {
    const double balance = rounded_to_cents(bill_header_rec.balance_due);
    double offer = balance;
    for (;;) {
        if (!take_amount(offer, &r->amount) || !take_discount(balance, r->amount, &r->discount)) return false;
        r->new_balance = rounded_to_cents(balance - r->amount - r->discount);
        if (!wide_amount_refused(r->new_balance)) return true;
        offer = r->amount;
    }
}

bool confirmed() {
    use_highlight_colour();
    put_text_at(14, 5, "Record This Receipt (Y/N)?");
    use_value_colour();
    return ask_yes_no() == 'y';
}

// The payment, its discount and the new balance are written together or not at all.
// A receipt that cannot be written closes the screen; a balance that cannot be, the bill.
Pass record(const Receipt& r) {
    char action[64];
    std::snprintf(action, sizeof action, "PAYMENT %.2f DISCOUNT %.2f, BALANCE %.2f", r.amount, r.discount,
                  r.new_balance);
    int error = write_confirmed({SLOT_BILL_HEADER, bill_header_rec.bill_number, action}, ERR_WRITE_RECEIPT,
                                [&] { return record_payment(r.bill, r.date, r.amount, r.discount, r.new_balance); });
    if (error == 0) return Pass::again;
    show_error(error);
    return error == ERR_UPDATE_BILL_HEADER ? Pass::again : Pass::leave;
}

// The bill is claimed from its number on, and read as it stands once it is held.
Pass one_receipt() {
    write_labels();
    char text[sizeof picked_key];
    BillChoice choice = enter_bill_number(2, 16, text, sizeof text);
    if (choice == BillChoice::leave) return Pass::leave;
    RecordClaim claim;
    if (choice == BillChoice::none || !claim_bill_typed(text, &claim) || !find_bill_typed(text) || !show_bill())
        return Pass::again;
    Receipt r{};
    r.bill = int32_t(std::atol(bill_header_rec.bill_number));
    if (!take_date(&r.date) || !take_amounts(&r)) return Pass::again;
    put_fmt_at(12, 30, "%11.2f", r.new_balance);
    show_balance_note(12, 43, r.new_balance);
    if (!confirmed()) return Pass::again;
    return record(r);
}

}  // namespace

void enter_receipts() {
    ActionScreen screen("Receipts", {6, 21, 16, 75});
    ActionTables tables{{RECEIPT_TABLE, SLOT_RECEIPT}, {BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    while (one_receipt() == Pass::again) {
    }
}
