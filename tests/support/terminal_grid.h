// The screen of a terminal as tmux captures it with escape sequences (capture-pane -e),
// parsed into a grid of cells with their glyph and colours, for colour assertions.
#pragma once

#include <string>
#include <vector>

struct TerminalCell {
    std::string glyph = " ";  // UTF-8; every glyph takes one column
    int fg = -1;              // terminal colour number: 0-7, 8-15 bright, up to 255; -1 default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool underline = false;
};

struct TerminalGrid {
    int rows = 0;
    int cols = 0;
    std::vector<TerminalCell> cells;  // row by row

    // Rows and columns counted from 1; a cell outside the grid reads as a default blank.
    const TerminalCell& at(int row, int col) const;
    std::string row_text(int row) const;  // every glyph of the row, trailing blanks kept
};

// Cells the capture does not reach (tmux leaves untouched cells out) are default blanks.
TerminalGrid parse_terminal_capture(const std::string& capture, int rows, int cols);

// Terminal colours are numbered red-green-blue from bit 0, the PC's blue-green-red.
int pc_colour(int terminal_colour);
// The PC attribute byte a cell shows: default colours read as light grey on black, and
// a bold normal colour as its bright colour, as an 8-colour terminal shows it.
int pc_attribute(const TerminalCell& cell);
