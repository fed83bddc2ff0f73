/*
 * Opens and closes a two-line window, with window_ both its number and the sign that it is up.
 */
#include "ui/wait_notice.h"

#include "platform/console.h"
#include "ui/colours.h"
#include "ui/screen.h"

void WaitNotice::show(const char* title, const char* first_line, const char* second_line) {
    if (window_ != 0) return;
    // Read before open_window, so that close returns to the window that was current at show.
    remembered_window_ = current_window;
    window_ = open_window(21, 22, 3, 77, scheme.C_ERRTEXT, scheme.C_ERRORS, 1, 1);
    if (window_ == 0) {
        select_window(remembered_window_);
        return;
    }
    frame_window(window_, 2, title, scheme.C_ERRTEXT, scheme.C_ERRORS);
    put_text_at(1, 2, first_line);
    put_text_at(2, 2, second_line);
    console_flush();
}

void WaitNotice::close() {
    if (window_ == 0) return;
    close_window(window_);
    select_window(remembered_window_);
    window_ = 0;
}
