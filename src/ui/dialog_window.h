// The window guard: a window open for as long as its guard lives and closed on every way
// out of the scope that holds it (a return, a program end in a test), after which the
// window current before it opened is current again with the colours it had:
//
//   int ask_in_a_window(const char* question) {
//       DialogWindow window({21, 21, 5, 75}, {scheme.C_EDITTXT, scheme.C_MENUS, 0, 1}, "Title");
//       put_text_at(1, 8, question);
//       return ask_yes_no();                       // closed here
//   }
#pragma once

// The interior of a window as open_window takes it, in screen rows and columns.
struct WindowArea {
    int top, bottom, left, right;
};

// How a window looks: its colours, a shadow right of and below it or none, and a frame
// round the interior (frame_window's style, with the title in the frame's top edge, in
// the window's colours) or none.
struct WindowLook {
    int fg, bg;
    int shadow;
    int border;
    int frame_style = 1;
};

class DialogWindow {
public:
    // None open yet; open opens one.
    DialogWindow() = default;
    DialogWindow(const WindowArea& area, const WindowLook& look, const char* title = nullptr);
    // A report's dialog: a frame and a shadow, in the selection colours unless given others.
    DialogWindow(int top, int bottom, int left, int right, const char* title);
    DialogWindow(int top, int bottom, int left, int right, const char* title, int fg, int bg);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    // Opens the window (after closing one this guard holds) and makes it current.
    void open(const WindowArea& area, const WindowLook& look, const char* title = nullptr);
    // The window's number for select_window; 0 when none is open.
    int number() const { return window_; }
    void close();

private:
    int window_ = 0;
    int remembered_ = 0;
};

// The working windows of the maintenance, billing and utility screens: labels' colour on
// the maintenance background, a frame and no shadow.
WindowLook working_window_look();
