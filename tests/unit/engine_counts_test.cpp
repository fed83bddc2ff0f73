// Counting records in one read of the books: the whole table, and the records whose field's
// whole number lies in a range with those of them whose number field is not 0.
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

class EngineCounts : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        open_t();
    }

    // Name, count and day stay blank. A failed assertion in this helper leaves only the helper, so
    // the calling test would go on with fewer records.
    void record(const std::string& key, int32_t total, double amount) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, key.c_str());
        engine_put_long(r, 4, total);
        engine_put_number(r, 5, amount);
        ASSERT_EQ(engine_insert_record(t, r), ENGINE_OK) << key;
    }
};

TEST_F(EngineCounts, TheCountIsOfTheBooksBeforeAnyKeyIsRead) {
    insert_all({"a", "b", "c"});
    // Restarting the engine drops what the inserts left in it, so the count below is asked of a
    // newly opened table from which no record has been read.
    engine_exit();
    ASSERT_EQ(engine_init(), ENGINE_OK);
    open_t();
    EXPECT_EQ(count(), 3);
    OtherConnection other(dir.path());
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('d', 'x'), ('e', 'x')"), SQLITE_OK);
    // Ends the engine's current read so that the next count starts a new one and takes in the two
    // rows of the other connection: 3 + 2 = 5.
    engine_end_reads();
    EXPECT_EQ(count(), 5);
    ASSERT_EQ(engine_first_record(t), ENGINE_OK);
    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(scan().size(), 4u);
}

TEST_F(EngineCounts, KeysThatAreNotTextAreNotCounted) {
    SQLITE_BOOKS_ONLY("only SQLite keeps keys that are not text");
    insert_all({"a", "b"});
    OtherConnection other(dir.path());
    // X'62' is a blob with the same byte as the text 'b'. SQLite does not hold a blob equal to a
    // text, so the primary key accepts it beside 'b', and the table has four rows of which two are
    // counted.
    ASSERT_EQ(other.exec("INSERT INTO T (key) VALUES (X'62'), (X'')"), SQLITE_OK);
    engine_exit();
    ASSERT_EQ(engine_init(), ENGINE_OK);
    open_t();
    EXPECT_EQ(count(), 2);
}

struct RangeCase {
    const char* name;
    int field;
    // Both ends belong to the range: 5 to 40 takes in the keys 5 and 40 themselves.
    int64_t low, high;
    // 0 asks for no such count, and nonzero is then expected to be 0.
    int nonzero_field;
    int16_t status;
    int32_t count, nonzero;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class EngineCountInRange : public EngineCounts, public testing::WithParamInterface<RangeCase> {};

TEST_P(EngineCountInRange, CountsTheRecordsOfTheRangeAndThoseNotZero) {
    const RangeCase& c = GetParam();
    // Keys as bills are numbered, right-aligned in five, and two that only begin with a number.
    record("    1", 10, 0);
    record("    5", 50, 2.5);
    record("   12", 120, 0);
    record("   40", 400, -1);
    record("99999", 0, 7);
    record("abc", 5, 1);
    // The key counts as 7, and the amount must count as not 0 although its whole part is 0.
    record(" 7x", 70, 0.01);
    int32_t count = -1, nonzero = -1;
    EXPECT_EQ(engine_count_in_range(t, c.field, c.low, c.high, c.nonzero_field, &count, &nonzero), c.status);
    // After a refusal only the status is compared; the two counts in such a case are fillers.
    if (c.status != ENGINE_OK) return;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(nonzero, c.nonzero);
}

// For keys 5 to 40 the records 5, 12, 40 and 7x match, which makes 4; their amounts are 2.5, 0, -1
// and 0.01, so 3 are not 0. For field 4 from 50 to 120 the totals 50, 120 and 70 match, and the
// amount beside 120 is 0, which gives 3 and 2.
INSTANTIATE_TEST_SUITE_P(EngineCounts, EngineCountInRange,
                         testing::Values(RangeCase{"key_numbers_of_a_range", 1, 5, 40, 5, ENGINE_OK, 4, 3},
                                         RangeCase{"the_whole_range", 1, 1, 99999, 5, ENGINE_OK, 6, 4},
                                         RangeCase{"one_number", 1, 12, 12, 5, ENGINE_OK, 1, 0},
                                         RangeCase{"a_range_with_no_record", 1, 13, 39, 5, ENGINE_OK, 0, 0},
                                         RangeCase{"a_text_without_a_number_is_0", 1, 0, 0, 5, ENGINE_OK, 1, 1},
                                         RangeCase{"none_not_zero_asked", 1, 1, 99999, 0, ENGINE_OK, 6, 0},
                                         RangeCase{"an_integer_field", 4, 50, 120, 5, ENGINE_OK, 3, 2},
                                         RangeCase{"an_integer_field_as_not_zero", 1, 1, 40, 4, ENGINE_OK, 5, 5},
                                         RangeCase{"a_real_field_has_no_whole_number", 5, 0, 10, 0, ENGINE_BAD_FIELD, 0,
                                                   0},
                                         RangeCase{"a_text_is_not_a_number", 1, 0, 10, 2, ENGINE_BAD_FIELD, 0, 0},
                                         RangeCase{"no_field_0", 0, 0, 10, 0, ENGINE_BAD_FIELD, 0, 0},
                                         RangeCase{"no_field_past_the_last", 7, 0, 10, 0, ENGINE_BAD_FIELD, 0, 0}),
                         [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
