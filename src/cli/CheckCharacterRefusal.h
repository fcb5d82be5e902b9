#pragma once

#include "engine/BatchDescription.h"

#include <string>
#include <string_view>

namespace cardgen {

// Why the check character cannot protect the batch's card numbers (a character
// of a part the scheme does not take), in one line; empty when it can or none is asked.
[[nodiscard]] std::string checkCharacterRefusal(const BatchDescription& batch);

} // namespace cardgen
