#pragma once

#include "cli/CliEnvironment.h"

#include <span>
#include <string_view>

namespace cardgen {

// cardgen-cli keygen FILE: the arguments after "keygen". Gives 0 when the key was
// written, 1 when it could not be, 2 for bad usage or a file that exists.
[[nodiscard]] int runKeygen(std::span<const std::string_view> args, CliEnvironment& environment);

} // namespace cardgen
