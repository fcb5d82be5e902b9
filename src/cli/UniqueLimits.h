#pragma once

#include "engine/BatchDescription.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cardgen {

// How many different passwords a class and length allow; infinity past a double.
// Throws std::invalid_argument for a value that names no class.
[[nodiscard]] double distinctPasswords(PasswordMode mode, std::int32_t length,
                                       bool withoutLookalikes = false);

// Why a run with --unique should not start, or empty when it can: more than half of
// all possible passwords would make the last lines redraw for a long time, and the
// hashes must fit in memory with room to spare: in half of the machine's memory
// (0 when unknown) and of the control group's limit, whichever is smaller.
[[nodiscard]] std::string uniqueRefusal(const BatchDescription& settings, std::uint64_t physicalMemory,
                                        std::optional<std::uint64_t> cgroupLimit = std::nullopt);

} // namespace cardgen
