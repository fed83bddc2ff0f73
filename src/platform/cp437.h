// Code page 437 and Unicode: the glyph of every byte, control range included.
#pragma once

#include <cstdint>
#include <string>

char32_t cp437_to_unicode(unsigned char c);
// The byte whose glyph is u, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t u);
std::string cp437_to_utf8(const std::string& bytes);
void append_utf8(std::string* out, char32_t u);
