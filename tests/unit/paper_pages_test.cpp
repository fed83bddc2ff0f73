// The pages a printer makes of the bytes it is sent, as the PDF files lay them out.
#include "platform/paper_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::vector<Lines> lines_of(const std::vector<PaperPage>& pages) {
    std::vector<Lines> all;
    for (const PaperPage& page : pages) all.push_back(page.lines);
    return all;
}

TEST(PaperPages, LineEndsCarriageReturnsAndFormFeedsMoveTheCarriageAsOnAPrinter) {
    const struct {
        const char* bytes;
        std::vector<Lines> pages;
    } cases[] = {
        {"", {}},
        {"\r\n\n\f\r", {{}}},  // a form feed ejects the page, empty or not
        {"ONE\n\rTWO\n\r", {{"ONE", "TWO"}}},
        {"\n\n\rTHIRD\n\r", {{"", "", "THIRD"}}},
        {"A\nB\rC", {{"A", "CB"}}},                   // a line feed keeps the column
        {"ABCDEF\rxy\n\r", {{"xyCDEF"}}},             // a carriage return goes back over the line
        {"P1   \n\r  \f\rP2\f\r", {{"P1"}, {"P2"}}},  // trailing blanks, the empty page after the last form feed
        {"P1\f\f\rP3", {{"P1"}, {}, {"P3"}}},         // a page with nothing on it between two form feeds
        {"  \f\r  ", {{}}},
        {"AB\fCD", {{"AB"}, {"  CD"}}},  // a form feed keeps the column too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(lines_of(paper_pages(c.bytes, 0)), c.pages);
    }
}

// Every byte but the three that move the carriage is its code page 437 glyph, as the screen
// shows it: 1 is a smiling face, 179 a vertical line, 0 a blank.
TEST(PaperPages, EveryOtherByteIsItsCodePage437Glyph) {
    const struct {
        std::string bytes;
        const char* utf8;
    } cases[] = {
        {"\x01\x03\x10", "\u263A\u2665\u25BA"},
        {"\xB3\xC4\xDA\xBF\xC0\xD9", "\u2502\u2500\u250C\u2510\u2514\u2518"},
        {"\xC9\xCD\xBB\xB0\xDB", "\u2554\u2550\u2557\u2591\u2588"},
        {"\x81\x82\xE1\x9C", "\u00FC\u00E9\u00DF\u00A3"},
        {std::string("A\0B", 3), "A B"},
        {"\t\x08\x1B", "\u25CB\u25D8\u2190"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(lines_of(paper_pages(c.bytes, 0)), std::vector<Lines>{{c.utf8}});
    }
}

// A line feed past the 66th line starts the next sheet; forms of a given length are a page
// each, and the line ends that close the last form leave no page behind.
TEST(PaperPages, SheetsOf66LinesAndFormsOfTheirOwnLength) {
    std::string sheets;
    for (int line = 1; line <= 70; ++line) sheets.append("L").append(std::to_string(line)).append("\n\r");
    std::vector<PaperPage> pages = paper_pages(sheets, 0);
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[0].lines.size(), 66u);
    EXPECT_EQ(pages[0].lines[65], "L66");
    EXPECT_EQ(pages[1].lines, (Lines{"L67", "L68", "L69", "L70"}));

    std::string forms;
    for (int form = 1; form <= 3; ++form) forms += "\n\n  FORM " + std::to_string(form) + std::string(40, '\n') + "\r";
    pages = paper_pages(forms, 42);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t form = 0; form < 3; ++form)
        EXPECT_EQ(pages[form].lines, (Lines{"", "", "  FORM " + std::to_string(form + 1)})) << "form " << form + 1;
}

TEST(PaperPages, OnlyPagesWithACharacterOtherThanABlankHoldText) {
    EXPECT_FALSE(pages_have_text(paper_pages("\r\n \n\f  \f", 0)));
    EXPECT_TRUE(pages_have_text(paper_pages("\r\n \n\f .\f", 0)));
    EXPECT_TRUE(pages_have_text(paper_pages("\xFF", 0)));  // a no-break space is a character of its own
}

}  // namespace
