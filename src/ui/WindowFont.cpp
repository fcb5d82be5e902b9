#include "ui/WindowFont.h"

#include <QApplication>
#include <QRawFont>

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
    // Asked of the font file itself: Qt lists the face under the name the locale puts first
    // (文泉驿等宽正黑 under zh_CN), and a missing face resolves to whatever fontconfig offers instead.
    if (QRawFont::fromFont(windowFont()).familyName() != QLatin1String(kWindowFontFamily)) {
        qWarning("cardgen: the font \"%s\" is missing (Debian package fonts-wqy-zenhei); "
                 "some texts will not fit their boxes",
                 kWindowFontFamily);
        return false;
    }
    QApplication::setFont(windowFont());
    return true;
}

} // namespace cardgen
