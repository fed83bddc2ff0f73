/*
 * Checks that the key builders write fixed-width text and respect the size of the buffer they are
 * given. Number keys are compared with snprintf's own output over many sizes, sequence keys with
 * written-out results.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "store/keys.h"

namespace {

// Keeps size - 1 characters, leaving room for the terminator: 12345 in size 4 gives "123". Size
// must be at least 1, as 0 would wrap round and cut nothing.
std::string formatted(const char* format, long number, size_t size) {
    char text[40];
    std::snprintf(text, sizeof text, format, number);
    return std::string(text).substr(0, size - 1);
}

// Keys read as the formats write them, cut to the buffer, for every kind of number a key
// may meet: short, full width, too wide, zero and negative.
TEST(Keys, NumberKeysAreTheFormattedNumbersCutToTheirBuffer) {
    const long numbers[] = {0, 7, 42, 999, 1000, 9999, 12345, 99999, 123456, -1, -42, -12345};
    for (long number : numbers) {
        for (size_t size : {size_t(1), size_t(3), size_t(4), size_t(5), size_t(6), size_t(12)}) {
            char key[16] = "unwritten";
            make_service_key(key, size, number);
            EXPECT_EQ(key, formatted("%3ld", number, size)) << number << " in " << size;
            make_customer_key(key, size, number);
            EXPECT_EQ(key, formatted("%4ld", number, size)) << number << " in " << size;
            make_bill_key(key, size, number);
            EXPECT_EQ(key, formatted("%5ld", number, size)) << number << " in " << size;
        }
    }
}

TEST(Keys, SequenceKeysAreTheBillZeroPaddedThenTheSequence) {
    // 123456 with 3 makes "12345603", cut to "1234560" by the 8-byte buffer; the minus sign of -5
    // takes one of the five bill places.
    const struct {
        long bill;
        int sequence;
        const char* key;
    } cases[] = {
        {1, 0, "0000100"},    {12345, 7, "1234507"}, {99999, 99, "9999999"}, {123456, 3, "1234560"},
        {42, 123, "0004212"}, {-5, 1, "-000501"},    {7, -1, "00007-1"},
    };
    for (const auto& c : cases) {
        char key[8] = "";
        make_sequence_key(key, sizeof key, c.bill, c.sequence);
        EXPECT_STREQ(key, c.key) << c.bill << "/" << c.sequence;
    }
    // With size 0 not even a terminator may be written.
    char none[2] = "x";
    make_sequence_key(none, 0, 1, 1);
    EXPECT_STREQ(none, "x");
}

}  // namespace
