#include "values/amounts.h"

#include <cstdio>
#include <cstdlib>

void round_to_cents(double* amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%17.2f", *amount);
    *amount = std::strtod(text, nullptr);
}

double rounded_to_cents(double amount) {
    round_to_cents(&amount);
    return amount + 0.0;
}

double line_extension(double quantity, double price) { return quantity * price; }

double line_tax(double tax_rate, double extension) { return tax_rate / 100 * extension; }

bool fits_wide_field(double amount) { return amount >= WIDE_AMOUNT_LEAST && amount <= WIDE_AMOUNT_MOST; }
