#include "ui/books_busy.h"

#include "ui/keyboard.h"
#include "ui/wait_notice.h"

namespace {

// The table layer tries every quarter of a second.
constexpr int TRIES_BEFORE_STOPPING = 480;

WaitNotice notice;

void open_wait_window() {
    notice.show(" BOOKS BUSY ", " BOOKS BUSY - WAITING: another program is writing to the books",
                " Press <ESC> to stop waiting; <ENTER> then tries again");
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
    if (tries == 1) open_wait_window();
    if (!escape_among_waiting_keys() && tries % TRIES_BEFORE_STOPPING != 0) return true;
    notice.close();
    if (!enter_to_try_again()) return false;
    open_wait_window();
    return true;
}

void end_busy_books_wait() { notice.close(); }
