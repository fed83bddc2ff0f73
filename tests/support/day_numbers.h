// Day numbers of dates, as the books keep them, for writing tests' books and expectations.
#pragma once

#include <cstdint>
#include <string>

// A date as typed in a date field (MM/DD/YY or MM/DD/YYYY; a two-digit year in the
// window around today's year); a text that is no date fails the test and gives 0.
int32_t day_of(const std::string& text);
// A calendar date; a date that does not exist fails the test and gives 0.
int32_t day_number(int month, int day, int year);
