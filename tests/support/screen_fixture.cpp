/*
 * Runs screens inside the test process against a script console and lets a test inspect what they
 * left behind. SetUp brings the program's global state to one fixed starting point, a test gives
 * its keys and runs the screen, and TearDown takes the hooks, console and clock away again.
 * Results are read in two ways: straight from display memory, or from the dump stream that the
 * script console writes to and that is shared by the whole test.
 */
#include "screen_fixture.h"

#include "app/table_failures.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/fixed_clock.h"
#include "platform/script_console.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"

namespace {

// Leaves by an exception instead of an exit, so the stack unwinds to ended_with and the test
// process lives on.
[[noreturn]] void throw_program_end(int status) { throw ProgramEnded{status}; }

unsigned char pattern_char(int row, int col) { return static_cast<unsigned char>('A' + (row * 7 + col) % 26); }
// Stays within 1 to 255, so a cell that was zeroed never passes for a pattern cell; row 1, column
// 1 gives 18 % 255 + 1 = 19.
unsigned char pattern_attr(int row, int col) { return static_cast<unsigned char>((row * 13 + col * 5) % 255 + 1); }

}  // namespace

void ScreenTest::SetUp() {
    set_program_end_hook(throw_program_end);
    end_the_run_on_table_failures();
    clock_fix(ClockReading{1993, 1, 7, 10, 15, 0, 4});
    take_todays_date();
    keys("");
    scheme = DEFAULT_COLOURS;
    video_mode = init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    for (bool& enabled : function_key_enabled) enabled = false;
    function_key_enabled[0] = true;
    edit_upper_case = false;
    f1_hint_active = false;
    error_log_enabled = false;
    last_table_status = 0;
    first_pending = false;
    // Comes after init_screen, so a test starts from zeroed cells whatever the initialising drew.
    std::fill(std::begin(display_memory), std::end(display_memory), 0);
}

void ScreenTest::TearDown() {
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    // The script console was given dump_stream_, so it is taken out of use before the stream is
    // closed.
    console_use(nullptr);
    if (dump_stream_) std::fclose(dump_stream_);
    // The buffer of open_memstream belongs to the caller and is freed only after fclose, which may
    // still flush into it and move it.
    std::free(dump_buffer_);
    dump_stream_ = nullptr;
    dump_buffer_ = nullptr;
    clock_release();
    set_program_end_hook(nullptr);
    set_table_failure_hook(nullptr);
}

void ScreenTest::keys(const std::string& script) {
    // Opened once a test, so a second call of keys() adds its dumps after the earlier ones.
    if (!dump_stream_) dump_stream_ = open_memstream(&dump_buffer_, &dump_size_);
    script_console_start(script, dump_stream_);
}

std::string ScreenTest::dumps() {
    // The buffer pointer and size are brought up to date only by a flush or a close.
    std::fflush(dump_stream_);
    return std::string(dump_buffer_ ? dump_buffer_ : "", dump_size_);
}

std::vector<std::string> ScreenTest::dump_lines() {
    std::vector<std::string> lines;
    std::string all = dumps();
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        // A last line without a newline still counts, while a final newline adds no empty line.
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string ScreenTest::dumped_attr(const std::vector<std::string>& lines, size_t first, int row, int col) {
    size_t line = first + size_t(row - 1);
    if (line >= lines.size()) return "";
    // Rows and columns count from 1 and a cell takes two digits: column 5 is at characters 8 and
    // 9.
    return lines[line].substr(size_t(col - 1) * 2, 2);
}

std::string ScreenTest::dumped_text(const std::vector<std::string>& lines, size_t first, int row, int col, int length) {
    size_t line = first + size_t(row - 1);
    if (line >= lines.size()) return "";
    std::string text;
    int column = 0;
    for (unsigned char c : lines[line]) {
        if ((c & 0xC0) != 0x80) ++column;  // a lead byte starts the next column
        // Continuation bytes keep the column of their lead byte, so a glyph is taken or left
        // whole; column 3 with length 2 stops at the lead byte of column 5.
        if (column >= col + length) break;
        if (column >= col) text += char(c);
    }
    return text;
}

std::string ScreenTest::as_cp437(const std::string& utf8) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the lead byte: E2 95 90 has length 3, so the mask is 0x0F and
        // the steps give 2, 0x95 and 0x2550.
        char32_t u = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + size_t(k) < utf8.size(); ++k) u = (u << 6) | (utf8[i + size_t(k)] & 0x3F);
        int c = unicode_to_cp437(u);
        // A character that code page 437 lacks becomes a question mark, so the result keeps one
        // byte a glyph.
        bytes += char(c < 0 ? '?' : c);
        i += size_t(length);
    }
    return bytes;
}

std::string ScreenTest::text_at(int row, int col, int length) {
    return screen_row(row).substr(size_t(col - 1), size_t(length));
}

std::string ScreenTest::row_text(int row) { return screen_row(row); }

int ScreenTest::attr_at(int row, int col) { return cell_attr(row, col); }

int ScreenTest::bells() { return script_bell_count(); }

int ScreenTest::keys_left() { return script_keys_left(); }

void ScreenTest::fill_pattern() {
    for (int row = 1; row <= CONSOLE_ROWS; ++row)
        for (int col = 1; col <= CONSOLE_COLS; ++col) {
            // A cell is two bytes, the character and then its attribute.
            display_memory[cell_offset(row, col)] = pattern_char(row, col);
            display_memory[cell_offset(row, col) + 1] = pattern_attr(row, col);
        }
}

bool ScreenTest::screen_is_pattern() {
    for (int row = 1; row <= CONSOLE_ROWS; ++row)
        for (int col = 1; col <= CONSOLE_COLS; ++col)
            if (cell_char(row, col) != pattern_char(row, col) || cell_attr(row, col) != pattern_attr(row, col))
                return false;
    return true;
}
