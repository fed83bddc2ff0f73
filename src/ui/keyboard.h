// Reading keys as the program knows them: ordinary keys as their code, extended keys as
// 0 followed by a second code.
#pragma once

#include <cstdint>

constexpr int KEY_BACKSPACE_CODE = 8;
constexpr int KEY_ENTER_CODE = 13;
constexpr int KEY_ESCAPE_CODE = 27;
// Second codes of the extended keys.
constexpr int KEY_F1 = 59;
constexpr int KEY_F10 = 68;
constexpr int KEY_UP = 72;
constexpr int KEY_PGUP = 73;
constexpr int KEY_DOWN = 80;
constexpr int KEY_PGDN = 81;
constexpr int KEY_INSERT = 82;
constexpr int KEY_DELETE = 83;

// Which function keys F1..F10 may end an entry field (index 0 is F1).
extern bool function_key_enabled[10];

// Empties the type-ahead, then waits for a key.
int read_key();
// A key pushed back with unget_key, else the next key without emptying the type-ahead.
int get_key();
void unget_key(int c);
// Whether a key is waiting (the report output looks for Escape between characters).
bool key_waiting();
void beep();
