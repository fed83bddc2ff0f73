// What the receipt, receipt-editing and credit-bill screens share: the bill number typed
// or picked from the Invoice List, the heading block of the chosen bill, and the notes
// that blink beside a balance.
#pragma once

#include <cstddef>

#include "store/claims.h"

enum class BillChoice { leave, none, chosen };

// An empty bill-number field at (row, col) of the current window, numeric and five wide,
// with the F1 hint at row 1, column 2: Escape leaves, F1 or Enter on an empty field opens
// the Invoice List. The text typed or picked is written in the field; none when it is empty.
BillChoice enter_bill_number(int row, int col, char* text, size_t size);
// Claims the bill whose number the text holds, read as a number, for the screen's change;
// false after error 41 when another program has it.
bool claim_bill_typed(const char* text, RecordClaim* claim);
// The bill whose number the text holds, read as a number, into the header in memory;
// false after error 12 when there is none.
bool find_bill_typed(const char* text);

// The labels of rows 2 to 7 that the receipt and receipt-editing windows share, and the
// bill's values beside them: date, customer, P.O. number, name and original amount.
void write_bill_block_labels();
void show_bill_block();
// The balance of the bill in memory at row 7, column 30.
void show_current_balance();

// A text blinking in the highlight colour on the working background.
void show_blinking(int row, int col, const char* text);
// "PAID IN FULL" for a balance of 0, "CREDIT BALANCE" for one below 0, nothing above.
void show_balance_note(int row, int col, double balance);
