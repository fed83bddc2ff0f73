// Whether the terminal that TERM names can show the screen, looked up in its terminal
// description before curses takes the terminal over.
#pragma once

#include <string>

// Empty when the terminal can be used; otherwise a line for the operator saying why not.
std::string terminal_type_problem();
