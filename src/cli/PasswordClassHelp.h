#pragma once

#include <string>

namespace cardgen {

// The --mode values with their characters, each on a line of its own after a line
// break, indented under the option's text; for --help.
[[nodiscard]] std::string passwordModesHelp();

// Each class's look-alike-free characters, one line each, indented under the
// option's text; for --help.
[[nodiscard]] std::string lookalikeFreeSetsHelp();

} // namespace cardgen
