// Choosing the console at start: the terminal when standard input is one, otherwise a
// key script read from standard input.
#pragma once

void console_start();
