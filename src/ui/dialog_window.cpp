/*
 * Ties one numbered window to an object's lifetime: open records which window was current, and
 * close, also run by the destructor, removes the window and goes back to it.
 */
#include "ui/dialog_window.h"

#include "ui/colours.h"
#include "ui/screen.h"

DialogWindow::DialogWindow(const WindowArea& area, const WindowLook& look, const char* title) {
    open(area, look, title);
}

DialogWindow::DialogWindow(int top, int bottom, int left, int right, const char* title)
    : DialogWindow(top, bottom, left, right, title, scheme.C_EDITTXT, scheme.C_SELECT) {}

DialogWindow::DialogWindow(int top, int bottom, int left, int right, const char* title, int fg, int bg)
    : DialogWindow({top, bottom, left, right}, {fg, bg, 1, 1}, title) {}

DialogWindow::~DialogWindow() { close(); }

void DialogWindow::open(const WindowArea& area, const WindowLook& look, const char* title) {
    // Closing first makes the earlier window current again before current_window is remembered;
    // with none open this does nothing.
    close();
    remembered_ = current_window;
    window_ = open_window(area.top, area.bottom, area.left, area.right, look.fg, look.bg, look.shadow, look.border);
    if (look.border) frame_window(window_, look.frame_style, title, look.fg, look.bg);
}

void DialogWindow::close() {
    if (window_ == 0) return;
    close_window(window_);
    window_ = 0;
    // close_window leaves window 0 current, so the earlier one must be selected afterwards.
    select_window(remembered_);
}

WindowLook working_window_look() { return {scheme.C_HDGTXT, scheme.C_MAINT, 0, 1}; }
