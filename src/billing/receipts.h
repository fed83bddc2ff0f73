// The receipts screen: payments from customers and the discounts they take, recorded
// against a bill and lowering its balance.
#pragma once

// The receipts menu's action.
void enter_receipts();
