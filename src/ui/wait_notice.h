// The notice on the last rows of the screen, in the error colours, while the program waits
// for the books (another program writing, a server out of reach): a framed window of two
// lines over whatever screen the clerk is on, which is selected again when it goes.
#pragma once

#include <cstdint>

class WaitNotice {
public:
    // Shows the notice, flushed to the terminal, since no key is read while the books are
    // tried; nothing when it is up already or no window can be opened.
    void show(const char* title, const char* first_line, const char* second_line);
    void close();
    bool shown() const { return window_ != 0; }

private:
    int16_t window_ = 0;  // 0: no window up
    int remembered_window_ = 0;
};
