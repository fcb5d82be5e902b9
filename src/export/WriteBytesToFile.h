#pragma once

#include "export/FileSystem.h"
#include "export/FileWriteResult.h"

#include <filesystem>
#include <span>

namespace cardgen {

// Replaces the file at path with exactly these bytes, or leaves it as it was, as
// AtomicFileWriter does (which also tells how links, modes and owners are treated);
// a pipe without a reader is refused rather than waited for.
[[nodiscard]] FileWriteResult writeBytesToFile(const std::filesystem::path& path,
                                               std::span<const unsigned char> bytes, FileSystem& fileSystem);
[[nodiscard]] FileWriteResult writeBytesToFile(const std::filesystem::path& path,
                                               std::span<const unsigned char> bytes);

} // namespace cardgen
