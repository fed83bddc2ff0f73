// The console without a terminal: keys come from a key script, nothing is drawn, and the
// screen can be dumped where the script asks.
//
// Key script notation: every character stands for itself except line ends (ignored, so
// scripts can be written on several lines), NUL bytes (ignored, as the terminal ignores
// Ctrl-Space) and names in braces: {Enter} {Esc} {Tab} {Bksp} {F1} .. {F12} {Up} {Down}
// {Left} {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del}, the keys no screen uses
// {ShiftTab} {ShiftF1} {CtrlLeft} {CtrlRight} {CtrlUp} {CtrlDown} {ShiftLeft} {ShiftRight}
// {ShiftUp} {ShiftDown}, {{} for a brace, {Dump} to write the screen text, {DumpAttr} to
// write the attribute bytes, and {Ahead} to type the next key ahead, so that a poll for a
// waiting key sees it. Any other key reaches a poll only when marked that way: a script
// is typed as the program asks for each key. When the script has no key left for a key
// read, the program ends with SCRIPT_EXHAUSTED_STATUS and says so on standard error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"

constexpr int SCRIPT_EXHAUSTED_STATUS = 3;

struct ScriptKey {
    int code;    // as ConsoleBackend::wait_key returns it, or a dump request below
    bool ahead;  // typed ahead: visible to a poll
};
constexpr int SCRIPT_DUMP_TEXT = -10;
constexpr int SCRIPT_DUMP_ATTR = -11;

// Parses a key script; a bad name gives an empty result and a message in error.
bool parse_key_script(const std::string& script, std::vector<ScriptKey>* keys, std::string* error);

// Starts a script console with these keys; dumps go to the given stream (stdout when null).
void script_console_start(const std::string& script, std::FILE* dump_stream = nullptr);
// Keys left unread, bells sounded and the closing output written through the console.
int script_keys_left();
int script_bell_count();

// The screen as 25 lines of 80 characters (code page 437 shown as UTF-8), and the
// attributes as 25 lines of 80 two-digit hexadecimal values.
std::string screen_text_dump();
std::string screen_attr_dump();
// One row of the screen as code page 437 bytes.
std::string screen_row(int row);
