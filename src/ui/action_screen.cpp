/*
 * Holds an action's windows in a deque because adding at its end never moves the ones already
 * open.
 */
#include "ui/action_screen.h"

ActionScreen::ActionScreen(const char* title, const WindowArea& area) { open(area, working_window_look(), title); }

ActionScreen::~ActionScreen() { close(); }

int ActionScreen::open(const WindowArea& area, const WindowLook& look, const char* title) {
    return windows_.emplace_back(area, look, title).number();
}

int ActionScreen::window() const { return windows_.empty() ? 0 : windows_.front().number(); }

// Popped singly because clear() promises no order.
void ActionScreen::close() {
    while (!windows_.empty()) windows_.pop_back();
}
