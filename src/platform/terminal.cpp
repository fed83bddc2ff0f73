#include "platform/terminal.h"

#include <cstdio>

#include "platform/program_end.h"

// Placeholder until the ncursesw backend lands in this file.
std::unique_ptr<ConsoleBackend> make_terminal_console() {
    std::fputs("tallyon: no terminal backend in this build\n", stderr);
    end_program(1);
}
