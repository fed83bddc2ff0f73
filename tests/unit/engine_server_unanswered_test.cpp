// Books on a server that takes the connection and never answers (a listening socket that
// nothing accepts from): the engine gives up after a few seconds rather than hanging the
// keystroke that asked, so that the screen can say the server is not reachable.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "engine_fixture.h"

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

}  // namespace
