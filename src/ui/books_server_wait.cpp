/*
 * Paces the tries to reconnect: a notice goes up, then a pause of up to 1000 ms passes before true
 * allows another try.
 */
#include "ui/books_server_wait.h"

#include "platform/blocking_wait.h"
#include "ui/keyboard.h"
#include "ui/wait_notice.h"

namespace {

constexpr int TRY_EVERY_MS = 1000;

WaitNotice notice;

void open_wait_window() {
    notice.show(" BOOKS SERVER ", " BOOKS SERVER NOT REACHABLE - RETRYING", " Press <ESC> to give up");
}

}  // namespace

bool keep_trying_books_server(int) {
    open_wait_window();
    // A key ends the pause at once; only Escape gives up.
    bool escape = escape_among_waiting_keys();
    // Keys typed during the try are looked at first, so an early Escape skips the pause.
    if (!escape && wait_for_key_or(-1, 0, TRY_EVERY_MS) == WaitWake::key) escape = escape_among_waiting_keys();
    if (!escape) return true;
    notice.close();
    return false;
}

void end_books_server_wait() { notice.close(); }
