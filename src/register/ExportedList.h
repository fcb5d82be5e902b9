#pragma once

#include "register/BatchRecord.h"

#include <string>
#include <string_view>

namespace cardgen {

// The batch that an exported list is: its card numbers found by scanning the bytes,
// its count of lines, the file's path, size and SHA-256, made by actor in the
// window. Codes and password settings are the caller's to fill in.
[[nodiscard]] BatchRecord batchOfExportedList(std::string_view bytes, const std::string& path, const Actor& actor);

} // namespace cardgen
