// Books on a server that takes the connection and never answers (a listening socket that
// nothing accepts from, or the test server's relay fallen silent): the engine gives up
// after a few seconds rather than hanging the keystroke that asked, so that the screen can
// say the server is not reachable.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine_fixture.h"
#include "silent_relay.h"

namespace {

class UnansweredServer : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TALLYON_BOOKS");
        unsetenv("PGCONNECT_TIMEOUT");
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener_, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(listen(listener_, 4), 0);
        ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        std::ofstream(dir_.path() + "/tallyon.books")
            << "host=127.0.0.1 port=" << port_ << " dbname=books user=clerk\n";
        ASSERT_EQ(engine_init(), ENGINE_OK);
    }
    void TearDown() override {
        engine_exit();
        if (listener_ >= 0) close(listener_);
    }

    TempDirectory dir_;
    int listener_ = -1;
    int port_ = 0;
};

TEST_F(UnansweredServer, ReachingTheBooksGivesUpWithTheTimeout) {
    std::string problem;
    EXPECT_NE(engine_reach_books(dir_.path(), &problem), ENGINE_OK);
    EXPECT_NE(problem.find("timeout expired"), std::string::npos) << problem;
}

TEST_F(UnansweredServer, OpeningATableGivesUp) {
    int16_t table = -1;
    EXPECT_NE(engine_open_table((dir_.path() + "/T").c_str(), &table, 0, 1), ENGINE_OK);
}

TEST_F(UnansweredServer, TheClaimsGiveUpToo) {
    std::string problem;
    EXPECT_EQ(engine_open_claims(dir_.path(), &problem), ENGINE_IO_ERROR);
    EXPECT_NE(problem.find("timeout expired"), std::string::npos) << problem;
}

// The books and their claims reached through the relay, which falls silent after a cut.
class SilentServer : public EngineTest {
protected:
    void SetUp() override {
        NEEDS_TEST_SERVER();
        unsetenv("PGCONNECT_TIMEOUT");
        EngineTest::SetUp();
        engine_exit();
        std::string directory, port;
        socket_of(server->connection(), &directory, &port);
        relay = std::make_unique<SilentRelay>(directory, port);
        name_server_in(dir.path(), through_relay(server->connection(), *relay));
        ASSERT_EQ(engine_init(), ENGINE_OK);
        open_t();
        insert_all({"a", "b"});
        ASSERT_EQ(engine_end_reads(), ENGINE_OK);
    }

    std::unique_ptr<SilentRelay> relay;
};

TEST_F(SilentServer, ReconnectingTheBooksGivesUpAndLaterSucceeds) {
    relay->fall_silent();
    int32_t n = -1;
    EXPECT_EQ(engine_record_count(t, &n), ENGINE_SERVER_LOST);
    EXPECT_TRUE(engine_server_lost());
    EXPECT_EQ(engine_reconnect(), ENGINE_SERVER_LOST);
    relay->answer_again();
    ASSERT_EQ(engine_reconnect(), ENGINE_OK);
    EXPECT_EQ(count(), 2);
}

TEST_F(SilentServer, ReconnectingTheClaimsGivesUpAndLaterSucceeds) {
    std::string problem;
    ASSERT_EQ(engine_open_claims(dir.path(), &problem), ENGINE_OK) << problem;
    ASSERT_EQ(engine_claim_record(0, 1, nullptr), ENGINE_OK);
    relay->fall_silent();
    EXPECT_EQ(engine_claim_record(0, 2, nullptr), ENGINE_IO_ERROR);
    relay->answer_again();
    EXPECT_EQ(engine_claim_record(0, 3, nullptr), ENGINE_OK);
}

}  // namespace
