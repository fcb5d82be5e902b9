#pragma once

#include "cli/CliEnvironment.h"

#include <span>
#include <string_view>

namespace cardgen {

// cardgen-cli [options]: makes a batch of lines, or shows the help or the version.
// Gives the exit status.
[[nodiscard]] int runGenerate(std::span<const std::string_view> args, CliEnvironment& environment);

// The text of --help.
[[nodiscard]] std::string_view cliHelp() noexcept;

} // namespace cardgen
