// The line area of the bill-entry screen: up to 100 lines of a bill shown 15 at a time
// under a cursor moved with Up and Down, the line editor, and the bill's running totals.
#pragma once

#include <cstdint>

// Shared with bill entry, which sets them up for each bill.
extern int32_t current_bill;
extern double bill_total;  // lines plus tax
extern double tax_total;
extern int16_t line_seq;    // the line under the cursor, 0 to 99
extern int16_t line_count;  // the highest sequence the cursor may move down to
extern int16_t line_row;    // the cursor's row in lines_window, 1 to 15
extern int16_t lines_window;
extern int16_t header_window;

constexpr int LINE_ROWS = 15;

// Shows the lines first_seq up to (not including) end_seq, at least one, on consecutive
// rows of the current window from row; the first sequence without a line becomes
// line_count and ends the display. With end_seq -1 it shows the line record in memory.
void show_lines(int row, int first_seq, int end_seq);
// The line editor for line line_seq on row: 1 when the line was written, 0 otherwise.
int edit_line(int row);
// The three totals lines of the header window.
void show_totals();
// The line area until Escape; a view-only bill only scrolls.
void line_area(bool editable);
