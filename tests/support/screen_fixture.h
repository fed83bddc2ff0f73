// In-process runs of screens with a key script: the display memory, the bells and the
// program's end can be looked at afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/program_end.h"

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a script console with these keys (script notation of the script console).
    void keys(const std::string& script);
    // Text of a screen row from a column, as code page 437 bytes.
    static std::string text_at(int row, int col, int length);
    static std::string row_text(int row);
    static int attr_at(int row, int col);
    static int bells();
    static int keys_left();
    // The screen dumps that {Dump} in the script wrote so far.
    std::string dumps();
    // The same, split into lines: a {Dump} gives 25 lines of text, a {DumpAttr} 25 lines
    // of 80 two-digit hexadecimal attributes.
    std::vector<std::string> dump_lines();
    // The attribute of a cell in the attribute dump that starts at line first.
    static std::string dumped_attr(const std::vector<std::string>& lines, size_t first, int row, int col);
    // Cells of a screen row in the text dump that starts at line first, as the dump wrote
    // them (UTF-8): one glyph a column.
    static std::string dumped_text(const std::vector<std::string>& lines, size_t first, int row, int col, int length);
    // A dumped text back in code page 437 bytes, for comparing with the program's own texts.
    static std::string as_cp437(const std::string& utf8);
    // Fills the whole screen with a pattern of characters and attributes that no window
    // draws, so that a restore can be checked cell by cell.
    static void fill_pattern();
    static bool screen_is_pattern();

private:
    char* dump_buffer_ = nullptr;
    size_t dump_size_ = 0;
    std::FILE* dump_stream_ = nullptr;
};

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs f and returns the status the program ended with, or -1 when it did not end.
template <typename F>
int ended_with(F&& f) {
    try {
        f();
    } catch (const ProgramEnded& end) {
        return end.status;
    }
    return -1;
}
