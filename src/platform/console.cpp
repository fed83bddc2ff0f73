/*
 * Keeps the display memory and the cursor position, and passes showing, keys and the bell to the
 * installed backend. Scrolling changes memory only; a flush, bell, key wait or finish presents it.
 * Without a backend nothing is shown, the mode reads 3 and a key wait returns KEY_NONE.
 */
#include "platform/console.h"

#include <cstring>

#include "platform/blocking_wait.h"

unsigned char display_memory[CONSOLE_BYTES];

namespace {

std::unique_ptr<ConsoleBackend> backend;
int cursor_row = 0;
int cursor_col = 0;

}  // namespace

void console_use(std::unique_ptr<ConsoleBackend> next) {
    // The outgoing backend hands the terminal back before it is destroyed.
    if (backend) backend->finish();
    backend = std::move(next);
}

ConsoleBackend* console_backend() { return backend.get(); }

int console_text_mode() { return backend ? backend->text_mode() : 3; }

void console_get_cursor(int* row, int* col) {
    *row = cursor_row;
    *col = cursor_col;
}

// The hardware cursor is never shown: the program hides it below the screen and draws
// its own block cursor, so only its position is kept.
void console_set_cursor(int row, int col) {
    cursor_row = row;
    cursor_col = col;
}

void console_scroll(int top, int left, int bottom, int right, bool up, unsigned char attr) {
    // A window that reaches off the screen is ignored whole, not clipped, so no offset leaves the
    // display memory.
    if (top < 1 || left < 1 || bottom > CONSOLE_ROWS || right > CONSOLE_COLS) return;
    if (top > bottom || left > right) return;
    const size_t width = size_t(right - left + 1) * 2;
    if (up) {
        // Copying starts at the edge the rows move towards, so each row is read before it is
        // overwritten: up in rows 5 to 8 copies 6 to 5, 7 to 6, 8 to 7, then blanks 8.
        for (int r = top; r < bottom; ++r)
            std::memmove(&display_memory[cell_offset(r, left)], &display_memory[cell_offset(r + 1, left)], width);
    } else {
        for (int r = bottom; r > top; --r)
            std::memmove(&display_memory[cell_offset(r, left)], &display_memory[cell_offset(r - 1, left)], width);
    }
    const int blank = up ? bottom : top;
    for (int c = left; c <= right; ++c) {
        display_memory[cell_offset(blank, c)] = ' ';
        display_memory[cell_offset(blank, c) + 1] = attr;
    }
}

void console_flush() {
    if (backend) backend->present(display_memory);
}

void console_bell() {
    // Presented first, so that what was drawn is on the screen when the bell sounds.
    console_flush();
    if (backend) backend->bell();
}

// Every key wait passes here: no read transaction of the books is held while the
// operator thinks.
int console_wait_key() {
    before_blocking_wait();
    return backend ? backend->wait_key() : KEY_NONE;
}

bool console_key_waiting() { return backend && backend->key_waiting(); }

bool console_key_waiting_soon_asked_again() { return backend && backend->key_waiting_soon_asked_again(); }

void console_discard_typeahead() {
    if (backend) backend->discard_typeahead();
}

void console_finish() {
    if (!backend) return;
    // The last picture must go out before the terminal is given back. The backend stays installed,
    // so console_clear_output can still reach it.
    backend->present(display_memory);
    backend->finish();
}

void console_clear_output() {
    if (backend) backend->clear_output();
}
