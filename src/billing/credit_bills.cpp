#include "billing/credit_bills.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "billing/receipt_screens.h"
#include "billing/rules/allocation.h"
#include "billing/rules/balances.h"
#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/claims.h"
#include "store/keys.h"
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
#include "values/numbers.h"

namespace {

constexpr int AMOUNT_WIDTH = 11;
constexpr double SMALLEST_BALANCE = 0.01;

// Where one pass from the credit bill number on ends.
enum class Pass { again, leave };

struct Allocation {
    int32_t credit_bill;
    double credit;  // the credit bill's balance with the sign turned
    long customer;
    int32_t target;  // 0 for a check
    double target_balance;
    int32_t date;
    double amount;
};

void write_labels() {
    use_label_colour();
    clear_window();
    put_text_at(2, 1, " Credit Bill No.:                            Bill Date:");
    put_text_at(3, 1, "    Customer No.:                            PO Number:");
    put_text_at(4, 1, "        Customer:");
    put_text_at(5, 1, " Credit Balance ......                  New Balance ...");
    put_text_at(7, 1, " Apply To Bill No. ...             (00 = CHECK ISSUED)");
    put_text_at(8, 1, " Balance .............                  New Balance ...");
    put_text_at(9, 1, " Application Date ....");
    put_text_at(10, 1, " Amount to Apply .....");
    use_value_colour();
}

void show_message(const char* text) {
    use_highlight_colour();
    put_text_at(12, 2, text);
    use_value_colour();
}

void show_credit_bill() {
    const BillHeaderRec& bill = bill_header_rec;
    use_value_colour();
    put_text_at(2, 57, format_date(nullptr, bill.bill_date));
    put_text_at(3, 19, bill.customer_number);
    put_text_at(4, 19, bill.ship_name);
    put_text_at(3, 57, bill.po_number);
    put_fmt_at(5, 24, "%11.2f", bill.balance_due);
}

// False when no credit bill was chosen, or another program has it; a bill without a
// credit balance gives error 32.
bool take_credit_bill(Allocation* a, RecordClaim* claim, bool* leave) {
    char text[sizeof picked_key];
    BillChoice choice = enter_bill_number(2, 19, text, sizeof text);
    *leave = choice == BillChoice::leave;
    if (choice != BillChoice::chosen || !claim_bill_typed(text, claim) || !find_bill_typed(text)) return false;
    show_credit_bill();
    if (!(bill_header_rec.balance_due < 0)) {
        show_error(ERR_NO_CREDIT_BALANCE);
        return false;
    }
    a->credit_bill = int32_t(std::atol(bill_header_rec.bill_number));
    a->credit = rounded_to_cents(-bill_header_rec.balance_due);
    a->customer = field_whole_number(bill_header_rec.customer_number);
    return true;
}

bool check_issued() {
    show_message("ARE YOU ISSUING A CHECK TO CLEAR THIS CREDIT (Y/N)?");
    if (ask_yes_no() != 'y') return false;
    put_text_at(7, 24, "* CHECK ISSUE *");
    clear_at(12, 1, 0);
    return true;
}

// A bill of the same customer with a balance to take the credit, claimed as well. The
// balance is kept as shown, to cents.
bool target_accepted(const char* text, Allocation* a, RecordClaim* claim) {
    if (!claim_bill_typed(text, claim) || !find_bill_typed(text)) return false;
    if (field_whole_number(bill_header_rec.customer_number) != a->customer) {
        show_error(ERR_NOT_SAME_CUSTOMER);
        return false;
    }
    put_fmt_at(8, 24, "%11.2f", bill_header_rec.balance_due);
    if (bill_header_rec.balance_due < SMALLEST_BALANCE) {
        show_error(ERR_NO_BALANCE_TO_ALLOCATE);
        return false;
    }
    a->target = int32_t(std::atol(bill_header_rec.bill_number));
    a->target_balance = rounded_to_cents(bill_header_rec.balance_due);
    return true;
}

// False on Escape.
bool take_target(Allocation* a, RecordClaim* claim) {
    for (;;) {
        char text[sizeof picked_key];
        BillChoice choice = enter_bill_number(7, 24, text, sizeof text);
        if (choice == BillChoice::leave) return false;
        if (choice == BillChoice::none) continue;
        if (field_whole_number(text) == 0) {
            if (!check_issued()) continue;
            a->target = 0;
            return true;
        }
        if (target_accepted(text, a, claim)) return true;
        claim->release();
    }
}

// The balances the allocation leaves, as the screen shows them.
double credit_bill_new_balance(const Allocation& a) { return a.amount - a.credit; }
double target_new_balance(const Allocation& a) { return rounded_to_cents(a.target_balance - a.amount); }

// Whether the amount stays within the target's balance (error 6 when not) and the
// balances it leaves fit their fields (error 48 when not).
bool amount_accepted(const Allocation& a) {
    if (a.target != 0 && a.amount > a.target_balance) {
        show_error(ERR_ALLOCATION_OVER_BALANCE);
        return false;
    }
    if (wide_amount_refused(credit_bill_new_balance(a))) return false;
    return a.target == 0 || !wide_amount_refused(target_new_balance(a));
}

// False on Escape. The smaller of the target's balance and the credit is offered. An
// amount too wide for the field is asked again as typed, any other refused amount is
// offered again.
bool take_amount(Allocation* a) {
    const double offer = a->target != 0 && a->target_balance < a->credit ? a->target_balance : a->credit;
    AmountField field{.row = 10, .col = 24, .width = AMOUNT_WIDTH, .cents = true};
    offer_amount(&field, "%11.2f", offer);
    for (;;) {
        if (!edit_amount_until(&field, &a->amount, [](double x) { return !wide_amount_refused(x); })) return false;
        put_fmt_at(10, 24, "%11.2f", a->amount);
        if (amount_accepted(*a)) return true;
        offer_amount(&field, "%11.2f", a->amount);
    }
}

void show_new_balances(const Allocation& a) {
    put_fmt_at(5, 57, "%11.2f", credit_bill_new_balance(a));
    if (a.target != 0) put_fmt_at(8, 57, "%11.2f", target_new_balance(a));
}

bool confirmed() {
    show_message("MAKE THIS ALLOCATION (Y/N)?");
    int answer = ask_yes_no();
    clear_at(12, 1, 0);
    return answer == 'y';
}

// Both sides of the allocation, receipts and balances, are written together or not at all.
void make_allocation(const Allocation& a) {
    char key[sizeof bill_header_rec.bill_number];
    make_bill_key(key, sizeof key, a.credit_bill);
    char action[64];
    if (a.target != 0)
        std::snprintf(action, sizeof action, "CREDIT %.2f APPLIED TO BILL %ld", a.amount, long(a.target));
    else
        std::snprintf(action, sizeof action, "CHECK ISSUED FOR %.2f OF THE CREDIT", a.amount);
    int error = write_confirmed({SLOT_BILL_HEADER, key, action}, ERR_WRITE_RECEIPT,
                                [&] { return apply_credit(a.credit_bill, a.target, a.date, a.amount); });
    if (error) {
        show_error(error);
        return;
    }
    show_message("*** ALLOCATION COMPLETED ***");
    read_key();
}

// Both bills are claimed from their numbers on, until the pass ends.
Pass one_allocation() {
    write_labels();
    Allocation a{};
    bool leave = false;
    RecordClaim credit_claim, target_claim;
    if (!take_credit_bill(&a, &credit_claim, &leave)) return leave ? Pass::leave : Pass::again;
    if (!take_target(&a, &target_claim)) return Pass::again;
    a.date = today_date;
    if (edit_date_at(9, 24, &a.date) == KEY_ESCAPE_CODE || !take_amount(&a)) return Pass::leave;
    show_new_balances(a);
    if (!confirmed()) {
        show_message("$$ ALLOCATION NOT MADE $$");
        read_key();
        return Pass::again;
    }
    make_allocation(a);
    return Pass::again;
}

}  // namespace

void credit_bill_application() {
    ActionScreen screen("Apply Credit Bills", {10, 21, 6, 76});
    ActionTables tables{{RECEIPT_TABLE, SLOT_RECEIPT}, {BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    while (one_allocation() == Pass::again) {
    }
}
