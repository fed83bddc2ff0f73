// The engine's reads: one read transaction shared by the reads until a write or a key
// wait, blocks read ahead for scans, and a key index filled as scans go, all kept right
// while the engine itself and other connections write.
#include <algorithm>
#include <iterator>
#include <map>
#include <random>

#include "engine_fixture.h"
#include "platform/printer.h"
#include "waiting_console.h"

namespace {

// Exercises two sides of the engine's reads: they see one moment of the books while their
// transaction is open, and they follow the changes once it ends. The tests open a transaction with
// a read, write through the engine or a separate connection, and compare counts, scans and record
// numbers with what should then be seen. reads_held() asks from outside whether the transaction is
// still open. The longest test takes random steps against a std::map that mirrors the table.
class EngineReads : public EngineTest {
protected:
    void TearDown() override {
        console_use(nullptr);
        EngineTest::TearDown();
    }
    std::string database() const { return engine_database_path(dir.path()); }
    // Whether this engine holds a read transaction open: in SQLite, one that keeps a
    // checkpoint from reaching the end of the log; on a server, a session of the books
    // idle in a transaction.
    bool reads_held() {
        // A checkpoint that reaches the end of the log means no reader holds it back, hence the
        // negation.
        if (!on_server()) return !log_checkpoints_to_its_end(database());
        // The query leaves out its own session by pid but counts any other idle in a transaction,
        // so a test must not keep one open elsewhere. The count comes back as text, hence "0".
        OtherConnection other(dir.path());
        return other.text("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                          " AND state = 'idle in transaction' AND pid <> pg_backend_pid()") != "0";
    }
    std::string name_of_current(int16_t handle, int16_t record) {
        if (engine_get_record(handle, record) != ENGINE_OK) return "<none>";
        char name[32];
        engine_get_alpha(record, 2, sizeof name, name);
        return name;
    }
};

TEST_F(EngineReads, NoReadTransactionIsHeldWhileTheProgramWaitsForAKey) {
    open_t();
    insert_all({"a", "b", "c"});
    std::vector<bool> held;
    // The callback asks during the wait itself; asking after console_wait_key has returned would
    // not show what was held meanwhile.
    use_waiting_console({'x', 'y'}, [&](int) { held.push_back(reads_held()); });

    ASSERT_EQ(engine_first_record(t), ENGINE_OK);
    EXPECT_TRUE(reads_held());  // the reads hold the log meanwhile
    EXPECT_EQ(console_wait_key(), 'x');
    OtherConnection other(dir.path());
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('d', 'x')"), SQLITE_OK);
    EXPECT_EQ(count(), 4);
    ASSERT_EQ(engine_next_record(t), ENGINE_OK);
    EXPECT_EQ(console_wait_key(), 'y');
    EXPECT_EQ(held, (std::vector<bool>{false, false}));
}

TEST_F(EngineReads, NoReadTransactionIsHeldThroughThePrintersDelays) {
    open_t();
    insert_all({"a", "b"});
    ASSERT_EQ(engine_first_record(t), ENGINE_OK);
    EXPECT_TRUE(reads_held());
    delay_ms(0);
    EXPECT_FALSE(reads_held());
}

TEST_F(EngineReads, ReadsSeeOneMomentOfTheBooksUntilTheirTransactionEnds) {
    open_t();
    insert_all({"a", "c", "e"});
    // This count opens the transaction whose moment the next reads share, so it must come before
    // the other connection's insert.
    EXPECT_EQ(count(), 3);
    OtherConnection other(dir.path());
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('b', 'x'), ('d', 'x')"), SQLITE_OK);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "c", "e"}));
    ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(count(), 5);
}

// A printed report keeps its reads: the printer's waits and the key reads between them
// leave its moment of the books, until it lets go or writes.
TEST_F(EngineReads, KeptReadsSeeOneMomentAcrossEveryWaitUntilLetGo) {
    open_t();
    insert_all({"a", "c"});
    ASSERT_EQ(engine_keep_reads(true), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "c"}));
    OtherConnection other(dir.path());
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('b', 'x')"), SQLITE_OK);
    // While reads are kept, neither the delay nor engine_end_reads ends the transaction, though
    // the latter still returns ENGINE_OK.
    delay_ms(0);
    ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    EXPECT_TRUE(reads_held());
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(count(), 2);
    // Letting go ends the transaction at once, without a further wait or engine_end_reads.
    ASSERT_EQ(engine_keep_reads(false), ENGINE_OK);
    EXPECT_FALSE(reads_held());
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c"}));

    ASSERT_EQ(engine_keep_reads(true), ENGINE_OK);
    EXPECT_EQ(count(), 3);
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('d', 'x')"), SQLITE_OK);
    EXPECT_EQ(insert("e"), ENGINE_OK);  // a write ends the moment
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    ASSERT_EQ(engine_keep_reads(false), ENGINE_OK);
}

// A write on a snapshot that another connection has moved past would fail; the engine
// ends its reads first, inside a batch too.
TEST_F(EngineReads, WritesAfterAnotherConnectionsWritesSucceed) {
    open_t();
    insert_all({"a", "m"});
    OtherConnection other(dir.path());
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "in a batch" : "alone");
        ASSERT_EQ(engine_first_record(t), ENGINE_OK);
        ASSERT_EQ(other.exec(batch ? "INSERT INTO \"T\" (key) VALUES ('c')" : "INSERT INTO \"T\" (key) VALUES ('b')"),
                  SQLITE_OK);
        if (batch) {
            ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
        }
        EXPECT_EQ(insert(batch ? "y" : "x"), ENGINE_OK);
        // Goes back to "a" and loads the whole record before changing the name, so that the update
        // writes its other fields back as they were.
        ASSERT_EQ(engine_first_record(t), ENGINE_OK);
        ASSERT_EQ(engine_get_record(t, r), ENGINE_OK);
        engine_put_alpha(r, 2, batch ? "second" : "first");
        EXPECT_EQ(engine_update_record(t, r), ENGINE_OK);
        if (batch) {
            EXPECT_EQ(engine_end_batch(true), ENGINE_OK);
        }
    }
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c", "m", "x", "y"}));
    EXPECT_EQ(other.text("SELECT name FROM \"T\" WHERE key = 'a'"), "second");
}

// A scan, record numbers and searches against a model of the table, while the scanning
// handle, another handle of the table and another connection write between the steps.
TEST_F(EngineReads, ScansAndPositionsFollowEveryWrite) {
    open_t();
    int16_t u = -1, u_record = -1;
    open("T", &u, &u_record);
    OtherConnection other(dir.path());
    std::map<std::string, std::string> model;
    // With a fixed seed mt19937 gives the same numbers on every run, so a failing step can be
    // repeated.
    std::mt19937 random(2024);
    auto random_key = [&] {
        char key[8];
        // Leading zeros make text order equal number order, k0099 before k0100, so the map and the
        // table sort alike. With 2000 possible keys, deleted ones can come back.
        std::snprintf(key, sizeof key, "k%04u", unsigned(random() % 2000));
        return std::string(key);
    };
    auto write_with = [&](int16_t handle, int16_t record, const std::string& key, const std::string& name) {
        engine_empty_record(record);
        engine_put_alpha(record, 1, key.c_str());
        engine_put_alpha(record, 2, name.c_str());
        return engine_insert_record(handle, record);
    };
    auto existing = [&] {
        // The model must not be empty here, or the remainder would be taken by zero.
        auto it = model.begin();
        std::advance(it, long(random() % model.size()));
        return it->first;
    };
    // Record numbers count from 1, so the first key, at distance 0, has number 1. A key not in the
    // model would give its size plus 1.
    auto position = [&](const std::string& key) { return int32_t(std::distance(model.begin(), model.find(key))) + 1; };
    auto find_with = [&](int16_t handle, int16_t record, const std::string& key) {
        engine_empty_record(record);
        engine_put_alpha(record, 1, key.c_str());
        return engine_search_key(handle, record, 1, 0);
    };
    for (int i = 0; i < 600; ++i) {
        std::string key = random_key();
        if (model.count(key)) continue;
        model[key] = "n" + key;
        ASSERT_EQ(write_with(t, r, key, model[key]), ENGINE_OK);
    }
    ASSERT_EQ(engine_first_record(t), ENGINE_OK);
    // The key where t stands or, once another writer has removed that record, where it stood; it
    // may be missing from the model.
    std::string current = model.begin()->first;

    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step) + " at " + current);
        unsigned choice = unsigned(random() % 100);
        if (choice < 45) {
            // upper_bound also works for a key that is gone: with k0100 deleted under the handle,
            // the next record is the first above k0100.
            auto next = model.upper_bound(current);
            int16_t status = engine_next_record(t);
            // At the end of the table the handle stays where it was, so current is left alone.
            if (next == model.end()) {
                ASSERT_EQ(status, ENGINE_END_OF_TABLE);
            } else {
                ASSERT_EQ(status, ENGINE_OK);
                current = next->first;
            }
        } else if (choice < 55) {
            std::string key = random_key();
            if (!model.count(key)) {
                model[key] = "new";
                ASSERT_EQ(write_with(u, u_record, key, "new"), ENGINE_OK);
            }
        } else if (choice < 63 && model.size() > 50) {
            std::string key = existing();
            ASSERT_EQ(find_with(u, u_record, key), ENGINE_OK);
            ASSERT_EQ(engine_delete_record(u), ENGINE_OK);
            model.erase(key);
        } else if (choice < 67 && model.size() > 50 && model.count(current)) {
            // A handle that deletes its own current record goes on to the next, or to the new last
            // one if none follows. The iterator next stays valid, as erasing from a map
            // invalidates just the erased element.
            ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
            auto next = model.upper_bound(current);
            model.erase(current);
            current = next != model.end() ? next->first : model.rbegin()->first;
        } else if (choice < 75) {
            std::string key = existing(), moved = random_key();
            ASSERT_EQ(find_with(u, u_record, key), ENGINE_OK);
            ASSERT_EQ(engine_get_record(u, u_record), ENGINE_OK);
            // Draws below 71 move the record if the drawn key is free. If it is taken, even by
            // this same record, the name alone changes.
            bool moving = choice < 71 && !model.count(moved);
            std::string name = "changed " + std::to_string(step);
            if (moving) engine_put_alpha(u_record, 1, moved.c_str());
            engine_put_alpha(u_record, 2, name.c_str());
            ASSERT_EQ(engine_update_record(u, u_record), ENGINE_OK);
            if (moving) model.erase(key);
            model[moving ? moved : key] = name;
        } else if (choice < 80) {
            std::string key = random_key();
            if (model.count(key)) {
                ASSERT_EQ(other.exec("DELETE FROM \"T\" WHERE key = '" + key + "'"), SQLITE_OK);
                model.erase(key);
            } else {
                ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('" + key + "', 'other')"), SQLITE_OK);
                model[key] = "other";
            }
            // Without this the engine could go on reading a moment from before the other
            // connection's write, which the model already includes.
            ASSERT_EQ(engine_end_reads(), ENGINE_OK);
        } else if (choice < 90) {
            int32_t number = int32_t(random() % model.size()) + 1;
            ASSERT_EQ(engine_goto_record(t, number), ENGINE_OK);
            current = std::next(model.begin(), number - 1)->first;
        } else if (choice < 95) {
            EXPECT_EQ(count(), int32_t(model.size()));
        } else {
            ASSERT_EQ(engine_end_reads(), ENGINE_OK);
        }
        // Checked after every step. If another writer removed the key, the handle has no record;
        // once the key is put back, the handle finds it again at its old place.
        if (model.count(current)) {
            EXPECT_EQ(number_of_current(), position(current));
            ASSERT_EQ(name_of_current(t, r), model[current]);
        } else {
            EXPECT_EQ(engine_get_record(t, r), ENGINE_NO_RECORD);
        }
    }
    std::vector<std::string> keys;
    for (const auto& [key, name] : model) keys.push_back(key);
    EXPECT_EQ(scan(), keys);
}

TEST_F(EngineReads, UndoneBatchLeavesPositionsAndScansAsTheBooksAre) {
    open_t();
    insert_all({"b", "d", "f"});
    EXPECT_EQ(scan(), (std::vector<std::string>{"b", "d", "f"}));
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    // The table is now a, b, d, e, f, so record 2 is b; once b is deleted, e is number 3.
    insert_all({"a", "e"});
    ASSERT_EQ(engine_goto_record(t, 2), ENGINE_OK);  // b
    ASSERT_EQ(engine_delete_record(t), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "d", "e", "f"}));
    ASSERT_EQ(engine_goto_record(t, 3), ENGINE_OK);  // e, which the batch made
    ASSERT_EQ(engine_end_batch(false), ENGINE_OK);
    // The undo removes e and brings b back, so the handle stands between d and f, with no record
    // and the number -1.
    EXPECT_EQ(engine_get_record(t, r), ENGINE_NO_RECORD);
    EXPECT_EQ(number_of_current(), -1);
    ASSERT_EQ(engine_next_record(t), ENGINE_OK);  // the next record after e's place
    EXPECT_EQ(current_key(), "f");
    EXPECT_EQ(number_of_current(), 3);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(scan(), (std::vector<std::string>{"b", "d", "f"}));
    // Within the batch number 1 was a; after the undo it is b again.
    ASSERT_EQ(engine_goto_record(t, 1), ENGINE_OK);
    EXPECT_EQ(current_key(), "b");
}

}  // namespace
