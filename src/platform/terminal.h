// The console on a real terminal, drawn with ncursesw.
#pragma once

#include <memory>

#include "platform/console.h"

std::unique_ptr<ConsoleBackend> make_terminal_console();
