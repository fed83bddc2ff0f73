// Runs of tallyon-books and tallyon-setup for the end-to-end tests, with what they wrote on
// their outputs.
#pragma once

#include <string>

struct ToolRun {
    int status;
    std::string out, err;
};

// A path as one word of a shell command.
std::string shell_word(const std::string& text);
// tallyon-books with these arguments, already words of a shell command line, in an
// environment of assignments ("LC_ALL=de_DE.UTF-8"); with fake_time (faketime's form,
// e.g. "@2026-12-20 10:15:00") the clock is faked for the tool.
ToolRun run_books_tool(const std::string& arguments, const std::string& environment = "",
                       const std::string& fake_time = "");
// tallyon-setup in the same way.
ToolRun run_setup_tool(const std::string& arguments, const std::string& environment = "",
                       const std::string& fake_time = "");
// The whole of a file; "" when there is none.
std::string file_text(const std::string& path);
