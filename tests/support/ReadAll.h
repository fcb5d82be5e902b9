#pragma once

#include <string>

namespace cardgen::testing {

// Everything left to read from fd, up to its end.
[[nodiscard]] std::string readAll(int fd);

} // namespace cardgen::testing
