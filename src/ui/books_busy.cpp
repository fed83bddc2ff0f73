#include "ui/books_busy.h"

#include <cstdint>

#include "platform/console.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

// The table layer tries every quarter of a second.
constexpr int TRIES_BEFORE_STOPPING = 480;

int16_t wait_window = 0;  // 0: no window up
int remembered_window = 0;

void open_wait_window() {
    remembered_window = current_window;
    wait_window = open_window(21, 22, 3, 77, scheme.C_ERRTEXT, scheme.C_ERRORS, 1, 1);
    if (wait_window == 0) {
        select_window(remembered_window);
        return;
    }
    frame_window(wait_window, 2, " BOOKS BUSY ", scheme.C_ERRTEXT, scheme.C_ERRORS);
    put_text_at(1, 2, " BOOKS BUSY - WAITING: another program is writing to the books");
    put_text_at(2, 2, " Press <ESC> to stop waiting; <ENTER> then tries again");
    console_flush();  // no key is read while the table layer tries
}

void close_wait_window() {
    if (wait_window == 0) return;
    close_window(wait_window);
    select_window(remembered_window);
    wait_window = 0;
}

// True for Enter, false for Escape; other keys are passed over.
bool enter_to_try_again() {
    for (;;) {
        int key = get_key();
        if (key == 0)
            get_key();
        else if (key == KEY_ENTER_CODE)
            return true;
        else if (key == KEY_ESCAPE_CODE)
            return false;
    }
}

}  // namespace

bool keep_trying_busy_books(int tries) {
    if (wait_window == 0 && tries == 1) open_wait_window();
    if (!escape_among_waiting_keys() && tries % TRIES_BEFORE_STOPPING != 0) return true;
    close_wait_window();
    if (!enter_to_try_again()) return false;
    open_wait_window();
    return true;
}

void end_busy_books_wait() { close_wait_window(); }
