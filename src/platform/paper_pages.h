// The pages a printer makes of the bytes it is sent, for destinations that lay them out
// themselves (PDF files): a line feed moves down a line, a carriage return back to the
// first column, a form feed to the top of the next page; every other byte is a character
// of code page 437 in the column where the carriage stands, as the screen shows it.
#pragma once

#include <string>
#include <vector>

// A sheet holds 66 lines, as 11 inches of paper at 6 lines an inch: a line feed past the
// last one starts the next sheet, as continuous paper runs on.
constexpr int PAPER_PAGE_LINES = 66;

struct PaperPage {
    // UTF-8, from the top line down to the last that holds text, without trailing blanks.
    std::vector<std::string> lines;
};

// The pages of the bytes. form_lines above 0 makes each form of that many lines a page
// (pre-printed forms, sent without form feeds). A last page that holds nothing but blanks,
// left by the form feed that ended the page before it, is no page.
std::vector<PaperPage> paper_pages(const std::string& bytes, int form_lines);

// Whether the pages carry any character other than a blank.
bool pages_have_text(const std::vector<PaperPage>& pages);
