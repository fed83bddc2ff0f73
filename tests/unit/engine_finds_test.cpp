// Finds that run in key order read the records after the last one found in blocks: each
// find still gives the record of its key as the books hold it, whatever was written in
// between, and moving on in key order goes on from the record found.
#include <cstdio>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

std::string key_of(int n) {
    char key[16];
    std::snprintf(key, sizeof key, "%5d", n);
    return key;
}

std::string name_of(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "n%d", n);
    return name;
}

class EngineFinds : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        open_t();
        // Every third number is missing, so that finds in order meet misses too.
        for (int n = 1; n <= 1200; ++n) {
            if (n % 3 == 0) continue;
            ASSERT_EQ(insert(key_of(n), name_of(n)), ENGINE_OK);
        }
        engine_exit();
        ASSERT_EQ(engine_init(), ENGINE_OK);
        open_t();
    }

    // The name of the record found, or "-" when there is none.
    std::string find(const std::string& key) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, key.c_str());
        int16_t status = engine_search_key(t, r, 1, 0);
        if (status == ENGINE_NOT_FOUND) return "-";
        EXPECT_EQ(status, ENGINE_OK) << key;
        EXPECT_EQ(engine_get_record(t, r), ENGINE_OK);
        return alpha(2);
    }
    static std::string expected(int n) { return n % 3 == 0 ? "-" : name_of(n); }
};

TEST_F(EngineFinds, FindsInKeyOrderGiveEveryRecordAndEveryMiss) {
    for (int n = 1; n <= 1200; ++n) ASSERT_EQ(find(key_of(n)), expected(n)) << n;
    EXPECT_EQ(find(key_of(1201)), "-");
}

TEST_F(EngineFinds, FindsThatSkipAheadOrGoBackStillGiveTheirRecords) {
    const int order[] = {5, 7, 8, 400, 401, 402, 2, 1000, 1001, 1199, 1200, 1, 1100, 4, 5};
    for (int n : order) EXPECT_EQ(find(key_of(n)), expected(n)) << n;
}

TEST_F(EngineFinds, TheEnginesOwnWritesBetweenFindsAreFound) {
    ASSERT_EQ(find(key_of(10)), "n10");
    ASSERT_EQ(find(key_of(11)), "n11");  // the block after 10 is read now
    ASSERT_EQ(insert(key_of(12), "new 12"), ENGINE_OK);
    ASSERT_EQ(find(key_of(13)), "n13");
    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
    ASSERT_EQ(find(key_of(14)), "n14");
    engine_empty_record(r);
    engine_put_alpha(r, 1, key_of(15).c_str());
    engine_put_alpha(r, 2, "moved 14");
    ASSERT_EQ(engine_update_record(t, r), ENGINE_OK);
    EXPECT_EQ(find(key_of(12)), "new 12");
    EXPECT_EQ(find(key_of(13)), "-");
    EXPECT_EQ(find(key_of(14)), "-");
    EXPECT_EQ(find(key_of(15)), "moved 14");
    EXPECT_EQ(find(key_of(16)), "n16");
}

TEST_F(EngineFinds, AnotherProgramsWritesAreFoundInTheNextReads) {
    ASSERT_EQ(find(key_of(20)), "n20");
    ASSERT_EQ(find(key_of(22)), "n22");
    OtherConnection other(dir.path());
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('   24', 'theirs')"), SQLITE_OK);
    ASSERT_EQ(other.exec("UPDATE \"T\" SET name = 'their 25' WHERE key = '   25'"), SQLITE_OK);
    ASSERT_EQ(other.exec("DELETE FROM \"T\" WHERE key = '   26'"), SQLITE_OK);
    engine_end_reads();
    EXPECT_EQ(find(key_of(23)), "n23");
    EXPECT_EQ(find(key_of(24)), "theirs");
    EXPECT_EQ(find(key_of(25)), "their 25");
    EXPECT_EQ(find(key_of(26)), "-");
}

TEST_F(EngineFinds, MovingOnGoesFromTheRecordFound) {
    ASSERT_EQ(find(key_of(31)), "n31");
    ASSERT_EQ(find(key_of(32)), "n32");
    ASSERT_EQ(engine_next_record(t), ENGINE_OK);
    EXPECT_EQ(current_key(), key_of(34));
    ASSERT_EQ(engine_next_record(t), ENGINE_OK);
    EXPECT_EQ(current_key(), key_of(35));
    int32_t number = -1;
    ASSERT_EQ(engine_current_record_number(t, &number), ENGINE_OK);
    EXPECT_EQ(number, 24);  // 35 less the 11 numbers divisible by 3 below it
    EXPECT_EQ(find(key_of(37)), "n37");
}

}  // namespace
