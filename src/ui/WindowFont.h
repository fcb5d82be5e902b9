#pragma once

#include <QFont>
#include <QString>

namespace cardgen {

// The font the window was laid out for: Han characters 12 pixels wide, digits
// and Latin letters 6 (9 points at 96 dots per inch). A CJK face with
// half-width Latin glyphs, from Debian's fonts-wqy-zenhei.
inline constexpr char kWindowFontFamily[] = "WenQuanYi Zen Hei Mono";
inline constexpr int kWindowFontPixelSize = 12;

[[nodiscard]] QFont windowFont();

// Makes it the application's default font, which every control of the window
// and of its message boxes and save dialog takes. Returns whether the face was
// found; without it the toolkit's default stays.
bool applyWindowFont();

} // namespace cardgen
