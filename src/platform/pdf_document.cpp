#include "platform/pdf_document.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/pdf_libraries.h"

namespace {

constexpr const char* FONT_FAMILY = "DejaVu Sans Mono";
constexpr double MARGIN = 36;  // half an inch, in points
constexpr int COLUMNS = 80;

struct PaperSize {
    double width, height;  // points
};

PaperSize paper_size(PdfPaper paper) {
    return paper == PdfPaper::a4 ? PaperSize{595.276, 841.89} : PaperSize{612, 792};
}

// The font file of the family as fontconfig finds it, refused when it is another family
// (fontconfig offers a substitute for a font that is not installed). Fontconfig is done with
// once the file is known: the face is read with FreeType alone, and fontconfig's own
// memory, which it keeps until FcFini, is given back.
bool find_font_file(std::string* file, int* index) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(FONT_FAMILY));
    FcPattern* match = nullptr;
    if (pattern) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
    }
    FcChar8* family = nullptr;
    FcChar8* path = nullptr;
    const bool found = match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                       std::strcmp(reinterpret_cast<const char*>(family), FONT_FAMILY) == 0 &&
                       FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    if (found) {
        *file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) *index = 0;
    }
    if (match) FcPatternDestroy(match);
    FcFini();
    return found;
}

// The font face, made once for the program's life.
cairo_font_face_t* font_face(std::string* problem) {
    static FT_Library library = nullptr;
    static FT_Face font = nullptr;
    static cairo_font_face_t* face = nullptr;
    if (face) return face;
    std::string file;
    int index = 0;
    if (!find_font_file(&file, &index) || (!library && FT_Init_FreeType(&library) != 0) ||
        FT_New_Face(library, file.c_str(), index, &font) != 0) {
        *problem = "PDF FONT NOT FOUND: " + std::string(FONT_FAMILY);
        return nullptr;
    }
    face = cairo_ft_font_face_create_for_ft_face(font, 0);
    return face;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Where the lines go on the paper, and how large the type is.
struct Layout {
    double font_size;
    double column_width;
    double line_pitch;
    double baseline;  // below the top of its line: the descenders end where the line does
};

// Outlines as they are, without hinting, so that every character advances exactly its
// share of the line.
void set_font(cairo_t* context, cairo_font_face_t* face, double size) {
    cairo_set_font_face(context, face);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(context, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(context, size);
}

Layout layout_for(cairo_t* context, cairo_font_face_t* face, PaperSize paper) {
    set_font(context, face, 1);
    cairo_font_extents_t unit;
    cairo_font_extents(context, &unit);
    const double pitch = (paper.height - 2 * MARGIN) / PAPER_PAGE_LINES;
    const double size = std::min((paper.width - 2 * MARGIN) / COLUMNS / unit.max_x_advance, pitch);
    set_font(context, face, size);
    return Layout{size, size * unit.max_x_advance, pitch, pitch - unit.descent * size};
}

// Each character is placed in its own column, whatever the font's advances, and keeps its
// text in the document.
void draw_line(cairo_t* context, const Layout& layout, const std::string& text, double baseline) {
    cairo_scaled_font_t* font = cairo_get_scaled_font(context);
    cairo_glyph_t* glyphs = nullptr;
    int glyph_count = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int cluster_count = 0;
    cairo_text_cluster_flags_t flags{};
    if (cairo_scaled_font_text_to_glyphs(font, MARGIN, baseline, text.data(), int(text.size()), &glyphs, &glyph_count,
                                         &clusters, &cluster_count, &flags) != CAIRO_STATUS_SUCCESS)
        return;
    for (int i = 0; i < glyph_count; ++i) glyphs[i].x = MARGIN + i * layout.column_width;
    cairo_show_text_glyphs(context, text.data(), int(text.size()), glyphs, glyph_count, clusters, cluster_count, flags);
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
}

void draw_page(cairo_t* context, const Layout& layout, const PaperPage& page) {
    for (size_t line = 0; line < page.lines.size(); ++line) {
        if (page.lines[line].empty()) continue;
        draw_line(context, layout, page.lines[line], MARGIN + double(line) * layout.line_pitch + layout.baseline);
    }
    cairo_show_page(context);
}

void describe(cairo_surface_t* surface, const PdfDescription& description) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, description.title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, description.author.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "TALLYON");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, description.created.c_str());
}

}  // namespace

bool make_pdf_document(const std::vector<PaperPage>& pages, PdfPaper paper, const PdfDescription& description,
                       std::string* pdf, std::string* problem) {
    const std::string missing = pdf_libraries_problem();
    if (!missing.empty()) {
        *problem = "PDF NOT MADE: " + missing;
        return false;
    }
    cairo_font_face_t* face = font_face(problem);
    if (!face) return false;
    const PaperSize size = paper_size(paper);
    pdf->clear();
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_pdf_surface_create_for_stream(append_bytes, pdf, size.width, size.height));
    describe(surface.get(), description);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    {
        std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
        const Layout layout = layout_for(context.get(), face, size);
        for (const PaperPage& page : pages) draw_page(context.get(), layout, page);
        status = cairo_status(context.get());
    }
    cairo_surface_finish(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) return true;
    *problem = std::string("PDF NOT MADE: ") + cairo_status_to_string(status);
    return false;
}
