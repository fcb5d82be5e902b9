#pragma once

class QWidget;

namespace cardgen {

// Tells an X11 window manager that the window offers moving, minimising and
// closing, and neither resizing nor maximising: Qt always offers resizing, which
// some managers then grant by the frame's edges although the size is fixed.
// Call once the window exists and before it is shown; elsewhere it does nothing.
void offerNoResizeToWindowManager(QWidget& window);

} // namespace cardgen
