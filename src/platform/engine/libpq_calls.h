// The program's calls of libpq, made through the library loaded when the books are first
// looked for on a server (platform/loaded_library.h): libpq-fe.h as ever, and why libpq
// cannot be had, for the messages.
#pragma once

#include <libpq-fe.h>

#include <string>

// Empty when libpq is there; else the loader's reason, which every call then stands for:
// no connection is made, no string is read.
const std::string& libpq_problem();
