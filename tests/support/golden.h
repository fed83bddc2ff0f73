// The expected report texts of tests/golden (see its README for the notation).
#pragma once

#include <string>
#include <vector>

// The file as it stands.
std::string golden_text(const std::string& name);
// The bytes a *.printer.txt file stands for.
std::string golden_printer_bytes(const std::string& name);
// The pages of a *.screen.txt file: the body window's 22 rows at each key wait, each row
// padded to its 80 columns.
std::vector<std::vector<std::string>> golden_screen_pages(const std::string& name);
