#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "ui/dates.h"

namespace {

int32_t day_number(int month, int day, int year) {
    int32_t date = 0;
    EXPECT_EQ(engine_encode_date(month, day, year, &date), 0) << month << "/" << day << "/" << year;
    return date;
}

TEST(EngineDates, KnownDayNumbers) {
    EXPECT_EQ(day_number(1, 7, 1993), 727570);
    EXPECT_EQ(day_number(1, 7, 93), 727570);  // two-digit years are 1900 plus the year
    EXPECT_EQ(day_number(1, 1, 2000), 730120);
    EXPECT_EQ(day_number(12, 31, 9999), 3652059);
}

TEST(EngineDates, RejectsImpossibleDates) {
    const int bad[][3] = {{2, 29, 1900}, {2, 29, 1993}, {13, 1, 1993}, {0, 7, 1993},
                          {4, 31, 1993}, {1, 0, 1993},  {1, 1, 10000}, {1, 1, -1}};
    for (const auto& d : bad) {
        int32_t date = 42;
        EXPECT_NE(engine_encode_date(d[0], d[1], d[2], &date), 0) << d[0] << "/" << d[1] << "/" << d[2];
        EXPECT_EQ(date, 42);
    }
    int32_t leap = 0;
    EXPECT_EQ(engine_encode_date(2, 29, 2000, &leap), 0);
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int month_days(int m, int y) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Consecutive day numbers are consecutive calendar days over the whole range, day 1
// being 1 January of year 1.
TEST(EngineDates, DecodeFollowsTheCalendarDayByDay) {
    int month = 1, day = 1, year = 1;
    const int32_t last = day_number(12, 31, 9999);
    for (int32_t n = 1; n <= last; ++n) {
        int m, d, y;
        ASSERT_EQ(engine_decode_date(n, &m, &d, &y), 0) << n;
        ASSERT_TRUE(m == month && d == day && y == year) << n << ": " << m << "/" << d << "/" << y;
        if (year >= 100) {
            ASSERT_EQ(day_number(m, d, y), n);
        }
        if (++day > month_days(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    int m, d, y;
    EXPECT_NE(engine_decode_date(0, &m, &d, &y), 0);
    EXPECT_NE(engine_decode_date(last + 1, &m, &d, &y), 0);
}

TEST(ParseDate, AcceptedFormsOfTheSevenOfJanuary1993) {
    for (const char* text : {"01/07/93", "010793", "1/7/93", "1-7-93", "01.07.93", "01 07 93", "01,07,93",
                             "01/07/1993", "01071993", "01/07/93 "}) {
        int32_t date = 0;
        EXPECT_EQ(parse_date(text, &date), 1) << text;
        EXPECT_EQ(date, 727570) << text;
    }
}

TEST(ParseDate, RejectedTextsLeaveTheDateAlone) {
    for (const char* text : {"02/29/93", "13/01/93", "04/31/93", "00/07/93", "01/00/93", "01/07/00",
                             "01//07/93", "", "1/7", "a1/07/93", "01/07/", "/01/07/93",
                             "01/07/99999999999999999999"}) {
        int32_t date = 12345;
        EXPECT_EQ(parse_date(text, &date), 0) << text;
        EXPECT_EQ(date, 12345) << text;
    }
}

TEST(ParseDate, LeapDaysAndFourDigitYears) {
    int32_t date = 0;
    EXPECT_EQ(parse_date("02/29/92", &date), 1);
    EXPECT_EQ(date, day_number(2, 29, 1992));
    EXPECT_EQ(parse_date("01/01/2000", &date), 1);
    EXPECT_EQ(date, 730120);
    EXPECT_EQ(parse_date("02/29/2000", &date), 1);
}

TEST(FormatDate, TextsOfDates) {
    char copy[12] = "xxxxxxxxxxx";
    EXPECT_STREQ(format_date(nullptr, 0), "");
    EXPECT_STREQ(format_date(copy, 727570), "01/07/93");
    EXPECT_STREQ(copy, "01/07/93");
    EXPECT_STREQ(format_date(nullptr, day_number(3, 4, 2005)), "03/04/105");
    EXPECT_STREQ(format_date(nullptr, day_number(12, 31, 1999)), "12/31/99");
}

TEST(RoundToCents, RoundsAsTheTwoDecimalTextShowsIt) {
    const struct {
        double in, out;
    } cases[] = {{3.14159, 3.14}, {1.999, 2.00}, {12.5, 12.5}, {-2.345678, -2.35}, {0.0, 0.0}, {9999.99, 9999.99}};
    for (const auto& c : cases) {
        double amount = c.in;
        round_to_cents(&amount);
        EXPECT_DOUBLE_EQ(amount, c.out) << c.in;
    }
}

}  // namespace
