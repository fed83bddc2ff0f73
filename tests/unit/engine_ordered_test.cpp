// The reports' ordered read: a table's records in the order of a text made of their fields,
// each with the records of another table whose keys it begins, in one statement, going on
// after the record visited when a key wait ends the reads' transaction.
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "waiting_console.h"

namespace {

// "C", the children: keys of a parent's number zero-padded to 3 and a sequence of 2.
const std::vector<FieldDef> child_fields = {{"key", FieldType::alpha, 8}, {"text", FieldType::alpha, 10}};

// Checks engine_read_in_order on two tables: parents in the fixture's table and children in one
// that SetUp adds. A test inserts records through parent() and child(), describes a read in an
// OrderedRead and hands it to read_all(), which turns the visits into one line to compare, such as
// "2[00200,00201] 7[]". The visits load the same record buffers that the inserts fill, so the test
// that inserts from inside a read does it through another buffer.
class EngineOrdered : public EngineTest {
protected:
    // The base fixture goes first, since path() and the engine calls build on it. If creating the
    // table fails, the assertion leaves this method and the child handles stay -1.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(engine_create_table(path("C").c_str(), child_fields), ENGINE_OK);
        open_t();
        open("C", &c, &cr);
    }
    void TearDown() override {
        console_use(nullptr);
        EngineTest::TearDown();
    }

    // Empties the shared buffer first, so that fields not set here do not keep what an earlier
    // record or read left in them. Callers right-align the key to 3 themselves, which makes "  2"
    // sort before " 10".
    void parent(const std::string& key, const std::string& name, int32_t day) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, key.c_str());
        engine_put_alpha(r, 2, name.c_str());
        engine_put_date(r, 6, day);
        ASSERT_EQ(engine_insert_record(t, r), ENGINE_OK) << key;
    }
    void child(const std::string& key) {
        engine_empty_record(cr);
        engine_put_alpha(cr, 1, key.c_str());
        engine_put_alpha(cr, 2, ("of " + key).c_str());
        ASSERT_EQ(engine_insert_record(c, cr), ENGINE_OK) << key;
    }
    // Works on its own copy, so the caller's read stays without children and can be used again.
    // Field 1 zero-padded to 3 makes "002" of "  2", and the bounds behind it give the range from
    // "00200" to "00299".
    static OrderedRead with_children(OrderedRead read) {
        read.child_prefix = {{1, KeyPartForm::zero_padded, 3}};
        read.child_low = "00";
        read.child_high = "99";
        return read;
    }
    // Each record visited as its key, its children after it in brackets.
    std::string read_all(const OrderedRead& read, int16_t* status = nullptr,
                         const std::function<void()>& inside = nullptr) {
        std::string seen;
        int16_t result = engine_read_in_order(t, r, read, cr, [&] {
            // The leading blanks are dropped below. A key of blanks alone would make substr throw,
            // so parents need a visible character.
            const std::string key = alpha(1);
            seen += (seen.empty() ? "" : " ") + key.substr(key.find_first_not_of(' '));
            std::string children;
            // Any status but ENGINE_OK ends the loop, so a failing child read shows as a shorter
            // list, not as a status.
            while (engine_next_child(cr) == ENGINE_OK) {
                char key[16];
                engine_get_alpha(cr, 1, sizeof key, key);
                children += (children.empty() ? "" : ",") + std::string(key);
            }
            // Brackets stand even around no children, which tells "7[]" from a read that asked for
            // none.
            if (!read.child_prefix.empty()) seen += "[" + children + "]";
            if (inside) inside();
            return true;
        });
        // A caller that passes status judges the result itself, as the tests of refused reads do;
        // otherwise a failure is reported here.
        if (status)
            *status = result;
        else
            EXPECT_EQ(result, ENGINE_OK);
        return seen;
    }

    int16_t c = -1, cr = -1;
};

TEST_F(EngineOrdered, WithoutAnOrderTheRecordsComeInKeyOrder) {
    parent("  3", "b", 10);
    parent("  1", "c", 20);
    parent("  2", "a", 30);
    EXPECT_EQ(read_all(OrderedRead{}), "1 2 3");
}

TEST_F(EngineOrdered, RecordsComeInTheOrderOfTheirTextAndEqualTextsInKeyOrder) {
    // name cut to 3 and blank-padded, then the day right-aligned in 8: "ab       10".
    parent("  1", "abz", 30);
    parent("  2", "ab", 30);
    parent("  3", "Abc", 9);
    parent("  4", "ab", 100);
    parent("  5", "abx", 30);  // the same text as 1 once "abz" and "abx" are cut to 2
    parent("  6", "", 5);
    OrderedRead read;
    // The number is aligned right, so between the equal names of 2 and 4 the day 30 has a blank
    // where 100 has its 1, and 2 comes first.
    read.order = {{2, KeyPartForm::text, 3}, {6, KeyPartForm::number, 8}};
    EXPECT_EQ(read_all(read), "6 2 4 3 5 1");
    // Cut to 2, the names of 1 to 5 all count as "AB" and their keys decide; the blank name of 6
    // still leads.
    read.order = {{2, KeyPartForm::text, 2}};
    EXPECT_EQ(read_all(read), "6 1 2 3 4 5");
    read.order = {{2, KeyPartForm::text, 3}, {6, KeyPartForm::number, 8}};
    read.length = 4;  // "AB  " for 2 and 4 alike: the day no longer counts
    EXPECT_EQ(read_all(read), "6 2 4 3 5 1");
}

TEST_F(EngineOrdered, LettersCompareWithoutTheirCaseAndOtherBytesAsBytes) {
    parent("  1", "b", 0);
    parent("  2", "A", 0);
    parent("  3", "\x82", 0);
    parent("  4", "a", 0);
    parent("  5", "~", 0);
    OrderedRead read;
    // "A" and "a" tie and go by key, 2 before 4. The byte 0x82 follows "~", 0x7E, because bytes
    // compare unsigned; as a signed value it would be negative and come first.
    read.order = {{2, KeyPartForm::text, 1}};
    EXPECT_EQ(read_all(read), "2 4 1 5 3");
}

TEST_F(EngineOrdered, EachRecordHasTheChildrenOfItsKeyRangeInKeyOrder) {
    parent("  2", "x", 1);
    parent(" 10", "x", 2);
    parent("  7", "x", 3);
    child("00201");
    child("00200");
    child("01000");
    // "0020" is a beginning of "00200" and so sorts below it; "002AA" sorts above "00299" because
    // A follows 9 in ASCII.
    child("0020");   // below the range of 2
    child("002AA");  // above it
    child("00300");  // of no record
    OrderedRead read;
    // By day 10 comes before 7. The second read goes by key, where the blank in " 7" sorts below
    // the 1 in "10".
    read.order = {{6, KeyPartForm::number, 4}};
    EXPECT_EQ(read_all(with_children(read)), "2[00200,00201] 10[01000] 7[]");
    EXPECT_EQ(read_all(with_children(OrderedRead{})), "2[00200,00201] 7[] 10[01000]");
}

TEST_F(EngineOrdered, AKeyWaitInsideTheReadEndsItsTransactionAndTheReadGoesOnAfterTheRecord) {
    for (int i = 1; i <= 6; ++i) parent("  " + std::to_string(i), i % 2 ? "odd" : "even", 7 - i);
    child("00100");
    child("00600");
    use_waiting_console({'x', 'y'}, [](int) {});
    OtherConnection other(dir.path());
    int visits = 0;
    OrderedRead read;
    read.order = {{2, KeyPartForm::text, 4}, {6, KeyPartForm::number, 2}};
    std::string seen = read_all(with_children(read), nullptr, [&] {
        // The second visit is to 4, after 6. Of the records added now, 8 sorts before that place
        // and is passed by, while 7 lies ahead and is visited. The new children belong to 1 and 5,
        // still to come, so they are listed.
        if (++visits != 2) return;
        console_wait_key();
        // Written while the read waits: a record after the one visited, one before it.
        ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name, day) VALUES ('  7', 'odd', 0), ('  8', 'even', 0)"),
                  SQLITE_OK);
        ASSERT_EQ(other.exec("INSERT INTO \"C\" (key, text) VALUES ('00101', 'x'), ('00500', 'x')"), SQLITE_OK);
    });
    // even: 8 (day 0), 6 (1), 4 (3), 2 (5); odd: 7 (0), 5 (2), 3 (4), 1 (6).
    EXPECT_EQ(seen, "6[00600] 4[] 2[] 7[] 5[00500] 3[] 1[00100,00101]");
}

TEST_F(EngineOrdered, WaitsAtEveryRecordVisitEachOnceAndTheEnginesOwnWritesAreSeen) {
    for (int i = 1; i <= 6; ++i) parent("  " + std::to_string(i), "n", i);
    child("00100");
    child("00400");
    child("00401");
    use_waiting_console(std::vector<int>(20, 'x'), [](int) {});
    EXPECT_EQ(read_all(with_children(OrderedRead{}), nullptr, [] { console_wait_key(); }),
              "1[00100] 2[] 3[] 4[00400,00401] 5[] 6[]");
    // A second buffer on the same table, since filling the shared one would overwrite the record
    // the read has just loaded.
    int16_t other_record = -1;
    ASSERT_EQ(engine_open_record_buffer(t, &other_record), ENGINE_OK);
    int visits = 0;
    EXPECT_EQ(read_all(with_children(OrderedRead{}), nullptr,
                       [&] {
                           console_wait_key();
                           // The insert comes after the wait has ended the reads' transaction. Key
                           // 9 lies beyond record 2, so the read still reaches it.
                           if (++visits != 2) return;
                           engine_empty_record(other_record);
                           engine_put_alpha(other_record, 1, "  9");
                           ASSERT_EQ(engine_insert_record(t, other_record), ENGINE_OK);
                       }),
              "1[00100] 2[] 3[] 4[00400,00401] 5[] 6[] 9[]");
}

TEST_F(EngineOrdered, AFilterLeavesOutTheRecordsOutsideItsRangeAlsoAfterAKeyWait) {
    for (int i = 1; i <= 6; ++i) parent("  " + std::to_string(i), "n", 10 * i);
    child("00200");
    child("00300");
    child("00301");
    use_waiting_console({'x'}, [](int) {});
    OrderedRead read;
    read.order = {{6, KeyPartForm::number, 8}};
    read.filter_field = 6;
    // Days run from 10 to 60 and both limits belong to the range, so records 2 to 5 remain. The
    // wait comes at the first of them.
    read.filter_low = 20;
    read.filter_high = 50;
    int visits = 0;
    EXPECT_EQ(read_all(with_children(read), nullptr,
                       [&] {
                           if (++visits == 1) console_wait_key();
                       }),
              "2[00200] 3[00300,00301] 4[] 5[]");
    // The whole number of a text field, as a number part reads it.
    read.filter_field = 1;
    // "  3" counts as 3 despite its blanks. This read has no brackets, as with_children changed
    // its copy.
    read.filter_low = 3;
    read.filter_high = 4;
    EXPECT_EQ(read_all(read), "3 4");
    for (int wrong : {5, 7, -1}) {
        read.filter_field = wrong;
        int16_t status = ENGINE_OK;
        read_all(read, &status);
        EXPECT_EQ(status, ENGINE_BAD_FIELD) << wrong;
    }
}

TEST_F(EngineOrdered, ReadsMayStopAndPartsMustFitTheirFields) {
    parent("  1", "a", 1);
    parent("  2", "b", 2);
    int visits = 0;
    // The callback returns false at the first of two records, and stopping early still gives
    // ENGINE_OK.
    EXPECT_EQ(engine_read_in_order(t, r, OrderedRead{}, cr, [&] { return ++visits < 1; }), ENGINE_OK);
    EXPECT_EQ(visits, 1);
    const std::vector<KeyPart> wrong[] = {
        {{7, KeyPartForm::text, 3}},                                 // no such field
        {{0, KeyPartForm::text, 3}},   {{6, KeyPartForm::text, 3}},  // a date as a text
        {{5, KeyPartForm::number, 3}},                               // a number field's value
        {{2, KeyPartForm::text, 0}},                                 // no width
    };
    for (const auto& parts : wrong) {
        OrderedRead read;
        read.order = parts;
        int16_t status = ENGINE_OK;
        read_all(read, &status);
        EXPECT_EQ(status, ENGINE_BAD_FIELD) << parts[0].field;
    }
    int16_t inner = ENGINE_OK;
    EXPECT_EQ(engine_read_in_order(t, r, OrderedRead{}, cr,
                                   [&] {
                                       // An ordered read begun inside another's visit is refused,
                                       // and the outer one still ends with ENGINE_OK.
                                       inner = engine_read_in_order(t, r, OrderedRead{}, cr, [] { return true; });
                                       return false;
                                   }),
              ENGINE_OK);
    EXPECT_EQ(inner, ENGINE_EXISTS);
    EXPECT_EQ(engine_next_child(cr), ENGINE_NO_RECORD);
}

// A read of a few fields gives those and the key, the others blank, the children's too;
// a field the table lacks is refused.
TEST_F(EngineOrdered, AReadOfSomeFieldsLeavesTheOthersBlank) {
    parent("  1", "a", 40);
    child("00101");
    OrderedRead read = with_children(OrderedRead{});
    // The name is not asked for, so it comes back blank and not as the "a" that was stored; the
    // key comes unasked.
    read.fields = {6};
    read.child_fields = {1};
    std::string seen;
    ASSERT_EQ(engine_read_in_order(t, r, read, cr,
                                   [&] {
                                       int32_t day = 0;
                                       engine_get_date(r, 6, &day);
                                       seen += alpha(1) + "/" + alpha(2) + "/" + std::to_string(day);
                                       while (engine_next_child(cr) == ENGINE_OK) {
                                           char key[16], text[16];
                                           engine_get_alpha(cr, 1, sizeof key, key);
                                           engine_get_alpha(cr, 2, sizeof text, text);
                                           seen += std::string(" ") + key + "/" + text;
                                       }
                                       return true;
                                   }),
              ENGINE_OK);
    EXPECT_EQ(seen, "  1//40 00101/");
    read.child_fields = {2};
    EXPECT_EQ(read_all(read), "1[00101]");
    // Field numbers start at 1, so 0 is refused like 7, past the parents' last field, and 3, past
    // the children's two.
    for (const auto& [fields, child] : {std::pair<std::vector<int>, std::vector<int>>{{7}, {}}, {{0}, {}}, {{}, {3}}}) {
        read.fields = fields;
        read.child_fields = child;
        int16_t status = ENGINE_OK;
        read_all(read, &status);
        EXPECT_EQ(status, ENGINE_BAD_FIELD);
    }
}

TEST_F(EngineOrdered, TheTablesCurrentRecordStays) {
    parent("  1", "b", 1);
    parent("  2", "a", 2);
    ASSERT_EQ(engine_first_record(t), ENGINE_OK);
    OrderedRead read;
    read.order = {{2, KeyPartForm::text, 1}};
    EXPECT_EQ(read_all(read), "2 1");
    // The current record was 1 before the read, so the next in key order is 2, whatever order the
    // visits took.
    ASSERT_EQ(engine_next_record(t), ENGINE_OK);
    EXPECT_EQ(current_key(), "  2");
}

}  // namespace
