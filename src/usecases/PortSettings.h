#pragma once

#include "engine/PasswordMode.h"
#include "usecases/UiPort.h"

#include <cstdint>
#include <string_view>

namespace cardgen {

// The checked password class; the last checked radio wins, none checked means digits.
[[nodiscard]] PasswordMode readPasswordMode(UiPort& port);
// An edit box's text as the window reads a number: toNumber, then realToInt.
[[nodiscard]] std::int32_t readInteger(UiPort& port, std::string_view editBox);

} // namespace cardgen
