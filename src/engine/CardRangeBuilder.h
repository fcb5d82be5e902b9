#pragma once

#include "engine/DigitBlock.h"

#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// Gathers card numbers one at a time into ranges. A number that follows the last one
// extends the range under way, so the lines of a run cost one range per stem and
// width, however many there are.
class CardRangeBuilder {
public:
    void add(std::string_view card);
    // Sorted, with ranges that overlap or touch merged.
    [[nodiscard]] std::vector<DigitBlock> ranges() const;

private:
    std::vector<DigitBlock> blocks_;
    // The card number that would extend the last range; empty when none can.
    std::string next_;
};

} // namespace cardgen
