/*
 * Checks how read_configuration fills the global colour scheme, video mode and company code from a
 * BILL.INI file. The fixture builds a temporary tree with a working directory and two PATH
 * directories, and the tests write their files into it, read the configuration and look at the
 * globals. Those globals outlive a test, so the scheme and the video mode are put back to known
 * values before each one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/config.h"
#include "ui/colours.h"

namespace fs = std::filesystem;

namespace {

class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tallyon-ini-" + std::to_string(getpid()));
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "bin1");
        fs::create_directories(root_ / "bin2");
        old_cwd_ = fs::current_path();
        fs::current_path(root_ / "work");
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        // PATH is replaced, not extended, so a BILL.INI in a real PATH directory cannot be found;
        // bin1 stands before bin2.
        setenv("PATH", ((root_ / "bin1").string() + ":" + (root_ / "bin2").string()).c_str(), 1);
        scheme = DEFAULT_COLOURS;
        video_mode = 3;
    }
    void TearDown() override {
        // The process leaves the tree before it is removed, so that later tests start in a
        // directory that still exists.
        fs::current_path(old_cwd_);
        setenv("PATH", old_path_.c_str(), 1);
        fs::remove_all(root_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read; a second write to the same directory replaces the first.
    void write(const fs::path& where, const std::string& text) { std::ofstream(root_ / where / "BILL.INI") << text; }

    fs::path root_, old_cwd_;
    std::string old_path_;
};

TEST_F(Configuration, WithoutAFileTheDefaultsStay) {
    read_configuration();
    EXPECT_EQ(std::memcmp(&scheme, &DEFAULT_COLOURS, sizeof scheme), 0);
    EXPECT_EQ(scheme.C_MENUS, 1);
    EXPECT_EQ(scheme.C_MUTXT, 7);
    EXPECT_EQ(scheme.C_HLTTXT, 14);
    EXPECT_EQ(scheme.C_DSKTOP, 7);
    EXPECT_EQ(scheme.C_ERRORS, 4);
}

TEST_F(Configuration, SeparatorsCaseCommentsAndRepeats) {
    // Values on lines that must not count differ from the defaults, so a line wrongly taken would
    // show: C_HELP stays 5, not 1, and C_EDITTXT stays 15, not 9.
    write("work", "C_MENUS=4\n"
                  "c_select = 2\n"
                  "C_MAINT 6\n"
                  "// C_HELP=1\n"
                  "//C_HDGTXT=9\n"
                  "C_ERRORS\n"
                  "C_REPORT=abc\n"
                  "C_MUTXT= -3x\n"
                  "C_DSKTOP=1\n"
                  "C_DSKTOP=2\n"
                  "C_EDITTXT\t=9\n"
                  "UNKNOWN=5\n"
                  "\n"
                  "COMPANY=XYZ\n");
    read_configuration();
    EXPECT_EQ(scheme.C_MENUS, 4);
    EXPECT_EQ(scheme.C_SELECT, 2);
    EXPECT_EQ(scheme.C_MAINT, 6);
    EXPECT_EQ(scheme.C_HELP, 5);    // comment
    EXPECT_EQ(scheme.C_HDGTXT, 0);  // "//C_HDGTXT" is a token of its own, matching no key
    EXPECT_EQ(scheme.C_ERRORS, 4);  // no value
    EXPECT_EQ(scheme.C_REPORT, 0);  // no digits read as 0
    EXPECT_EQ(scheme.C_MUTXT, -3);
    EXPECT_EQ(scheme.C_DSKTOP, 2);    // the last one wins
    EXPECT_EQ(scheme.C_EDITTXT, 15);  // a tab is no separator: the token matches no key
    EXPECT_STREQ(configured_company_code, "XYZ");
    EXPECT_EQ(video_mode, 3);
}

TEST_F(Configuration, MonitorSetting) {
    const struct {
        const char* text;
        int mode;
    } cases[] = {{"MONITOR=m\n", 7}, {"MONITOR=Mono\n", 7}, {"MONITOR=c\n", 3}, {"MONITOR=x\n", 5}, {"MONITOR\n", 5}};
    for (const auto& c : cases) {
        // Neither monitor setting gives 5, so a 5 left afterwards proves that the line changed
        // nothing.
        video_mode = 5;
        write("work", c.text);
        read_configuration();
        EXPECT_EQ(video_mode, c.mode) << c.text;
    }
}

TEST_F(Configuration, FoundAlongThePathWhenTheCurrentDirectoryHasNone) {
    // Files are added from the last place searched to the first and the earlier ones stay, so each
    // new value shows which place wins.
    write("bin2", "C_MENUS=2\n");
    read_configuration();
    EXPECT_EQ(scheme.C_MENUS, 2);
    write("bin1", "C_MENUS=3\n");
    read_configuration();
    EXPECT_EQ(scheme.C_MENUS, 3);
    write("work", "C_MENUS=4\n");
    read_configuration();
    EXPECT_EQ(scheme.C_MENUS, 4);
}

TEST_F(Configuration, LongLinesAreReadInPieces) {
    // 127 characters, then the rest of the line is a line of its own.
    std::string line = "C_MENUS=4" + std::string(118, ' ') + "C_HELP=2\n";
    write("work", line);
    read_configuration();
    EXPECT_EQ(scheme.C_MENUS, 4);
    EXPECT_EQ(scheme.C_HELP, 2);
}

}  // namespace
