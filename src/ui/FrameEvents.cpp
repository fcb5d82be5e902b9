/*
 * Reads X11 frame information for the window straight from the server through xcb. mayChangeFrame
 * narrows native events down to the kinds after which the frame may have changed.
 * statedFrameExtents fetches _NET_FRAME_EXTENTS and reorders its left, right, top and bottom
 * values into QMargins' left, top, right and bottom.
 */
#include "ui/FrameEvents.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace cardgen {

bool mayChangeFrame(const QByteArray& eventType, const void* message) noexcept {
    // Only Qt's xcb event type is understood. Events from any other platform, and a null message,
    // give false.
    if (eventType != "xcb_generic_event_t" || message == nullptr)
        return false;
    // The top bit marks events that another client sent, as window managers do.
    switch (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_PROPERTY_NOTIFY:
        return true;
    default:
        return false;
    }
}

std::optional<QMargins> statedFrameExtents(const QWidget& window) {
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || window.windowHandle() == nullptr)
        return std::nullopt;

    static constexpr char kName[] = "_NET_FRAME_EXTENTS";
    // only_if_exists is 1: when no client has made the atom, the server answers XCB_ATOM_NONE
    // instead of creating it, and no frame extents can have been stated.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return std::nullopt;
    // Offset 0 and length 4 count 32-bit units, so at most the four extents are read.
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                                atom->atom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    // Anything other than exactly four 32-bit values, 16 bytes in all, is taken as no statement.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // Left, right, top, bottom.
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // Any value above 1000 rejects the whole statement; the values that are kept fit an int.
    for (int i = 0; i < 4; ++i)
        if (extents[i] > 1000)
            return std::nullopt;
    // Extents 2, 2, 30, 2 become QMargins(2, 30, 2, 2).
    return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]), static_cast<int>(extents[1]),
                    static_cast<int>(extents[3]));
}

} // namespace cardgen
