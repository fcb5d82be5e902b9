#pragma once

#include "cli/CliEnvironment.h"
#include "cli/GenerateCommand.h"

#include <span>
#include <string_view>

namespace cardgen {

namespace exitStatus {
inline constexpr int kDone = 0;
// The output or the register could not be used, or the run could not be set up.
inline constexpr int kFailed = 1;
// Bad options: nothing was written.
inline constexpr int kBadInput = 2;
// The register holds some of the run's card numbers already: nothing was written.
inline constexpr int kAlreadyIssued = 3;
// The run's batch was made void in the register while it ran: its list was not put in place.
inline constexpr int kVoidedUnderRun = 4;
// A run stopped by a signal gives 128 + the signal's number.
inline constexpr int kStoppedBase = 128;
} // namespace exitStatus

// Runs cardgen-cli with the arguments after the program name; gives the exit status.
[[nodiscard]] int runCommandLine(std::span<const std::string_view> args, CliEnvironment& environment);

} // namespace cardgen
