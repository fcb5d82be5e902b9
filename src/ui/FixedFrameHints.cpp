/*
 * Writes the _MOTIF_WM_HINTS property onto the window's X11 window. The property offers moving,
 * minimising and closing as functions, and border, title, menu and minimise button as decorations.
 * It goes through Qt's native X11 interface to xcb, and returns without writing when the
 * application is not on X11 or the atom cannot be had.
 */
#include "ui/FixedFrameHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace cardgen {

namespace {

// The Motif window-manager hints, which X11 window managers read for the functions
// and decorations of a frame.
constexpr std::uint32_t kFunctionsGiven = 1U << 0;
constexpr std::uint32_t kDecorationsGiven = 1U << 1;
// Flags not named here, including bit 0 and the function bits 1 << 1 and 1 << 4, are never set, so
// only the listed functions are offered.
constexpr std::uint32_t kFunctionMove = 1U << 2;
constexpr std::uint32_t kFunctionMinimise = 1U << 3;
constexpr std::uint32_t kFunctionClose = 1U << 5;
constexpr std::uint32_t kDecorationBorder = 1U << 1;
constexpr std::uint32_t kDecorationTitle = 1U << 3;
constexpr std::uint32_t kDecorationMenu = 1U << 4;
constexpr std::uint32_t kDecorationMinimise = 1U << 5;

} // namespace

void offerNoResizeToWindowManager(QWidget& window) {
    // This is null where Qt runs on another platform, so the function then does nothing.
    auto* x11 = qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;

    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    // only_if_exists is 0, so the server creates the atom if no client has yet. The xcb reply is
    // heap memory and is released with std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr),
        &std::free);
    if (!atom)
        return;

    // Flags, functions, decorations, input mode, status.
    const std::array<std::uint32_t, 5> hints{
        kFunctionsGiven | kDecorationsGiven, kFunctionMove | kFunctionMinimise | kFunctionClose,
        kDecorationBorder | kDecorationTitle | kDecorationMenu | kDecorationMinimise, 0, 0};
    // The type and the property are the same atom. Format 32 with five items stores 20 bytes,
    // replacing any earlier value.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        atom->atom, atom->atom, 32, static_cast<std::uint32_t>(hints.size()), hints.data());
    // Without the flush, the request could wait in xcb's buffer until some later call sends it.
    xcb_flush(connection);
}

} // namespace cardgen
