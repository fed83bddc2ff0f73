// The amounts of a bill: what a line changes in the running totals, the totals taken
// from the stored lines, the totals stored in the header, and whether the bill may still
// change. No screen code: bill entry, repeat billing, the reports and the setup tool share
// them; a line's own amount and tax are values/amounts.h's.
#pragma once

#include <cstdint>
#include <functional>

#include "store/records.h"

// A bill stays editable exactly while its balance is its amount: any receipt, discount,
// allocation or clearing moves the balance off it.
bool bill_is_editable(const BillHeaderRec& bill);

// The line in memory takes the service's description, unit and price; its tax and amount
// start at 0.
void take_service_into_line();

// Takes the line in memory into the running totals (lines plus tax, and tax alone) in
// place of what the line held before: its old amount and old tax.
void take_line_into_totals(double* bill_total, double* tax_total, double old_amount, double old_tax);

// Visits a bill's lines in sequence order, from 0 up to the first sequence without a
// line, each in the line record in memory; visit returns false to stop early. The line
// table must be open.
void for_each_line(int32_t bill, const std::function<bool()>& visit);
// The same for the bill a report's ordered read visits with its lines
// (store/ordered_read.h): from the lines the read gave it, with no look-up.
void for_each_read_line(int32_t bill, const std::function<bool()>& visit);

// The totals of a bill's stored lines, taken in sequence order as the line area adds them.
void totals_from_lines(int32_t bill, double* bill_total, double* tax_total);

// Completes the bill in memory: its amount and tax from the totals, its balance equal to
// its amount.
void complete_bill(double bill_total, double tax_total);
// complete_bill, written over the header the table stands on: 0, or ERR_UPDATE_BILL_HEADER.
int store_bill_totals(double bill_total, double tax_total);

// Writes the line in memory as line seq of the bill (over the stored line when existing,
// else on the free sequence), then the bill's header on file takes the totals of its
// stored lines: its amount, its tax, and its balance equal to its amount, nothing else of
// it, so that the header on file always agrees with the lines. The header in memory keeps
// everything it holds (ship-to, date and P.O. typed but not yet stored), amounts and all;
// the totals come back in bill_total and tax_total. 0, ERR_UPDATE_BILL_LINE,
// ERR_WRITE_BILL_LINE or ERR_UPDATE_BILL_HEADER. The line and header tables must be
// open; it opens no transaction: the caller writes the line and the header in one.
int store_line_and_totals(int32_t bill, int16_t seq, bool existing, double* bill_total, double* tax_total);
