// Comparing texts the way the screens compare typed words and keys: letters in either case.
#pragma once

bool same_text_ignoring_case(const char* a, const char* b);
