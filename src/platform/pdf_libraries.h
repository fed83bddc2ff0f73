// The calls of cairo, fontconfig and FreeType that make the PDF files, made through the
// libraries loaded when the first PDF file is made (platform/loaded_library.h).
#pragma once

#include <string>

// Empty when the three libraries are there; else the loader's reason for the first one
// that is not, and no PDF file can be made.
std::string pdf_libraries_problem();
