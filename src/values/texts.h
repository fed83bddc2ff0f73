// Texts as the screens handle them: typed words and keys compared with letters in either
// case, and texts copied into fields cut to the field's size.
#pragma once

#include <cstddef>

bool same_text_ignoring_case(const char* a, const char* b);
// Copies at most size - 1 characters and terminates.
void copy_text(char* to, size_t size, const char* from);
