#pragma once

#include "engine/DigitBlock.h"

#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// A card number (stem and running number) as its lines write it: followed by its
// check character when the batch has a scheme ("iso7064", "luhn", "damm"; empty: none).
[[nodiscard]] std::string cardAsWritten(std::string_view card, std::string_view checkScheme);

// The card a written card number stands for, as a block of one; nothing when its
// check character is wrong or it has no running number.
[[nodiscard]] std::optional<DigitBlock> cardOfWritten(std::string_view written, std::string_view checkScheme);

} // namespace cardgen
