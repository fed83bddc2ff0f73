/*
 * Relays TCP connections on the loopback to a server's Unix socket from one background thread
 * built around poll. The test's thread steers it with single bytes through one pipe and waits for
 * a byte on the other, so a command has taken effect when tell returns. The list of relayed
 * connections belongs to the relay thread alone and needs no lock. Destruction sends the quit
 * command, joins the thread and only then closes the descriptors it was using.
 */
#include "silent_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Everything read from one end sent to the other; false when either end is done.
bool pass_on(int from, int to) {
    char bytes[16384];
    // One read a call: bytes beyond the buffer stay in the socket and the next poll reports them.
    // Zero means the other side closed.
    ssize_t got = read(from, bytes, sizeof bytes);
    if (got <= 0) return false;
    for (ssize_t sent = 0; sent < got;) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // receiver into an error return instead of a SIGPIPE, which would end the test process.
        ssize_t wrote = send(to, bytes + sent, size_t(got - sent), MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += wrote;
    }
    return true;
}

int connect_unix(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    // On failure no descriptor is left open and the caller gets -1.
    if (fd >= 0) close(fd);
    return -1;
}

}  // namespace

SilentRelay::SilentRelay(const std::string& socket_directory, const std::string& port)
    : server_socket_(socket_directory + "/.s.PGSQL." + port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is 0, so the system picks a free one and getsockname reads it back
    // into address.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(commands_, O_CLOEXEC) != 0 || pipe2(answers_, O_CLOEXEC) != 0)
        throw std::runtime_error("the relay cannot listen");
    port_ = ntohs(address.sin_port);
    // Started last, because run() uses the listener and both pipes from its first round.
    thread_ = std::thread([this] { run(); });
}

SilentRelay::~SilentRelay() {
    tell('q');
    thread_.join();
    for (int fd : {listener_, commands_[0], commands_[1], answers_[0], answers_[1]}) close(fd);
}

void SilentRelay::tell(char command) {
    char done = 0;
    // Blocks until the relay has carried the command out, so after fall_silent() the old
    // connections are already closed.
    if (write(commands_[1], &command, 1) != 1 || read(answers_[0], &done, 1) != 1)
        throw std::runtime_error("the relay does not answer");
}

void SilentRelay::run() {
    std::vector<std::pair<int, int>> relayed;  // the client's end, the server's end
    bool answering = true;
    for (;;) {
        // Slot 0 is the command pipe and slot 1 the listener; pair i has slots 2 + 2i and 3 + 2i.
        // poll passes over a descriptor of -1, so while silent nothing is accepted and new clients
        // stay in the listen queue.
        std::vector<pollfd> waits{{commands_[0], POLLIN, 0}, {answering ? listener_ : -1, POLLIN, 0}};
        for (const auto& [client, server] : relayed) {
            waits.push_back({client, POLLIN, 0});
            waits.push_back({server, POLLIN, 0});
        }
        if (poll(waits.data(), waits.size(), -1) < 0) continue;
        if (waits[0].revents) {
            char command = 'q';
            if (read(commands_[0], &command, 1) != 1) command = 'q';
            // Both falling silent and quitting cut the connections; answering again has none to
            // cut after a silence.
            if (command != 'a') {
                for (const auto& [client, server] : relayed) close(client), close(server);
                relayed.clear();
            }
            answering = command == 'a';
            char done = 1;
            // Quitting is answered as well, since tell() waits for its byte before the destructor
            // can join.
            if (write(answers_[1], &done, 1) != 1 || command == 'q') return;
            // waits may still name descriptors that were just closed, so it is built afresh before
            // anything else is looked at.
            continue;
        }
        if (waits[1].revents) {
            int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            int server = connect_unix(server_socket_);
            if (client >= 0 && server >= 0) {
                relayed.emplace_back(client, server);
            } else {
                if (client >= 0) close(client);
                if (server >= 0) close(server);
            }
        }
        // Bounded by waits and not by relayed, because a pair accepted in this round has no slots
        // yet: two polled pairs make six slots, and i stops at 2 as 7 is not below 6.
        for (size_t i = 0; 3 + 2 * i < waits.size(); ++i) {
            const auto [client, server] = relayed[i];
            const short from_client = waits[2 + 2 * i].revents, from_server = waits[3 + 2 * i].revents;
            // Hangups and errors count as events too; the read in pass_on then fails or returns 0,
            // and both ends are closed.
            if ((from_client && !pass_on(client, server)) || (from_server && !pass_on(server, client))) {
                close(client);
                close(server);
                // Only marked here, as erasing at once would shift the later pairs away from their
                // slots.
                relayed[i] = {-1, -1};
            }
        }
        std::erase(relayed, std::pair{-1, -1});
    }
}

void socket_of(const std::string& connection, std::string* directory, std::string* port) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(connection.c_str(), &error);
    PQfreemem(error);
    if (!parsed) throw std::runtime_error("no connection string: " + connection);
    *directory = "/tmp";
    *port = "5432";
    // Only options that the string gives a value replace the defaults set above.
    for (const PQconninfoOption* option = parsed; option->keyword; ++option) {
        if (!option->val || !*option->val) continue;
        if (std::strcmp(option->keyword, "host") == 0) *directory = option->val;
        if (std::strcmp(option->keyword, "port") == 0) *port = option->val;
    }
    PQconninfoFree(parsed);
}

std::string through_relay(const std::string& connection, const SilentRelay& relay) {
    // libpq takes the last value of a repeated keyword, so the added host and port win. The string
    // has to be in the keyword=value form for this.
    return connection + " host=127.0.0.1 port=" + std::to_string(relay.port());
}
