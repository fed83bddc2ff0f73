// A console for tests that looks at the books while the program waits for a key: at
// every key wait it runs the test's check, then hands out the next of its keys. Nothing
// is drawn; the screen stays readable in the display memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"

class WaitingConsole : public ConsoleBackend {
public:
    // Keys as a backend returns them (KEY_EXTENDED + scan code for extended keys); when
    // they are used up, every wait gives KEY_NONE. at_wait gets the number of the wait,
    // from 0.
    WaitingConsole(std::vector<int> keys, std::function<void(int wait)> at_wait);

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}
    int wait_key() override;
    bool key_waiting() override { return false; }
    void discard_typeahead() override {}
    void bell() override {}
    void finish() override {}
    void clear_output() override {}

    int waits() const { return waits_; }

private:
    std::vector<int> keys_;
    std::function<void(int)> at_wait_;
    int waits_ = 0;
};

// Installs a waiting console in place of the current one; the console owns it.
WaitingConsole* use_waiting_console(std::vector<int> keys, std::function<void(int wait)> at_wait);

// Checkpoints the write-ahead log of a database to its end from a connection of its own
// and truncates it: true only when no other connection holds a read transaction on it.
bool log_checkpoints_to_its_end(const std::string& database_path);
