// Amounts: doubles in currency units, each screen and report printing them with its own
// two-decimal format. Their rounding to cents, a line's amount and tax, and the limits
// the fields hold them to.
#pragma once

// Rounds to cents in place, as "%17.2f" shows the amount.
void round_to_cents(double* amount);
// An amount kept to cents as receipts and balances are: rounded, and never a negative
// zero, which would show as -0.00.
double rounded_to_cents(double amount);

// A line's amount, its extension: the quantity at the price, not rounded.
double line_extension(double quantity, double price);
// The tax a taxable line is offered: the bill's rate, a percentage, of the line amount.
// Not rounded; a screen that shows it in a field stores it as the field shows it.
double line_tax(double tax_rate, double extension);

// Quantities, prices, taxes and repeat amounts stay below this.
constexpr double AMOUNT_LIMIT = 10000;

// Receipt, discount, adjustment and allocation amounts and the balances they leave are
// shown with "%11.2f" in fields eleven characters wide: up to 99999999.99, and down to
// -9999999.99, whose sign takes the place of a digit.
constexpr double WIDE_AMOUNT_MOST = 99999999.99;
constexpr double WIDE_AMOUNT_LEAST = -9999999.99;
// Whether an amount kept to cents fits such a field.
bool fits_wide_field(double amount);
