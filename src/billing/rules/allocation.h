// Moving a credit: part or all of a credit bill's balance put onto another bill of the
// same customer, or paid out to the customer by check. No screen code: the credit-bill
// screen and the setup tool share it.
#pragma once

#include <cstdint>

// Writes one allocation of amount, dated date, from the credit bill to the target bill,
// 0 for a check. The target receives an allocation receipt of amount naming the credit
// bill and its balance less amount; the credit bill one of -amount naming the target (0
// for a check) and its balance plus amount; balances kept to cents. Both bills are found
// by number, so the bill header in memory is afterwards the credit bill's. 0,
// ERR_BILL_NOT_FOUND, the error of add_receipt or set_bill_balance. The receipt and bill
// header tables must be open. It opens no transaction: the caller writes it in one.
int apply_credit(int32_t credit_bill, int32_t target, int32_t date, double amount);
