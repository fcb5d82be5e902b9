#pragma once

#include "engine/BatchDescription.h"

#include <string>
#include <string_view>

namespace cardgen {

// Why the check character cannot protect the batch's card numbers (a character
// of a part the scheme does not take), in one line; empty when it can or none is asked.
[[nodiscard]] std::string checkCharacterRefusal(const BatchDescription& batch);

// Each class's look-alike-free characters, one line each indented by two, for a row of --help.
[[nodiscard]] std::string lookalikeFreeSetsHelp();

} // namespace cardgen
