// Finding files the way the program's configuration is found.
#pragma once

#include <string>

// The name in the current directory when it is there, else in the first directory of
// PATH that holds it; empty when none does.
std::string find_on_path(const std::string& name);
