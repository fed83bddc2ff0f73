#include "values/numbers.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Leading blanks and a sign; returns -1 or 1.
int read_sign(const char** text) {
    const char* p = *text;
    while (*p == ' ') ++p;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    *text = p;
    return sign;
}

}  // namespace

long field_whole_number(const char* text) {
    int sign = read_sign(&text);
    long value = 0;
    for (; is_digit(*text); ++text) {
        if (value > (LONG_MAX - 9) / 10) return sign * LONG_MAX;
        value = value * 10 + (*text - '0');
    }
    return sign * value;
}

// Only the part that fits the amount's form is handed to strtod, so that forms strtod
// knows and the screens do not (exponents, "inf", hexadecimal) never take effect.
double field_amount(const char* text) {
    int sign = read_sign(&text);
    std::string number;
    for (; is_digit(*text); ++text) number += *text;
    if (*text == '.') {
        number += *text++;
        for (; is_digit(*text); ++text) number += *text;
    }
    if (number.empty() || number == ".") return 0;
    return sign * std::strtod(number.c_str(), nullptr);
}
