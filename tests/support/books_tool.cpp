/*
 * Runs a built tool through the shell and collects its exit status and both outputs. The two
 * public runners differ only in the program name they give run_tool, which sends the outputs to
 * temporary files, reads them back and removes them. Paths and the fake time are quoted by
 * shell_word; arguments and environment go in as they are, so the shell splits and expands them.
 */
#include "books_tool.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "data_dir.h"
#include "tmux_session.h"

namespace fs = std::filesystem;

std::string shell_word(const std::string& text) {
    std::string word = "'";
    // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
    // quote added and the word reopened: it's becomes 'it'\''s'.
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

ToolRun run_tool(const std::string& program, const std::string& arguments, const std::string& environment,
                 const std::string& fake_time) {
    static int serial = 0;
    const fs::path out = fs::temp_directory_path() /
                         ("tallyon-tool-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::string command = "env " + environment;
    // Under faketime's preload the sanitizer runtime is no longer first in the library list.
    if (!fake_time.empty())
        command.append(" ASAN_OPTIONS=\"verify_asan_link_order=0:$ASAN_OPTIONS\" FAKETIME_DONT_FAKE_MONOTONIC=1")
            .append(" FAKETIME=")
            .append(shell_word(fake_time))
            .append(" LD_PRELOAD=")
            .append(shell_word(faketime_library()));
    command.append(" ").append(shell_word(built_program(program))).append(" ").append(arguments);
    command.append(" >")
        .append(shell_word(out.string() + ".out"))
        .append(" 2>")
        .append(shell_word(out.string() + ".err"));
    // Braced initializers are evaluated left to right, so the command has ended before its output
    // files are read.
    ToolRun run{run_command(command), file_text(out.string() + ".out"), file_text(out.string() + ".err")};
    fs::remove(out.string() + ".out");
    fs::remove(out.string() + ".err");
    return run;
}

}  // namespace

ToolRun run_books_tool(const std::string& arguments, const std::string& environment, const std::string& fake_time) {
    return run_tool("tallyon-books", arguments, environment, fake_time);
}

ToolRun run_setup_tool(const std::string& arguments, const std::string& environment, const std::string& fake_time) {
    return run_tool("tallyon-setup", arguments, environment, fake_time);
}
