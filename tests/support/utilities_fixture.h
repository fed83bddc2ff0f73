// The utility screens over the small book of BillingTest, with helpers for bills with
// lines and receipts and for the books as a whole.
#pragma once

#include <string>

#include "billing_fixture.h"

class UtilitiesTest : public BillingTest {
protected:
    // Runs a menu action on the script; it must use every key and close its tables.
    void run_action(void (*action)(), const std::string& script);

    static void add_receipt(long bill, int seq, double amount);
    // A bill of n lines (sequences 0 to n - 1) and r receipts of 1.00 (0 to r - 1).
    static void add_bill_with(long number, double amount, double balance, int lines, int receipts);
    static int receipts_of(long bill);
};
