#pragma once

#include "engine/DigitBlock.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cardgen {

// The card numbers of an exported list, gathered into blocks.
struct ScannedList {
    std::vector<DigitBlock> blocks; // normalized
    std::int64_t lines = 0;         // lines that hold a card number
};

// Reads a list of lines "card number, two spaces, password", each ending in CR LF
// or LF. The card number is what stands before the last two spaces (passwords
// hold none); a line without them is a card number alone; empty lines are skipped.
// Consecutive numbers fold into one block, so a generated list costs one block
// per digit count rather than one per line.
[[nodiscard]] ScannedList scanList(std::string_view bytes);

} // namespace cardgen
