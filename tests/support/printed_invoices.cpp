/*
 * Cuts printed text into pages at the page end mark, keeps those with the full number of lines,
 * and reads the invoice's number, page, amount and total mark from their labels. A second step
 * looks through these pages for an unbroken run that makes up one bill's invoice. Since incomplete
 * pages are dropped first, a cut page shows there as a gap in the numbering.
 */
#include "printed_invoices.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int PAGE_LINES = 59;
const std::string PAGE_END = "\f\r";
const std::string LINE_END = "\n\r";

// Line ends stand between lines, so the count begins at 1: a full page of 59 lines holds 58 of
// them.
int lines_of(const std::string& page) {
    int lines = 1;
    for (size_t at = page.find(LINE_END); at != std::string::npos; at = page.find(LINE_END, at + LINE_END.size()))
        ++lines;
    return lines;
}

// The text after a label, up to the end of its line, without blanks around it.
std::string after(const std::string& page, const std::string& label) {
    // The first place where the label stands counts. A missing label gives "", which whole_pages
    // turns into number 0.
    size_t at = page.find(label);
    if (at == std::string::npos) return "";
    at += label.size();
    size_t end = page.find(LINE_END, at);
    std::string text = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

}  // namespace

std::vector<PrintedPage> whole_pages(const std::string& printed) {
    std::vector<PrintedPage> pages;
    size_t start = 0;
    // Text after the last page end mark is never looked at, so a page still being printed is left
    // out whatever its length.
    for (size_t end; (end = printed.find(PAGE_END, start)) != std::string::npos; start = end + PAGE_END.size()) {
        const std::string page = printed.substr(start, end - start);
        if (lines_of(page) != PAGE_LINES) continue;
        PrintedPage read;
        read.bill = std::atol(after(page, "INVOICE NO.:").c_str());
        read.page = std::atoi(after(page, "PAGE:").c_str());
        read.last = page.find("INVOICE TOTAL:") != std::string::npos;
        read.amount = after(page, "INVOICE AMOUNT:");
        pages.push_back(read);
    }
    return pages;
}

bool holds_whole_invoice(const std::vector<PrintedPage>& pages, long bill, double amount) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", amount);
    // Every page 1 of the bill is tried as a start, as an invoice may have been begun more than
    // once. With pages 1, 1, 2 the first try breaks off at the second page 1, and the next try
    // goes through.
    for (size_t first = 0; first < pages.size(); ++first) {
        if (pages[first].bill != bill || pages[first].page != 1) continue;
        for (size_t at = first; at < pages.size(); ++at) {
            const PrintedPage& page = pages[at];
            // The amount is compared as text with two decimals, so 190 must have been printed as
            // "190.00".
            if (page.bill != bill || page.page != int(at - first) + 1 || page.amount != expected) break;
            if (page.last) return true;
        }
    }
    return false;
}
