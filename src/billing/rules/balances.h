// Receipts and the balances they change: every payment, discount and allocation is
// recorded through add_receipt and every balance written through set_bill_balance. No
// screen code: the receipt screens, the reports and the setup tool share them.
#pragma once

#include <cstdint>
#include <functional>

// Records a receipt of the bill under the lowest free sequence (0 to 97): 0 written,
// ERR_TOO_MANY_RECEIPTS when all 98 are used, ERR_WRITE_RECEIPT when the insert fails.
// The receipt table must be open.
int add_receipt(int32_t bill, int16_t kind, int32_t date, double amount, int32_t other_bill);
// The bill in memory takes the balance and is written over the header the table stands
// on (the last bill found): 0, or ERR_UPDATE_BILL_HEADER.
int set_bill_balance(double balance);
// Visits a bill's receipts in sequence order, from 0 up to the first sequence without a
// receipt, each in the receipt record in memory; visit returns false to stop early.
void for_each_receipt(int32_t bill, const std::function<bool()>& visit);
// The same for the bill a report's ordered read visits with its receipts
// (store/ordered_read.h): from the receipts the read gave it, with no look-up.
void for_each_read_receipt(int32_t bill, const std::function<bool()>& visit);

// A payment of the bill the header table stands on, the discount taken with it (none
// when 0) and the bill's new balance: the payment and the discount are receipts of the
// same date on consecutive free sequences. 0, or the error of add_receipt or
// set_bill_balance. It opens no transaction: the caller writes the three together.
int record_payment(int32_t bill, int32_t date, double amount, double discount, double new_balance);
// The receipt in memory, current in its table, takes the date and the amount, and the
// bill the header table stands on the new balance; kind, key and other bill stay. 0,
// ERR_UPDATE_RECEIPT or ERR_UPDATE_BILL_HEADER. It opens no transaction either.
int correct_receipt(int32_t date, double amount, double new_balance);
