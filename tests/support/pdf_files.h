// PDF files read back with poppler's tools (poppler-utils), and the texts they are to give
// back, for the tests of the PDF printer.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// For as long as it lives, print jobs go to PDF files in a folder (TALLYON_PRINTER=pdf:...)
// instead of the tests' capture, which comes back (with an empty sink) afterwards.
class PrintingToPdf {
public:
    PrintingToPdf(const std::filesystem::path& folder, std::string* sink);
    ~PrintingToPdf();
    PrintingToPdf(const PrintingToPdf&) = delete;
    PrintingToPdf& operator=(const PrintingToPdf&) = delete;

private:
    std::string* sink_;
};

// The lines of each page of a text: without trailing blanks, and without the lines that
// hold nothing, which pdftotext does not give back one for one (it puts at most five line
// ends between two lines of text, however far apart they stand).
using PageTexts = std::vector<std::vector<std::string>>;

// What `pdftotext -layout` gives back of each page, told the width of a column and where
// the text area begins, so that every character stands in the column it was printed in.
PageTexts pdf_page_texts(const std::filesystem::path& file, bool a4 = false);
// The same of the bytes sent to a printer: a page ends at a form feed, or, with forms,
// after every form_lines line feeds; carriage returns left out, code page 437 as UTF-8; a
// last page without text is no page.
PageTexts printed_page_texts(const std::string& bytes, int form_lines = 0);

// The output of a command line run by the shell ("" when it wrote nothing).
std::string command_output(const std::string& command);
// pdfinfo with ISO dates, and pdffonts, of the file.
std::string pdf_info(const std::filesystem::path& file);
std::string pdf_fonts(const std::filesystem::path& file);
// The number of pages pdfinfo counts.
int pdf_page_count(const std::filesystem::path& file);
// The names in a folder, sorted, hidden ones included.
std::vector<std::string> names_in(const std::filesystem::path& folder);
// The first page rendered at 50 dots an inch into the build tree's tests/artefacts, as
// name.png, for a person to look at; the PNG's path, or "" when pdftoppm failed.
std::filesystem::path keep_first_page_as_png(const std::filesystem::path& file, const std::string& name);
