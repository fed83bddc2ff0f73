// Billing screens over a small book: the company loaded as start-up loads it (next bill
// 101), two customers and three services, with helpers for bills, lines, receipts, the
// keys that type them and the books read back whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "day_numbers.h"
#include "values/dates.h"

class BillingTest : public BooksTest {
protected:
    void SetUp() override;

    // Runs bill entry on the script; it must use every key and close its tables.
    void run(const std::string& script);
    // Runs it on a script that ends inside the screen; the tables stay open.
    void run_until_keys_end(const std::string& script);
    // The same for another billing screen.
    void run_screen(void (*screen)(), const std::string& script);
    void run_screen_until_keys_end(void (*screen)(), const std::string& script);

    // The numbers of the bills whose balance is not their amount less the sum of their
    // receipts to the cent, comma-separated; empty when every bill agrees.
    std::string unbalanced_bills() const;

    static void add_bill(long number, double amount, double balance, double tax_rate = 5, double tax_amount = 0);
    static void add_line(long bill, int seq, const char* code, double quantity, double price, double tax);
    // Fills the instance from the table; false when there is no such record.
    static bool bill(long number);
    static bool line(long bill, int seq);
    static int lines_of(long bill);
    static void add_stored_receipt(long bill, int seq, int16_t kind, const char* date, double amount,
                                   long other_bill = 0);
    static bool receipt(long bill, int seq);
    static int receipts_of(long bill);

    // Keys that start a new bill for a customer and accept the date and this P.O. number.
    static std::string new_bill_keys(const std::string& customer = "1", const std::string& po = "PO-7");
    // Keys that open a stored editable bill, leave its ship-to alone and accept its date and P.O.
    static std::string open_bill_keys(long number);
    // A line on a free sequence taking the service's description, price and tax as offered.
    static std::string line_keys(const std::string& quantity, const std::string& code);
    // Whether the text dump that starts at line first shows text at (row, col).
    static testing::AssertionResult shows(const std::vector<std::string>& lines, size_t first, int row, int col,
                                          const std::string& text);

    // The end of a bill: leave the line area, complete it, leave the screen.
    static const char* const complete_and_leave;
};

// A bill-number field of five waiting empty, with its block cursor.
inline const char* const EMPTY_BILL_NUMBER = "\xDB    ";

// Screen rows of the two windows' rows.
inline int header_row(int row) { return 2 + row; }
inline int lines_row(int row) { return 10 + row; }
