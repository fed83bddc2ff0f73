#include "values/amounts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Below this the hundredfold product errs by far less than the margin kept from a half cent.
constexpr double QUICK_ROUNDING_LIMIT = 1e9;
constexpr double HALF_CENT_MARGIN = 1e-4;

// The cents of the amount's formatted text, worked out without formatting it where the
// amount lies clearly off a half cent: the whole cents divided by 100 is the double nearest
// to the text, as reading the text back gives it. False where only the text can tell.
bool quick_cents(double amount, double* cents) {
    const double size = std::fabs(amount);
    if (!(size < QUICK_ROUNDING_LIMIT)) return false;
    const double hundredfold = size * 100;
    const double whole = std::floor(hundredfold);
    const double fraction = hundredfold - whole;
    if (std::fabs(fraction - 0.5) < HALF_CENT_MARGIN) return false;
    *cents = std::copysign((fraction > 0.5 ? whole + 1 : whole) / 100, amount);
    return true;
}

}  // namespace

void round_to_cents(double* amount) {
    if (quick_cents(*amount, amount)) return;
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
