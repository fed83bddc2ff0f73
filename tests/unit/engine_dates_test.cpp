/*
 * Checks the engine's two date conversions against fixed day numbers and against each other: known
 * days are encoded, numbers from year 100 to year 9999 are decoded and encoded back, and
 * impossible dates must be refused.
 */
#include <gtest/gtest.h>

#include "platform/engine.h"

namespace {

struct KnownDay {
    int month, day, year;
    int32_t number;
};

TEST(EngineDates, KnownDaysAndRoundTrips) {
    const KnownDay known[] = {
        {1, 7, 1993, 727570}, {1, 1, 2000, 730120},  {1, 1, 100, 36160},
        {1, 7, 93, 727570},   {2, 29, 2000, 730179}, {12, 31, 9999, 3652059},
    };
    for (const KnownDay& k : known) {
        int32_t number = 0;
        ASSERT_EQ(engine_encode_date(k.month, k.day, k.year, &number), ENGINE_OK);
        EXPECT_EQ(number, k.number) << k.month << "/" << k.day << "/" << k.year;
    }
    // Years below 100 would be read as 19xx, so the round trip starts at year 100.
    for (int32_t number = 36160; number <= 3652059; number += 97) {
        int month, day, year;
        int32_t again = 0;
        ASSERT_EQ(engine_decode_date(number, &month, &day, &year), ENGINE_OK);
        ASSERT_EQ(engine_encode_date(month, day, year, &again), ENGINE_OK);
        EXPECT_EQ(again, number);
    }
}

TEST(EngineDates, InvalidDatesAreRefused) {
    // A value no call here should produce: it must still be there at the end, since a refused date
    // leaves the output alone. 1900 divides by 100 but not by 400, so it has no February 29,
    // unlike 2000 above.
    int32_t number = 42;
    EXPECT_EQ(engine_encode_date(2, 29, 1900, &number), ENGINE_BAD_DATE);
    EXPECT_EQ(engine_encode_date(13, 1, 1993, &number), ENGINE_BAD_DATE);
    EXPECT_EQ(engine_encode_date(4, 31, 1993, &number), ENGINE_BAD_DATE);
    EXPECT_EQ(number, 42);
}

}  // namespace
