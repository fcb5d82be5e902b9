#pragma once

#include <array>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _PangoLayout PangoLayout;

namespace cardgen {

// The printable ASCII characters of a layout's monospaced font, shaped once: the
// card numbers and passwords are drawn from these glyphs without shaping every card anew.
class MonoGlyphs {
public:
    // The layout's font and size; its text is changed.
    MonoGlyphs(PangoLayout* layout, double advance);
    ~MonoGlyphs();
    MonoGlyphs(const MonoGlyphs&) = delete;
    MonoGlyphs& operator=(const MonoGlyphs&) = delete;

    // Draws printable ASCII text with its top left corner at x, y, keeping the text for copying.
    void draw(cairo_t* cr, double x, double y, std::string_view text);

private:
    cairo_scaled_font_t* font_ = nullptr;
    std::array<unsigned long, 128> glyphs_{};
    double advance_;
    double baseline_ = 0;
};

} // namespace cardgen
