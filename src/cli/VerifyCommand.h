#pragma once

#include "cli/CliEnvironment.h"

#include <span>
#include <string_view>

namespace cardgen {

// cardgen-cli verify LIST [--hashes FILE --key KEYFILE] [--register REG]: the arguments after "verify".
// Gives 0 when the list is clean, 1 when problems were found, 2 for bad usage.
[[nodiscard]] int runVerify(std::span<const std::string_view> args, CliEnvironment& environment);

[[nodiscard]] std::string_view verifyHelp() noexcept;

} // namespace cardgen
