// Pages of printed text as a PDF document, drawn with cairo's PDF surface in DejaVu Sans
// Mono, which cairo embeds as a subset TrueType font with a map back to the characters, so
// that the text can be found, copied and extracted again.
//
// The type is as large as lets 80 columns and 66 lines fit the paper inside half-inch
// margins, its lines spread evenly down the page, so that each line of a page stands where
// a printer would put it.
#pragma once

#include <string>
#include <vector>

#include "platform/paper_pages.h"

enum class PdfPaper { letter, a4 };

struct PdfDescription {
    std::string title;
    std::string author;
    std::string created;  // local time, "1993-01-07T10:15:00"
};

// The document's bytes in *pdf, or false with what went wrong in *problem (the font not
// found, cairo's own status).
bool make_pdf_document(const std::vector<PaperPage>& pages, PdfPaper paper, const PdfDescription& description,
                       std::string* pdf, std::string* problem);
