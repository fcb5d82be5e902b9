#pragma once

#include <string_view>

namespace cardgen {

// The environment that decides which display the window goes to.
struct DisplayEnvironment {
    std::string_view chosenPlatform; // QT_QPA_PLATFORM: the user's own choice
    std::string_view sessionType;    // XDG_SESSION_TYPE
    std::string_view waylandDisplay; // WAYLAND_DISPLAY
    std::string_view x11Display;     // DISPLAY, which XWayland provides too
};

// Under a Wayland session with an X server at hand (XWayland), the window runs on
// X11, where it places itself in the centre of the screen as it does elsewhere;
// Wayland leaves placing to the compositor. Gives "xcb" then, and nothing where
// the user chose a platform or Qt's own choice serves.
[[nodiscard]] std::string_view platformForPlacement(const DisplayEnvironment& environment) noexcept;

// Before the application object exists: points Qt at the platform above, if any.
// After it exists: forgetPlatformChoice(), so that programs the window starts
// (the web browser) choose their own.
void choosePlatformForPlacement();
void forgetPlatformChoice();

} // namespace cardgen
