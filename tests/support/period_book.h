// The small book that the expected texts of the period, receipt and income reports
// (tests/golden) are written from, for the screen tests and the end-to-end tests alike.
//
// Period 12/01/92 to 12/31/92. Services 100, 120 (a description longer than 22), 250 and
// 300 (no sales); customers 1, 2 and 5. Bills:
//   101 11/30/92, the day before the period; paid 12/18/92, in it
//   102 12/01/92, the first day: two lines and a text-only line; paid with a discount
//   103 12/31/92, the last day: a ship name of 35 characters; paid in part
//   104 12/15/92, a credit bill (negative tax): 50.00 applied to 105 on 12/22/92, the
//       rest paid out by check on 12/28/92
//   105 12/20/92, taking the credit
//   106 12/08/92, for customer 9, who is not on file; a line of service 410, not on file
//   107 01/04/93, after the period; paid 01/05/93, after it too
// and a payment of 12/01/92 of bill 99, which is gone.
#pragma once

#include <functional>
#include <string>

// The book's records, one SQL statement at a time; the company is the directory's own.
void add_period_book(const std::function<void(const std::string&)>& statement);
