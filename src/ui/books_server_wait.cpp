#include "ui/books_server_wait.h"

#include <cstdint>

#include "platform/blocking_wait.h"
#include "platform/console.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int TRY_EVERY_MS = 1000;

int16_t wait_window = 0;  // 0: no window up
int remembered_window = 0;

void open_wait_window() {
    remembered_window = current_window;
    wait_window = open_window(21, 22, 3, 77, scheme.C_ERRTEXT, scheme.C_ERRORS, 1, 1);
    if (wait_window == 0) {
        select_window(remembered_window);
        return;
    }
    frame_window(wait_window, 2, " BOOKS SERVER ", scheme.C_ERRTEXT, scheme.C_ERRORS);
    put_text_at(1, 2, " BOOKS SERVER NOT REACHABLE - RETRYING");
    put_text_at(2, 2, " Press <ESC> to give up");
    console_flush();
}

void close_wait_window() {
    if (wait_window == 0) return;
    close_window(wait_window);
    select_window(remembered_window);
    wait_window = 0;
}

}  // namespace

bool keep_trying_books_server(int) {
    if (wait_window == 0) open_wait_window();
    // A key ends the pause at once; only Escape gives up.
    bool escape = escape_among_waiting_keys();
    if (!escape && wait_for_key_or(-1, 0, TRY_EVERY_MS) == WaitWake::key) escape = escape_among_waiting_keys();
    if (!escape) return true;
    close_wait_window();
    return false;
}

void end_books_server_wait() { close_wait_window(); }
