// The reports over the bills dated in a period: the period billing report, a line a bill
// or in full detail with the bill's lines, and the tax billed report in date order.
#pragma once

void period_billing_report();
void tax_billed_report();
