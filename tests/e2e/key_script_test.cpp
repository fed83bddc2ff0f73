/*
 * Runs the program without a terminal, feeding it a key script on standard input, and checks its
 * exit status and what it wrote. The script and both outputs are files in the data directory, and
 * the clock is fixed through faketime. Status 0 means the script left the program properly; 3
 * means the keys ran out or a key name was unknown.
 */
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "data_dir.h"
#include "tmux_session.h"

namespace {

struct ScriptRun {
    int status;
    std::string out, err;
};

// Runs the program in the data directory with a key script on standard input.
ScriptRun run_with_script(const DataDir& data, const std::string& script) {
    // The inner braces close the script file, so it is complete on disk before the program reads
    // it.
    const std::string dir = data.path().string();
    { std::ofstream(dir + "/keys.txt") << script; }
    ScriptRun run;
    // Under faketime's preload the sanitizer runtime is no longer first in the library list.
    run.status = run_command("cd '" + dir +
                             "' && ASAN_OPTIONS=\"verify_asan_link_order=0:$ASAN_OPTIONS\" "
                             "FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME='" +
                             FIXED_CLOCK + "' LD_PRELOAD='" + faketime_library() + "' '" + built_program("tallyon") +
                             "' <keys.txt >out.txt 2>err.txt");
    auto slurp = [&](const char* name) {
        std::ifstream in(dir + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    run.out = slurp("out.txt");
    run.err = slurp("err.txt");
    return run;
}

TEST(KeyScript, DumpsTheScreenWhereTheScriptAsks) {
    DataDir data;
    // The "x" passes the title screen, the dump catches the main menu, and "X" leaves.
    ScriptRun run = run_with_script(data, "x\n{Dump}\nX");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("BILLING MAIN MENU"), std::string::npos);
    EXPECT_NE(run.out.find(" Harbor Light Services"), std::string::npos);
    EXPECT_NE(run.out.find("Thank You for using TALLYON"), std::string::npos);
    EXPECT_LT(run.out.find("BILLING MAIN MENU"), run.out.find("Thank You"));
}

TEST(KeyScript, AttributeDumpIsTwoHexDigitsACell) {
    DataDir data;
    ScriptRun run = run_with_script(data, "{DumpAttr}xX");
    EXPECT_EQ(run.status, 0);
    std::string first = run.out.substr(0, run.out.find('\n'));
    // 80 columns at two digits a cell make 160 characters.
    EXPECT_EQ(first.size(), 160u);
    EXPECT_EQ(first.substr(0, 2), "70");
}

TEST(KeyScript, RunningOutOfKeysEndsWithItsOwnStatus) {
    DataDir data;
    // One key is not enough to leave the program, so it still wants input when the script ends.
    ScriptRun run = run_with_script(data, " ");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("ran out of keys"), std::string::npos);
}

TEST(KeyScript, AnUnknownKeyNameIsRefused) {
    DataDir data;
    ScriptRun run = run_with_script(data, "{Frobnicate}");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("{Frobnicate}"), std::string::npos);
}

}  // namespace
