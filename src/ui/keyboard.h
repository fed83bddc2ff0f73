// Reading keys as the program knows them: ordinary keys as their code, extended keys as
// 0 followed by a second code.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

constexpr int KEY_BACKSPACE_CODE = 8;
constexpr int KEY_ENTER_CODE = 13;
constexpr int KEY_ESCAPE_CODE = 27;
// Second codes of the extended keys.
constexpr int KEY_F1 = SCAN_F1;
constexpr int KEY_F10 = SCAN_F10;
constexpr int KEY_UP = SCAN_UP;
constexpr int KEY_PGUP = SCAN_PGUP;
constexpr int KEY_DOWN = SCAN_DOWN;
constexpr int KEY_PGDN = SCAN_PGDN;
constexpr int KEY_INSERT = SCAN_INSERT;
constexpr int KEY_DELETE = SCAN_DELETE;

// Which function keys F1..F10 may end an entry field (index 0 is F1).
extern bool function_key_enabled[10];

// Empties the type-ahead, then waits for a key.
int read_key();
// A key pushed back with unget_key, else the next key without emptying the type-ahead.
int get_key();
void unget_key(int c);
// Whether a key is waiting (the report output looks for Escape between characters).
bool key_waiting();
// Reads the keys waiting, up to an Escape: true when there was one (the keys after it
// stay); the others are dropped.
bool escape_among_waiting_keys();
// The same for printing, which asks before every line: the console may look at the
// keyboard only once in a few dozen of these calls.
bool escape_typed_while_printing();
void beep();
