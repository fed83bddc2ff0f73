// A stand-in address for the test server that can fall silent: connections to its TCP port
// on the loopback are relayed to the server's Unix socket until fall_silent(), which cuts
// them and leaves new ones waiting in the listen queue with no answer, as a server does
// that went off the network.
#pragma once

#include <string>
#include <thread>

class SilentRelay {
public:
    // socket_directory and port as the server's connection string names them.
    SilentRelay(const std::string& socket_directory, const std::string& port);
    ~SilentRelay();
    SilentRelay(const SilentRelay&) = delete;
    SilentRelay& operator=(const SilentRelay&) = delete;

    int port() const { return port_; }
    void fall_silent() { tell('s'); }
    void answer_again() { tell('a'); }

private:
    void tell(char command);
    void run();

    std::string server_socket_;
    int listener_ = -1;
    int port_ = 0;
    int commands_[2] = {-1, -1};  // pipes: the relay reads the test's commands
    int answers_[2] = {-1, -1};   // and says when each is done
    std::thread thread_;
};

// The test server's connection string with the relay's address in place of its own.
std::string through_relay(const std::string& connection, const SilentRelay& relay);
// The Unix socket directory and port of a connection string ("5432" when it names none).
void socket_of(const std::string& connection, std::string* directory, std::string* port);
