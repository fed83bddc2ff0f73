// The terminal going away for good: a program on a pseudo-terminal whose other side is
// closed must end, with status 0, whether or not a hang-up signal tells it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "data_dir.h"
#include "tmux_session.h"

extern char** environ;

namespace {

// One program on a pseudo-terminal of 80x25, in a session of its own. As the terminal's
// controlling process it gets SIGHUP when the terminal is closed; otherwise only its
// reads can tell.
class PtyProgram {
public:
    PtyProgram(const std::vector<std::string>& command, const std::string& dir, bool controlling) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "TERM=", 5) != 0 && std::strncmp(*e, "LANG=", 5) != 0) env.emplace_back(*e);
        env.insert(env.end(), {"TERM=xterm-256color", "LANG=C.UTF-8"});
        std::vector<std::string> args = command;
        std::vector<char*> argv = pointers(args);
        std::vector<char*> envp = pointers(env);

        int slave = -1;
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            if (controlling) ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2) close(slave);
            close(master_);
            if (chdir(dir.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(slave);
        if (pid_ < 0) ADD_FAILURE() << "fork: " << std::strerror(errno);
    }

    ~PtyProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close_terminal();
    }

    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Reads what the program writes to its terminal until the text has come.
    testing::AssertionResult wait_for_output(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + SCREEN_TIMEOUT;
        while (output_.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            pollfd fd{master_, POLLIN, 0};
            char chunk[4096];
            ssize_t got = 0;
            if (left.count() <= 0 || poll(&fd, 1, int(left.count())) != 1 ||
                (got = read(master_, chunk, sizeof chunk)) <= 0)
                return testing::AssertionFailure()
                       << "\"" << text << "\" never came; the program wrote " << output_.size() << " bytes";
            output_.append(chunk, size_t(got));
        }
        return testing::AssertionSuccess();
    }

    void type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != ssize_t(keys.size())) ADD_FAILURE() << "cannot type " << keys;
    }

    void close_terminal() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

    // Waits, generously, for the program to end; its exit status, or 128 + n for signal n.
    testing::AssertionResult wait_exit(int* status) {
        if (pid_ <= 0) return testing::AssertionFailure() << "the program never started";
        const auto deadline = std::chrono::steady_clock::now() + SCREEN_TIMEOUT;
        int raw = 0;
        while (waitpid(pid_, &raw, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() > deadline)
                return testing::AssertionFailure() << "the program did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ended_ = true;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return testing::AssertionSuccess();
    }

private:
    static std::vector<char*> pointers(std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (std::string& s : strings) result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string output_;
};

struct EndCase {
    const char* name;
    bool controlling;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class InputEnd : public testing::TestWithParam<EndCase> {};

// The program waits for a key on its title screen when its terminal goes.
TEST_P(InputEnd, TheProgramEndsWithStatusZero) {
    DataDir data;
    PtyProgram program({built_program("tallyon")}, data.path().string(), GetParam().controlling);
    ASSERT_TRUE(program.wait_for_output("Receivables"));
    program.close_terminal();
    int status = -1;
    ASSERT_TRUE(program.wait_exit(&status));
    EXPECT_EQ(status, 0);
}

// While a program polls for a waiting key, no key is nothing unusual; a terminal that
// has gone ends it all the same.
TEST_P(InputEnd, APollingConsoleEndsWithStatusZero) {
    PtyProgram program({built_program("console_pattern")}, ".", GetParam().controlling);
    ASSERT_TRUE(program.wait_for_output("CONSOLE"));
    program.type("p");
    ASSERT_TRUE(program.wait_for_output("POLLING"));
    program.close_terminal();
    int status = -1;
    ASSERT_TRUE(program.wait_exit(&status));
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, InputEnd,
                         testing::Values(EndCase{"WithoutHangUpSignal", false}, EndCase{"WithHangUpSignal", true}),
                         [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
