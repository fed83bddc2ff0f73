#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/program_end.h"
#include "platform/terminal_type.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace {

constexpr int ESCAPE_DELAY_MS = 25;
constexpr std::chrono::milliseconds POLL_INTERVAL{1};
constexpr int CALLS_PER_CLOCK = 32;
constexpr int LAST_FUNCTION_KEY = 63;  // curses has room for no more
constexpr char SIZE_MESSAGE[] =
    "TALLYON needs a terminal of at least 80 columns and 25 rows - please enlarge this window";

// How attribute bytes become what the terminal can show.
enum class Palette { mono, eight, sixteen };

struct CellLook {
    attr_t attrs;
    short pair;
    bool visible;
};

struct KeyMapping {
    int curses_key;
    int pc_key;  // as a backend returns it: KEY_EXTENDED plus the scan code, or a character
};

// The keys curses names the same on every terminal.
const KeyMapping named_keys[] = {
    {KEY_HOME, KEY_EXTENDED + SCAN_HOME},
    {KEY_UP, KEY_EXTENDED + SCAN_UP},
    {KEY_PPAGE, KEY_EXTENDED + SCAN_PGUP},
    {KEY_LEFT, KEY_EXTENDED + SCAN_LEFT},
    {KEY_RIGHT, KEY_EXTENDED + SCAN_RIGHT},
    {KEY_END, KEY_EXTENDED + SCAN_END},
    {KEY_DOWN, KEY_EXTENDED + SCAN_DOWN},
    {KEY_NPAGE, KEY_EXTENDED + SCAN_PGDN},
    {KEY_IC, KEY_EXTENDED + SCAN_INSERT},
    {KEY_DC, KEY_EXTENDED + SCAN_DELETE},
    {KEY_BACKSPACE, 8},
    {KEY_ENTER, 13},
    {KEY_BTAB, KEY_EXTENDED + SCAN_SHIFT_TAB},
    {KEY_SHOME, KEY_EXTENDED + SCAN_SHIFT_HOME},
    {KEY_SR, KEY_EXTENDED + SCAN_SHIFT_UP},
    {KEY_SPREVIOUS, KEY_EXTENDED + SCAN_SHIFT_PGUP},
    {KEY_SLEFT, KEY_EXTENDED + SCAN_SHIFT_LEFT},
    {KEY_SRIGHT, KEY_EXTENDED + SCAN_SHIFT_RIGHT},
    {KEY_SEND, KEY_EXTENDED + SCAN_SHIFT_END},
    {KEY_SF, KEY_EXTENDED + SCAN_SHIFT_DOWN},
    {KEY_SNEXT, KEY_EXTENDED + SCAN_SHIFT_PGDN},
    {KEY_SIC, KEY_EXTENDED + SCAN_SHIFT_INSERT},
    {KEY_SDC, KEY_EXTENDED + SCAN_SHIFT_DELETE},
};

// The cursor keys with Shift, Alt or Ctrl, as terminals of the xterm family describe
// them: "k" and the key's stem, then nothing for Shift or the modifier digit.
struct CursorKey {
    const char* stem;
    int shift, alt, ctrl;
};

const CursorKey cursor_keys[] = {
    {"HOM", SCAN_SHIFT_HOME, SCAN_ALT_HOME, SCAN_CTRL_HOME},
    {"UP", SCAN_SHIFT_UP, SCAN_ALT_UP, SCAN_CTRL_UP},
    {"PRV", SCAN_SHIFT_PGUP, SCAN_ALT_PGUP, SCAN_CTRL_PGUP},
    {"LFT", SCAN_SHIFT_LEFT, SCAN_ALT_LEFT, SCAN_CTRL_LEFT},
    {"RIT", SCAN_SHIFT_RIGHT, SCAN_ALT_RIGHT, SCAN_CTRL_RIGHT},
    {"END", SCAN_SHIFT_END, SCAN_ALT_END, SCAN_CTRL_END},
    {"DN", SCAN_SHIFT_DOWN, SCAN_ALT_DOWN, SCAN_CTRL_DOWN},
    {"NXT", SCAN_SHIFT_PGDN, SCAN_ALT_PGDN, SCAN_CTRL_PGDN},
    {"IC", SCAN_SHIFT_INSERT, SCAN_ALT_INSERT, SCAN_CTRL_INSERT},
    {"DC", SCAN_SHIFT_DELETE, SCAN_ALT_DELETE, SCAN_CTRL_DELETE},
};

// The digits 2 to 7 stand for Shift, Alt, Alt-Shift, Ctrl, Ctrl-Shift and Ctrl-Alt; as on
// the PC, Alt wins over Ctrl and Ctrl over Shift.
int modified_cursor_key(const CursorKey& key, int digit) {
    if (digit == 3 || digit == 4 || digit == 7) return key.alt;
    return digit >= 5 ? key.ctrl : key.shift;
}

// Terminal descriptions of the xterm family number the function keys with modifiers on
// from F13, twelve to each of Shift, Ctrl, Ctrl-Shift, Alt and Alt-Shift.
int pc_function_key_number(int n) {
    const int key = (n - 1) % 12;
    const int modifier = (n - 1) / 12;
    static const int first_of_ten[] = {SCAN_F1, SCAN_SHIFT_F1, SCAN_CTRL_F1, SCAN_CTRL_F1, SCAN_ALT_F1, SCAN_ALT_F1};
    static const int first_of_two[] = {SCAN_F11,      SCAN_SHIFT_F11, SCAN_CTRL_F11,
                                       SCAN_CTRL_F11, SCAN_ALT_F11,   SCAN_ALT_F11};
    return KEY_EXTENDED + (key < 10 ? first_of_ten[modifier] + key : first_of_two[modifier] + key - 10);
}

// The PC numbers its colours blue-green-red from bit 0, curses red-green-blue.
int curses_colour(int pc) { return (pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Ordinary keys as their code; a typed character outside ASCII only when code page 437
// has it above the control range, so that no typed glyph arrives as a control key. NUL
// (Ctrl-Space) is no key at all: as a 0 it would make the next key a second code.
int pc_character_key(wint_t ch) {
    if (ch == 0) return KEY_NONE;
    if (ch == '\n' || ch == '\r') return 13;
    if (ch == 127) return 8;  // the other Backspace byte; ^H already is 8
    if (ch < 128) return int(ch);
    int byte = unicode_to_cp437(char32_t(ch));
    return byte >= 128 ? byte : KEY_NONE;
}

// Every key curses can report on this terminal, by the code curses gives it. The
// modified cursor keys have codes that curses makes up for each terminal description.
std::unordered_map<int, int> pc_keys_of_this_terminal() {
    std::unordered_map<int, int> keys;
    for (const KeyMapping& key : named_keys) keys[key.curses_key] = key.pc_key;
    for (int n = 1; n <= LAST_FUNCTION_KEY; ++n) keys[KEY_F(n)] = pc_function_key_number(n);
    for (const CursorKey& key : cursor_keys) {
        for (int digit = 2; digit <= 7; ++digit) {
            std::string name = std::string("k") + key.stem + (digit == 2 ? "" : std::to_string(digit));
            const char* sequence = tigetstr(name.c_str());
            if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
            int code = key_defined(sequence);
            if (code > 0) keys.emplace(code, KEY_EXTENDED + modified_cursor_key(key, digit));
        }
    }
    return keys;
}

// The glyph table is Unicode, so the characters must go out as UTF-8 even when the
// environment names no locale, as a bare container or service often does. Only the
// character type is taken from the environment: amounts are read and printed as the C
// locale has them, 12.50 and never 12,50, whatever language the terminal speaks.
void choose_locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool curses_running = false;

void restore_terminal_and_exit(int) {
    if (curses_running) endwin();
    _exit(0);
}

void on_termination_signals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

class TerminalConsole final : public ConsoleBackend {
public:
    TerminalConsole() {
        choose_locale();
        // A terminal that cannot show the screen is a plain ending, not a failure.
        std::string problem = terminal_type_problem();
        if (problem.empty() && !newterm(nullptr, stdout, stdin)) problem = "tallyon: cannot use this terminal";
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            end_program(0);
        }
        curses_running = true;
        on_termination_signals(restore_terminal_and_exit);
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        set_escdelay(ESCAPE_DELAY_MS);
        pc_keys_ = pc_keys_of_this_terminal();
        curs_set(0);
        palette_ = choose_palette();
        std::memset(latest_, 0, sizeof latest_);
        repaint();
    }

    ~TerminalConsole() override { finish(); }

    int text_mode() override { return palette_ == Palette::mono ? 7 : 3; }

    void present(const unsigned char* memory) override {
        if (ended_) return;
        std::memcpy(latest_, memory, sizeof latest_);
        if (too_small_) return;
        if (!draw_changes()) return;
        wrefresh(stdscr);
        take_keys_typed_before_the_screen();
    }

    int wait_key() override {
        if (ended_) return KEY_NONE;
        if (!ahead_.empty()) {
            int key = ahead_.front();
            ahead_.pop_front();
            return key;
        }
        return read_key(true);
    }

    // Printing polls before every character; the terminal is asked at most once a
    // millisecond, so that a long report is not one system call a byte while a key still
    // answers at once.
    bool key_waiting() override {
        if (ended_) return false;
        if (!ahead_.empty()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now - last_poll_ < POLL_INTERVAL) return false;
        last_poll_ = now;
        nodelay(stdscr, TRUE);
        int key = read_key(false);
        nodelay(stdscr, FALSE);
        if (key == KEY_NONE) return false;
        ahead_.push_back(key);
        return true;
    }

    // Printing asks before every line: the clock is read once in CALLS_PER_CLOCK of these
    // calls, which come microseconds apart, and the terminal then asked as key_waiting does.
    bool key_waiting_soon_asked_again() override {
        if (ended_) return false;
        if (!ahead_.empty()) return true;
        if (++calls_since_clock_ < CALLS_PER_CLOCK) return false;
        calls_since_clock_ = 0;
        return key_waiting();
    }

    int key_fd() override { return ended_ ? -1 : STDIN_FILENO; }

    // The type-ahead is what was typed before the screen last changed, and what a poll
    // has seen: a key typed once the operator could see the question is kept, however
    // slowly the program comes to read it.
    void discard_typeahead() override { ahead_.clear(); }

    void bell() override {
        if (ended_) {
            std::fputc('\a', stdout);
            std::fflush(stdout);
            return;
        }
        wrefresh(stdscr);
        beep();
    }

    // Keys waiting in the terminal when the screen changes were typed before the operator
    // saw it: they are taken into the keys seen ahead, which discarding the type-ahead drops.
    void take_keys_typed_before_the_screen() {
        nodelay(stdscr, TRUE);
        for (int key = read_key(false); key != KEY_NONE; key = read_key(false)) ahead_.push_back(key);
        nodelay(stdscr, FALSE);
    }

    void finish() override {
        if (ended_) return;
        ended_ = true;
        endwin();
        curses_running = false;
        on_termination_signals(SIG_DFL);
    }

    void clear_output() override {
        finish();
        std::fputs("\x1b[H\x1b[2J", stdout);
        std::fflush(stdout);
    }

private:
    static Palette choose_palette() {
        if (!has_colors() || start_color() != OK || COLORS < 8) return Palette::mono;
        return COLORS >= 16 && COLOR_PAIRS > 16 * 8 ? Palette::sixteen : Palette::eight;
    }

    // Blocks (or, under nodelay, polls) until a key the program knows; resizes are
    // handled here, and keys typed while the screen is too small to be seen are dropped.
    // When the terminal will never give another key the program ends, as on a hang-up: a
    // read that waits fails only then (end of file, a read error), while a poll finds no
    // key as a matter of course and must ask whether the terminal has hung up.
    int read_key(bool waiting) {
        for (;;) {
            wint_t ch = 0;
            errno = 0;
            int kind = wget_wch(stdscr, &ch);
            if (kind == ERR) {
                if (errno == EINTR) continue;
                if (waiting || terminal_hung_up()) end_program(0);
                return KEY_NONE;
            }
            if (kind == KEY_CODE_YES && ch == KEY_RESIZE) {
                repaint();
                continue;
            }
            int key = kind == KEY_CODE_YES ? pc_function_key(ch) : pc_character_key(ch);
            if (key != KEY_NONE && !too_small_) return key;
        }
    }

    int pc_function_key(wint_t key) const {
        auto found = pc_keys_.find(int(key));
        return found == pc_keys_.end() ? KEY_NONE : found->second;
    }

    static bool terminal_hung_up() {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        return poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    void repaint() {
        too_small_ = LINES < CONSOLE_ROWS || COLS < CONSOLE_COLS;
        werase(stdscr);
        if (too_small_) {
            show_size_message();
        } else {
            shown_valid_ = false;
            draw_changes();
        }
        clearok(stdscr, TRUE);
        wrefresh(stdscr);
    }

    void show_size_message() {
        const std::string text = SIZE_MESSAGE;
        const size_t width = size_t(COLS > 0 ? COLS : 1);
        size_t start = 0;
        for (int row = 0; row < LINES && start < text.size(); ++row) {
            size_t end = start + width;
            if (end < text.size()) {
                size_t blank = text.rfind(' ', end);
                if (blank != std::string::npos && blank > start) end = blank;
            } else {
                end = text.size();
            }
            mvwaddnstr(stdscr, row, 0, text.c_str() + start, int(end - start));
            start = end;
            while (start < text.size() && text[start] == ' ') ++start;
        }
    }

    // Whether any cell changed.
    bool draw_changes() {
        bool changed = false;
        for (int offset = 0; offset < CONSOLE_BYTES; offset += 2) {
            if (shown_valid_ && latest_[offset] == shown_[offset] && latest_[offset + 1] == shown_[offset + 1])
                continue;
            draw_cell(offset / 2 / CONSOLE_COLS, offset / 2 % CONSOLE_COLS, latest_[offset], latest_[offset + 1]);
            changed = true;
        }
        std::memcpy(shown_, latest_, sizeof shown_);
        shown_valid_ = true;
        return changed;
    }

    void draw_cell(int row, int col, unsigned char ch, unsigned char attr) {
        CellLook look = look_of(attr);
        wchar_t text[2] = {look.visible ? wchar_t(cp437_to_unicode(ch)) : L' ', L'\0'};
        cchar_t cell;
        setcchar(&cell, text, look.attrs, look.pair, nullptr);
        mvwadd_wch(stdscr, row, col, &cell);
    }

    CellLook look_of(unsigned char attr) {
        const int fg = attr & 15;
        const int bg = (attr >> 4) & 7;
        const attr_t blink = (attr & 0x80) ? A_BLINK : A_NORMAL;
        switch (palette_) {
        case Palette::sixteen: return {blink, pair_for(curses_colour(fg), curses_colour(bg)), true};
        case Palette::eight:
            return {blink | ((fg & 8) ? A_BOLD : A_NORMAL), pair_for(curses_colour(fg & 7), curses_colour(bg)), true};
        case Palette::mono: break;
        }
        return mono_look(fg, bg, blink);
    }

    // A monochrome adapter shows black on black as nothing, blue as underlined and any
    // background as reverse video.
    static CellLook mono_look(int fg, int bg, attr_t blink) {
        attr_t attrs = blink | ((fg & 8) ? A_BOLD : A_NORMAL);
        if (bg != 0) attrs |= A_REVERSE;
        if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
        return {attrs, 0, bg != 0 || (fg & 7) != 0};
    }

    // Pairs are made as colour combinations first appear, so that a terminal with only
    // 63 pairs still has one for every combination a screen uses.
    short pair_for(int fg, int bg) {
        short& pair = pairs_[bg * 16 + fg];
        if (pair == 0 && next_pair_ < COLOR_PAIRS && init_pair(short(next_pair_), short(fg), short(bg)) == OK)
            pair = short(next_pair_++);
        return pair;
    }

    Palette palette_ = Palette::mono;
    unsigned char latest_[CONSOLE_BYTES];  // the memory last presented, for repaints
    unsigned char shown_[CONSOLE_BYTES];   // what the terminal shows now
    bool shown_valid_ = false;
    bool too_small_ = false;
    bool ended_ = false;
    short pairs_[16 * 8] = {};
    int next_pair_ = 1;
    std::deque<int> ahead_;  // keys seen by a poll, not yet read
    std::chrono::steady_clock::time_point last_poll_{};
    int calls_since_clock_ = 0;
    std::unordered_map<int, int> pc_keys_;  // curses key code to what wait_key returns
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_terminal_console() { return std::make_unique<TerminalConsole>(); }
