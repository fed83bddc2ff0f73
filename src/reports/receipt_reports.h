// The reports over the receipts dated in a period, in date order: the receipt activity
// (payments and discounts) and the credit allocations (credit moved to another bill or
// paid out by check).
#pragma once

void receipt_activity_report();
void credit_allocation_report();
