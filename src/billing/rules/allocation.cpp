/*
 * Moves a credit as two mirrored receipts, each followed by its bill's new balance; an error on
 * the target's side returns before the credit bill is touched.
 */
#include "billing/rules/allocation.h"

#include "billing/rules/balances.h"
#include "billing/rules/lookups.h"
#include "store/keys.h"
#include "store/records.h"
#include "values/amounts.h"
#include "values/error_numbers.h"

namespace {

// One side of the allocation: the bill's receipt and its balance less the receipt.
int allocate_on(int32_t bill, int32_t date, double amount, int32_t other_bill) {
    char key[sizeof bill_header_rec.bill_number];
    make_bill_key(key, sizeof key, bill);
    if (!find_bill(key)) return ERR_BILL_NOT_FOUND;
    if (int error = add_receipt(bill, RECEIPT_ALLOCATION, date, amount, other_bill)) return error;
    // Moving 30 from a credit bill at -50 to one owing 100 gives 100 - 30 = 70, then -50 - (-30) =
    // -20.
    return set_bill_balance(rounded_to_cents(bill_header_rec.balance_due - amount));
}

}  // namespace

int apply_credit(int32_t credit_bill, int32_t target, int32_t date, double amount) {
    if (target != 0)
        if (int error = allocate_on(target, date, amount, credit_bill)) return error;
    return allocate_on(credit_bill, date, -amount, target);
}
