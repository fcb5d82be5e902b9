#pragma once

#include "cli/CliEnvironment.h"

#include <string>

namespace cardgen {

// cardgen-cli verify --manifest FILE: checks every file the manifest names against
// it (there, size, SHA-256, and decrypted where encrypted: its list's SHA-256, the
// count and first and last card number, and the list's own checks) and the
// manifest's signature when it has one. Gives the exit status: 0 all as recorded,
// 1 problems found, 2 a manifest or file that cannot be read or decrypted.
[[nodiscard]] int checkManifest(const std::string& manifestPath, CliEnvironment& environment);

} // namespace cardgen
