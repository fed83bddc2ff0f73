/*
 * Checks the error window, the message texts, the two fatal exits and the optional error log. Keys
 * are queued before each call because the error window waits for Enter or Escape. Dumps are
 * searched as one string, with rows found by counting line ends. The log tests build on the same
 * fixture but move to a directory of their own, since the log is written under a relative name.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "screen_fixture.h"
#include "store/tables.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace {

using Messages = ScreenTest;

// The number before the slash is the error, the one after it the table status, which is 0 when no
// table call has failed.
const std::string error_10_title = " ERROR MESSAGE  -  $$$ ERROR 10 / 0 $$$      Press <ESC> to Continue ";

TEST_F(Messages, ErrorWindowShowsNumberStatusAndMessage) {
    keys("{Dump}{Enter}");
    show_error(10);
    std::string shown = dumps();
    size_t row20 = 0;
    // Skipping 19 line ends leaves row20 at the first character of screen row 20.
    for (int r = 1; r < 20; ++r) row20 = shown.find('\n', row20) + 1;
    EXPECT_EQ(error_10_title.size(), 69u);
    EXPECT_NE(shown.find(error_10_title, row20), std::string::npos);
    // Column 4: after a blank and two frame glyphs of three bytes each in the dump.
    EXPECT_EQ(shown.find(error_10_title, row20) - row20, 7u);
    EXPECT_NE(shown.find(" INVALID DATE - Must be MM/DD/YY -or- MMDDYY"), std::string::npos);
    EXPECT_EQ(bells(), 1);
}

TEST_F(Messages, RestoresTheScreenAndTheCurrentWindow) {
    fill_pattern();
    last_table_status = 7;
    // A window is open beforehand so that the test can see the error window hand control back to
    // it and not to the whole screen.
    int outer = open_window(5, 10, 5, 40, 0, 3, 0, 1);
    keys("x{Esc}");
    show_error(33);
    EXPECT_EQ(keys_left(), 0);  // the x was read and ignored
    EXPECT_EQ(current_window, outer);
    close_window(outer);
    EXPECT_TRUE(screen_is_pattern());
}

TEST_F(Messages, LayoutInTheDisplayMemory) {
    keys("{DumpAttr}{Enter}");
    show_error(12);
    std::string attrs = dumps();
    // The colour dump has two hex digits for each cell and 160 for a row, so column c starts at
    // offset (c - 1) * 2: column 79 is at 156.
    auto attr_line = [&](int row) {
        size_t start = 0;
        for (int r = 1; r < row; ++r) start = attrs.find('\n', start) + 1;
        return attrs.substr(start, 160);
    };
    EXPECT_EQ(attr_line(20).substr(2, 2), "4F");       // column 2: the frame, white on red
    EXPECT_EQ(attr_line(22).substr(6, 2), "4F");       // the message
    EXPECT_EQ(attr_line(21).substr(78 * 2, 2), "08");  // shadow in column 79
    EXPECT_EQ(attr_line(24).substr(2 * 2, 2), "08");   // and row 24 from column 3
    // Column 2 lies under the frame's left edge and must keep its old colour, as the shadow is
    // shifted to the right.
    EXPECT_EQ(attr_line(24).substr(1 * 2, 2), "00");
}

TEST_F(Messages, EmptyMessageAndKeysOtherThanEnterOrEscape) {
    keys("a{F1}{Up} {Esc}");
    show_error(0);
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(row_text(22), std::string(80, '\0'));  // restored
}

TEST_F(Messages, WithoutAFreeWindowTheMessageLandsOnTheWholeScreen) {
    // This takes all nine windows. Window 9 is then closed and opened again, so the table is full
    // once more after a slot has been reused.
    for (int n = 1; n <= 9; ++n) open_window(2, 3, 2, 10, 7, 1, 0, 0);
    close_window(9);
    open_window(2, 3, 2, 10, 7, 1, 0, 0);
    select_window(0);
    keys("{Enter}");
    show_error(33);
    // The message keeps its place relative to the window, row 2 and column 2. That is screen row
    // 22, column 4 inside the error window, but the top left of the screen when there is no window
    // to open.
    EXPECT_EQ(text_at(2, 2, 19), " CUSTOMER NOT FOUND");
}

TEST_F(Messages, TextsKeepTheirLeadingBlanks) {
    EXPECT_STREQ(error_messages[1], "      FILE SYSTEM ERROR- Application Aborted");
    EXPECT_STREQ(error_messages[12], "       BILL NOT FOUND");
    EXPECT_STREQ(error_messages[45], " ** NOT IMPLEMENTED **");
    EXPECT_STREQ(error_messages[47], "");
    EXPECT_STREQ(error_messages[48], " VALUE EXCEEDS MAXIMUM (99999999.99)");
    EXPECT_STREQ(error_messages[49], " ERROR Deleting BILL HEADER Record");
    EXPECT_STREQ(error_messages[50], " ERROR Deleting BILL LINE Record");
    EXPECT_STREQ(error_messages[51], " ERROR Deleting RECEIPT Record");
    // Only the markers, one word and the length are checked, so the wording between them may
    // change as long as it stays within 73 characters.
    std::string notice = error_messages[44];
    EXPECT_EQ(notice.rfind("$$ ", 0), 0u);
    EXPECT_EQ(notice.substr(notice.size() - 3), " $$");
    EXPECT_NE(notice.find("SUPPORT"), std::string::npos);
    EXPECT_LE(notice.size(), 73u);  // fits the error window's row
}

TEST_F(Messages, FatalFileErrorPrintsTheStatusAndEndsWithZero) {
    keys("{Enter}");
    testing::internal::CaptureStdout();
    int status = ended_with([] { fatal_file_error(1, 7); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // Only the second argument, the status 7, is printed; the first does not appear in the output.
    EXPECT_EQ(out, "FATAL ERROR - File Manager # 7\n");
}

TEST_F(Messages, FatalErrorPrintsNumberAndMessage) {
    open_window(5, 6, 5, 20, 7, 1, 0, 1);
    keys("{Esc}");
    testing::internal::CaptureStdout();
    int status = ended_with([] { fatal_error(1); });
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // The message is printed with its own leading blanks, which explains the wide gap after the
    // equals sign.
    EXPECT_EQ(out, "FATAL ERROR - 1 - PROGRAM TERMINATED\nError =       FILE SYSTEM ERROR- Application Aborted\n\n");
    EXPECT_EQ(window_table[1].bottom, 0);  // the screen was given back
}

class ErrorLog : public Messages {
protected:
    void SetUp() override {
        Messages::SetUp();
        // The process number keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("tallyon-log-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // The old directory is restored first, so the process is not standing in the one being
        // removed.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        Messages::TearDown();
    }
    std::filesystem::path dir_, old_;
};

TEST_F(ErrorLog, OffWritesNothing) {
    keys("{Enter}");
    show_error(10);
    EXPECT_FALSE(std::filesystem::exists("error.log"));
}

TEST_F(ErrorLog, OnAppendsOneLinePerError) {
    error_log_enabled = true;
    // The status stays at 3 across both errors, so it follows the slash in both log lines.
    last_table_status = 3;
    // Each error window uses up one {Enter}.
    keys("{Enter}{Enter}");
    show_error(10);
    show_error(33);
    std::ifstream log("error.log");
    std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "ERROR:10 / 3  INVALID DATE - Must be MM/DD/YY -or- MMDDYY Thu Jan 07 10:15:00 1993\n"
                   "ERROR:33 / 3  CUSTOMER NOT FOUND Thu Jan 07 10:15:00 1993\n");
}

}  // namespace
