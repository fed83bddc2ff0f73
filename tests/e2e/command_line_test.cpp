// The commands' own arguments: --version and --help everywhere, and the program, which
// takes no arguments, refusing any other before it touches the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "books_tool.h"
#include "data_dir.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

// A command of this build in an empty directory of its own, its input empty.
ToolRun run_in_empty_directory(const std::string& program, const std::string& arguments, bool* left_nothing) {
    // The process id in the name keeps test processes running side by side out of each other's
    // directory. The two output files sit beside the directory, not in it, so that they don't
    // count as something the program left behind.
    const fs::path dir = fs::temp_directory_path() / ("tallyon-args-" + std::to_string(getpid()));
    const std::string out = dir.string() + ".out", err = dir.string() + ".err";
    // A directory left over from an earlier process with the same id would spoil the emptiness
    // check, so it is cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    ToolRun run;
    // The paths are quoted for the shell but the arguments are not, so "export DIR OUT --help"
    // reaches the program as four words.
    run.status = run_command("cd " + shell_word(dir.string()) + " && " + shell_word(built_program(program)) + " " +
                             arguments + " </dev/null >" + shell_word(out) + " 2>" + shell_word(err));
    run.out = file_text(out);
    run.err = file_text(err);
    *left_nothing = fs::is_empty(dir);
    // These two lie outside the directory, so removing the directory would not take them along.
    fs::remove(out);
    fs::remove(err);
    fs::remove_all(dir);
    return run;
}

TEST(CommandLine, EveryCommandGivesItsVersion) {
    for (const std::string program : {"tallyon", "tallyon-setup", "tallyon-books"}) {
        bool left_nothing = false;
        ToolRun run = run_in_empty_directory(program, "--version", &left_nothing);
        EXPECT_EQ(run.status, 0) << program;
        EXPECT_EQ(run.out, program + " " + TALLYON_VERSION + "\n");
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(left_nothing) << program;
    }
}

TEST(CommandLine, EveryCommandAndSubcommandHasHelp) {
    const struct {
        std::string program, arguments, starts;
    } cases[] = {
        {"tallyon", "--help", "usage: tallyon\n"},
        {"tallyon-setup", "--help", "usage: tallyon-setup DIR --company \"NAME\" [--demo | --bills N] [--books URI]\n"},
        {"tallyon-books", "--help", "usage: tallyon-books COMMAND DIR ...\n"},
        {"tallyon-books", "backup --help", "usage: tallyon-books backup DIR [FILE] [--keep N]\n"},
        {"tallyon-books", "restore --help", "usage: tallyon-books restore DIR FILE\n"},
        {"tallyon-books", "check --help", "usage: tallyon-books check DIR [--repair]\n"},
        {"tallyon-books", "export DIR OUT --help",
         "usage: tallyon-books export DIR OUTDIR [--from DATE] [--to DATE] [--aging DATE]\n"},
    };
    for (const auto& c : cases) {
        bool left_nothing = false;
        ToolRun run = run_in_empty_directory(c.program, c.arguments, &left_nothing);
        EXPECT_EQ(run.status, 0) << c.program << " " << c.arguments;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; text before the usage line gives npos and fails.
        EXPECT_EQ(run.out.rfind(c.starts, 0), 0u) << run.out;
        // More than 100 characters must follow the usage line, so a help text of that line alone
        // fails.
        EXPECT_GT(run.out.size(), c.starts.size() + 100) << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(left_nothing) << c.program << " " << c.arguments;
    }
}

TEST(CommandLine, TheProgramRefusesAnyOtherArgumentBeforeItStarts) {
    // Where there are two arguments, the second column says which one is named: "--help --version"
    // is refused for its second word and "-v --help" for its first, so --help and --version work
    // only when they stand alone.
    const struct {
        std::string arguments, unexpected;
    } cases[] = {{"--frobnicate", "--frobnicate"},
                 {"demo", "demo"},
                 {"--help --version", "--version"},
                 {"-v --help", "-v"},
                 {"--version demo", "demo"}};
    for (const auto& [arguments, unexpected] : cases) {
        bool left_nothing = false;
        ToolRun run = run_in_empty_directory("tallyon", arguments, &left_nothing);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.err, "tallyon: unexpected argument " + unexpected +
                               "; the program takes none\n"
                               "Try 'tallyon --help'.\n");
        EXPECT_EQ(run.out, "") << "nothing of a screen or a key script";
        EXPECT_TRUE(left_nothing);
    }
}

// On a terminal too, the refusal leaves the terminal as it was: no screen is set up.
TEST(CommandLine, TheRefusalOnATerminalLeavesTheTerminalAlone) {
    DataDir data;
    TmuxOptions options = program_in(data);
    options.command.push_back("--frobnicate");
    TmuxSession tm(options);
    // The exit status is there to read only once the program has ended.
    ASSERT_TRUE(tm.wait_exit());
    EXPECT_EQ(tm.exit_status(), 2);
    // The message is searched for within the screen, not compared with all of it, since a terminal
    // shows more than the program's error output.
    EXPECT_NE(tm.screen().find("tallyon: unexpected argument --frobnicate; the program takes none"), std::string::npos)
        << tm.screen();
    EXPECT_EQ(tm.screen().find("Press Any Key"), std::string::npos);
    // The program was started in this data directory, so a printer file opened before the refusal
    // would show up here.
    EXPECT_FALSE(fs::exists(data.path() / "PRINTER.TXT"));
}

}  // namespace
