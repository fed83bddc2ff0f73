// The windows of an action from its menu item back to where it was called, written once
// for every maintenance, billing and utility screen and for the report runs: the working
// window framed with the title (working_window_look), or windows of the action's own look,
// closed last opened first on every way out, after which the window current before the
// action is current again. The action's tables are store/action_tables.h's, declared after
// the screen so that they close before its windows:
//
//   void some_screen() {
//       ActionScreen screen("Some Screen", {5, 21, 5, 70});
//       ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
//       while (one_pass()) {
//       }
//       tables.close();                      // when the closing key wait holds no table
//       read_key();
//   }                                        // any way out: tables closed, then the windows
#pragma once

#include <deque>

#include "ui/dialog_window.h"

class ActionScreen {
public:
    ActionScreen() = default;
    // The working window with the title in its frame.
    ActionScreen(const char* title, const WindowArea& area);
    ~ActionScreen();
    ActionScreen(const ActionScreen&) = delete;
    ActionScreen& operator=(const ActionScreen&) = delete;

    // Opens a window of the action and makes it current; its number for select_window.
    int open(const WindowArea& area, const WindowLook& look, const char* title = nullptr);
    // The first window's number; 0 when none is open.
    int window() const;
    // Every window of the action, the last opened first.
    void close();

private:
    std::deque<DialogWindow> windows_;
};
