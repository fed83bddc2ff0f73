// The ordered key index against a plain ordered set, through many inserts and erases.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>

#include "platform/engine/engine_index.h"

namespace {

// Positions start at 0 and follow the set's byte order. Checking key_at and position_of for each
// key shows that they are inverses of each other.
void expect_same(const KeyIndex& index, const std::set<std::string>& keys) {
    ASSERT_EQ(index.size(), int32_t(keys.size()));
    int32_t position = 0;
    for (const std::string& key : keys) {
        ASSERT_EQ(index.key_at(position), key);
        ASSERT_EQ(index.position_of(key), position);
        ++position;
    }
}

TEST(KeyIndex, AgreesWithAnOrderedSet) {
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::set<std::string> keys;
    std::vector<std::string> start;
    // The even numbers from 100000 to 102998, 1500 keys in ascending order. All have six digits,
    // so their order as text is their order as numbers.
    for (int i = 0; i < 3000; i += 2) start.push_back(std::to_string(100000 + i));
    KeyIndex index;
    index.assign(start);
    keys.insert(start.begin(), start.end());
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 2000; ++i) {
            // Drawing from only 6000 numbers makes repeats common, so insert also meets keys it
            // already has and erase below meets keys that are absent.
            std::string key = std::to_string(100000 + int(random() % 6000));
            bool fresh = keys.insert(key).second;
            ASSERT_EQ(index.insert(key), fresh);
        }
        expect_same(index, keys);
        for (int i = 0; i < 2500; ++i) {
            std::string key = std::to_string(100000 + int(random() % 6000));
            bool present = keys.erase(key) == 1;
            ASSERT_EQ(index.erase(key), present);
        }
        expect_same(index, keys);
        // No drawn key is "0", and it sorts before all of them, so it must be reported as absent
        // and not as position 0.
        EXPECT_EQ(index.position_of("0"), -1);
    }
    // The index erases first, while the iterator still points at the key; the loop's step then
    // removes it from the set. An index emptied this way must take new keys again.
    for (auto it = keys.begin(); it != keys.end(); it = keys.erase(it)) ASSERT_TRUE(index.erase(*it));
    EXPECT_EQ(index.size(), 0);
    EXPECT_TRUE(index.insert("again"));
    EXPECT_EQ(index.position_of("again"), 0);
}

// A scan adds keys at the end as it goes, in between inserts and erases.
TEST(KeyIndex, KeysAddedAtTheEndKeepTheOrder) {
    std::mt19937 random(11);
    std::set<std::string> keys;
    KeyIndex index;
    // Each step adds 1 to 3, so every key pushed is greater than all before it. The keys inserted
    // in between are drawn from 0 to next and cannot pass the last one pushed, which keeps
    // push_back in order.
    for (int next = 0; next < 5000; next += 1 + int(random() % 3)) {
        std::string key = std::to_string(100000 + next);
        index.push_back(key);
        keys.insert(key);
        if (random() % 4 == 0) {
            std::string inside = std::to_string(100000 + int(random() % unsigned(next + 1)));
            ASSERT_EQ(index.insert(inside), keys.insert(inside).second);
        }
        if (random() % 5 == 0) {
            std::string gone = std::to_string(100000 + int(random() % unsigned(next + 1)));
            ASSERT_EQ(index.erase(gone), keys.erase(gone) == 1);
        }
        // The erase above may have taken the only key, and an empty set has no last element to
        // compare with.
        if (!keys.empty()) {
            ASSERT_EQ(index.back(), *keys.rbegin());
        }
    }
    expect_same(index, keys);
}

}  // namespace
