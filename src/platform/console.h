// The text console the program draws on: a display memory of 25 x 80 cells, each a
// code page 437 character byte followed by an attribute byte (foreground in the low
// nibble, background in bits 4-6, blink in bit 7). The screen layer writes and reads
// it directly; a backend presents it on a real terminal or keeps it for a key script.
#pragma once

#include <cstdint>
#include <memory>

constexpr int CONSOLE_ROWS = 25;
constexpr int CONSOLE_COLS = 80;
constexpr int CONSOLE_BYTES = CONSOLE_ROWS * CONSOLE_COLS * 2;

extern unsigned char display_memory[CONSOLE_BYTES];

// Byte offset of the character of a cell; rows and columns counted from 1.
inline int cell_offset(int row, int col) { return (row - 1) * CONSOLE_COLS * 2 + (col - 1) * 2; }
inline unsigned char cell_char(int row, int col) { return display_memory[cell_offset(row, col)]; }
inline unsigned char cell_attr(int row, int col) { return display_memory[cell_offset(row, col) + 1]; }

// What a backend returns for a key: ordinary keys as their code 0..255, extended keys
// as KEY_EXTENDED plus the scan code, and KEY_NONE when no key will ever come.
constexpr int KEY_EXTENDED = 0x100;
constexpr int KEY_NONE = -1;

struct ConsoleBackend {
    virtual ~ConsoleBackend() = default;
    virtual int text_mode() = 0;                            // 7 means monochrome
    virtual void present(const unsigned char* memory) = 0;  // show what changed
    virtual int wait_key() = 0;                             // blocks; see KEY_EXTENDED
    virtual bool key_waiting() = 0;
    // key_waiting for a caller that asks again within moments, as printing asks before each
    // line: a console may answer from what it knows for most of those calls.
    virtual bool key_waiting_soon_asked_again() { return key_waiting(); }
    virtual void discard_typeahead() = 0;
    virtual void bell() = 0;
    virtual void finish() = 0;        // hand the terminal back
    virtual void clear_output() = 0;  // clear the plain screen
    // The descriptor a poll may watch for keys; -1 when keys reach key_waiting otherwise.
    virtual int key_fd() { return -1; }
};

// Installs a backend; the console owns it.
void console_use(std::unique_ptr<ConsoleBackend> backend);
ConsoleBackend* console_backend();

int console_text_mode();
void console_get_cursor(int* row, int* col);  // hardware cursor, counted from 0
void console_set_cursor(int row, int col);
// Scrolls rows top..bottom, columns left..right (from 1, inclusive) by one row, up when
// up is true; the row that comes free is blanked with attribute attr.
void console_scroll(int top, int left, int bottom, int right, bool up, unsigned char attr);
void console_flush();
void console_bell();
int console_wait_key();
bool console_key_waiting();
bool console_key_waiting_soon_asked_again();
void console_discard_typeahead();
// Gives the terminal back (idempotent) and clears the plain screen for closing lines.
void console_finish();
void console_clear_output();
