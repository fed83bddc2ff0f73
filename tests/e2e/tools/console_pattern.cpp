// Draws a fixed pattern of frames, colours and glyphs straight into the display memory
// and echoes the codes of the keys typed, so the terminal console can be checked from
// outside. Keys: q ends; p polls until a key waits; d polls, then discards what waits.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/terminal.h"

namespace {

void put(int row, int col, unsigned char ch, unsigned char attr) {
    display_memory[cell_offset(row, col)] = ch;
    display_memory[cell_offset(row, col) + 1] = attr;
}

void text(int row, int col, const std::string& s, unsigned char attr) {
    for (size_t i = 0; i < s.size(); ++i) put(row, col + int(i), static_cast<unsigned char>(s[i]), attr);
}

void line(int row, const std::string& s) {
    for (int col = 1; col <= CONSOLE_COLS; ++col) put(row, col, ' ', 0x07);
    text(row, 1, s, 0x07);
}

// corners: top-left, top-right, bottom-left, bottom-right, horizontal, vertical
void frame(int top, int left, int bottom, int right, const unsigned char (&chars)[6], unsigned char attr) {
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) {
            bool edge_row = row == top || row == bottom;
            bool edge_col = col == left || col == right;
            put(row, col, edge_row ? chars[4] : edge_col ? chars[5] : ' ', attr);
        }
    put(top, left, chars[0], attr);
    put(top, right, chars[1], attr);
    put(bottom, left, chars[2], attr);
    put(bottom, right, chars[3], attr);
}

void draw_pattern() {
    for (int row = 1; row <= CONSOLE_ROWS; ++row) line(row, "");
    text(1, 1, "TALLYON CONSOLE PATTERN", 0x07);
    text(1, 30, clock_local_text(), 0x07);
    text(1, 60, "MODE " + std::to_string(console_text_mode()), 0x07);
    frame(3, 3, 7, 24, {201, 187, 200, 188, 205, 186}, 0x1E);
    text(5, 6, "DOUBLE", 0x1E);
    frame(3, 30, 7, 51, {218, 191, 192, 217, 196, 179}, 0x4F);
    text(5, 33, "SINGLE", 0x4F);
    text(9, 3, "GREY", 0x70);
    text(9, 10, "BLINK", 0x85);
    text(9, 18, "BRIGHT", 0x0E);
    text(9, 27, "BROWN", 0x06);
    text(9, 35, "CYAN", 0x03);
    const unsigned char glyphs[] = {16, 251, 176, 219, 1, 127, 130, 225};
    for (size_t i = 0; i < sizeof glyphs; ++i) put(11, 3 + int(i), glyphs[i], 0x07);
    put(CONSOLE_ROWS, CONSOLE_COLS, '*', 0x2F);
}

std::string key_text(int key) {
    if (key >= KEY_EXTENDED) return "KEY 0 " + std::to_string(key - KEY_EXTENDED);
    return "KEY " + std::to_string(key);
}

void poll_until_key() {
    line(22, "POLLING");
    console_flush();
    while (!console_key_waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Waits until a key typed after the screen showed WATCHING is in the terminal's input,
// without reading it.
void watch_until_typed() {
    line(22, "WATCHING");
    console_flush();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, -1) != 1) {
    }
}

}  // namespace

int main() {
    console_use(make_terminal_console());
    draw_pattern();
    for (int count = 1;; ++count) {
        int key = console_wait_key();
        if (key == KEY_NONE) {
            console_finish();
            std::fputs("console_pattern: the keyboard went away\n", stderr);
            return 1;
        }
        if (key == 'q') break;
        line(20, key_text(key));
        line(21, "KEYS " + std::to_string(count));
        if (key == 'p') {
            poll_until_key();
            line(22, "POLLED");
        } else if (key == 'd') {
            poll_until_key();
            console_discard_typeahead();
            line(22, "DISCARDED");
        } else if (key == 'w') {
            watch_until_typed();
            console_discard_typeahead();
            line(22, "KEPT");
        }
    }
    console_finish();
    console_clear_output();
    std::puts("pattern done");
    return 0;
}
