/*
 * Sends print jobs to PDF files for a while, and turns both PDF files and raw printer bytes into
 * comparable lists of lines per page. PDFs are read by running poppler's command line tools
 * through the shell and taking in their output. Both kinds of text are first cut into raw pages
 * and then pass through pages_of, so that blanks and empty lines are treated alike. The column
 * width given to pdftotext is worked out from the paper size.
 */
#include "pdf_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "books_tool.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "platform/printer_capture.h"

namespace fs = std::filesystem;

namespace {

constexpr double MARGIN = 36;
// DejaVu Sans Mono advances 1233/2048 of its size; the type is the largest with which 80
// columns and 66 lines fit inside the margins.
constexpr double ADVANCE = 1233.0 / 2048.0;

struct Paper {
    double width, height;
};

// The tighter of two limits wins. Letter, 612 by 792: across 540 / 80 = 6.75, down 720 / 66 *
// 0.602 = 6.57, so the height decides. A4: across 6.54, down 7.02, so the width decides.
double column_width(Paper paper) {
    const double across = (paper.width - 2 * MARGIN) / 80;
    const double down = (paper.height - 2 * MARGIN) / 66 * ADVANCE;
    return std::min(across, down);
}

// For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// line is erased.
void strip_trailing_blanks(std::string* line) { line->erase(line->find_last_not_of(' ') + 1); }

PageTexts pages_of(const std::vector<std::string>& raw_pages) {
    PageTexts pages;
    for (const std::string& raw : raw_pages) {
        std::vector<std::string> lines;
        size_t at = 0;
        // The comparison lets at equal the size, so an empty last line is looked at too and then
        // dropped; end + 1 goes past the size and ends the loop. A page without text stays in the
        // list as an empty one.
        while (at <= raw.size()) {
            size_t end = raw.find('\n', at);
            if (end == std::string::npos) end = raw.size();
            std::string line = raw.substr(at, end - at);
            strip_trailing_blanks(&line);
            if (!line.empty()) lines.push_back(line);
            at = end + 1;
        }
        pages.push_back(lines);
    }
    return pages;
}

}  // namespace

// The sink is kept by pointer and is written to again after this object is gone, so it must
// outlive it.
PrintingToPdf::PrintingToPdf(const fs::path& folder, std::string* sink) : sink_(sink) {
    printer_capture_off();
    setenv("TALLYON_PRINTER", ("pdf:" + folder.string()).c_str(), 1);
}

PrintingToPdf::~PrintingToPdf() {
    // The open job is ended while TALLYON_PRINTER is still set and before the capture returns, so
    // that it does not end in the sink.
    printer_end_job();
    unsetenv("TALLYON_PRINTER");
    sink_->clear();
    printer_capture(sink_);
}

std::string command_output(const std::string& command) {
    // The pointer's deleter is pclose, which also waits for the command. Its exit status is
    // dropped: a failing command gives just what it wrote on standard output.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "";
    std::string output;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, pipe.get())) > 0;) output.append(block, n);
    return output;
}

PageTexts pdf_page_texts(const fs::path& file, bool a4) {
    const Paper paper = a4 ? Paper{595.276, 841.89} : Paper{612, 792};
    char options[160];
    std::snprintf(options, sizeof options, "-layout -fixed %.4f -x %d -y 0 -W %d -H %d", column_width(paper),
                  int(MARGIN), int(paper.width - MARGIN), int(paper.height));
    std::string text = command_output("pdftotext " + std::string(options) + " " + shell_word(file.string()) + " -");
    // pdftotext ends each page with a form feed, so a page is what stands before one, and text
    // after the last is left out.
    std::vector<std::string> raw;
    for (size_t at = 0, end; (end = text.find('\f', at)) != std::string::npos; at = end + 1)
        raw.push_back(text.substr(at, end - at));
    return pages_of(raw);
}

PageTexts printed_page_texts(const std::string& bytes, int form_lines) {
    std::vector<std::string> raw(1);
    int lines = 0;
    for (char byte : bytes) {
        if (byte == '\r') continue;
        if (byte == '\f') {
            raw.emplace_back();
            continue;
        }
        raw.back() += byte;
        // Lines are counted only when forms are used, and the count runs on over the whole text:
        // with 66 lines a form, line feeds 66 and 132 each begin a new page.
        if (byte == '\n' && form_lines > 0 && ++lines % form_lines == 0) raw.emplace_back();
    }
    PageTexts pages = pages_of(raw);
    for (std::vector<std::string>& page : pages)
        for (std::string& line : page) line = cp437_to_utf8(line);
    // The form feed that ends the last page has already begun another one; it is taken off here.
    // Empty pages further up stay, so page numbers still match.
    if (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

std::string pdf_info(const fs::path& file) { return command_output("pdfinfo -isodates " + shell_word(file.string())); }

std::string pdf_fonts(const fs::path& file) { return command_output("pdffonts " + shell_word(file.string())); }

int pdf_page_count(const fs::path& file) {
    const std::string info = pdf_info(file);
    // The line feed in the search ties the label to the start of a line; the 7 below is the length
    // of label and line feed together.
    const size_t at = info.find("\nPages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 7);
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path keep_first_page_as_png(const fs::path& file, const std::string& name) {
    const fs::path folder = fs::path(TALLYON_BINARY_DIR) / "tests" / "artefacts";
    fs::create_directories(folder);
    const fs::path png = folder / (name + ".png");
    // An old picture is removed first, so that finding the file afterwards proves that this run
    // made it.
    fs::remove(png);
    const std::string command = "pdftoppm -png -r 50 -f 1 -l 1 -singlefile " + shell_word(file.string()) + " " +
                                shell_word((folder / name).string());
    if (std::system(command.c_str()) != 0 || !fs::exists(png)) return "";
    return png;
}
