// Making a new bill: the number it takes, its header from the customer, and writing the
// header with the company's next bill number advanced. No screen code: bill entry,
// repeat billing and the setup tool share them.
#pragma once

#include <cstdint>

#include "store/claims.h"

// The header in memory cleared for a new bill. Its number is the company's next bill
// number as stored at this moment (COMPANY open; the counter in memory when the record is
// missing), passed over any number already on file (the bill header table open) and any
// number another program has offered; the number is claimed in offered, so that no other
// program offers it while this one does, and kept in next_bill_counter. 0,
// ERR_BILL_NUMBER_RANGE when no number is free up to the last bill number, or
// ERR_LOCK_RECORD when another program holds the whole book (offered then says who).
// Without a claim the numbers claimed elsewhere are not looked at: for books no other
// program works on.
int start_new_bill(RecordClaim* offered = nullptr);
// The bill in memory is made out to the customer in memory: its number, name and address
// as the ship-to, and its tax rate.
void copy_customer_to_bill();
// Inserts the header in memory: 0, or ERR_WRITE_BILL_HEADER when the table refuses it.
int insert_new_bill();
// Reads the company record again and writes as its next bill number the number after
// next_bill_counter, or the number it holds when another program has moved it further, and
// when that worked the counter takes it: 0, or ERR_UPDATE_COMPANY when the record is
// missing or refused (the counter and the company in memory then stay as they were). In
// the transaction that stores the bill, so that the number only ever moves forward.
int advance_bill_number();
// The new bill's header and the advanced company number in one transaction: both are
// written or neither is, and on a failure the number stays unused. 0, ERR_WRITE_BILL_HEADER
// or ERR_UPDATE_COMPANY.
int store_new_bill();
