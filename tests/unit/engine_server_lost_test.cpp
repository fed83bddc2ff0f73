// Books on a server whose connection breaks: reads and batches begun afterwards connect
// again by themselves, a batch under way is lost with its connection and nothing of it
// stays, and a confirmation's id tells afterwards whether its commit went through.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine_fixture.h"

namespace {

class ServerLost : public EngineTest {
protected:
    void SetUp() override {
        if (test_server().empty()) GTEST_SKIP() << "no test server: TALLYON_TEST_BOOKS is not set";
        EngineTest::SetUp();
        open_t();
        insert_all({"a", "b"});
        ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    }
    void TearDown() override {
        if (server) let_in(true);
        EngineTest::TearDown();
    }

    // Ends the engine's session on the server and waits until it is gone.
    void cut() {
        ASSERT_EQ(::on_server(server->connection(),
                              "SELECT count(pg_terminate_backend(pid, 10000)) FROM pg_stat_activity WHERE datname = "
                              "current_database() AND pid <> pg_backend_pid()"),
                  "");
    }
    // Whether the server takes new connections to the books' database.
    void let_in(bool allowed) {
        ASSERT_EQ(
            on_test_server("ALTER DATABASE " + server->name() + " ALLOW_CONNECTIONS " + (allowed ? "true" : "false")),
            "");
    }
    bool stored(const std::string& id) {
        bool there = false;
        EXPECT_EQ(engine_confirmation_stored(id, &there), ENGINE_OK);
        return there;
    }
};

TEST_F(ServerLost, ReadsAndBatchesAfterACutConnectAgainWithTheirStatements) {
    cut();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(engine_server_lost());
    ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    cut();
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    EXPECT_EQ(insert("c"), ENGINE_OK);
    ASSERT_EQ(engine_end_batch(true), ENGINE_OK);
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ServerLost, ABatchCutInTheMiddleLeavesNothingAndItsConfirmationIsNotThere) {
    const std::string id = engine_confirmation_id();
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    ASSERT_EQ(engine_note_confirmation(id), ENGINE_OK);
    ASSERT_EQ(insert("c"), ENGINE_OK);
    cut();
    EXPECT_EQ(insert("d"), ENGINE_SERVER_LOST);
    EXPECT_TRUE(engine_server_lost());
    engine_end_batch(false);
    ASSERT_EQ(engine_reconnect(), ENGINE_OK);
    EXPECT_FALSE(engine_server_lost());
    EXPECT_FALSE(stored(id));
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b"}));
}

// The answer of a commit can be lost with its connection: the id says it went through.
TEST_F(ServerLost, TheConfirmationOfACommittedBatchIsFoundOnTheNewConnection) {
    const std::string id = engine_confirmation_id(), other = engine_confirmation_id();
    EXPECT_NE(id, other);
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    ASSERT_EQ(engine_note_confirmation(id), ENGINE_OK);
    ASSERT_EQ(insert("c"), ENGINE_OK);
    ASSERT_EQ(engine_end_batch(true), ENGINE_OK);
    cut();
    bool there = false;
    EXPECT_EQ(engine_confirmation_stored(id, &there), ENGINE_SERVER_LOST);
    ASSERT_EQ(engine_reconnect(), ENGINE_OK);
    EXPECT_TRUE(stored(id));
    EXPECT_FALSE(stored(other));
    EXPECT_EQ(engine_note_confirmation(other), ENGINE_NO_BATCH);
}

TEST_F(ServerLost, WhileTheServerTakesNoConnectionTheBooksStayLost) {
    cut();
    let_in(false);
    int32_t n = -1;
    EXPECT_EQ(engine_record_count(t, &n), ENGINE_SERVER_LOST);
    EXPECT_TRUE(engine_server_lost());
    EXPECT_EQ(engine_reconnect(), ENGINE_SERVER_LOST);
    EXPECT_EQ(engine_begin_batch(), ENGINE_SERVER_LOST);
    let_in(true);
    ASSERT_EQ(engine_reconnect(), ENGINE_OK);
    EXPECT_EQ(count(), 2);
}

// The goodbye of a forked process's books connection would end the parent's session with
// its batch under way.
TEST_F(ServerLost, AForkedProcessThatEndsLeavesTheParentsConnectionAlone) {
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    ASSERT_EQ(insert("c"), ENGINE_OK);
    pid_t child = fork();
    if (child == 0) std::exit(0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(insert("d"), ENGINE_OK);
    EXPECT_EQ(engine_end_batch(true), ENGINE_OK);
    EXPECT_FALSE(engine_server_lost());
    EXPECT_EQ(scan(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// Books made before confirmations were noted get their table when they are opened.
TEST_F(ServerLost, BooksWithoutTheConfirmationsTableGetIt) {
    engine_exit();
    ASSERT_EQ(::on_server(server->connection(), "DROP TABLE tallyon_confirmations"), "");
    ASSERT_EQ(engine_init(), ENGINE_OK);
    open_t();
    EXPECT_EQ(count(), 2);
    std::string there;
    ASSERT_EQ(::on_server(server->connection(), "SELECT to_regclass('tallyon_confirmations') IS NOT NULL", &there), "");
    EXPECT_EQ(there, "t");
    const std::string id = engine_confirmation_id();
    ASSERT_EQ(engine_begin_batch(), ENGINE_OK);
    ASSERT_EQ(engine_note_confirmation(id), ENGINE_OK);
    ASSERT_EQ(engine_end_batch(true), ENGINE_OK);
    EXPECT_TRUE(stored(id));
}

}  // namespace
