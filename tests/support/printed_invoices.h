// Plain-paper invoices read back from printed text, to tell whether a bill's whole invoice
// reached a printer: every page of it complete (59 lines, ended by a form feed), numbered
// from 1 without a gap, the last carrying the invoice total, each the invoice amount.
#pragma once

#include <string>
#include <vector>

struct PrintedPage {
    long bill = 0;
    int page = 0;
    bool last = false;   // holds the invoice total
    std::string amount;  // the invoice amount as printed, "190.00"
};

// The pages that were printed whole, in order; a page cut short is left out.
std::vector<PrintedPage> whole_pages(const std::string& printed);

// Whether the pages hold the bill's whole invoice for this amount.
bool holds_whole_invoice(const std::vector<PrintedPage>& pages, long bill, double amount);
