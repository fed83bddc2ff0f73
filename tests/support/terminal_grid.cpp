/*
 * Turns a captured terminal screen into a grid of cells and translates their colours into PC
 * attributes. parse_terminal_capture passes once over the bytes with a pen that holds the current
 * attributes: skip_escape steps over each escape sequence, apply_sgr changes the pen by those that
 * set graphic rendition, and a glyph inside the grid is stored with a copy of the pen. The parser
 * counts rows and columns from 0, the reading methods from 1. pc_attribute works on a finished
 * cell and leaves the mapping of each colour to pc_colour.
 */
#include "terminal_grid.h"

#include <cstdlib>
#include <optional>

namespace {

// Splits "1;38;5;200" (a colon starts a sub-parameter, which only the style of an
// underline uses) into numbers; an empty parameter is 0.
std::vector<int> sgr_parameters(const std::string& text) {
    // The loop runs at least once, so an empty text gives {0} and a bare ESC[m resets the pen like
    // ESC[0m.
    std::vector<int> values;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(';', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        values.push_back(std::atoi(part.substr(0, part.find(':')).c_str()));
        if (end == std::string::npos) return values;
        start = end + 1;
    }
}

// "38;5;n" or "38;2;r;g;b" after position i; returns the colour and moves i past it.
int extended_colour(const std::vector<int>& p, size_t* i) {
    // The bound keeps a cut-off sequence from being read past its end. For {38, 5, 200} with i =
    // 0, i becomes 2 and 200 is returned; the caller's ++i then goes on behind it.
    if (*i + 2 < p.size() && p[*i + 1] == 5) {
        *i += 2;
        return p[*i];
    }
    if (*i + 4 < p.size() && p[*i + 1] == 2) {
        int rgb = (p[*i + 2] << 16) | (p[*i + 3] << 8) | p[*i + 4];
        *i += 4;
        return 0x1000000 | rgb;  // true colour, beyond every palette number
    }
    return -1;
}

void apply_sgr(const std::string& text, TerminalCell* pen) {
    std::vector<int> p = sgr_parameters(text);
    for (size_t i = 0; i < p.size(); ++i) {
        int code = p[i];
        if (code == 0)
            *pen = TerminalCell{};
        else if (code == 1)
            pen->bold = true;
        else if (code == 22)
            pen->bold = false;
        else if (code == 4)
            pen->underline = true;
        else if (code == 24)
            pen->underline = false;
        else if (code == 5 || code == 6)
            pen->blink = true;
        else if (code == 25)
            pen->blink = false;
        else if (code == 7)
            pen->reverse = true;
        else if (code == 27)
            pen->reverse = false;
        else if (code >= 30 && code <= 37)
            pen->fg = code - 30;
        else if (code == 38)
            pen->fg = extended_colour(p, &i);
        else if (code == 39)
            pen->fg = -1;
        else if (code >= 40 && code <= 47)
            pen->bg = code - 40;
        else if (code == 48)
            pen->bg = extended_colour(p, &i);
        else if (code == 49)
            pen->bg = -1;
        else if (code >= 90 && code <= 97)
            pen->fg = code - 90 + 8;
        else if (code >= 100 && code <= 107)
            pen->bg = code - 100 + 8;
    }
}

size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Moves past an escape sequence that starts at i; gives its parameters when it sets
// graphic rendition.
size_t skip_escape(const std::string& s, size_t i, std::optional<std::string>* sgr) {
    // The caller uses one optional for all sequences; without the reset an earlier rendition would
    // be applied again.
    sgr->reset();
    if (i + 1 >= s.size()) return s.size();
    if (s[i + 1] == '[') {
        // Parameter bytes lie below 0x40, so the first byte from there on ends the sequence:
        // ESC[1;31m hands out "1;31". An unfinished one gives a position past the end, which stops
        // the caller's loop.
        size_t end = i + 2;
        while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x40) ++end;
        if (end < s.size() && s[end] == 'm') *sgr = s.substr(i + 2, end - i - 2);
        return end + 1;
    }
    if (s[i + 1] == ']') {  // operating system command, ended by BEL or ESC backslash
        size_t end = s.find_first_of("\a\x1b", i + 2);
        if (end == std::string::npos) return s.size();
        return s[end] == '\a' ? end + 1 : end + 2;
    }
    return i + 2;
}

}  // namespace

const TerminalCell& TerminalGrid::at(int row, int col) const {
    static const TerminalCell blank;
    if (row < 1 || row > rows || col < 1 || col > cols) return blank;
    return cells[size_t((row - 1) * cols + (col - 1))];
}

std::string TerminalGrid::row_text(int row) const {
    std::string text;
    for (int col = 1; col <= cols; ++col) text += at(row, col).glyph;
    return text;
}

TerminalGrid parse_terminal_capture(const std::string& capture, int rows, int cols) {
    TerminalGrid grid;
    grid.rows = rows;
    grid.cols = cols;
    grid.cells.assign(size_t(rows * cols), TerminalCell{});
    TerminalCell pen;  // tmux carries the attributes on from one line to the next
    int row = 0, col = 0;
    std::optional<std::string> sgr;
    for (size_t i = 0; i < capture.size();) {
        char c = capture[i];
        if (c == '\x1b') {
            i = skip_escape(capture, i, &sgr);
            if (sgr) apply_sgr(*sgr, &pen);
            continue;
        }
        if (c == '\n') {
            ++row;
            col = 0;
            ++i;
            continue;
        }
        size_t length = utf8_length(static_cast<unsigned char>(c));
        if (row < rows && col < cols) {
            TerminalCell& cell = grid.cells[size_t(row * cols + col)];
            // The pen's own glyph is a blank, so the glyph must be set after the copy.
            cell = pen;
            cell.glyph = capture.substr(i, length);
        }
        // Counted even outside the grid, so the surplus of a long line is dropped and does not
        // wrap.
        ++col;
        i += length;
    }
    return grid;
}

int pc_colour(int terminal_colour) {
    int c = terminal_colour & 15;
    return (c & 8) | ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
}

int pc_attribute(const TerminalCell& cell) {
    // Defaults are replaced first, since pc_colour would mask -1 to 15. Bold 7 on 4 becomes 15 on
    // 1, thus 0x1F; the background keeps three bits because bit 7 means blinking.
    int fg = cell.fg < 0 ? 7 : cell.fg;
    int bg = cell.bg < 0 ? 0 : cell.bg;
    if (cell.bold && fg < 8) fg += 8;
    return (cell.blink ? 0x80 : 0) | (pc_colour(bg & 7) << 4) | pc_colour(fg);
}
