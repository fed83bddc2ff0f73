/*
 * Turns doubles, whole numbers, day numbers and keys into text, and dates and keys back into
 * numbers, with no state kept between calls. Both decimal writers share one to_chars helper. The
 * two parsers check for plain digits first, so std::stoi and std::stol never meet text that would
 * make them throw.
 */
#include "book_values.h"

#include <charconv>
#include <cstdio>

#include "values/dates.h"

namespace {

std::string chars_of(double value, bool cents) {
    char text[64];
    // Without a format to_chars picks the shortest text that round-trips; it writes no terminator,
    // so the string ends at result.ptr.
    auto result = cents ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2)
                        : std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool digits_only(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Adding 0.0 turns -0.0 into 0.0, so a negative zero is written "0" and not "-0".
std::string shortest_decimal(double value) { return chars_of(value + 0.0, false); }

std::string cents_decimal(double value) { return chars_of(value + 0.0, true); }

std::string whole_decimal(long value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string iso_date(int32_t date) {
    int month, day, year;
    if (!split_date(date, &month, &day, &year)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

bool parse_iso_date(const std::string& text, int32_t* date) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits_only(text.substr(0, 4)) ||
        !digits_only(text.substr(5, 2)) || !digits_only(text.substr(8, 2)))
        return false;
    int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
    // A year below 100 is refused: no book of this program holds a date that old.
    if (year < 100) return false;
    return encode_date(month, day, year, date);
}

std::string trimmed_key(const std::string& key) {
    size_t first = key.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return key.substr(first, key.find_last_not_of(' ') - first + 1);
}

bool key_number(const std::string& key, long* number) {
    std::string digits = trimmed_key(key);
    // Blanks alone trim to "" and are refused, as is "1 2"; nine digits at most keep the number
    // within a 32-bit long.
    if (!digits_only(digits) || digits.size() > 9) return false;
    *number = std::stol(digits);
    return true;
}
