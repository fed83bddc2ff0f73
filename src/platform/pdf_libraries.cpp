// Each function of the PDF libraries that the program calls, defined here under its own
// name, hands the call to the function of the loaded library; without it a call gives a
// failure (no object, an error status), which pdf_libraries_problem names first.
#include "platform/pdf_libraries.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/loaded_library.h"

namespace {

// Each of the three accessors keeps its library object in a function-local static, constructed on
// the first call and shared by the forwarders and pdf_libraries_problem. Nothing is constructed at
// program start, so the order in which other globals are initialised does not matter. The
// accessor's own name is what FORWARD takes as its library argument and calls.
LoadedLibrary& cairo() {
    // The .2 belongs to the shared library's runtime name and marks its binary interface; the
    // plain libcairo.so link usually comes only with the development package. The interface has to
    // agree with the cairo headers included above, whose types the calls below use.
    static LoadedLibrary library("libcairo.so.2");
    return library;
}

LoadedLibrary& fontconfig() {
    static LoadedLibrary library("libfontconfig.so.1");
    return library;
}

LoadedLibrary& freetype() {
    static LoadedLibrary library("libfreetype.so.6");
    return library;
}

}  // namespace

std::string pdf_libraries_problem() {
    // The list calls all three accessors before the loop looks at the first object, so every
    // library object exists after this call, even when cairo already has a problem. The order
    // decides which reason is reported: with both fontconfig and FreeType missing, the answer is
    // fontconfig's.
    for (LoadedLibrary* library : {&cairo(), &fontconfig(), &freetype()})
        if (!library->problem().empty()) return library->problem();
    return "";
}

// Parameters and arguments come in their own parentheses, so that their commas do not split the
// macro's arguments. decltype(&name) takes the pointer type from the library's header and
// evaluates nothing, so the function does not call itself. The static real is looked up on the
// first call and kept, null included: a function not found then gives the fallback for the rest of
// the run. The fallback path writes no output parameter, so callers must go by the result before
// they read one.
#define FORWARD(library, fallback, result, name, parameters, arguments)              \
    extern "C" result name parameters {                                              \
        static const auto real = loaded_function<decltype(&name)>(library(), #name); \
        if (!real) return fallback;                                                  \
        return real arguments;                                                       \
    }

// Without cairo the fallbacks chain: cairo_create gives nullptr, cairo_status gives
// CAIRO_STATUS_NULL_POINTER, and cairo_status_to_string gives a fixed text, so an error check
// still ends in a message. void() serves functions without a result, since a void function may
// return a void expression. A new entry needs a fallback that its callers read as failure; for an
// FT_Error that is a nonzero value, because 0 means success.
FORWARD(cairo, nullptr, cairo_t*, cairo_create, (cairo_surface_t * target), (target))
FORWARD(cairo, void(), void, cairo_destroy, (cairo_t * cr), (cr))
FORWARD(cairo, void(), void, cairo_font_extents, (cairo_t * cr, cairo_font_extents_t* extents), (cr, extents))
FORWARD(cairo, nullptr, cairo_font_options_t*, cairo_font_options_create, (void), ())
FORWARD(cairo, void(), void, cairo_font_options_destroy, (cairo_font_options_t * options), (options))
FORWARD(cairo, void(), void, cairo_font_options_set_hint_metrics,
        (cairo_font_options_t * options, cairo_hint_metrics_t hint_metrics), (options, hint_metrics))
FORWARD(cairo, void(), void, cairo_font_options_set_hint_style,
        (cairo_font_options_t * options, cairo_hint_style_t hint_style), (options, hint_style))
FORWARD(cairo, nullptr, cairo_font_face_t*, cairo_ft_font_face_create_for_ft_face, (FT_Face face, int load_flags),
        (face, load_flags))
FORWARD(cairo, nullptr, cairo_scaled_font_t*, cairo_get_scaled_font, (cairo_t * cr), (cr))
FORWARD(cairo, void(), void, cairo_glyph_free, (cairo_glyph_t * glyphs), (glyphs))
FORWARD(cairo, nullptr, cairo_surface_t*, cairo_pdf_surface_create_for_stream,
        (cairo_write_func_t write_func, void* closure, double width_in_points, double height_in_points),
        (write_func, closure, width_in_points, height_in_points))
FORWARD(cairo, void(), void, cairo_pdf_surface_set_metadata,
        (cairo_surface_t * surface, cairo_pdf_metadata_t metadata, const char* utf8), (surface, metadata, utf8))
FORWARD(cairo, CAIRO_STATUS_NULL_POINTER, cairo_status_t, cairo_scaled_font_text_to_glyphs,
        (cairo_scaled_font_t * scaled_font, double x, double y, const char* utf8, int utf8_len, cairo_glyph_t** glyphs,
         int* num_glyphs, cairo_text_cluster_t** clusters, int* num_clusters,
         cairo_text_cluster_flags_t* cluster_flags),
        (scaled_font, x, y, utf8, utf8_len, glyphs, num_glyphs, clusters, num_clusters, cluster_flags))
FORWARD(cairo, void(), void, cairo_set_font_face, (cairo_t * cr, cairo_font_face_t* font_face), (cr, font_face))
FORWARD(cairo, void(), void, cairo_set_font_options, (cairo_t * cr, const cairo_font_options_t* options), (cr, options))
FORWARD(cairo, void(), void, cairo_set_font_size, (cairo_t * cr, double size), (cr, size))
FORWARD(cairo, void(), void, cairo_show_page, (cairo_t * cr), (cr))
FORWARD(cairo, void(), void, cairo_show_text_glyphs,
        (cairo_t * cr, const char* utf8, int utf8_len, const cairo_glyph_t* glyphs, int num_glyphs,
         const cairo_text_cluster_t* clusters, int num_clusters, cairo_text_cluster_flags_t cluster_flags),
        (cr, utf8, utf8_len, glyphs, num_glyphs, clusters, num_clusters, cluster_flags))
FORWARD(cairo, CAIRO_STATUS_NULL_POINTER, cairo_status_t, cairo_status, (cairo_t * cr), (cr))
FORWARD(cairo, "cairo is not there", const char*, cairo_status_to_string, (cairo_status_t status), (status))
FORWARD(cairo, void(), void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
FORWARD(cairo, void(), void, cairo_surface_finish, (cairo_surface_t * surface), (surface))
FORWARD(cairo, CAIRO_STATUS_NULL_POINTER, cairo_status_t, cairo_surface_status, (cairo_surface_t * surface), (surface))
FORWARD(cairo, void(), void, cairo_text_cluster_free, (cairo_text_cluster_t * clusters), (clusters))

FORWARD(fontconfig, FcFalse, FcBool, FcConfigSubstitute, (FcConfig * config, FcPattern* p, FcMatchKind kind),
        (config, p, kind))
FORWARD(fontconfig, void(), void, FcDefaultSubstitute, (FcPattern * pattern), (pattern))
FORWARD(fontconfig, void(), void, FcFini, (void), ())
FORWARD(fontconfig, nullptr, FcPattern*, FcFontMatch, (FcConfig * config, FcPattern* p, FcResult* result),
        (config, p, result))
FORWARD(fontconfig, nullptr, FcPattern*, FcNameParse, (const FcChar8* name), (name))
FORWARD(fontconfig, void(), void, FcPatternDestroy, (FcPattern * p), (p))
FORWARD(fontconfig, FcResultNoMatch, FcResult, FcPatternGetInteger,
        (const FcPattern* p, const char* object, int n, int* i), (p, object, n, i))
FORWARD(fontconfig, FcResultNoMatch, FcResult, FcPatternGetString,
        (const FcPattern* p, const char* object, int n, FcChar8** s), (p, object, n, s))

FORWARD(freetype, FT_Err_Cannot_Open_Resource, FT_Error, FT_Init_FreeType, (FT_Library * alibrary), (alibrary))
FORWARD(freetype, FT_Err_Cannot_Open_Resource, FT_Error, FT_New_Face,
        (FT_Library library, const char* filepathname, FT_Long face_index, FT_Face* aface),
        (library, filepathname, face_index, aface))
