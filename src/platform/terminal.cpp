#include "platform/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/program_end.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace {

constexpr int ESCAPE_DELAY_MS = 25;
constexpr char SIZE_MESSAGE[] =
    "TALLYON needs a terminal of at least 80 columns and 25 rows - please enlarge this window";

// How attribute bytes become what the terminal can show.
enum class Palette { mono, eight, sixteen };

struct CellLook {
    attr_t attrs;
    short pair;
    bool visible;
};

struct FunctionKey {
    int curses_key;
    int pc_key;
};

const FunctionKey function_keys[] = {
    {KEY_F(1), KEY_EXTENDED + SCAN_F1}, {KEY_F(2), KEY_EXTENDED + SCAN_F1 + 1}, {KEY_F(3), KEY_EXTENDED + SCAN_F1 + 2},
    {KEY_F(4), KEY_EXTENDED + SCAN_F1 + 3}, {KEY_F(5), KEY_EXTENDED + SCAN_F1 + 4}, {KEY_F(6), KEY_EXTENDED + SCAN_F1 + 5},
    {KEY_F(7), KEY_EXTENDED + SCAN_F1 + 6}, {KEY_F(8), KEY_EXTENDED + SCAN_F1 + 7}, {KEY_F(9), KEY_EXTENDED + SCAN_F1 + 8},
    {KEY_F(10), KEY_EXTENDED + SCAN_F10}, {KEY_HOME, KEY_EXTENDED + SCAN_HOME}, {KEY_UP, KEY_EXTENDED + SCAN_UP},
    {KEY_PPAGE, KEY_EXTENDED + SCAN_PGUP}, {KEY_LEFT, KEY_EXTENDED + SCAN_LEFT}, {KEY_RIGHT, KEY_EXTENDED + SCAN_RIGHT},
    {KEY_END, KEY_EXTENDED + SCAN_END}, {KEY_DOWN, KEY_EXTENDED + SCAN_DOWN}, {KEY_NPAGE, KEY_EXTENDED + SCAN_PGDN},
    {KEY_IC, KEY_EXTENDED + SCAN_INSERT}, {KEY_DC, KEY_EXTENDED + SCAN_DELETE}, {KEY_BACKSPACE, 8},
    {KEY_ENTER, 13},
};

// The PC numbers its colours blue-green-red from bit 0, curses red-green-blue.
int curses_colour(int pc) { return (pc & 8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2); }

// Ordinary keys as their code; a typed character outside ASCII only when code page 437
// has it above the control range, so that no typed glyph arrives as a control key.
int pc_character_key(wint_t ch) {
    if (ch == '\n' || ch == '\r') return 13;
    if (ch == 127) return 8;  // the other Backspace byte; ^H already is 8
    if (ch < 128) return int(ch);
    int byte = unicode_to_cp437(char32_t(ch));
    return byte >= 128 ? byte : KEY_NONE;
}

int pc_function_key(wint_t key) {
    for (const FunctionKey& f : function_keys)
        if (wint_t(f.curses_key) == key) return f.pc_key;
    return KEY_NONE;
}

// The glyph table is Unicode, so the characters must go out as UTF-8 even when the
// environment names no locale, as a bare container or service often does.
void choose_locale() {
    std::setlocale(LC_ALL, "");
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
        if (!newterm(nullptr, stdout, stdin)) {
            const char* term = std::getenv("TERM");
            std::fprintf(stderr, "tallyon: cannot use the terminal type \"%s\"\n", term ? term : "");
            end_program(1);
        }
        curses_running = true;
        on_termination_signals(restore_terminal_and_exit);
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        set_escdelay(ESCAPE_DELAY_MS);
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
        draw_changes();
        wrefresh(stdscr);
    }

    int wait_key() override {
        if (ended_) return KEY_NONE;
        if (!ahead_.empty()) {
            int key = ahead_.front();
            ahead_.pop_front();
            return key;
        }
        return read_key();
    }

    bool key_waiting() override {
        if (ended_) return false;
        if (!ahead_.empty()) return true;
        nodelay(stdscr, TRUE);
        int key = read_key();
        nodelay(stdscr, FALSE);
        if (key == KEY_NONE) return false;
        ahead_.push_back(key);
        return true;
    }

    void discard_typeahead() override {
        ahead_.clear();
        if (!ended_) flushinp();
    }

    void bell() override {
        if (ended_) {
            std::fputc('\a', stdout);
            std::fflush(stdout);
            return;
        }
        wrefresh(stdscr);
        beep();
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
    int read_key() {
        for (;;) {
            wint_t ch = 0;
            errno = 0;
            int kind = wget_wch(stdscr, &ch);
            if (kind == ERR) {
                if (errno == EINTR) continue;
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

    void draw_changes() {
        for (int offset = 0; offset < CONSOLE_BYTES; offset += 2) {
            if (shown_valid_ && latest_[offset] == shown_[offset] && latest_[offset + 1] == shown_[offset + 1])
                continue;
            draw_cell(offset / 2 / CONSOLE_COLS, offset / 2 % CONSOLE_COLS, latest_[offset], latest_[offset + 1]);
        }
        std::memcpy(shown_, latest_, sizeof shown_);
        shown_valid_ = true;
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
        case Palette::sixteen:
            return {blink, pair_for(curses_colour(fg), curses_colour(bg)), true};
        case Palette::eight:
            return {blink | ((fg & 8) ? A_BOLD : A_NORMAL), pair_for(curses_colour(fg & 7), curses_colour(bg)), true};
        case Palette::mono:
            break;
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
};

}  // namespace

std::unique_ptr<ConsoleBackend> make_terminal_console() { return std::make_unique<TerminalConsole>(); }
