#pragma once

#include "platform/FileSystem.h"
#include "platform/FileWriteResult.h"
#include "files/HashKey.h"

#include <filesystem>
#include <optional>
#include <string>

namespace cardgen {

// A key file holds 64 lowercase hex digits and a newline, readable by its owner only.

// Writes a new key from the system's secure generator. Never replaces a file:
// an existing path gives EEXIST. A file that could not be written whole is removed.
[[nodiscard]] FileWriteResult createKeyFile(FileSystem& fileSystem, const std::filesystem::path& path);

struct KeyFileRead {
    std::optional<HashKey> key;
    // Why there is no key, one line naming the file but never its contents.
    std::string error;
    // Set when the key is usable but other users may read it.
    std::string warning;
};

[[nodiscard]] KeyFileRead readKeyFile(const std::filesystem::path& path);

} // namespace cardgen
