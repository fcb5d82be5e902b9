#include "ui/WindowFont.h"

#include <QApplication>
#include <QFontDatabase>

namespace cardgen {

QFont windowFont() {
    QFont font(QString::fromLatin1(kWindowFontFamily));
    // The layout is measured in pixels, so the font is too: the same widths
    // whatever resolution the display reports.
    font.setPixelSize(kWindowFontPixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

bool applyWindowFont() {
    if (!QFontDatabase::hasFamily(QString::fromLatin1(kWindowFontFamily))) {
        qWarning("cardgen: the font \"%s\" is missing (Debian package fonts-wqy-zenhei); "
                 "some texts will not fit their boxes",
                 kWindowFontFamily);
        return false;
    }
    QApplication::setFont(windowFont());
    return true;
}

} // namespace cardgen
