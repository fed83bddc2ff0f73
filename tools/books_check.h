// The books tool's check: SQLite's integrity check (on a server, that it gives the books),
// the tables' layouts and the rules the books keep, read through the table layer; and the
// mending of bill headers whose amounts disagree with their lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BooksCheck {
    std::vector<std::string> problems;  // one plain line each; none when the books pass
    std::vector<int32_t> mendable;      // bills whose amount or tax is not that of their lines
    long bills = 0, lines = 0, receipts = 0;
};

// The rules, each problem named with its bill:
// - a bill's bill_amount and tax_amount are the totals of its lines, to the cent;
// - its balance_due is its amount less its receipts, discounts and allocations, to the
//   cent, or 0 (a cleared bill);
// - every line and receipt has a key of its bill and sequence and belongs to a bill
//   that is there, and the sequences of each bill run from 0 without a hole;
// - the company record is there and its next bill number is free.
// The rules are looked at only when the file is sound (on a server: the server gives the
// books) and every table has its layout.
// The engine must be started; the tables are closed again at the end.
BooksCheck check_books(const std::string& directory);

// The headers of these bills take the totals of their lines, all in one transaction: a
// balance that followed the old amount follows the new one, a cleared balance stays 0.
// The engine must be started and no other program may have the books open. True when
// every header was written; false with the reason, nothing then written.
bool mend_bill_headers(const std::string& directory, const std::vector<int32_t>& bills, std::string* problem);
