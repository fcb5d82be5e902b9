/*
 * Loads the program's icons from Qt resources: all four sizes go into one QIcon. The small picture
 * uses the 16-pixel image, or the 32-pixel image marked as ratio 2 on denser displays.
 */
#include "ui/Icons.h"

#include <QString>

namespace cardgen {

QIcon applicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 128})
        icon.addFile(QStringLiteral(":/cardgen/cardgen-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap smallIcon(qreal devicePixelRatio) {
    if (devicePixelRatio <= 1.0)
        return QPixmap(QStringLiteral(":/cardgen/cardgen-16.png"));
    QPixmap doubled(QStringLiteral(":/cardgen/cardgen-32.png"));
    // At ratio 2, the 32-pixel image lays out as 16 logical pixels.
    doubled.setDevicePixelRatio(2.0);
    return doubled;
}

} // namespace cardgen
