// PDF documents of printed pages, read back with poppler's tools.
#include "platform/pdf_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "books_tool.h"
#include "pdf_files.h"
#include "platform/cp437.h"

namespace fs = std::filesystem;

namespace {

class PdfDocument : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        folder_ = fs::temp_directory_path() /
                  ("tallyon-pdf-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The pages as a PDF file of the folder.
    fs::path made(const std::vector<PaperPage>& pages, PdfPaper paper = PdfPaper::letter,
                  const PdfDescription& description = {"A title", "An author", "1993-01-07T10:15:00"}) {
        std::string pdf, problem;
        EXPECT_TRUE(make_pdf_document(pages, paper, description, &pdf, &problem)) << problem;
        const fs::path file = folder_ / ("made-" + std::to_string(files_++) + ".pdf");
        std::ofstream(file, std::ios::binary) << pdf;
        return file;
    }

    fs::path folder_;
    int files_ = 0;
};

struct Box {
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
    std::string word;
};

// The words of the first page with their boxes, as pdftotext -bbox gives them.
std::vector<Box> word_boxes(const fs::path& file) {
    const std::string html = command_output("pdftotext -bbox -f 1 -l 1 " + shell_word(file.string()) + " -");
    std::vector<Box> boxes;
    for (size_t at = 0; (at = html.find("<word ", at)) != std::string::npos; ++at) {
        Box box;
        char word[256] = "";
        if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]",
                        &box.x_min, &box.y_min, &box.x_max, &box.y_max, word) == 5) {
            box.word = word;
            boxes.push_back(box);
        }
    }
    return boxes;
}

PaperPage page_of(std::vector<std::string> lines) { return PaperPage{std::move(lines)}; }

// 80 columns and 66 lines inside half-inch margins, in type as large as lets both fit: on
// Letter the lines fill the height, on A4 the columns fill the width.
TEST_F(PdfDocument, EightyColumnsAndSixtySixLinesFitThePaperInsideHalfInchMargins) {
    std::vector<std::string> lines(66);
    lines[0] = "TOP" + std::string(76, '-') + "R";
    lines[65] = "BOTTOM";
    const struct {
        PdfPaper paper;
        double width, height;
        const char* size;
    } cases[] = {
        {PdfPaper::letter, 612, 792, "612 x 792 pts (letter)"},
        {PdfPaper::a4, 595.276, 841.89, "595.276 x 841.89 pts (A4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const fs::path file = made({page_of(lines)}, c.paper);
        EXPECT_NE(pdf_info(file).find("Page size:       " + std::string(c.size)), std::string::npos) << pdf_info(file);
        std::vector<Box> boxes = word_boxes(file);
        ASSERT_EQ(boxes.size(), 2u);
        const Box& top = boxes[0];
        const Box& bottom = boxes[1];
        EXPECT_EQ(top.word, lines[0]);
        EXPECT_EQ(bottom.word, "BOTTOM");
        EXPECT_NEAR(top.x_min, 36, 0.01);
        EXPECT_LE(top.x_max, c.width - 36 + 0.01);
        EXPECT_LE(bottom.y_max, c.height - 36 + 0.01);
        EXPECT_GT(top.y_max, 36);
        if (c.paper == PdfPaper::letter)
            EXPECT_NEAR(bottom.y_max, c.height - 36, 0.5);
        else
            EXPECT_NEAR(top.x_max, c.width - 36, 0.5);
    }
}

// Every byte a printer prints, as the screen shows it, comes back out of the file; pdftotext
// gives the no-break space (255) back as a blank, as it gives every blank.
TEST_F(PdfDocument, EveryCharacterOfCodePage437ComesBackAsItsText) {
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    std::string bytes;
    for (int c = 1; c < 256; ++c)
        if (c != '\n' && c != '\r' && c != '\f' && c != ' ') bytes += char(c);
    for (size_t at = 0; at < bytes.size(); at += 64) {
        std::string line = cp437_to_utf8(bytes.substr(at, 64));
        lines.push_back(line);
        for (size_t nbsp; (nbsp = line.find("\u00A0")) != std::string::npos;) {
            line[nbsp] = ' ';
            line.erase(nbsp + 1, 1);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        expected.push_back(line);
    }
    const fs::path file = made({page_of(lines)});
    EXPECT_EQ(pdf_page_texts(file), PageTexts{expected});
}

// The text is in a real font, embedded as a subset with a map back to the characters: no
// Type 3 glyphs, which no tool can read as text.
TEST_F(PdfDocument, TheFontIsDejaVuSansMonoEmbeddedAsATrueTypeSubset) {
    const fs::path file = made({page_of({"INVOICE NO.: 104", "\u2554\u2550\u2557 \u00E9\u00DF\u00B1"})});
    const std::string fonts = pdf_fonts(file);
    EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
    int listed = 0;
    std::istringstream in(fonts);
    std::string line;
    for (int row = 0; std::getline(in, line); ++row) {
        if (row < 2) continue;  // the heading and its rule
        ++listed;
        EXPECT_NE(line.find("DejaVuSansMono"), std::string::npos) << line;
        EXPECT_NE(line.find("TrueType"), std::string::npos) << line;
        EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << "embedded, subset, mapped: " << line;
    }
    EXPECT_GE(listed, 1) << fonts;
}

TEST_F(PdfDocument, TheDocumentCarriesItsTitleAuthorAndCreationDateAndEveryPage) {
    const fs::path file = made({page_of({"ONE"}), page_of({}), page_of({"", "THREE"})}, PdfPaper::letter,
                               {"Invoice 104 of 1993-01-04", "Harbor Light Services", "1993-01-07T10:15:00"});
    const std::string info = pdf_info(file);
    EXPECT_NE(info.find("Title:           Invoice 104 of 1993-01-04\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Harbor Light Services\n"), std::string::npos) << info;
    EXPECT_NE(info.find("CreationDate:    1993-01-07T10:15:00"), std::string::npos) << info;
    EXPECT_EQ(pdf_page_count(file), 3);
    EXPECT_EQ(pdf_page_texts(file), (PageTexts{{"ONE"}, {}, {"THREE"}}));
}

}  // namespace
