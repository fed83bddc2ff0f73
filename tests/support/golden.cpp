#include "golden.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

const char* const KEY_WAIT_MARK = "<key wait>";

}  // namespace

std::string golden_text(const std::string& name) {
    std::ifstream in(std::filesystem::path(TALLYON_SOURCE_DIR) / "tests" / "golden" / name, std::ios::binary);
    EXPECT_TRUE(in) << "no golden file " << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ^M a carriage return, ^L a form feed, "$" and the line end a line feed; the file's last
// line end closes a last line without "$".
std::string golden_printer_bytes(const std::string& name) {
    std::string visible = golden_text(name);
    std::string bytes;
    for (size_t i = 0; i < visible.size(); ++i) {
        char c = visible[i];
        char next = i + 1 < visible.size() ? visible[i + 1] : '\0';
        if (c == '^' && (next == 'M' || next == 'L')) {
            bytes += next == 'M' ? '\r' : '\f';
            ++i;
        } else if (c == '$' && next == '\n') {
            bytes += '\n';
            ++i;
        } else if (c == '\n' && i + 1 == visible.size()) {
            break;
        } else {
            EXPECT_NE(c, '\n') << name << ": a line that does not end in $ at offset " << i;
            bytes += c;
        }
    }
    return bytes;
}

std::vector<std::vector<std::string>> golden_screen_pages(const std::string& name) {
    std::string text = golden_text(name);
    std::vector<std::vector<std::string>> pages(1);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == KEY_WAIT_MARK) {
            pages.emplace_back();
            continue;
        }
        line.resize(80, ' ');
        pages.back().push_back(line);
    }
    pages.pop_back();
    return pages;
}
