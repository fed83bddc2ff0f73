/*
 * Turns dates into day numbers with the program's own parser and encoder, whose success values
 * differ: 1 from the parser, 0 from the encoder.
 */
#include "day_numbers.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "values/dates.h"

int32_t day_of(const std::string& text) {
    int32_t date = 0;
    EXPECT_EQ(parse_date(text.c_str(), &date), 1) << "\"" << text << "\" is no date";
    return date;
}

int32_t day_number(int month, int day, int year) {
    int32_t date = 0;
    EXPECT_EQ(engine_encode_date(month, day, year, &date), 0) << month << "/" << day << "/" << year << " is no date";
    return date;
}
