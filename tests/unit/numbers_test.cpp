/*
 * Pins down how field text becomes a number: leading blanks and one sign are accepted, reading
 * stops at the first character that does not fit, and text without a leading number gives 0.
 */
#include <gtest/gtest.h>

#include <climits>

#include "values/numbers.h"

namespace {

// Too many digits clamp to LONG_MAX instead of wrapping.
TEST(FieldNumbers, WholeNumbers) {
    const struct {
        const char* text;
        long value;
    } cases[] = {{"17", 17},
                 {"", 0},
                 {"abc", 0},
                 {"-5", -5},
                 {"+12", 12},
                 {" 42", 42},
                 {"12.7", 12},
                 {"1-2", 1},
                 {"--3", 0},
                 {"0099", 99},
                 {"99999999999999999999999", LONG_MAX}};
    for (const auto& c : cases) EXPECT_EQ(field_whole_number(c.text), c.value) << c.text;
}

// Exponents are not read, so "1e5" is 1, where strtod would give 100000.
TEST(FieldNumbers, Amounts) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"9999.99", 9999.99}, {"10000", 10000.0}, {"-5", -5.0},   {".5", 0.5},
                 {"  12.50", 12.5},    {"", 0.0},          {"1.2.3", 1.2}, {"+0.1", 0.1},
                 {"7.", 7.0},          {"-0.015", -0.015}, {"1e5", 1.0},   {"12-3", 12.0}};
    // Exact comparison, without tolerance: the result must be the very double the compiler makes
    // of the literal.
    for (const auto& c : cases) EXPECT_EQ(field_amount(c.text), c.value) << c.text;
}

}  // namespace
