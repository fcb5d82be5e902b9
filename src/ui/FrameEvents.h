#pragma once

#include <QByteArray>
#include <QMargins>
#include <optional>

class QWidget;

namespace cardgen {

// Whether a native event of the window may come with a new frame from the window
// manager: on X11 the window was put into a frame, was configured, or one of its
// properties changed (the frame's extents are one). Other platforms say nothing here.
[[nodiscard]] bool mayChangeFrame(const QByteArray& eventType, const void* message) noexcept;

// The frame an X11 window manager put around the window, as it states it in
// _NET_FRAME_EXTENTS; nothing where there is no such statement (no manager yet,
// or not X11). Read from the server each time: Qt's own copy of the frame can
// lag behind a manager that frames the window quickly.
[[nodiscard]] std::optional<QMargins> statedFrameExtents(const QWidget& window);

} // namespace cardgen
