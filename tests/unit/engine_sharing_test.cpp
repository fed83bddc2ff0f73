// The engine beside other users of its database: other connections writing, a database
// held busy, a process killed right after a write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine_fixture.h"

namespace {

TEST_F(EngineTest, WritesOfAnotherConnectionAreSeen) {
    open_t();
    insert_all({"b", "d", "f"});
    ASSERT_EQ(engine_goto_record(t, 2), ENGINE_OK);
    ASSERT_EQ(number_of_current(), 2);
    OtherConnection other(dir.path());
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('a', 'x'), ('c', 'x'), ('e', 'x')"), SQLITE_OK);
    ASSERT_EQ(engine_end_reads(), ENGINE_OK);  // as at every key wait
    EXPECT_EQ(number_of_current(), 4);
    EXPECT_EQ(count(), 6);
    ASSERT_EQ(engine_next_record(t), ENGINE_OK);
    EXPECT_EQ(current_key(), "e");

    ASSERT_EQ(other.exec("DELETE FROM \"T\" WHERE key IN ('a', 'b'); UPDATE \"T\" SET name = 'new' WHERE key = 'f'"),
              SQLITE_OK);
    ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    EXPECT_EQ(number_of_current(), 3);
    ASSERT_EQ(engine_goto_record(t, 1), ENGINE_OK);
    EXPECT_EQ(current_key(), "c");
    ASSERT_EQ(engine_goto_record(t, 4), ENGINE_OK);
    EXPECT_EQ(current_key(), "f");
    EXPECT_EQ(alpha(2), "new");

    ASSERT_EQ(other.exec("DELETE FROM \"T\" WHERE key = 'f'"), SQLITE_OK);
    ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    EXPECT_EQ(number_of_current(), -1);
    EXPECT_EQ(engine_get_record(t, r), ENGINE_NO_RECORD);
    EXPECT_EQ(engine_delete_record(t), ENGINE_NO_RECORD);
    EXPECT_EQ(engine_update_record(t, r), ENGINE_NO_RECORD);
    EXPECT_EQ(scan(), (std::vector<std::string>{"c", "d", "e"}));
}

// On a server the counter by which programs see each other's writes advances once for each
// transaction that writes, however many statements it holds: a long batch leaves one
// version of the counter's row behind, not one a record.
TEST_F(EngineTest, OnAServerEachWritingTransactionAdvancesTheCounterOnce) {
    if (!on_server()) GTEST_SKIP() << "books on a server only";
    open_t();
    OtherConnection other(dir.path());
    auto changes = [&] { return std::stoll(other.text("SELECT changes FROM tallyon_engine")); };
    const long long before = changes();
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    insert_all({"a", "b", "c"});
    ASSERT_EQ(engine_end_batch(true), ENGINE_OK);
    EXPECT_EQ(changes(), before + 1);
    ASSERT_EQ(insert("d"), ENGINE_OK);
    EXPECT_EQ(changes(), before + 2);
    ASSERT_EQ(other.exec("BEGIN; INSERT INTO \"T\" (key) VALUES ('e'); DELETE FROM \"T\" WHERE key = 'a'; COMMIT"), 0);
    EXPECT_EQ(changes(), before + 3);
    ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"b", "c", "d", "e"}));
}

TEST_F(EngineTest, BusyDatabaseFailsAndKeepsItsData) {
    open_t();
    insert_all({"a"});
    OtherConnection other(dir.path());
    ASSERT_EQ(other.hold_write_lock(), SQLITE_OK);
    ASSERT_EQ(other.exec("INSERT INTO \"T\" (key) VALUES ('z')"), SQLITE_OK);

    EXPECT_EQ(insert("k"), ENGINE_BUSY);
    ASSERT_EQ(engine_first_record(t), ENGINE_OK);  // reading goes on meanwhile
    EXPECT_EQ(engine_delete_record(t), ENGINE_BUSY);
    // A batch takes the lock when it begins, or does not begin.
    EXPECT_EQ(engine_begin_batch(), ENGINE_BUSY);
    EXPECT_EQ(engine_end_batch(true), ENGINE_NO_BATCH);
    ASSERT_EQ(engine_set_busy_wait(50), ENGINE_OK);  // a shorter wait gives up sooner
    EXPECT_EQ(insert("k"), ENGINE_BUSY);
    ASSERT_EQ(engine_set_busy_wait(0), ENGINE_OK);

    ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(insert("k"), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "k"}));
    if (!on_server()) {
        EXPECT_TRUE(engine_check_integrity(dir.path()));
    }

    // Once a batch has begun, the other connection waits for it instead.
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    EXPECT_EQ(other.try_write_lock(), SQLITE_BUSY);
    other.exec("ROLLBACK");
    EXPECT_EQ(insert("m"), ENGINE_OK);
    ASSERT_EQ(engine_end_batch(true), ENGINE_OK);
    EXPECT_EQ(other.try_write_lock(), SQLITE_OK);
    EXPECT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
}

TEST_F(EngineTest, InsertSurvivesKillingTheProcessRightAfter) {
    engine_exit();
    int acknowledgements[2];
    ASSERT_EQ(pipe(acknowledgements), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acknowledgements[0]);
        int16_t table, record;
        if (engine_init() || engine_open_table(path("T").c_str(), &table, 0, 1) ||
            engine_open_record_buffer(table, &record))
            _exit(1);
        for (int i = 0; i < 100000; ++i) {
            engine_put_alpha(record, 1, std::to_string(i).c_str());
            if (engine_insert_record(table, record) || write(acknowledgements[1], "+", 1) != 1) _exit(1);
        }
        _exit(0);
    }
    close(acknowledgements[1]);
    const int written = 25;
    char mark;
    for (int i = 0; i < written; ++i) ASSERT_EQ(read(acknowledgements[0], &mark, 1), 1);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(acknowledgements[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    if (!on_server()) {
        EXPECT_TRUE(engine_check_integrity(dir.path()));
    }
    engine_init();
    open_t();
    for (int i = 0; i < written; ++i) {
        engine_empty_record(r);
        engine_put_alpha(r, 1, std::to_string(i).c_str());
        EXPECT_EQ(engine_search_key(t, r, 1, 0), ENGINE_OK) << i;
    }
}

TEST_F(EngineTest, IntegrityCheckAndDamagedDatabases) {
    SQLITE_BOOKS_ONLY("the check is SQLite's own");
    EXPECT_TRUE(engine_check_integrity(dir.path()));
    TempDirectory empty;
    EXPECT_FALSE(engine_check_integrity(empty.path()));
    std::ofstream(engine_database_path(empty.path())) << std::string(8192, 'x');
    EXPECT_FALSE(engine_check_integrity(empty.path()));
    int16_t handle = -1;
    EXPECT_EQ(engine_open_table((empty.path() + "/T").c_str(), &handle, 0, 1), ENGINE_IO_ERROR);
}

}  // namespace

namespace {

// The books stay open between actions, with their key order; what another program does in
// between is still seen at the next opening, and books replaced by another file are
// opened again.
TEST_F(EngineTest, BooksKeptOpenBetweenActionsFollowTheFileAtTheirPath) {
    open_t();
    insert_all({"a", "b", "c"});
    engine_close_table(t);

    {
        OtherConnection other(dir.path());
        ASSERT_EQ(other.exec("INSERT INTO \"T\" (key, name) VALUES ('bb', 'other')"), SQLITE_OK);
    }
    open_t();
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "bb", "c"}));
    engine_close_table(t);
    if (on_server()) return;  // what follows replaces SQLite's file

    TempDirectory elsewhere;
    ASSERT_EQ(engine_create_table((elsewhere.path() + "/T").c_str(), test_fields), ENGINE_OK);
    int16_t other_t, other_r;
    ASSERT_EQ(engine_open_table((elsewhere.path() + "/T").c_str(), &other_t, 0, 1), ENGINE_OK);
    ASSERT_EQ(engine_open_record_buffer(other_t, &other_r), ENGINE_OK);
    engine_empty_record(other_r);
    engine_put_alpha(other_r, 1, "z");
    ASSERT_EQ(engine_insert_record(other_t, other_r), ENGINE_OK);
    engine_close_table(other_t);
    const std::string db = engine_database_path(dir.path());
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(db + suffix);
    {
        OtherConnection copier(elsewhere.path());
        ASSERT_EQ(copier.exec("VACUUM INTO '" + db + ".new'"), SQLITE_OK);
    }
    std::filesystem::rename(db + ".new", db);

    open_t();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(scan(), (std::vector<std::string>{"z"}));
}

}  // namespace
