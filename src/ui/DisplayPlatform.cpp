/*
 * Under a Wayland session that also offers an X display, sets QT_QPA_PLATFORM so that Qt starts on
 * X11, and removes that setting again later. chosenHere records whether this file set the
 * variable, so forgetPlatformChoice never removes a value the user set.
 */
#include "ui/DisplayPlatform.h"

#include <cstdlib>
#include <string>

namespace cardgen {

namespace {

constexpr const char* kPlatformVariable = "QT_QPA_PLATFORM";
// True only after setenv here succeeded; forgetPlatformChoice resets it.
bool chosenHere = false;

std::string_view variable(const char* name) noexcept {
    // An unset variable reads as empty, the same as one set to an empty string.
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

} // namespace

std::string_view platformForPlacement(const DisplayEnvironment& environment) noexcept {
    const bool wayland = !environment.waylandDisplay.empty() || environment.sessionType == "wayland";
    // WAYLAND_DISPLAY=wayland-0 with DISPLAY=:0 and no QT_QPA_PLATFORM gives "xcb". An empty
    // DISPLAY, any choice by the user, or a session that is not Wayland gives nothing.
    if (!environment.chosenPlatform.empty() || !wayland || environment.x11Display.empty())
        return {};
    return "xcb";
}

void choosePlatformForPlacement() {
    const std::string_view platform =
        platformForPlacement({variable(kPlatformVariable), variable("XDG_SESSION_TYPE"),
                              variable("WAYLAND_DISPLAY"), variable("DISPLAY")});
    if (platform.empty())
        return;
    // Still one thread: nothing else reads the environment yet.
    chosenHere = ::setenv(kPlatformVariable, std::string(platform).c_str(), 1) == 0;
}

void forgetPlatformChoice() {
    if (chosenHere)
        ::unsetenv(kPlatformVariable);
    chosenHere = false;
}

} // namespace cardgen
