// Typing bills into bill entry on a real terminal (end-to-end tests).
#pragma once

#include <gtest/gtest.h>

#include <string>

class TmuxSession;

inline const char* const CURSOR_MARK = "\u25BA";   // code page 437 character 16
inline const char* const CONFIRM_MARK = "\u25C4";  // character 17

// Whether a screen row holds a glyph; the line area's marks are waited for because the
// screen empties the type-ahead before it reads the key that follows them.
testing::AssertionResult wait_for_mark(TmuxSession& tm, int row, const char* mark);
// Types a line on a screen row: quantity, then the service (when given) with its
// description, price and tax as offered, or a description alone for a quantity of 0.
void type_line(TmuxSession& tm, int row, const std::string& quantity, const std::string& code,
               const std::string& description = "");
