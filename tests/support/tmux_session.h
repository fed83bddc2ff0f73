// End-to-end tests: a program on a real terminal. Each session runs one command in a
// detached tmux of its own (private server socket, no configuration file, no status
// line), sized 80x25 unless asked otherwise, in a defined environment:
//   PATH=/usr/local/bin:/usr/bin:/bin  HOME=<the session's private directory>
//   TERM=<options.term>  LANG=C.UTF-8  TZ=UTC  and the sanitizer options of the test,
// plus options.env. Under options.fake_time the command runs with libfaketime preloaded,
// and with the libraries of options.preload.
//
//   TmuxSession tm({.command = {built_program("tallyon")}, .working_dir = dir,
//                   .fake_time = FIXED_CLOCK});
//   ASSERT_TRUE(tm.wait_for("MAIN MENU"));
//   tm.send_text("b");
//   tm.send_keys({"Enter", "F1"});
//   EXPECT_EQ(pc_attribute(tm.cells().at(1, 1)), 0x1F);
//   tm.send_text("q");
//   ASSERT_TRUE(tm.wait_exit());
//   EXPECT_EQ(tm.exit_status(), 0);
//
// Keys typed before the program has set up its terminal would be echoed and cooked by
// the tty, so wait for its first screen before sending any.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal_grid.h"

// The faketime library for LD_PRELOAD with FAKETIME set: the clock faked without the
// faketime wrapper, which keeps a semaphore named after its process id that a killed run
// leaves behind, so that a later wrapper given the same id refuses to start.
std::string faketime_library();

// The date every end-to-end test runs on, in faketime's absolute form: the clock runs on.
inline constexpr const char* FIXED_CLOCK = "@1993-01-07 10:15:00";
inline constexpr std::chrono::milliseconds SCREEN_TIMEOUT{10000};

// A program of this build, such as "tallyon", "tallyon-setup" or "console_pattern".
std::string built_program(const std::string& name);

struct TmuxOptions {
    std::vector<std::string> command;                      // the program and its arguments, run without a shell
    std::string working_dir;                               // empty: the test's current directory
    std::vector<std::pair<std::string, std::string>> env;  // added to, or replacing, the defined ones
    std::string term = "tmux-256color";
    std::string fake_time;             // FAKETIME for libfaketime, e.g. FIXED_CLOCK; empty: real time
    std::vector<std::string> preload;  // libraries preloaded into the command, after libfaketime
    int cols = 80;
    int rows = 25;
};

class TmuxSession {
public:
    explicit TmuxSession(TmuxOptions options);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux name: "Enter", "Escape", "Tab", "BSpace", "F1".."F10", "Up", "Down",
    // "Left", "Right", "Home", "End", "PPage", "NPage", "IC", "DC", "C-c", or a character.
    void send_keys(const std::vector<std::string>& names);
    void send_text(const std::string& text);                   // typed literally, UTF-8
    void send_bytes(const std::vector<unsigned char>& bytes);  // exactly these bytes, e.g. {0x08}

    std::vector<std::string> lines();  // the visible screen, trailing blanks dropped
    std::string screen();              // the lines joined with '\n', for messages and searches
    std::string row(int row);          // one line, counted from 1; "" past the bottom
    TerminalGrid cells();              // the visible screen with colours and attributes

    // Polls the screen until the condition holds; on time-out the result carries the last
    // screen. Use as ASSERT_TRUE(tm.wait_for("text")).
    [[nodiscard]] testing::AssertionResult wait_for(const std::string& text,
                                                    std::chrono::milliseconds timeout = SCREEN_TIMEOUT);
    [[nodiscard]] testing::AssertionResult wait_for_row(int row, const std::string& text,
                                                        std::chrono::milliseconds timeout = SCREEN_TIMEOUT);
    [[nodiscard]] testing::AssertionResult wait_gone(const std::string& text,
                                                     std::chrono::milliseconds timeout = SCREEN_TIMEOUT);
    [[nodiscard]] testing::AssertionResult wait_until(const std::function<bool(const std::vector<std::string>&)>& done,
                                                      const std::string& what,
                                                      std::chrono::milliseconds timeout = SCREEN_TIMEOUT);

    // The command's exit status once it has ended (128 + n when signal n ended it); the
    // pane stays as the command left it.
    std::optional<int> exit_status();
    [[nodiscard]] testing::AssertionResult wait_exit(std::chrono::milliseconds timeout = SCREEN_TIMEOUT);
    void signal_program(int signal);  // to the command's process (under faketime, the program)
    // Closes the terminal as a clerk closing his window would (the tmux server goes, and
    // the program gets a hang-up and the end of its input), and waits until the program is
    // gone; the session is spent then. A program that has ended already only loses its
    // terminal.
    [[nodiscard]] testing::AssertionResult close_terminal(std::chrono::milliseconds timeout = SCREEN_TIMEOUT);

    void resize(int cols, int rows);
    const std::string& private_dir() const { return dir_; }  // scratch space, removed with the session

private:
    std::string run_tmux(std::vector<std::string> args, bool check = true);
    std::vector<std::string> launch_command() const;
    std::string capture(bool with_escapes);
    pid_t program_pid();

    TmuxOptions options_;
    std::string dir_;
    std::string socket_;
    std::string status_file_;
    bool started_ = false;
};
