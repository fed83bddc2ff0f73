/*
 * Turns printer bytes into pages by moving a carriage over a growing grid of lines. Line and form
 * feeds close pages through next_page, which trims them with finished and starts again at the top
 * line.
 */
#include "platform/paper_pages.h"

#include "platform/cp437.h"

namespace {

// The page being printed: its lines as code page 437 bytes, and where the carriage stands.
struct Carriage {
    std::vector<std::string> lines;
    size_t line = 0;
    size_t column = 0;
};

PaperPage finished(const std::vector<std::string>& lines) {
    PaperPage page;
    for (const std::string& line : lines) {
        std::string text = cp437_to_utf8(line);
        // On a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased.
        text.erase(text.find_last_not_of(' ') + 1);
        page.lines.push_back(text);
    }
    while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
    return page;
}

// The carriage keeps its column across a line feed and a form feed, as a printer's does.
void put(Carriage* carriage, unsigned char byte) {
    if (carriage->lines.size() <= carriage->line) carriage->lines.resize(carriage->line + 1);
    std::string& line = carriage->lines[carriage->line];
    // Skipped columns become blanks: "AB\nC" puts C in column 2 of the second line. After a
    // carriage return, a new byte replaces the one there.
    if (line.size() <= carriage->column) line.resize(carriage->column + 1, ' ');
    line[carriage->column++] = char(byte);
}

}  // namespace

std::vector<PaperPage> paper_pages(const std::string& bytes, int form_lines) {
    const size_t page_lines = form_lines > 0 ? size_t(form_lines) : size_t(PAPER_PAGE_LINES);
    std::vector<PaperPage> pages;
    Carriage carriage;
    auto next_page = [&] {
        pages.push_back(finished(carriage.lines));
        carriage.lines.clear();
        carriage.line = 0;
    };
    for (unsigned char byte : bytes) {
        if (byte == '\n') {
            // With 66 lines, the 66th line feed moves line from 65 to 66 and ends the page.
            if (++carriage.line == page_lines) next_page();
        } else if (byte == '\r') {
            carriage.column = 0;
        } else if (byte == '\f') {
            next_page();
        } else {
            put(&carriage, byte);
        }
    }
    // Only this remainder is dropped when blank; blank pages ended by a feed stay.
    PaperPage last = finished(carriage.lines);
    if (!last.lines.empty()) pages.push_back(last);
    return pages;
}

bool pages_have_text(const std::vector<PaperPage>& pages) {
    for (const PaperPage& page : pages)
        if (!page.lines.empty()) return true;
    return false;
}
