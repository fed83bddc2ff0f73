/*
 * Keeps a bill's receipts on sequences counted from 0 and writes its balance over the stored
 * header. The look-up reader stops at the first gap, so add_receipt fills the lowest free
 * sequence. Balance writes rely on the header an earlier look-up left current, and an error
 * returns with the earlier writes still in the caller's transaction.
 */
#include "billing/rules/balances.h"

#include "billing/rules/lookups.h"
#include "store/ordered_read.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/error_numbers.h"

int add_receipt(int32_t bill, int16_t kind, int32_t date, double amount, int32_t other_bill) {
    int16_t seq = 0;
    while (seq < RECEIPTS_PER_BILL && find_receipt(bill, seq) == 0) ++seq;
    if (seq == RECEIPTS_PER_BILL) return ERR_TOO_MANY_RECEIPTS;
    // Filled only after the search, which reads each receipt it finds into this same record.
    receipt_rec.receipt_date = date;
    receipt_rec.amount = amount;
    receipt_rec.kind = kind;
    receipt_rec.other_bill = other_bill;
    return insert_receipt(bill, seq) == 0 ? 0 : ERR_WRITE_RECEIPT;
}

int set_bill_balance(double balance) {
    bill_header_rec.balance_due = balance;
    put_bill_header();
    return update_record(SLOT_BILL_HEADER) == 0 ? 0 : ERR_UPDATE_BILL_HEADER;
}

void for_each_receipt(int32_t bill, const std::function<bool()>& visit) {
    for (int16_t seq = 0; seq < RECEIPTS_PER_BILL; ++seq)
        if (find_receipt(bill, seq) != 0 || !visit()) return;
}

void for_each_read_receipt(int32_t bill, const std::function<bool()>& visit) {
    // The limit is the last sequence, not a count: 98 receipts end at 97.
    for_each_child_in_sequence(SLOT_RECEIPT, bill, RECEIPTS_PER_BILL - 1, visit);
}

int record_payment(int32_t bill, int32_t date, double amount, double discount, double new_balance) {
    if (int error = add_receipt(bill, RECEIPT_PAYMENT, date, amount, 0)) return error;
    if (discount != 0)
        if (int error = add_receipt(bill, RECEIPT_DISCOUNT, date, discount, 0)) return error;
    // The balance is stored as passed: 95 paid and 5 discount on 100 needs 0 from the caller.
    return set_bill_balance(new_balance);
}

int correct_receipt(int32_t date, double amount, double new_balance) {
    receipt_rec.receipt_date = date;
    receipt_rec.amount = amount;
    put_receipt();
    if (update_record(SLOT_RECEIPT) != 0) return ERR_UPDATE_RECEIPT;
    return set_bill_balance(new_balance);
}
