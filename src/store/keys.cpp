#include "store/keys.h"

#include <cstdio>

#include "values/texts.h"

namespace {

// The number's digits right-aligned in width with pad before them, as "%*ld" or "%0*ld"
// writes a number that is not negative (wider ones whole); the end of the text returned.
char* put_digits(char* at, long number, int width, char pad) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (int i = count; i < width; ++i) *at++ = pad;
    while (count > 0) *at++ = digits[--count];
    *at = '\0';
    return at;
}

// The keys are made for every record a run writes or finds, so the usual numbers are
// written by hand; a negative one, which no key holds, goes through the formatter.
void make_number_key(char* key, size_t size, long number, int width) {
    char text[32];
    if (number >= 0)
        put_digits(text, number, width, ' ');
    else
        std::snprintf(text, sizeof text, "%*ld", width, number);
    copy_text(key, size, text);
}

}  // namespace

void make_service_key(char* key, size_t size, long code) { make_number_key(key, size, code, 3); }

void make_customer_key(char* key, size_t size, long number) { make_number_key(key, size, number, 4); }

void make_bill_key(char* key, size_t size, long bill) { make_number_key(key, size, bill, 5); }

void make_sequence_key(char* key, size_t size, long bill, int sequence) {
    char text[40];
    if (bill >= 0 && sequence >= 0)
        put_digits(put_digits(text, bill, 5, '0'), sequence, 2, '0');
    else
        std::snprintf(text, sizeof text, "%05ld%02d", bill, sequence);
    copy_text(key, size, text);
}
