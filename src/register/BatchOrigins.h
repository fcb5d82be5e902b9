#pragma once

#include "register/BatchRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace cardgen {

// The two ways a batch comes about. Password settings are the caller's to fill in.

// A generating run: the card numbers of count lines from the codes and sequence
// text, made by actor on the command line.
[[nodiscard]] BatchRecord batchOfRun(std::string_view faceValueCode, std::string_view batchCode,
                                     std::string_view sequenceText, std::int64_t count, const Actor& actor);

// An exported list: its card numbers found by scanning the bytes, its count of
// lines, the file's path, size and SHA-256, made by actor in the window. Codes are
// the caller's to fill in.
[[nodiscard]] BatchRecord batchOfExportedList(std::string_view bytes, const std::string& path, const Actor& actor);

} // namespace cardgen
