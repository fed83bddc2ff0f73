// Making a new bill: the number it takes, its header from the customer, and writing the
// header with the company's next bill number advanced. No screen code: bill entry,
// repeat billing and the setup tool share them.
#pragma once

#include <cstdint>

// The header in memory cleared for a new bill numbered next_bill_counter: 0, or
// ERR_BILL_NUMBER_RANGE when the counter has run past the numbers a bill can carry.
int start_new_bill();
// The bill in memory is made out to the customer in memory: its number, name and address
// as the ship-to, and its tax rate.
void copy_customer_to_bill();
// Inserts the header in memory: 0, or ERR_WRITE_BILL_HEADER when the table refuses it.
int insert_new_bill();
// Advances next_bill_counter and writes it into the company record: 0, or
// ERR_UPDATE_COMPANY when the record is missing or refused. The company record in memory
// follows the counter either way, so that the main loop, which takes the counter from
// it, never hands out a used number again.
int advance_bill_number();
