// The families of rows of the engine benchmark, each in the file named after it, in the
// order the table shows them.
#pragma once

#include <cstdint>
#include <string>

#include "measuring.h"

namespace engine_bench {

// The engine itself: scans, look-ups and record numbers through its own calls.
void engine_rows(int runs, long bills);
// Report patterns through the table layer: the aging report's reads, bills in date order
// with their lines and receipts, a scan of the bill tables, the sort facility.
void report_rows(int runs, int32_t aging_date);
// The invoice pick list: its first page and PgDn.
void keystroke_rows(int runs);
// The purge's count of the bills of a range.
void purge_count_row(int runs);
// The program started in the book up to its first key.
void start_up_row(const std::string& book, int runs);
// Peak memory of an aging run in the three ways.
void memory_rows(const std::string& book, int32_t aging_date);
// Writes through the table layer: header updates, the marking and purge screens.
void write_rows(int runs, long bills);

// The aging report's reads done the three ways, which the memory row measures too.
Outcome aging_program(int32_t aging_date);
Outcome aging_prepared(int32_t aging_date);
Outcome aging_set_based(int32_t aging_date);

}  // namespace engine_bench
