// Finding files the way the program's configuration is found, and where the program is.
#pragma once

#include <string>

// The name in the current directory when it is there, else in the first directory of
// PATH that holds it; empty when none does.
std::string find_on_path(const std::string& name);

// The current directory as an absolute path; "." when it cannot be told.
std::string current_directory();
