#pragma once

#include <string>

namespace cardgen {

// The --mode values, one indented line each with the characters, for --help.
[[nodiscard]] std::string passwordModesHelp();

// Each class's look-alike-free characters, one indented line each, for --help.
[[nodiscard]] std::string lookalikeFreeSetsHelp();

} // namespace cardgen
