// Numbers typed into numeric fields, read as the screens read them: an optional sign and
// digits, for amounts with a decimal point and more digits; reading stops at the first
// character that does not fit, and a text without a number reads as 0.
#pragma once

#include <cstdint>

long field_whole_number(const char* text);
double field_amount(const char* text);
