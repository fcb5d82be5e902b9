#pragma once

#include <QIcon>
#include <QPixmap>

namespace cardgen {

// The program's icon at every size it is drawn in.
[[nodiscard]] QIcon applicationIcon();
// The 16 x 16 picture of the picture box, drawn from the 32-pixel image where a
// logical pixel is more than one pixel of the display, so it stays sharp.
[[nodiscard]] QPixmap smallIcon(qreal devicePixelRatio = 1.0);

} // namespace cardgen
