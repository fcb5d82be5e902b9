#pragma once

#include "engine/BatchDescription.h"
#include "engine/DigitBlock.h"

#include <cstdint>
#include <vector>

namespace cardgen {

// What a run made: the batch as it was made and its card numbers (as made, before
// any check character) as ranges. This, and never the controls or options read
// again later, is what gets recorded.
struct IssuedBatch {
    // The codes are those of the first line; the ranges hold every line's card number.
    BatchDescription description;
    std::vector<DigitBlock> ranges; // sorted and merged
    std::int64_t count = 0;

    // What a run of this description makes with its codes fixed, as the command line runs.
    [[nodiscard]] static IssuedBatch planned(const BatchDescription& description);
};

} // namespace cardgen
