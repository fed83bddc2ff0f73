// The keyed-table engine as the table layer uses it: opening, fields, search, scans,
// record numbers and writes.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine_fixture.h"

namespace {

// Gives the raw representation of a double, because == cannot tell -0.0 from 0.0 and finds a NaN
// unequal to itself. The copy through memcpy avoids the undefined behaviour of reading a double
// through a uint64_t pointer.
uint64_t bits_of(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A plain TEST rather than TEST_F(EngineTest, ...), since that fixture starts the engine in its
// set-up and the first calls here must meet an engine that has not been initialised.
TEST(EngineLifecycle, CallsFailUntilInitAndAfterExit) {
    int16_t handle = -1;
    int32_t number = 0;
    EXPECT_EQ(engine_open_table("T", &handle, 0, 1), ENGINE_NOT_READY);
    EXPECT_EQ(engine_begin_batch(), ENGINE_NOT_READY);
    EXPECT_EQ(engine_exit(), ENGINE_NOT_READY);
    ASSERT_EQ(engine_init(), ENGINE_OK);
    // Handle 1 has not been given out, so a running engine answers ENGINE_BAD_HANDLE. The same
    // call after engine_exit answers ENGINE_NOT_READY, which shows that readiness is judged before
    // the handle.
    EXPECT_EQ(engine_record_count(1, &number), ENGINE_BAD_HANDLE);
    ASSERT_EQ(engine_exit(), ENGINE_OK);
    EXPECT_EQ(engine_record_count(1, &number), ENGINE_NOT_READY);
    EXPECT_EQ(engine_put_alpha(1, 1, "x"), ENGINE_NOT_READY);
    EXPECT_EQ(engine_create_table("/tmp/T", test_fields), ENGINE_NOT_READY);
}

// A failed opening must leave no trace: neither a database file in a directory that had none, nor
// a new table in a database that is there.
TEST_F(EngineTest, OpeningNeverCreatesAnything) {
    TempDirectory empty;
    int16_t handle = -1;
    EXPECT_EQ(engine_open_table((empty.path() + "/T").c_str(), &handle, 0, 1), ENGINE_NO_SUCH_TABLE);
    EXPECT_FALSE(engine_database_exists(empty.path()));
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));

    // The names cover a table that is absent, SQL hidden in a name, SQLite's own schema table and
    // an empty name. Each gets the same answer as a missing table, so a name is never run as SQL
    // and internal tables stay out of reach.
    for (const char* name : {"MISSING", "T; DROP TABLE T", "sqlite_schema", ""})
        EXPECT_EQ(engine_open_table(path(name).c_str(), &handle, 0, 1), ENGINE_NO_SUCH_TABLE) << name;
    EXPECT_EQ(engine_open_table((dir.path() + "/nowhere/T").c_str(), &handle, 0, 1), ENGINE_NO_SUCH_TABLE);
    // A separate connection lists the tables, so the result does not rest on the engine's own
    // view: T has survived the DROP in the name above, and nothing was added beside it.
    OtherConnection other(dir.path());
    EXPECT_EQ(other.tables(), "T");
}

// A bare name is resolved against the working directory at the moment of opening. The handle then
// stays on that table after the process has moved elsewhere.
TEST_F(EngineTest, BarePathsNameTablesOfTheCurrentDirectory) {
    std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    int16_t bare = -1, full = -1, record = -1;
    // EXPECT rather than ASSERT between the two chdir calls: a failing ASSERT would return at once
    // and leave the process in the temporary directory.
    EXPECT_EQ(engine_open_table("T", &bare, 0, 1), ENGINE_OK);
    EXPECT_EQ(engine_open_table(path("T").c_str(), &full, 0, 1), ENGINE_OK);
    ASSERT_EQ(chdir(before.c_str()), 0);
    ASSERT_EQ(engine_open_record_buffer(bare, &record), ENGINE_OK);
    engine_put_alpha(record, 1, "k");
    ASSERT_EQ(engine_insert_record(bare, record), ENGINE_OK);
    // The key was inserted through the bare handle and is found through the full one, so both
    // paths led to the same table. The buffer opened on the first handle also serves the second.
    EXPECT_EQ(engine_search_key(full, record, 1, 0), ENGINE_OK);
}

// Tables made by plain SQL, each departing from the engine's own shape, are refused when opened,
// and the engine says which column or missing piece is at fault.
TEST_F(EngineTest, ShapesOtherThanTheEnginesAreRefused) {
    OtherConnection other(dir.path());
    // Pairs of a table name and the exact message expected for it. They are filled in per kind of
    // books, because the two databases name their column types differently.
    std::vector<std::pair<const char*, const char*>> refused;
    if (other.on_server()) {
        // The names are quoted because PostgreSQL folds unquoted ones to lower case, and the
        // engine would then not find them under the upper-case names asked for below.
        ASSERT_EQ(other.exec("CREATE TABLE \"ROWIDS\" (n bigint PRIMARY KEY, name text);"
                             "CREATE TABLE \"WIDE\" (k text COLLATE \"C\" PRIMARY KEY, note varchar(10));"
                             "CREATE TABLE \"NOKEY\" (k text, v double precision);"
                             "CREATE TABLE \"UNSEEN\" (k text COLLATE \"C\" PRIMARY KEY, v double precision)"),
                  SQLITE_OK);
        // PostgreSQL reports its own spelling of a type, so a column declared varchar(10) appears
        // in the message as character varying(10).
        refused = {
            {"ROWIDS", "Table ROWIDS: column 1 \"n\" is declared bigint, the key must be text"},
            {"WIDE", "Table WIDE: column 2 \"note\" is declared character varying(10), the engine keeps only text, "
                     "bigint and double precision"},
            {"NOKEY", "Table NOKEY: column 1 \"k\" is not its primary key"},
            // Another program's writes to it would go unseen.
            {"UNSEEN", "Table UNSEEN: other programs' writes to it would not be seen, since no trigger calls "
                       "tallyon_engine_count_change() after every statement that writes to it"},
        };
    } else {
        // SQLite keeps a declared type as it was written, so here the message repeats VARCHAR(10).
        // There is no counterpart to the server's UNSEEN table.
        ASSERT_EQ(other.exec("CREATE TABLE ROWIDS (n INTEGER PRIMARY KEY, name TEXT);"
                             "CREATE TABLE WIDE (k TEXT PRIMARY KEY, note VARCHAR(10));"
                             "CREATE TABLE NOKEY (k TEXT, v REAL)"),
                  SQLITE_OK);
        refused = {
            {"ROWIDS", "Table ROWIDS: column 1 \"n\" is declared INTEGER, the key must be TEXT"},
            {"WIDE",
             "Table WIDE: column 2 \"note\" is declared VARCHAR(10), the engine keeps only TEXT, INTEGER and REAL"},
            {"NOKEY", "Table NOKEY: column 1 \"k\" is not its primary key"},
        };
    }
    int16_t handle = -1;
    for (const auto& [name, problem] : refused) {
        EXPECT_EQ(engine_open_table(path(name).c_str(), &handle, 0, 1), ENGINE_BAD_TABLE) << name;
        // The problem is read straight after the opening that failed, before the next round
        // replaces it with the message for another table.
        EXPECT_EQ(engine_table_problem(), problem);
    }
    // T itself has the right shape, so this refusal comes from the third argument, which is 0 in
    // the openings that succeed.
    EXPECT_EQ(engine_open_table(path("T").c_str(), &handle, 1, 1), ENGINE_BAD_FIELD);
}

TEST_F(EngineTest, CreateDeclaresExactTypesAndRefusesRepeats) {
    EXPECT_EQ(engine_create_table(path("T").c_str(), test_fields), ENGINE_EXISTS);
    // Table names are compared without regard to case, so "t" collides with the existing "T".
    EXPECT_EQ(engine_create_table(path("t").c_str(), test_fields), ENGINE_EXISTS);
    // The first field is the key and must be alpha, so a table whose first field is a number is
    // refused.
    EXPECT_EQ(engine_create_table(path("N").c_str(), {{"n", FieldType::number, 0}}), ENGINE_BAD_FIELD);
    // Field names must differ by more than case: "a" and "A" count as a repeat.
    EXPECT_EQ(engine_create_table(path("D").c_str(), {{"a", FieldType::alpha, 1}, {"A", FieldType::alpha, 1}}),
              ENGINE_BAD_FIELD);
    OtherConnection other(dir.path());
    if (other.on_server()) {
        // attnum > 0 leaves out PostgreSQL's system columns, and ordering by it gives the fields
        // in their declared order. Short, long and date fields all become bigint; the number field
        // becomes double precision.
        EXPECT_EQ(
            other.text("SELECT string_agg(format_type(atttypid, atttypmod), ',' ORDER BY attnum) FROM pg_attribute"
                       " WHERE attrelid = '\"T\"'::regclass AND attnum > 0"),
            "text,text,bigint,bigint,double precision,bigint");
        // The "C" collation makes the server order keys byte by byte, as SQLite does by default.
        // Under a language's collation, record numbers and scans would follow another order on a
        // server.
        EXPECT_EQ(other.text("SELECT collname FROM pg_collation c JOIN pg_attribute a ON a.attcollation = c.oid"
                             " WHERE a.attrelid = '\"T\"'::regclass AND a.attnum = 1"),
                  "C");
    } else {
        EXPECT_EQ(other.text("SELECT group_concat(type, ',') FROM pragma_table_info('T')"),
                  "TEXT,TEXT,INTEGER,INTEGER,REAL,INTEGER");
        // In write-ahead mode readers go on while another connection writes. The mode is recorded
        // in the database file, which is why this second connection sees it too.
        EXPECT_EQ(other.text("PRAGMA journal_mode"), "wal");
    }
}

// The limit of 2 counts open handles, not different tables: opening T twice uses it up. Closing
// one handle makes room for another.
TEST_F(EngineTest, TableLimitIsEnforced) {
    engine_set_defaults(0, 2, 0, 0, 0, nullptr);
    int16_t a = -1, b = -1, c = -1;
    ASSERT_EQ(engine_open_table(path("T").c_str(), &a, 0, 1), ENGINE_OK);
    ASSERT_EQ(engine_open_table(path("T").c_str(), &b, 0, 1), ENGINE_OK);
    EXPECT_EQ(engine_open_table(path("T").c_str(), &c, 0, 1), ENGINE_TOO_MANY_OPEN);
    ASSERT_EQ(engine_close_table(a), ENGINE_OK);
    EXPECT_EQ(engine_close_table(a), ENGINE_BAD_HANDLE);
    EXPECT_EQ(engine_open_table(path("T").c_str(), &c, 0, 1), ENGINE_OK);
}

// Every number reads back with its bits, except a negative zero, which comes back as 0.0.
TEST_F(EngineTest, ValuesReadBackExactlyAfterReopening) {
    // The values are chosen for what could be lost on the way: 0.1 has no exact binary form,
    // 5e-324 is the smallest double above zero, and the NaN carries a payload. SQLite turns a NaN
    // bound as a double into NULL, so it needs storing in another way.
    const double numbers[] = {0.1, -0.0, 1e300, 5e-324, -12345.67, std::nan("7"), INFINITY};
    open_t();
    for (size_t i = 0; i < std::size(numbers); ++i) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, std::to_string(i).c_str());
        // The first record takes the smallest integers and a text with leading blanks, the others
        // the largest integers and an empty text, so both ends of each range are covered.
        engine_put_alpha(r, 2, i == 0 ? "  5" : "");
        engine_put_short(r, 3, i == 0 ? INT16_MIN : INT16_MAX);
        engine_put_long(r, 4, i == 0 ? INT32_MIN : INT32_MAX);
        engine_put_number(r, 5, numbers[i]);
        engine_put_date(r, 6, 727570);
        ASSERT_EQ(engine_insert_record(t, r), ENGINE_OK);
    }
    // The engine is stopped and started so that the values below come from the database and not
    // from anything it still held in memory.
    engine_exit();
    engine_init();
    open_t();
    for (size_t i = 0; i < std::size(numbers); ++i) {
        // Emptying the buffer and putting only the key ensures that the other fields checked below
        // come from engine_get_record, not from an earlier round.
        engine_empty_record(r);
        engine_put_alpha(r, 1, std::to_string(i).c_str());
        ASSERT_EQ(engine_search_key(t, r, 1, 0), ENGINE_OK);
        ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);
        int16_t count = 0;
        int32_t total = 0, day = 0;
        double amount = 0;
        engine_get_short(r, 3, &count);
        engine_get_long(r, 4, &total);
        engine_get_number(r, 5, &amount);
        engine_get_date(r, 6, &day);
        EXPECT_EQ(alpha(2), i == 0 ? "  5" : "");
        EXPECT_EQ(count, i == 0 ? INT16_MIN : INT16_MAX);
        EXPECT_EQ(total, i == 0 ? INT32_MIN : INT32_MAX);
        // -0.0 == 0.0 is true, so both zeros are expected as the bits of 0.0. The NaN compares
        // unequal to zero and is expected back with its own bits, payload included.
        EXPECT_EQ(bits_of(amount), bits_of(numbers[i] == 0.0 ? 0.0 : numbers[i])) << i;
        EXPECT_EQ(day, 727570);
    }
}

// Both ways of writing are covered: one record is inserted with -0.0, the other is inserted with
// 1.0 and then updated to -0.0.
TEST_F(EngineTest, NegativeZeroIsStoredAsAPlainZero) {
    open_t();
    for (const char* key : {"inserted", "updated"}) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, key);
        engine_put_number(r, 5, key[0] == 'i' ? -0.0 : 1.0);
        ASSERT_EQ(engine_insert_record(t, r), ENGINE_OK);
    }
    // An insert makes its record the current one, and the buffer still holds the key "updated", so
    // the update below falls on the second record.
    engine_put_number(r, 5, -0.0);
    ASSERT_EQ(engine_update_record(t, r), ENGINE_OK);
    OtherConnection other(dir.path());
    // In SQLite the storage type shows that the zero went in as a REAL and not as a blob. On a
    // server the column can hold nothing else, so the printed text is checked instead: a negative
    // zero would print as -0.
    EXPECT_EQ(
        other.text("SELECT group_concat(typeof(amount)) FROM T", "SELECT string_agg(amount::text, ',') FROM \"T\""),
        other.on_server() ? "0,0" : "real,real");
    EXPECT_EQ(other.text("SELECT count(*) FROM \"T\" WHERE amount = 0"), "2");
}

// Books written before negative zeros were stored as 0.0 hold them, and NaNs, as their
// eight bytes, least significant first.
TEST_F(EngineTest, NumbersStoredAsEightBytesStillReadBack) {
    SQLITE_BOOKS_ONLY("a column of a server's books holds only numbers");
    OtherConnection other(dir.path());
    // Read from the last byte to the first, the first blob is 0x8000000000000000, which is -0.0
    // with just its sign bit set. The second is 0x7FF8000000000007, a quiet NaN with payload 7,
    // the same as std::nan("7") below.
    ASSERT_EQ(other.exec("INSERT INTO T (key, amount) VALUES ('minus zero', X'0000000000000080'),"
                         " ('nan', X'070000000000F87F'), ('plain', 2.5)"),
              SQLITE_OK);
    open_t();
    std::vector<std::pair<std::string, uint64_t>> seen;
    for (int16_t s = engine_first_record(t); s == ENGINE_OK; s = engine_next_record(t)) {
        ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);
        // Starting from 9 makes it visible if the getter reports success without storing anything.
        double amount = 9;
        EXPECT_EQ(engine_get_number(r, 5, &amount), ENGINE_OK);
        seen.emplace_back(alpha(1), bits_of(amount));
    }
    // The stored negative zero is already turned into 0.0 by reading, before anything has
    // rewritten the record. The order is that of the keys.
    const std::vector<std::pair<std::string, uint64_t>> expected = {
        {"minus zero", bits_of(0.0)}, {"nan", bits_of(std::nan("7"))}, {"plain", bits_of(2.5)}};
    EXPECT_EQ(seen, expected);
    // Written again, the zero becomes a plain REAL.
    engine_empty_record(r);
    engine_put_alpha(r, 1, "minus zero");
    ASSERT_EQ(engine_search_key(t, r, 1, 0), ENGINE_OK);
    ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);
    // Writing back what was read, with no field changed, is enough to replace the old blob form.
    ASSERT_EQ(engine_update_record(t, r), ENGINE_OK);
    EXPECT_EQ(other.text("SELECT typeof(amount) || ' ' || (amount = 0) FROM T WHERE key = 'minus zero'"), "real 1");
}

// The size given to the getter includes the closing null: a buffer of 6 receives the five
// characters ABCDE, and a buffer of 1 receives just the null, which reads as an empty text.
TEST_F(EngineTest, AlphaIsCutToTheBufferAndBlanksReadAsNothing) {
    open_t();
    engine_put_alpha(r, 2, "ABCDEFGH");
    EXPECT_EQ(alpha(2, 6), "ABCDE");
    EXPECT_EQ(alpha(2, 1), "");
    engine_empty_record(r);
    // The variables start at 7 so that the zeros checked below must have been written by the
    // getters. A blank field reads as zero with ENGINE_OK, not as an error.
    int16_t count = 7;
    int32_t total = 7, day = 7;
    double amount = 7;
    EXPECT_EQ(alpha(2), "");
    EXPECT_EQ(engine_get_short(r, 3, &count), ENGINE_OK);
    EXPECT_EQ(engine_get_long(r, 4, &total), ENGINE_OK);
    EXPECT_EQ(engine_get_number(r, 5, &amount), ENGINE_OK);
    EXPECT_EQ(engine_get_date(r, 6, &day), ENGINE_OK);
    EXPECT_EQ(count + total + day, 0);
    EXPECT_EQ(amount, 0.0);
}

TEST_F(EngineTest, FieldsTakeOnlyTheirOwnType) {
    open_t();
    int16_t small = 9;
    double amount = 9;
    char text[8] = "?";
    EXPECT_EQ(engine_put_alpha(r, 5, "1.5"), ENGINE_BAD_FIELD);
    EXPECT_EQ(engine_put_number(r, 3, 1.5), ENGINE_BAD_FIELD);
    EXPECT_EQ(engine_put_short(r, 1, 1), ENGINE_BAD_FIELD);
    // Fields are numbered from 1, and the table has six, so 0 and 7 lie just outside the range on
    // either side.
    EXPECT_EQ(engine_put_alpha(r, 0, "x"), ENGINE_BAD_FIELD);
    EXPECT_EQ(engine_put_alpha(r, 7, "x"), ENGINE_BAD_FIELD);
    // A refused read still clears its output: the text becomes empty and the numbers become 0, so
    // a caller that ignores the result does not go on with an old value.
    EXPECT_EQ(engine_get_alpha(r, 3, sizeof text, text), ENGINE_BAD_FIELD);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(engine_get_number(r, 4, &amount), ENGINE_BAD_FIELD);
    EXPECT_EQ(amount, 0.0);
    engine_put_long(r, 4, 70000);
    // A long field is not read as a short even by cutting it down; 70000 cut to 16 bits would pass
    // for 4464.
    EXPECT_EQ(engine_get_short(r, 4, &small), ENGINE_BAD_FIELD);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(engine_put_alpha(99, 1, "x"), ENGINE_BAD_HANDLE);
}

// In byte order the keys stand as "   5", "  10", "  12", since a blank sorts before a digit, so
// the key searched for is record 2.
TEST_F(EngineTest, SearchFindsOnlyTheWholeKey) {
    open_t();
    insert_all({"   5", "  10", "  12"});
    engine_empty_record(r);
    engine_put_alpha(r, 1, "  10");
    ASSERT_EQ(engine_search_key(t, r, 1, 0), ENGINE_OK);
    EXPECT_EQ(number_of_current(), 2);

    // These come close to "  10" without being it: its blanks missing, just its beginning, a blank
    // too many, or nothing at all. A failed search keeps the key in the buffer and leaves the
    // handle on record 2.
    for (const char* absent : {"10", "  1", "  10 ", ""}) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, absent);
        EXPECT_EQ(engine_search_key(t, r, 1, 0), ENGINE_NOT_FOUND) << absent;
        EXPECT_EQ(alpha(1), absent);
        EXPECT_EQ(alpha(2), "");
        EXPECT_EQ(number_of_current(), 2);
    }
    engine_empty_record(r);
    EXPECT_EQ(engine_search_key(t, r, 1, 0), ENGINE_NOT_FOUND);
    EXPECT_EQ(engine_search_key(t, r, 2, 0), ENGINE_BAD_FIELD);
}

TEST_F(EngineTest, ScanOfAnEmptyTableFindsNothing) {
    open_t();
    // Going to the first record of an empty table meets the end, whereas moving on from there
    // answers ENGINE_NO_RECORD, because there is no current record to move from. Its number is
    // then given as -1.
    EXPECT_EQ(engine_first_record(t), ENGINE_END_OF_TABLE);
    EXPECT_EQ(engine_next_record(t), ENGINE_NO_RECORD);
    EXPECT_EQ(engine_get_record(t, r), ENGINE_NO_RECORD);
    EXPECT_EQ(number_of_current(), -1);
    EXPECT_EQ(count(), 0);
}

// Stepping past the end does not move the handle: it stays on the last record however often it is
// asked. The second round adds to the first, so the table is scanned with one record and then with
// four.
TEST_F(EngineTest, ScanEndsOnTheLastRecord) {
    open_t();
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"a"}, std::vector<std::string>{"b", "c", "d"}}) {
        insert_all(keys);
        ASSERT_EQ(engine_first_record(t), ENGINE_OK);
        int32_t rows = count();
        for (int32_t i = 1; i < rows; ++i) ASSERT_EQ(engine_next_record(t), ENGINE_OK);
        EXPECT_EQ(engine_next_record(t), ENGINE_END_OF_TABLE);
        EXPECT_EQ(engine_next_record(t), ENGINE_END_OF_TABLE);
        EXPECT_EQ(number_of_current(), rows);
        EXPECT_EQ(current_key(), keys.back());
    }
}

TEST_F(EngineTest, KeysCompareAsBytes) {
    open_t();
    // The keys mix leading blanks, digits, both cases and bytes above 127 that are not valid
    // UTF-8, so any ordering by number, language or letter case would show.
    std::vector<std::string> keys = {"  10", "   9", "  100",     " 99", "0012301", "0012300",
                                     "a",    "B",    "\xE9t\xE9", "~",   " ",       "1"};
    insert_all(keys);
    // std::string compares its characters as unsigned bytes, so "B" comes before "a" and the key
    // starting with \xE9 after "~". That makes the sorted list the reference for the engine's
    // order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(scan(), keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(engine_goto_record(t, int32_t(i + 1)), ENGINE_OK);
        EXPECT_EQ(current_key(), keys[i]);
        EXPECT_EQ(number_of_current(), int32_t(i + 1));
    }
}

// Another tool may write a key that is not a text; the engine passes over such records,
// and a scan still ends.
TEST_F(EngineTest, KeysThatAreNotTextArePassedOver) {
    SQLITE_BOOKS_ONLY("the key column of a server's books holds only texts");
    open_t();
    insert_all({"a", "c"});
    OtherConnection other(dir.path());
    // The blobs hold the bytes of "b" and "c", the byte FF, and nothing. SQLite never treats a
    // blob as equal to a text, so X'63' does not collide with the key 'c', and it sorts blobs
    // after all texts.
    ASSERT_EQ(other.exec("INSERT INTO T (key) VALUES (X'62'), (X'63'), (X'FF'), (X'')"), SQLITE_OK);
    EXPECT_EQ(other.text("SELECT count(*) FROM T"), "6");
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(engine_next_record(t), ENGINE_END_OF_TABLE);
    EXPECT_EQ(count(), 2);
    ASSERT_EQ(engine_goto_record(t, 2), ENGINE_OK);
    EXPECT_EQ(current_key(), "c");
    // Record numbers leave the blobs out as well: the table holds six rows, but 2 is the last
    // number.
    EXPECT_EQ(engine_goto_record(t, 3), ENGINE_NO_RECORD);
    engine_empty_record(r);
    engine_put_alpha(r, 1, "b");
    EXPECT_EQ(engine_search_key(t, r, 1, 0), ENGINE_NOT_FOUND);
    // The blob with the same byte is no duplicate, so the text "b" can be inserted beside it.
    ASSERT_EQ(insert("b"), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c"}));
    // Deleting the last text record moves the handle back to "b" rather than on to the blobs that
    // sort after it. The count below shows that the blob X'63' was not deleted along with 'c'.
    ASSERT_EQ(engine_goto_record(t, 3), ENGINE_OK);
    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
    EXPECT_EQ(current_key(), "b");
    EXPECT_EQ(other.text("SELECT count(*) FROM T WHERE typeof(key) = 'blob'"), "4");
}

TEST_F(EngineTest, GotoOutsideTheTableLeavesTheRecord) {
    open_t();
    insert_all({"a", "b", "c"});
    ASSERT_EQ(engine_goto_record(t, 2), ENGINE_OK);
    // Valid numbers run from 1 to the record count, here 3. A refused move keeps the handle on
    // "b".
    for (int32_t number : {0, -1, 4}) EXPECT_EQ(engine_goto_record(t, number), ENGINE_NO_RECORD) << number;
    EXPECT_EQ(current_key(), "b");
}

TEST_F(EngineTest, PositionsFollowTheEnginesOwnWrites) {
    open_t();
    insert_all({"b", "d", "f"});
    EXPECT_EQ(count(), 3);
    // Records after the new one move up: with a, b, d, f in the table, d goes from number 2 to 3.
    // Inserting c later moves it on to 4.
    ASSERT_EQ(insert("a"), ENGINE_OK);
    EXPECT_EQ(number_of_current(), 1);
    ASSERT_EQ(engine_goto_record(t, 3), ENGINE_OK);
    EXPECT_EQ(current_key(), "d");
    ASSERT_EQ(insert("c"), ENGINE_OK);
    EXPECT_EQ(count(), 5);
    ASSERT_EQ(engine_goto_record(t, 4), ENGINE_OK);

    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);  // d: f follows
    EXPECT_EQ(current_key(), "f");
    EXPECT_EQ(number_of_current(), 4);
    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);  // f, the last: c is the new last
    EXPECT_EQ(current_key(), "c");
    EXPECT_EQ(number_of_current(), 3);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c"}));
    // The scan above ended on c, so these deletions take c, b and a in turn, the handle stepping
    // back each time until no record is left.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(engine_get_record(t, r), ENGINE_NO_RECORD);
    EXPECT_EQ(engine_delete_record(t), ENGINE_NO_RECORD);
}

// The second handle stands on b, number 2. When the first handle deletes a, the second stays on
// the same record, whose number becomes 1.
TEST_F(EngineTest, HandlesOfOneTableKeepTheirOwnPlaces) {
    open_t();
    insert_all({"a", "b", "c"});
    int16_t other = -1, other_record = -1;
    open("T", &other, &other_record);
    ASSERT_EQ(engine_goto_record(other, 2), ENGINE_OK);
    ASSERT_EQ(engine_first_record(t), ENGINE_OK);
    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
    int32_t number = 0;
    ASSERT_EQ(engine_current_record_number(other, &number), ENGINE_OK);
    EXPECT_EQ(number, 1);
    ASSERT_EQ(engine_get_record(other, other_record), ENGINE_OK);
    EXPECT_EQ(engine_get_record(other, r), ENGINE_OK);  // a buffer of the same table
}

TEST_F(EngineTest, DuplicateKeyIsRefusedAndNothingWritten) {
    open_t();
    ASSERT_EQ(insert("k", "first"), ENGINE_OK);
    EXPECT_EQ(insert("k", "second"), ENGINE_DUPLICATE_KEY);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(scan(), std::vector<std::string>{"k"});
    // The scan has read the stored record into r, replacing the "second" left there by the refused
    // insert, so this checks the table and not the buffer.
    EXPECT_EQ(alpha(2), "first");
    engine_empty_record(r);
    // An emptied buffer has no key, and a record without a key is refused as a bad field.
    EXPECT_EQ(engine_insert_record(t, r), ENGINE_BAD_FIELD);
}

TEST_F(EngineTest, UpdateReplacesTheRecordAndMayMoveItsKey) {
    open_t();
    insert_all({"a", "c", "e"});
    ASSERT_EQ(engine_goto_record(t, 2), ENGINE_OK);
    ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);
    engine_put_alpha(r, 2, "changed");
    ASSERT_EQ(engine_update_record(t, r), ENGINE_OK);
    engine_put_alpha(r, 1, "e");
    // The refused move to the existing key e leaves the handle on c, so the next update still
    // applies to that record.
    EXPECT_EQ(engine_update_record(t, r), ENGINE_DUPLICATE_KEY);
    engine_put_alpha(r, 1, "z");
    ASSERT_EQ(engine_update_record(t, r), ENGINE_OK);
    // The handle follows its record to the new key: it was number 2 as c and is number 3 as z.
    EXPECT_EQ(number_of_current(), 3);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "e", "z"}));
    EXPECT_EQ(alpha(2), "changed");
}

// Such a table has no column besides the key to set, yet an update must succeed both when the key
// stays the same and when it changes.
TEST_F(EngineTest, ATableOfTheKeyAloneIsUpdatedToo) {
    ASSERT_EQ(engine_create_table(path("K").c_str(), {{"key", FieldType::alpha, 4}}), ENGINE_OK);
    int16_t k = -1, record = -1;
    open("K", &k, &record);
    engine_put_alpha(record, 1, "a");
    ASSERT_EQ(engine_insert_record(k, record), ENGINE_OK);
    EXPECT_EQ(engine_update_record(k, record), ENGINE_OK);
    engine_put_alpha(record, 1, "b");
    EXPECT_EQ(engine_update_record(k, record), ENGINE_OK);
    OtherConnection other(dir.path());
    EXPECT_EQ(other.text("SELECT group_concat(key) FROM K", "SELECT string_agg(key, ',') FROM \"K\""), "b");
}

// U has the same fields as T, but a buffer belongs to the table it was opened on, not to a shape.
// Closing that table also makes its buffer's handle invalid.
TEST_F(EngineTest, BufferOfAnotherTableIsRefused) {
    ASSERT_EQ(engine_create_table(path("U").c_str(), test_fields), ENGINE_OK);
    open_t();
    int16_t u = -1, u_record = -1;
    open("U", &u, &u_record);
    engine_put_alpha(u_record, 1, "k");
    EXPECT_EQ(engine_insert_record(t, u_record), ENGINE_BAD_HANDLE);
    ASSERT_EQ(engine_close_table(u), ENGINE_OK);
    EXPECT_EQ(engine_put_alpha(u_record, 1, "k"), ENGINE_BAD_HANDLE);
}

TEST_F(EngineTest, BatchCommitsOrUndoesAllItsWrites) {
    ASSERT_EQ(engine_create_table(path("U").c_str(), test_fields), ENGINE_OK);
    open_t();
    int16_t u = -1, u_record = -1;
    open("./U", &u, &u_record);  // another spelling of the same database: one connection
    insert_all({"kept"});
    EXPECT_EQ(engine_end_batch(true), ENGINE_NO_BATCH);
    // The undone round must come first: the second inserts the same keys, which would be
    // duplicates if anything of the first had remained.
    for (bool commit : {false, true}) {
        ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
        // Batches do not nest. The refused second beginning leaves the first batch running, as the
        // writes and the single ending below show.
        EXPECT_EQ(engine_begin_batch(), ENGINE_EXISTS);
        EXPECT_EQ(count(), 1);
        insert_all({"b1", "b2"});
        engine_put_alpha(u_record, 1, "u");
        ASSERT_EQ(engine_insert_record(u, u_record), ENGINE_OK);  // same connection, no wait
        EXPECT_EQ(count(), 3);
        ASSERT_EQ(engine_end_batch(commit), ENGINE_OK);
        EXPECT_EQ(count(), commit ? 3 : 1);
    }
    engine_exit();
    engine_init();
    open_t();
    EXPECT_EQ(scan(), (std::vector<std::string>{"b1", "b2", "kept"}));
}

// A write the engine refuses inside a batch (a key that is there, a record that is gone)
// writes nothing and leaves the batch and its other writes as they were.
TEST_F(EngineTest, ARefusedWriteInsideABatchLeavesTheBatchGoing) {
    open_t();
    insert_all({"a", "c"});
    OtherConnection other(dir.path());
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    insert_all({"b"});
    // In PostgreSQL a statement that fails inside a transaction blocks everything after it until a
    // rollback. The later writes and the commit therefore show that a refusal here does not spoil
    // the transaction.
    EXPECT_EQ(insert("a", "again"), ENGINE_DUPLICATE_KEY);
    ASSERT_EQ(engine_goto_record(t, 2), ENGINE_OK);  // b
    ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);
    engine_put_alpha(r, 1, "c");
    EXPECT_EQ(engine_update_record(t, r), ENGINE_DUPLICATE_KEY);
    int16_t u = -1, u_record = -1;
    open("T", &u, &u_record);
    ASSERT_EQ(engine_goto_record(u, 3), ENGINE_OK);  // c, which the first handle deletes next
    ASSERT_EQ(engine_get_record(u, u_record), ENGINE_OK);
    ASSERT_EQ(engine_goto_record(t, 3), ENGINE_OK);
    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
    // The second handle still stands on c, which the first has deleted, so neither deleting nor
    // updating through it finds a record, even within the same batch.
    EXPECT_EQ(engine_delete_record(u), ENGINE_NO_RECORD);
    EXPECT_EQ(engine_update_record(u, u_record), ENGINE_NO_RECORD);
    insert_all({"d"});
    ASSERT_EQ(engine_end_batch(true), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "d"}));
    // insert_all gives its records the name "x", so this shows that the refused insert of "a" did
    // not overwrite the record already there.
    EXPECT_EQ(other.text("SELECT name FROM \"T\" WHERE key = 'a'"), "x");
    EXPECT_EQ(other.text("SELECT count(*) FROM \"T\""), "3");
}

// The batch begins before any table is open and ends after the last is closed, so it belongs to
// the database and not to a table's handle.
TEST_F(EngineTest, BatchOutlivesClosingItsTables) {
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    open_t();
    insert_all({"a", "b"});
    ASSERT_EQ(engine_close_table(t), ENGINE_OK);
    ASSERT_EQ(engine_end_batch(true), ENGINE_OK);
    open_t();
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(EngineTest, TheBooksVersionIsTheDatabasesOwnAndGoesWithItsBatch) {
    int32_t version = -1;
    ASSERT_EQ(engine_books_version(dir.path(), &version), ENGINE_OK);
    EXPECT_EQ(version, 0);
    // The undone round comes first, so that the version must fall back to 0 before the second
    // round raises it to 7 for good.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
        open_t();
        insert_all({commit ? "kept" : "gone"});
        ASSERT_EQ(engine_set_books_version(dir.path(), 7), ENGINE_OK);
        ASSERT_EQ(engine_books_version(dir.path(), &version), ENGINE_OK);
        EXPECT_EQ(version, 7);  // the batch reads its own writes
        ASSERT_EQ(engine_close_table(t), ENGINE_OK);
        ASSERT_EQ(engine_end_batch(commit), ENGINE_OK);
        ASSERT_EQ(engine_books_version(dir.path(), &version), ENGINE_OK);
        EXPECT_EQ(version, commit ? 7 : 0);
        // Opened after the batch has ended, this connection sees what was really committed: the
        // version in SQLite's user_version, or in the tallyon_engine table on a server.
        OtherConnection other(dir.path());
        EXPECT_EQ(other.text("PRAGMA user_version", "SELECT version FROM tallyon_engine"), commit ? "7" : "0");
    }
    ASSERT_EQ(engine_set_books_version(dir.path(), 8), ENGINE_OK);  // outside a batch: at once
    OtherConnection other(dir.path());
    EXPECT_EQ(other.text("PRAGMA user_version", "SELECT version FROM tallyon_engine"), "8");
    TempDirectory empty;
    // A directory without books has no version to report, and gets an error rather than the 0 that
    // new books have.
    EXPECT_EQ(engine_books_version(empty.path(), &version), ENGINE_NO_SUCH_TABLE);
}

}  // namespace
