#pragma once

#include <QByteArray>

namespace cardgen {

// Whether a native event of the window may come with a new frame from the window
// manager: on X11 the window was put into a frame, was configured, or one of its
// properties changed (the frame's extents are one). Other platforms say nothing here.
[[nodiscard]] bool mayChangeFrame(const QByteArray& eventType, const void* message) noexcept;

} // namespace cardgen
