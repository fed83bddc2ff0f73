// Every field of a record into a structure in one call, as each field's own get reads it,
// and from one, as each field's own put writes it.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

// The text members count their terminator: key[9] holds the eight characters of its field, while
// name[6] holds five, so "Harbor Light" arrives as "Harbo".
struct TestRecord {
    char key[9];
    char name[6];  // shorter than the field: the text is cut as a get cuts it
    int16_t count;
    int32_t total;
    double amount;
    int32_t day;
};

// One place for each field of "T", in field order, so index 0 is field 1 and index 4 is field 5.
// The tests below copy this list and spoil single entries of it.
const std::vector<FieldPlace> places = {
    {FieldType::alpha, offsetof(TestRecord, key), sizeof(TestRecord::key)},
    {FieldType::alpha, offsetof(TestRecord, name), sizeof(TestRecord::name)},
    {FieldType::short_int, offsetof(TestRecord, count), sizeof(TestRecord::count)},
    {FieldType::long_int, offsetof(TestRecord, total), sizeof(TestRecord::total)},
    {FieldType::number, offsetof(TestRecord, amount), sizeof(TestRecord::amount)},
    {FieldType::date, offsetof(TestRecord, day), sizeof(TestRecord::day)},
};

class EngineGetFields : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        open_t();
    }
    // Every byte starts as 'x', so a member that a call fails to write shows up as garbage instead
    // of passing for a blank or a zero.
    static TestRecord filled() {
        TestRecord record;
        std::memset(&record, 'x', sizeof record);
        return record;
    }
};

TEST_F(EngineGetFields, EveryFieldComesAsItsOwnGetReadsIt) {
    engine_empty_record(r);
    engine_put_alpha(r, 1, "  42");
    engine_put_alpha(r, 2, "Harbor Light");
    engine_put_short(r, 3, -7);
    engine_put_long(r, 4, 123456);
    engine_put_number(r, 5, 12.5);
    engine_put_date(r, 6, 33000);
    ASSERT_EQ(engine_insert_record(t, r), ENGINE_OK);
    // The buffer still holds the key from the insert, so the search finds that record. Reading it
    // back makes the test compare values that went through the books, not just the ones put into
    // the buffer.
    ASSERT_EQ(engine_search_key(t, r, 1, 0), ENGINE_OK);
    ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);

    TestRecord bulk = filled();
    ASSERT_EQ(engine_get_fields(r, places, &bulk), ENGINE_OK);
    TestRecord single = filled();
    engine_get_alpha(r, 1, sizeof single.key, single.key);
    engine_get_alpha(r, 2, sizeof single.name, single.name);
    engine_get_short(r, 3, &single.count);
    engine_get_long(r, 4, &single.total);
    engine_get_number(r, 5, &single.amount);
    engine_get_date(r, 6, &single.day);
    // The literals come first, then the single gets: comparing only the two ways of reading would
    // let both be wrong alike.
    EXPECT_STREQ(bulk.key, "  42");
    EXPECT_STREQ(bulk.name, "Harbo");
    EXPECT_EQ(bulk.count, -7);
    EXPECT_EQ(bulk.total, 123456);
    EXPECT_EQ(bulk.amount, 12.5);
    EXPECT_EQ(bulk.day, 33000);
    EXPECT_STREQ(bulk.key, single.key);
    EXPECT_STREQ(bulk.name, single.name);
    EXPECT_EQ(bulk.count, single.count);
    EXPECT_EQ(bulk.total, single.total);
    EXPECT_EQ(bulk.amount, single.amount);
    EXPECT_EQ(bulk.day, single.day);
}

TEST_F(EngineGetFields, BlankFieldsAndFieldsOfAnotherKindComeBlank) {
    engine_empty_record(r);
    std::vector<FieldPlace> crossed = places;
    // Field 3 now goes to amount, and field 5 below goes to total, which field 4 fills as well. No
    // place is left for count, so it is not checked. A get accepts such a mismatch of kinds and
    // gives a blank, whereas a put refuses it.
    crossed[2] = {FieldType::number, offsetof(TestRecord, amount), sizeof(double)};    // an integer column
    crossed[4] = {FieldType::long_int, offsetof(TestRecord, total), sizeof(int32_t)};  // a real column
    TestRecord record = filled();
    ASSERT_EQ(engine_get_fields(r, crossed, &record), ENGINE_OK);
    EXPECT_STREQ(record.key, "");
    EXPECT_STREQ(record.name, "");
    EXPECT_EQ(record.total, 0);
    EXPECT_EQ(record.amount, 0.0);
    EXPECT_EQ(record.day, 0);
}

TEST_F(EngineGetFields, PlacesThatAreNotOneAFieldWriteNothing) {
    std::vector<FieldPlace> short_of_one(places.begin(), places.end() - 1);
    std::vector<FieldPlace> wrong_size = places;
    // A long is four bytes here, so a place of eight must be refused even though its kind is
    // right.
    wrong_size[3].size = sizeof(int64_t);
    for (const auto& wrong : {short_of_one, wrong_size}) {
        // Raw bytes instead of a TestRecord let the comparison cover the whole memory, padding
        // included. The alignment is that of the real structure, as the places expect.
        alignas(TestRecord) unsigned char bytes[sizeof(TestRecord)];
        std::memset(bytes, 'x', sizeof bytes);
        EXPECT_EQ(engine_get_fields(r, wrong, bytes), ENGINE_BAD_FIELD);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes), std::string(sizeof bytes, 'x'));
    }
    TestRecord record = filled();
    // Only one record buffer is open, so this number belongs to none. The cast is needed because
    // the addition yields an int.
    EXPECT_EQ(engine_get_fields(int16_t(r + 7), places, &record), ENGINE_BAD_HANDLE);
}

using EnginePutFields = EngineGetFields;

// A text fills its field up to its terminator or, without one, to the end of its buffer.
TEST_F(EnginePutFields, EveryFieldGoesAsItsOwnPutWritesIt) {
    engine_empty_record(r);
    // Text already in the field would leave a tail if the put only overwrote the first characters;
    // the name read back at the end must be "Harbo" alone.
    engine_put_alpha(r, 2, "a longer name held before");
    TestRecord record = filled();
    // Five bytes include the terminator. The 'x' bytes behind it must not reach the field.
    std::memcpy(record.key, "  42", 5);
    // Six letters fill name[6] and leave no terminator. The field is expected to get "Harbo", so
    // the last byte of the buffer is not taken as text.
    std::memcpy(record.name, "Harbor", 6);
    record.count = -7;
    record.total = 123456;
    record.amount = 12.5;
    record.day = 33000;
    ASSERT_EQ(engine_put_fields(r, places, &record), ENGINE_OK);
    ASSERT_EQ(engine_insert_record(t, r), ENGINE_OK);
    // Emptying the buffer and putting back only the key ensures that the values checked below come
    // from the stored record.
    engine_empty_record(r);
    engine_put_alpha(r, 1, "  42");
    ASSERT_EQ(engine_search_key(t, r, 1, 0), ENGINE_OK);
    ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);

    char text[40];
    int16_t count = 0;
    int32_t total = 0, day = 0;
    double amount = 0;
    engine_get_alpha(r, 1, sizeof text, text);
    EXPECT_STREQ(text, "  42");
    engine_get_alpha(r, 2, sizeof text, text);
    EXPECT_STREQ(text, "Harbo");
    engine_get_short(r, 3, &count);
    engine_get_long(r, 4, &total);
    engine_get_number(r, 5, &amount);
    engine_get_date(r, 6, &day);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(total, 123456);
    EXPECT_EQ(amount, 12.5);
    EXPECT_EQ(day, 33000);
}

TEST_F(EnginePutFields, PlacesThatAreNotOneAFieldOfItsKindWriteNothing) {
    std::vector<FieldPlace> short_of_one(places.begin(), places.end() - 1);
    std::vector<FieldPlace> wrong_size = places;
    wrong_size[3].size = sizeof(int64_t);
    std::vector<FieldPlace> crossed = places;
    // Only the fifth place is wrong, so the places must all be checked before the first field is
    // written; otherwise the key would already be lost when the mismatch is met.
    crossed[4] = {FieldType::long_int, offsetof(TestRecord, total), sizeof(int32_t)};  // a real column
    TestRecord record = filled();
    // Empty texts differ from the "kept" put into the buffer below, so a key written in spite of
    // the refusal would be noticed.
    record.key[0] = '\0';
    record.name[0] = '\0';
    for (const auto& wrong : {short_of_one, wrong_size, crossed}) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, "kept");
        engine_put_number(r, 5, 2.5);
        EXPECT_EQ(engine_put_fields(r, wrong, &record), ENGINE_BAD_FIELD);
        char key[9];
        double amount = 0;
        engine_get_alpha(r, 1, sizeof key, key);
        engine_get_number(r, 5, &amount);
        EXPECT_STREQ(key, "kept");
        EXPECT_EQ(amount, 2.5);
    }
    EXPECT_EQ(engine_put_fields(int16_t(r + 7), places, &record), ENGINE_BAD_HANDLE);
}

}  // namespace
