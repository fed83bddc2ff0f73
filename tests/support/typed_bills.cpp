/*
 * Types one bill line into a terminal session, waiting for a mark on the row before the quantity
 * and again before the closing Enter.
 */
#include "typed_bills.h"

#include <vector>

#include "tmux_session.h"

testing::AssertionResult wait_for_mark(TmuxSession& tm, int row, const char* mark) {
    return tm.wait_until(
        [&](const std::vector<std::string>& lines) {
            // Rows count from 1, so row 5 is lines[4]; the size test comes first because a capture
            // may be shorter than the row.
            return lines.size() >= size_t(row) && lines[size_t(row - 1)].find(mark) != std::string::npos;
        },
        std::string("mark ") + mark + " on row " + std::to_string(row));
}

void type_line(TmuxSession& tm, int row, const std::string& quantity, const std::string& code,
               const std::string& description) {
    ASSERT_TRUE(wait_for_mark(tm, row, CURSOR_MARK));
    tm.send_text(quantity);
    tm.send_keys({"Enter"});
    if (!code.empty()) {
        tm.send_text(code);
        tm.send_keys({"Enter", "Enter", "Enter", "Enter"});
    } else {
        tm.send_text(description);
        tm.send_keys({"Enter"});
    }
    ASSERT_TRUE(wait_for_mark(tm, row, CONFIRM_MARK));
    tm.send_keys({"Enter"});
}
