// The receipt-editing screen: a bill's receipts stepped through one by one, each one's
// date and amount open to correction, the bill's balance following a corrected amount.
#pragma once

// The receipts menu's action.
void adjust_receipts();
