/*
 * Walks both texts together in upper case; a mere prefix does not match.
 */
#include "ui/text_compare.h"

#include <cctype>

bool same_text_ignoring_case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}
