/*
 * Checks the conversions between calendar dates, engine day numbers and date texts, and the
 * rounding of amounts to cents. The engine's encoding and decoding are tested first, against known
 * numbers and a calendar stepped day by day. The tests of texts then run with the clock fixed,
 * because the century of a two-digit year depends on today. Their expected day numbers come mostly
 * from calendar_day, which works without the engine, so an engine error cannot hide in both sides
 * of a comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "day_numbers.h"
#include "platform/engine.h"
#include "platform/fixed_clock.h"
#include "values/amounts.h"
#include "values/dates.h"

namespace {

TEST(EngineDates, KnownDayNumbers) {
    EXPECT_EQ(day_number(1, 7, 1993), 727570);
    EXPECT_EQ(day_number(1, 7, 93), 727570);  // two-digit years are 1900 plus the year
    EXPECT_EQ(day_number(1, 1, 2000), 730120);
    EXPECT_EQ(day_number(12, 31, 9999), 3652059);
}

TEST(EngineDates, RejectsImpossibleDates) {
    const int bad[][3] = {{2, 29, 1900}, {2, 29, 1993}, {13, 1, 1993}, {0, 7, 1993},
                          {4, 31, 1993}, {1, 0, 1993},  {1, 1, 10000}, {1, 1, -1}};
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000, tried below, has
    // one.
    for (const auto& d : bad) {
        // The 42 is a marker: a refused date must leave the caller's variable as it was.
        int32_t date = 42;
        EXPECT_NE(engine_encode_date(d[0], d[1], d[2], &date), 0) << d[0] << "/" << d[1] << "/" << d[2];
        EXPECT_EQ(date, 42);
    }
    int32_t leap = 0;
    EXPECT_EQ(engine_encode_date(2, 29, 2000, &leap), 0);
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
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
        // ASSERT stops at the first wrong day; with EXPECT one slip could be reported for each of
        // the more than three million days after it.
        ASSERT_EQ(engine_decode_date(n, &m, &d, &y), 0) << n;
        ASSERT_TRUE(m == month && d == day && y == year) << n << ": " << m << "/" << d << "/" << y;
        // Years below 100 are decoded but not encoded again, since the encoder reads them as 1900
        // plus the year: year 93 would come back as a day of 1993.
        if (year >= 100) {
            ASSERT_EQ(day_number(m, d, y), n);
        }
        // Steps the test's own calendar: past the month's last day comes day 1 of the next month,
        // and past December comes January of the next year.
        if (++day > month_days(month, year)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    int m, d, y;
    // Day numbers run from 1 to last, so the numbers just outside both ends must be refused.
    EXPECT_NE(engine_decode_date(0, &m, &d, &y), 0);
    EXPECT_NE(engine_decode_date(last + 1, &m, &d, &y), 0);
}

// Today fixed at a date, taken from the clock as start-up takes it.
class Today : public ::testing::Test {
protected:
    // The clock has to be fixed first, because take_todays_date sets the today variables from it.
    static void set_today(int year, int month, int day) {
        clock_fix(ClockReading{year, month, day, 10, 15, 0, 0});
        take_todays_date();
    }
    void SetUp() override { set_today(1993, 1, 7); }
    void TearDown() override {
        clock_release();
        // Zero means that today has not been set, so the date of this test does not carry over
        // into the next.
        today_date = 0;
    }
};

// The day number by the calendar's own rule, independent of the engine.
int32_t calendar_day(int month, int day, int year) {
    // Whole years before this one give 365 days each plus their leap days. For 7 January 1993 that
    // is 7 + 1992 * 365 + 498 - 19 + 4 = 727570.
    int32_t before = year - 1;
    int32_t number = day + before * 365 + before / 4 - before / 100 + before / 400;
    for (int m = 1; m < month; ++m) number += month_days(m, year);
    return number;
}

using ParseDate = Today;
using FormatDate = Today;
using TodaysDate = Today;

TEST_F(ParseDate, AcceptedFormsOfTheSevenOfJanuary1993) {
    // The separator may be a slash, hyphen, dot, space or comma. Without separators the text has
    // six or eight digits, the month and day taking two each.
    for (const char* text : {"01/07/93", "010793", "1/7/93", "1-7-93", "01.07.93", "01 07 93", "01,07,93", "01/07/1993",
                             "01071993", "01/07/93 "}) {
        int32_t date = 0;
        EXPECT_EQ(parse_date(text, &date), 1) << text;
        EXPECT_EQ(date, 727570) << text;
    }
}

TEST_F(ParseDate, RejectedTextsLeaveTheDateAlone) {
    // Besides impossible dates these are empty or missing parts, a leading separator, a letter and
    // a year too long for an integer; the marker 12345 must survive them all.
    for (const char* text : {"02/29/93", "13/01/93", "04/31/93", "00/07/93", "01/00/93", "01//07/93", "", "1/7",
                             "a1/07/93", "01/07/", "/01/07/93", "01/07/99999999999999999999"}) {
        int32_t date = 12345;
        EXPECT_EQ(parse_date(text, &date), 0) << text;
        EXPECT_EQ(date, 12345) << text;
    }
}

TEST_F(ParseDate, LeapDaysAndFourDigitYears) {
    int32_t date = 0;
    EXPECT_EQ(parse_date("02/29/92", &date), 1);
    EXPECT_EQ(date, day_number(2, 29, 1992));
    EXPECT_EQ(parse_date("01/01/2000", &date), 1);
    EXPECT_EQ(date, 730120);
    EXPECT_EQ(parse_date("02/29/2000", &date), 1);
}

// One text read under one today. Since year 0 marks a refusal, the text 01/01/0000 can stand in
// the table only as a refused one.
struct DateCase {
    int today;  // today's year; today is June 15 of it
    const char* typed;
    int month, day, year;  // year 0: the text is refused
    const char* shown;     // format_date of the date read
};

// Two-digit years fall in the hundred years from today's year - 79 to today's year + 20;
// four-digit years are taken as written; texts always show the year modulo 100.
TEST_F(ParseDate, ReadingAndWritingUnderTwoTodays) {
    // The window is 1914 to 2013 for 1993, 1947 to 2046 for 2026 and 2022 to 2121 for 2101. The
    // cases sit on its edges: in 1993 the year 13 gives 2013 and 14 gives 1914. Years of one, two
    // or four digits are read, those of three or five refused. Separators and spaces may trail the
    // year, but no other text may follow.
    const DateCase cases[] = {
        {1993, "01/07/93", 1, 7, 1993, "01/07/93"},
        {1993, "1/1/05", 1, 1, 2005, "01/01/05"},
        {1993, "1/1/13", 1, 1, 2013, "01/01/13"},
        {1993, "1/1/14", 1, 1, 1914, "01/01/14"},
        {1993, "01/01/00", 1, 1, 2000, "01/01/00"},
        {1993, "1/1/0", 1, 1, 2000, "01/01/00"},
        {1993, "1/1/5", 1, 1, 2005, "01/01/05"},
        {1993, "02/29/00", 2, 29, 2000, "02/29/00"},
        {1993, "12/20/2026", 12, 20, 2026, "12/20/26"},
        {1993, "12202026", 12, 20, 2026, "12/20/26"},
        {1993, "1/7/93 x", 0, 0, 0, ""},
        {1993, "1/7/93x", 0, 0, 0, ""},
        {1993, "01/07/19 93", 0, 0, 0, ""},
        {1993, "01/07/199", 0, 0, 0, ""},
        {1993, "01/07/19934", 0, 0, 0, ""},
        {1993, "01/07/93/ x", 0, 0, 0, ""},
        {1993, "01/07/93-", 1, 7, 1993, "01/07/93"},
        {1993, "01/07/93   ", 1, 7, 1993, "01/07/93"},
        {1993, "01/07/1993. ", 1, 7, 1993, "01/07/93"},
        {2026, "12/20/26", 12, 20, 2026, "12/20/26"},
        {2026, "1/1/93", 1, 1, 1993, "01/01/93"},
        {2026, "1/1/46", 1, 1, 2046, "01/01/46"},
        {2026, "1/1/47", 1, 1, 1947, "01/01/47"},
        {2026, "01/01/00", 1, 1, 2000, "01/01/00"},
        {2026, "00/01/00", 0, 0, 0, ""},
        {2026, "02/29/00", 2, 29, 2000, "02/29/00"},
        {2026, "12/20/2026", 12, 20, 2026, "12/20/26"},
        {2026, "1/7/93 x", 0, 0, 0, ""},
        {2026, "010793", 1, 7, 1993, "01/07/93"},
        {2026, "1-7-93", 1, 7, 1993, "01/07/93"},
        {2026, "01.07.93", 1, 7, 1993, "01/07/93"},
        {2026, "01 07 93", 1, 7, 1993, "01/07/93"},
        {2026, "01071993", 1, 7, 1993, "01/07/93"},
        {2026, "02/29/93", 0, 0, 0, ""},
        {2026, "13/01/26", 0, 0, 0, ""},
        {2026, "04/31/26", 0, 0, 0, ""},
        {2026, "00/07/26", 0, 0, 0, ""},
        {2026, "01//07/26", 0, 0, 0, ""},
        {2026, "02/29/28", 2, 29, 2028, "02/29/28"},
        {2026, "01/07/1993", 1, 7, 1993, "01/07/93"},
        {2026, "01072005", 1, 7, 2005, "01/07/05"},
        {2026, "01/07/1914", 1, 7, 1914, "01/07/14"},
        {2026, "01/07/2105", 1, 7, 2105, "01/07/05"},
        {2026, "12/31/9999", 12, 31, 9999, "12/31/99"},
        {2026, "01/01/0050", 1, 1, 50, "01/01/50"},
        {2026, "01/01/0001", 1, 1, 1, "01/01/01"},
        {2026, "01/01/0000", 0, 0, 0, ""},
        {2026, "02/29/1900", 0, 0, 0, ""},
        {2101, "02/29/00", 0, 0, 0, ""},  // 2100 is no leap year
        {2101, "02/28/00", 2, 28, 2100, "02/28/00"},
        {2101, "1/1/21", 1, 1, 2121, "01/01/21"},
        {2101, "1/1/22", 1, 1, 2022, "01/01/22"},
    };
    for (const DateCase& c : cases) {
        set_today(c.today, 6, 15);
        int32_t date = 12345;
        std::string what = std::string(c.typed) + " in " + std::to_string(c.today);
        if (c.year == 0) {
            EXPECT_EQ(parse_date(c.typed, &date), 0) << what;
            EXPECT_EQ(date, 12345) << what;
            continue;
        }
        ASSERT_EQ(parse_date(c.typed, &date), 1) << what;
        // calendar_day takes the year as it stands, which the case 01/01/0050 needs: day_number
        // would turn year 50 into 1950.
        EXPECT_EQ(date, calendar_day(c.month, c.day, c.year)) << what;
        EXPECT_STREQ(format_date(nullptr, date), c.shown) << what;
    }
}

// Before start-up sets today the clock decides the window.
TEST_F(ParseDate, WithoutTodayTheClockDecides) {
    for (int year : {1993, 2026}) {
        clock_fix(ClockReading{year, 3, 1, 10, 15, 0, 0});
        // SetUp has already set today in 1993, so it is cleared here; otherwise the 2026 round
        // would not depend on the clock.
        today_date = 0;
        int32_t date = 0;
        ASSERT_EQ(parse_date("01/01/14", &date), 1);
        EXPECT_EQ(date, calendar_day(1, 1, year == 1993 ? 1914 : 2014)) << year;
        EXPECT_EQ(january_first_of_this_year(), calendar_day(1, 1, year));
    }
}

// Enter on a pre-filled date keeps it, also outside the window of two-digit years.
TEST_F(ParseDate, AnEditedTextLeftAsShownKeepsTheDate) {
    set_today(2026, 12, 20);
    // Both 1906 and 2006 show as 01/01/06, and the window of 2026 would give 2006. Only the
    // comparison with the shown text keeps 1906; the changed text 01/02/06 is read by the window
    // and becomes 2006.
    int32_t date = calendar_day(1, 1, 1906);
    EXPECT_EQ(parse_edited_date("01/01/06", &date), 1);
    EXPECT_EQ(date, calendar_day(1, 1, 1906));
    EXPECT_EQ(parse_edited_date("01/02/06", &date), 1);
    EXPECT_EQ(date, calendar_day(1, 2, 2006));
    EXPECT_EQ(parse_edited_date("01/02/06 x", &date), 0);
    EXPECT_EQ(date, calendar_day(1, 2, 2006));
    // A date of 0 shows as an empty text, so this text is unchanged too, yet the answer is 0 and
    // not 1.
    date = 0;
    EXPECT_EQ(parse_edited_date("", &date), 0);
    EXPECT_EQ(date, 0);
}

TEST_F(FormatDate, TextsOfDates) {
    char copy[12] = "xxxxxxxxxxx";
    // With a null buffer only the returned text is used; with a buffer the same text is also
    // written there. Day numbers of 0 or below give an empty text.
    EXPECT_STREQ(format_date(nullptr, 0), "");
    EXPECT_STREQ(format_date(copy, 727570), "01/07/93");
    EXPECT_STREQ(copy, "01/07/93");
    EXPECT_STREQ(format_date(nullptr, day_number(3, 4, 2005)), "03/04/05");
    EXPECT_STREQ(format_date(nullptr, day_number(12, 31, 1999)), "12/31/99");
    EXPECT_STREQ(format_date(nullptr, 730120), "01/01/00");
    EXPECT_STREQ(format_date(nullptr, 1), "01/01/01");
    EXPECT_STREQ(format_date(nullptr, 3652059), "12/31/99");
    EXPECT_STREQ(format_date(nullptr, -5), "");
}

// A clock date with the text and the two-digit year expected from it; the latter is the year
// modulo 100, so 2101 gives 1.
struct TodayCase {
    int year, month, day;
    const char* text;
    int16_t two_digits;
};

// today_date is the clock's own day; today_text always reads back as that day.
TEST_F(TodaysDate, FromTheClock) {
    const TodayCase cases[] = {
        {1993, 1, 7, "01/07/93", 93}, {1999, 12, 31, "12/31/99", 99}, {2000, 1, 1, "01/01/00", 0},
        {2005, 1, 7, "01/07/05", 5},  {2026, 12, 20, "12/20/26", 26}, {2101, 3, 1, "03/01/01", 1},
    };
    for (const TodayCase& c : cases) {
        set_today(c.year, c.month, c.day);
        EXPECT_STREQ(today_text, c.text) << c.year;
        EXPECT_EQ(today_year, c.two_digits) << c.year;
        EXPECT_EQ(today_month, c.month);
        EXPECT_EQ(today_day, c.day);
        EXPECT_EQ(today_date, calendar_day(c.month, c.day, c.year)) << c.year;
        int32_t again = 0;
        // Reading the text back works in any century because today's own year lies inside its
        // window: 01 read in 2101 is 2101, not 2001.
        EXPECT_EQ(parse_date(today_text, &again), 1) << c.year;
        EXPECT_EQ(again, today_date) << c.year;
        EXPECT_EQ(january_first_of_this_year(), calendar_day(1, 1, c.year)) << c.year;
    }
    set_today(2026, 12, 20);
    EXPECT_EQ(today_date, 739970);  // not 703445, the same day in 1926
}

TEST(RoundToCents, RoundsAsTheTwoDecimalTextShowsIt) {
    const struct {
        double in, out;
    } cases[] = {{3.14159, 3.14}, {1.999, 2.00}, {12.5, 12.5}, {-2.345678, -2.35}, {0.0, 0.0}, {9999.99, 9999.99}};
    // The amount is rounded in place, to the nearest cent on either side of zero: -2.345678
    // becomes -2.35. The comparison allows a tiny difference, as most cent values have no exact
    // binary form.
    for (const auto& c : cases) {
        double amount = c.in;
        round_to_cents(&amount);
        EXPECT_DOUBLE_EQ(amount, c.out) << c.in;
    }
}

}  // namespace
