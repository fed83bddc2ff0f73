// Two walks through every bill header: marking bills printed and clearing their balances,
// for all bills at once or bill by bill after a question.
#pragma once

// The utilities menu's actions. All at once, the whole walk is written in one
// transaction: a failure or a crash part way leaves every bill as it was. Bill by bill,
// each answer is written as it is given.
void mark_bills_printed();
void clear_bill_balances();
