#pragma once

#include "engine/IssuedBatch.h"
#include "register/BatchRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cardgen {

// A batch as the register records it: what a run made, by whom and through which
// front end ("cli" or "window"). The file, when there is one, is the caller's to add.
[[nodiscard]] BatchRecord batchOf(const IssuedBatch& issued, std::string frontEnd, const Actor& actor);

// The batch a command-line run of count lines from these codes and sequence text
// makes, with the starting password settings.
[[nodiscard]] BatchRecord batchOfRun(std::string_view faceValueCode, std::string_view batchCode,
                                     std::string_view sequenceText, std::int64_t count, const Actor& actor);

} // namespace cardgen
