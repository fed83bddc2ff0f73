/*
 * Turns a key script into a queue of key codes and feeds them to the program as a console backend,
 * so that screens can be driven and captured without a terminal. The script is parsed whole before
 * the console is made, and a bad one ends the program before any key is played. Dump requests
 * travel in the same queue as keys, so each one shows the screen as it stands when the program's
 * reads or polls reach it.
 */
#include "platform/script_console.h"

#include <cstring>
#include <deque>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/program_end.h"

namespace {

struct NamedKey {
    const char* name;
    int code;
};

const NamedKey named_keys[] = {
    {"Enter", 13},
    {"Esc", 27},
    {"Tab", 9},
    {"Bksp", 8},
    {"{", '{'},
    {"F1", KEY_EXTENDED + SCAN_F1},
    {"F2", KEY_EXTENDED + SCAN_F1 + 1},
    {"F3", KEY_EXTENDED + SCAN_F1 + 2},
    {"F4", KEY_EXTENDED + SCAN_F1 + 3},
    {"F5", KEY_EXTENDED + SCAN_F1 + 4},
    {"F6", KEY_EXTENDED + SCAN_F1 + 5},
    {"F7", KEY_EXTENDED + SCAN_F1 + 6},
    {"F8", KEY_EXTENDED + SCAN_F1 + 7},
    {"F9", KEY_EXTENDED + SCAN_F1 + 8},
    {"F10", KEY_EXTENDED + SCAN_F10},
    {"Home", KEY_EXTENDED + SCAN_HOME},
    {"Up", KEY_EXTENDED + SCAN_UP},
    {"PgUp", KEY_EXTENDED + SCAN_PGUP},
    {"Left", KEY_EXTENDED + SCAN_LEFT},
    {"Right", KEY_EXTENDED + SCAN_RIGHT},
    {"End", KEY_EXTENDED + SCAN_END},
    {"Down", KEY_EXTENDED + SCAN_DOWN},
    {"PgDn", KEY_EXTENDED + SCAN_PGDN},
    {"Ins", KEY_EXTENDED + SCAN_INSERT},
    {"Del", KEY_EXTENDED + SCAN_DELETE},
    {"F11", KEY_EXTENDED + SCAN_F11},
    {"F12", KEY_EXTENDED + SCAN_F12},
    {"ShiftTab", KEY_EXTENDED + SCAN_SHIFT_TAB},
    {"ShiftF1", KEY_EXTENDED + SCAN_SHIFT_F1},
    {"CtrlLeft", KEY_EXTENDED + SCAN_CTRL_LEFT},
    {"CtrlRight", KEY_EXTENDED + SCAN_CTRL_RIGHT},
    {"CtrlUp", KEY_EXTENDED + SCAN_CTRL_UP},
    {"CtrlDown", KEY_EXTENDED + SCAN_CTRL_DOWN},
    {"ShiftLeft", KEY_EXTENDED + SCAN_SHIFT_LEFT},
    {"ShiftRight", KEY_EXTENDED + SCAN_SHIFT_RIGHT},
    {"ShiftUp", KEY_EXTENDED + SCAN_SHIFT_UP},
    {"ShiftDown", KEY_EXTENDED + SCAN_SHIFT_DOWN},
    {"Dump", SCRIPT_DUMP_TEXT},
    {"DumpAttr", SCRIPT_DUMP_ATTR},
};

// KEY_NONE is the answer for an unknown name, so no table entry may carry that code. The match is
// exact, case included.
int named_key_code(const std::string& name) {
    for (const NamedKey& key : named_keys)
        if (name == key.name) return key.code;
    return KEY_NONE;
}

class ScriptConsole : public ConsoleBackend {
public:
    ScriptConsole(std::vector<ScriptKey> keys, std::FILE* dumps)
        : keys_(keys.begin(), keys.end()), dumps_(dumps ? dumps : stdout) {}

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}

    int wait_key() override {
        for (;;) {
            if (keys_.empty()) run_out();
            ScriptKey key = keys_.front();
            keys_.pop_front();
            if (key.code == SCRIPT_DUMP_TEXT) {
                write_dump(screen_text_dump());
            } else if (key.code == SCRIPT_DUMP_ATTR) {
                write_dump(screen_attr_dump());
            } else {
                return key.code;
            }
        }
    }

    // Dumps at the front are carried out first, as a request standing before a key typed ahead
    // would otherwise hide it from the poll.
    bool key_waiting() override {
        skip_dumps_at_front();
        return !keys_.empty() && keys_.front().ahead;
    }

    // A script is typed as the program asks, so there is never type-ahead to throw away.
    void discard_typeahead() override {}
    void bell() override { ++bells_; }
    void finish() override { std::fflush(dumps_); }
    void clear_output() override {}

    // Dump requests not yet carried out count as keys here.
    int keys_left() const { return int(keys_.size()); }
    int bells() const { return bells_; }

private:
    // Must not return: wait_key takes the front of the queue straight after this call.
    [[noreturn]] void run_out() {
        std::fputs("tallyon: the key script ran out of keys\n", stderr);
        end_program(SCRIPT_EXHAUSTED_STATUS);
    }

    void skip_dumps_at_front() {
        // Both requests, -10 and -11, pass this test. A further request code below them would be
        // dumped here as attributes, yet wait_key would return it as a key.
        while (!keys_.empty() && keys_.front().code <= SCRIPT_DUMP_TEXT) {
            int code = keys_.front().code;
            keys_.pop_front();
            write_dump(code == SCRIPT_DUMP_TEXT ? screen_text_dump() : screen_attr_dump());
        }
    }

    void write_dump(const std::string& dump) {
        std::fputs(dump.c_str(), dumps_);
        std::fflush(dumps_);
    }

    std::deque<ScriptKey> keys_;
    std::FILE* dumps_;
    int bells_ = 0;
};

// Borrowed: console_use takes over the console itself, so this is followed only after it proves
// equal to the current backend.
ScriptConsole* active_script = nullptr;

}  // namespace

bool parse_key_script(const std::string& script, std::vector<ScriptKey>* keys, std::string* error) {
    keys->clear();
    bool ahead = false;
    for (size_t i = 0; i < script.size(); ++i) {
        // Unsigned, so that high bytes stay 128 to 255: as a signed char, byte 0xF6 would be -10,
        // the code of a text dump.
        unsigned char c = static_cast<unsigned char>(script[i]);
        if (c == '\n' || c == '\r' || c == '\0') continue;  // a NUL is no key, as on the terminal
        int code = c;
        if (c == '{') {
            // Searching from the second character of the name lets a name begin with a brace; the
            // second search catches "{}". That, like a brace never closed, gives an empty name,
            // which fails the lookup below before close is used as an offset.
            size_t close = script.find('}', i + 2);
            if (close == std::string::npos) close = script.find('}', i + 1);
            std::string name = close == std::string::npos ? "" : script.substr(i + 1, close - i - 1);
            if (name == "Ahead") {
                ahead = true;
                i = close;
                continue;
            }
            code = named_key_code(name);
            if (code == KEY_NONE) {
                if (error) *error = "unknown key name {" + name + "} at offset " + std::to_string(i);
                keys->clear();
                return false;
            }
            i = close;
        }
        keys->push_back(ScriptKey{code, ahead});
        // The mark covers one queue entry, a dump request included: in {Ahead}{Dump}x the x is not
        // ahead. Line ends between the mark and its key do not use it up.
        ahead = false;
    }
    return true;
}

void script_console_start(const std::string& script, std::FILE* dump_stream) {
    std::vector<ScriptKey> keys;
    std::string error;
    if (!parse_key_script(script, &keys, &error)) {
        std::fprintf(stderr, "tallyon: bad key script: %s\n", error.c_str());
        end_program(SCRIPT_EXHAUSTED_STATUS);
    }
    auto console = std::make_unique<ScriptConsole>(std::move(keys), dump_stream);
    // Taken before the move, which leaves console null.
    active_script = console.get();
    console_use(std::move(console));
}

int script_keys_left() { return console_backend() == active_script && active_script ? active_script->keys_left() : 0; }

int script_bell_count() { return console_backend() == active_script && active_script ? active_script->bells() : 0; }

std::string screen_row(int row) {
    std::string text(CONSOLE_COLS, ' ');
    // Rows and columns count from 1, the string from 0: column 80 lands at index 79.
    for (int col = 1; col <= CONSOLE_COLS; ++col) text[size_t(col - 1)] = char(cell_char(row, col));
    return text;
}

std::string screen_text_dump() {
    std::string dump;
    for (int row = 1; row <= CONSOLE_ROWS; ++row) {
        dump += cp437_to_utf8(screen_row(row));
        dump += '\n';
    }
    return dump;
}

std::string screen_attr_dump() {
    static const char hex[] = "0123456789ABCDEF";
    std::string dump;
    for (int row = 1; row <= CONSOLE_ROWS; ++row) {
        for (int col = 1; col <= CONSOLE_COLS; ++col) {
            unsigned char a = cell_attr(row, col);
            // High digit first, so attribute 0x1F is written as 1F: background, then foreground.
            dump += hex[a >> 4];
            dump += hex[a & 15];
        }
        dump += '\n';
    }
    return dump;
}
