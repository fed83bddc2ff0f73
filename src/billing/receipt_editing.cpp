#include "billing/receipt_editing.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "billing/receipt_screens.h"
#include "billing/rules/balances.h"
#include "billing/rules/lookups.h"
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

// Where the screen goes after a receipt: the next receipt, the bill number, or the menu.
enum class Next { receipt, bill, leave };

struct Adjustment {
    int32_t date;
    double amount;
    double new_balance;
};

void write_labels() {
    use_label_colour();
    clear_window();
    write_bill_block_labels();
    put_text_at(9, 1, " Receipt No. .....");
    put_text_at(10, 1, " Receipt Date ....");
    put_text_at(11, 1, " Receipt Amount ..");
    put_text_at(12, 1, " Adjusted Date .................");
    put_text_at(13, 1, " Adjusted Receipt ..............");
    put_text_at(14, 1, " New Balance ...................");
    use_value_colour();
}

void clear_adjustment() {
    for (int row = 12; row <= 14; ++row) clear_at(row, 35, 0);
}

void show_prompt(int col, const char* text) {
    use_highlight_colour();
    put_text_at(17, col, text);
    use_value_colour();
}

const char* kind_label(int16_t kind) {
    if (kind == RECEIPT_ALLOCATION) return "ALLOCATION";
    if (kind == RECEIPT_DISCOUNT) return "DISCOUNT TAKEN";
    return "";
}

void show_receipt(int16_t seq) {
    use_value_colour();
    put_fmt_at(9, 20, "%2d", seq + 1);
    clear_at(10, 20, 12);
    put_text_at(10, 20, format_date(nullptr, receipt_rec.receipt_date));
    put_fmt_at(11, 20, "%11.2f", receipt_rec.amount);
    clear_at(11, 32, 14);
    put_text_at(11, 32, kind_label(receipt_rec.kind));
    clear_adjustment();
}

// 'e', 'n' or Escape, in either case.
int edit_or_next() {
    show_prompt(2, "(E)dit Receipt  (N)ext Receipt");
    int key;
    do key = std::tolower(read_key());
    while (key != 'e' && key != 'n' && key != KEY_ESCAPE_CODE);
    clear_at(17, 1, 0);
    return key;
}

// False on Escape. The receipt's date is offered, and offered again after a refused text;
// given back as shown it keeps the stored date, whatever century it lies in.
bool take_adjusted_date(int32_t* date) {
    *date = receipt_rec.receipt_date;
    return edit_date({.row = 12, .col = 35, .blank = 12, .again_as_typed = false}, date) != KEY_ESCAPE_CODE;
}

// False on Escape; an empty field keeps the receipt's amount. An amount too wide for the
// field, or one that leaves a balance too wide for its own, is asked again as typed.
bool take_adjusted_amount(double balance_without_it, Adjustment* a) {
    AmountField field{.row = 13, .col = 35, .width = AMOUNT_WIDTH, .cents = true, .when_empty = receipt_rec.amount};
    auto fits = [&](double amount) {
        if (wide_amount_refused(amount)) return false;
        a->new_balance = rounded_to_cents(rounded_to_cents(balance_without_it) - amount);
        return !wide_amount_refused(a->new_balance);
    };
    if (!edit_amount_until(&field, &a->amount, fits)) return false;
    put_fmt_at(13, 35, "%11.2f", a->amount);
    return true;
}

bool confirmed() {
    show_prompt(5, "Record This Adjusted Receipt (Y/N)?");
    int answer = ask_yes_no();
    clear_at(17, 1, 0);
    return answer == 'y';
}

// The corrected receipt and its bill's new balance are written together or not at all;
// on a failure the bill in memory keeps the balance that is stored.
Next record(const Adjustment& a) {
    const BillHeaderRec kept = bill_header_rec;
    char action[64];
    std::snprintf(action, sizeof action, "RECEIPT CORRECTED FROM %.2f TO %.2f, BALANCE %.2f", receipt_rec.amount,
                  a.amount, a.new_balance);
    int error = write_confirmed({SLOT_RECEIPT, receipt_rec.receipt_key, action}, ERR_UPDATE_RECEIPT,
                                [&] { return correct_receipt(a.date, a.amount, a.new_balance); });
    if (error == 0) return Next::receipt;
    bill_header_rec = kept;
    show_error(error);
    return error == ERR_UPDATE_BILL_HEADER ? Next::receipt : Next::bill;
}

// The adjustment of the receipt on the screen, from the adjusted date on.
Next adjust(double balance_without_it) {
    Adjustment a{};
    if (!take_adjusted_date(&a.date) || !take_adjusted_amount(balance_without_it, &a)) return Next::receipt;
    put_fmt_at(14, 35, "%11.2f", a.new_balance);
    show_balance_note(14, 48, a.new_balance);
    if (a.date == receipt_rec.receipt_date && a.amount == receipt_rec.amount) return Next::receipt;
    if (!confirmed()) {
        clear_adjustment();
        return Next::receipt;
    }
    return record(a);
}

// The bill's receipts in sequence order, until they end or the operator goes back.
Next step_through(int32_t bill) {
    for (int16_t seq = 0;; ++seq) {
        show_current_balance();
        if (seq >= RECEIPTS_PER_BILL || find_receipt(bill, seq) != 0) {
            show_prompt(2, "** END OF RECEIPTS FOR THIS BILL **");
            read_key();
            return Next::bill;
        }
        show_receipt(seq);
        const double balance_without_it = bill_header_rec.balance_due + receipt_rec.amount;
        int key = edit_or_next();
        if (key == KEY_ESCAPE_CODE) return Next::bill;
        if (key == 'e' && adjust(balance_without_it) == Next::bill) return Next::bill;
    }
}

// The bill is claimed from its number on, while its receipts are stepped through.
Next one_bill() {
    write_labels();
    char text[sizeof picked_key];
    BillChoice choice = enter_bill_number(2, 16, text, sizeof text);
    if (choice == BillChoice::leave) return Next::leave;
    RecordClaim claim;
    if (choice == BillChoice::none || !claim_bill_typed(text, &claim) || !find_bill_typed(text)) return Next::bill;
    show_bill_block();
    return step_through(int32_t(std::atol(bill_header_rec.bill_number)));
}

}  // namespace

void adjust_receipts() {
    ActionScreen screen("EDIT Receipts", {6, 22, 14, 75});
    ActionTables tables{{RECEIPT_TABLE, SLOT_RECEIPT}, {BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    while (one_bill() != Next::leave) {
    }
}
