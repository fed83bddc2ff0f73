#include "platform/terminal_type.h"

#include <unistd.h>

#include <cstdlib>

// The terminfo header defines a macro for every capability name, so it stays in this file.
#include <curses.h>
#include <term.h>

namespace {

// Without cursor addressing curses would draw the screen as a jumble of lines.
bool can_move_the_cursor() {
    const char* move = tigetstr("cup");
    return move != nullptr && move != reinterpret_cast<const char*>(-1) && *move != '\0';
}

}  // namespace

std::string terminal_type_problem() {
    const char* term = std::getenv("TERM");
    const std::string name = std::string("\"") + (term ? term : "") + "\"";
    const std::string cannot_move = "tallyon: the terminal type " + name + " cannot move the cursor to draw the screen";
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK)
        return error == 1 ? cannot_move : "tallyon: the terminal type " + name + " is not known here";
    const bool usable = can_move_the_cursor();
    del_curterm(cur_term);
    return usable ? "" : cannot_move;
}
