#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "values/amounts.h"

namespace {

std::string shown(double amount) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

// Cents as "%17.2f" rounds them: the binary value decides, so some amounts that read as
// half a cent go down, and an exact half goes to the even cent.
TEST(Amounts, RoundedToCentsAsTheFormattedOutputRoundsThem) {
    const struct {
        double amount;
        double cents;
    } cases[] = {
        {3.14159, 3.14},
        {1.999, 2.00},
        {12.34, 12.34},
        {-4.5, -4.5},
        {2.675, 2.67},
        {1.005, 1.00},
        {0.125, 0.12},
        {0.375, 0.38},
        {7.425, 7.42},
        {-7.425, -7.42},
        {99999999.994, 99999999.99},
    };
    for (const auto& c : cases) {
        double in_place = c.amount;
        round_to_cents(&in_place);
        EXPECT_EQ(in_place, c.cents) << c.amount;
        EXPECT_EQ(rounded_to_cents(c.amount), c.cents) << c.amount;
    }
}

double cents_of_text(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%17.2f", amount);
    return std::strtod(text, nullptr);
}

// Every amount rounds to the very double its formatted text reads back as: thousandths and
// eighths of a cent around every size of amount, half cents among them, and odd fractions.
TEST(Amounts, RoundedToCentsIsTheFormattedTextReadBack) {
    std::vector<double> amounts = {0.0,
                                   -0.0,
                                   0.005,
                                   -0.005,
                                   0.015,
                                   1e9 - 0.005,
                                   1e9 + 0.005,
                                   1e15 + 0.125,
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::max()};
    for (double scale : {1.0, 1000.0, 1e6, 99999999.0})
        for (int n = -4000; n <= 4000; ++n) {
            amounts.push_back(scale + n / 1000.0);
            amounts.push_back(-scale + n / 800.0);
            amounts.push_back(scale * (1 + n / 3e5) / 7);
        }
    for (double amount : amounts) {
        double in_place = amount;
        round_to_cents(&in_place);
        const double expected = cents_of_text(amount);
        EXPECT_EQ(in_place, expected) << std::hexfloat << amount;
        EXPECT_EQ(std::signbit(in_place), std::signbit(expected)) << std::hexfloat << amount;
    }
}

// A receipt or a balance never shows as -0.00; the plain rounding keeps the sign.
TEST(Amounts, RoundedToCentsLeavesNoNegativeZero) {
    for (double amount : {-0.001, -0.0049, -0.0}) {
        EXPECT_EQ(shown(rounded_to_cents(amount)), "0.00") << amount;
        EXPECT_FALSE(std::signbit(rounded_to_cents(amount))) << amount;
        double in_place = amount;
        round_to_cents(&in_place);
        EXPECT_EQ(shown(in_place), "-0.00") << amount;
    }
}

// A line's extension and tax are kept as worked out, fractions of a cent and all; only
// the field that shows a tax rounds it, and a bill adds them unrounded.
TEST(Amounts, ExtensionAndTaxOfALineAreNotRounded) {
    const struct {
        double quantity, price, rate;
        double extension, tax;
        const char* tax_shown;  // "%7.2f", as the tax field offers it
    } cases[] = {
        {3, 45, 5.5, 135, 7.425, "   7.42"},  {1.5, 19.99, 6.25, 29.985, 1.8740625, "   1.87"},
        {1, 45, 8.25, 45, 3.7125, "   3.71"}, {2, 6.17, 100, 12.34, 12.34, "  12.34"},
        {-2, 45, 5, -90, -4.5, "  -4.50"},    {2.5, 85, 0, 212.5, 0, "   0.00"},
        {0, 85, 5.5, 0, 0, "   0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.quantity) + " at " + std::to_string(c.price));
        double extension = line_extension(c.quantity, c.price);
        EXPECT_DOUBLE_EQ(extension, c.extension);
        double tax = line_tax(c.rate, extension);
        EXPECT_DOUBLE_EQ(tax, c.tax);
        char text[16];
        std::snprintf(text, sizeof text, "%7.2f", tax);
        EXPECT_STREQ(text, c.tax_shown);
    }
    EXPECT_NE(line_extension(3, 0.1), 0.3);  // 0.30000000000000004: the bits of the product
}

TEST(Amounts, WideFieldsHoldElevenCharacters) {
    const struct {
        double amount;
        bool fits;
    } cases[] = {
        {99999999.99, true},
        {100000000.00, false},
        {-9999999.99, true},
        {-10000000.00, false},
        {0, true},
        {-0.01, true},
        {12345.67, true},
        {std::nan(""), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(fits_wide_field(c.amount), c.fits) << c.amount;
    char text[32];
    std::snprintf(text, sizeof text, "%11.2f", WIDE_AMOUNT_MOST);
    EXPECT_EQ(std::string(text).size(), 11u);
    std::snprintf(text, sizeof text, "%11.2f", WIDE_AMOUNT_LEAST);
    EXPECT_EQ(std::string(text).size(), 11u);
}

}  // namespace
