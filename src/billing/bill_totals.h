// The amounts of a bill: a line's amount and tax, what a line changes in the running
// totals, the totals taken from the stored lines, and the totals stored in the header.
// No screen code: bill entry, repeat billing, the reports and the setup tool share them.
#pragma once

#include <cstdint>
#include <functional>

// The tax a taxable line is offered: the bill's rate, a percentage, of the line amount.
// Not rounded; a screen that shows it in a field stores it as the field shows it.
double line_tax(double tax_rate, double extension);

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

// The totals of a bill's stored lines, taken in sequence order as the line area adds them.
void totals_from_lines(int32_t bill, double* bill_total, double* tax_total);

// Completes the bill in memory: its amount and tax from the totals, its balance equal to
// its amount.
void complete_bill(double bill_total, double tax_total);
// complete_bill, written over the header the table stands on: 0, or ERR_UPDATE_BILL_HEADER.
int store_bill_totals(double bill_total, double tax_total);
