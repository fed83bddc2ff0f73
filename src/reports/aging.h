// The aging report of the receivables: what each bill (by date) or each customer (by
// customer) owed on a chosen aging date, in four columns by the age of the bills.
#pragma once

#include <cstdint>
#include <functional>

#include "billing/rules/balances.h"

void aging_report();

// The report's columns by the age of a bill: current (0 to 29 days), 30 - 60, 60 - 90
// and 90+.
constexpr int AGE_COLUMNS = 4;

struct AgedBill {
    double owed;  // the balance as it stood on the aging date
    int64_t age;  // days from the bill's date to the aging date
    int column;   // 0 current to 3 for 90 days and more
};
// The bill in memory as the aging report ages it on that date, its receipts read from the
// receipt table (open): false when the report leaves it out, being dated after the aging
// date or owing less than a cent on it (paid, or a credit). The export of the books
// shares it, so that its aging file gives the report's figures.
// receipts visits the bill's receipts: for_each_receipt, or for_each_read_receipt inside
// the report's ordered read.
using BillReceipts = void (*)(int32_t bill, const std::function<bool()>& visit);
bool age_bill(int32_t aging_date, AgedBill* aged, BillReceipts receipts = for_each_receipt);
