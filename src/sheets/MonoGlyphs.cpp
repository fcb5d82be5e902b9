/*
 * Shapes each printable ASCII character once through a Pango layout, keeping its glyph index, the
 * cairo scaled font and the baseline. Strings are later drawn by placing those glyphs a fixed
 * advance apart.
 */
#include "sheets/MonoGlyphs.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace cardgen {

MonoGlyphs::MonoGlyphs(PangoLayout* layout, double advance) : advance_(advance) {
    for (char c = ' '; c < 0x7F; ++c) {
        // Each character is set alone as the layout's text and its first glyph is kept. A
        // character the layout gives no run for keeps glyph 0.
        pango_layout_set_text(layout, &c, 1);
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (line == nullptr || line->runs == nullptr) {
            continue;
        }
        const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
        glyphs_[static_cast<unsigned char>(c)] = run->glyphs->glyphs[0].glyph;
        // The first character shaped supplies the font and the baseline used for every character.
        if (font_ == nullptr) {
            font_ = cairo_scaled_font_reference(
                pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)));
            baseline_ = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        }
    }
}

MonoGlyphs::~MonoGlyphs() {
    cairo_scaled_font_destroy(font_);
}

void MonoGlyphs::draw(cairo_t* cr, double x, double y, std::string_view text) {
    if (font_ == nullptr) {
        return;
    }
    std::vector<cairo_glyph_t> glyphs(text.size());
    std::vector<cairo_text_cluster_t> clusters(text.size(), cairo_text_cluster_t{1, 1});
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The & 0x7F keeps every byte inside the 128-entry table. Cairo places glyphs on their
        // baseline, so y moves down from the top by the baseline.
        glyphs[i] = {glyphs_[static_cast<unsigned char>(text[i]) & 0x7F],
                     x + static_cast<double>(i) * advance_, y + baseline_};
    }
    cairo_set_scaled_font(cr, font_);
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
}

} // namespace cardgen
