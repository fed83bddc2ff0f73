/*
 * Compares texts by upper-casing each character, and copies texts into buffers of a given size.
 */
#include "values/texts.h"

#include <cctype>
#include <cstring>

bool same_text_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // Equal only if both ended together; a prefix does not match.
    return *a == *b;
}

void copy_text(char* to, size_t size, const char* from) {
    if (size == 0) return;
    size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}
