#pragma once

#include "engine/DigitBlock.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cardgen {

// The card numbers a generating run makes, normalized: face-value code + batch code
// + the running number n zero-padded on the left to the sequence text's width (never
// cut, zeros before a minus sign), for the count numbers from the text's start number
// on (none when count < 1).
[[nodiscard]] std::vector<DigitBlock> blocksOfRun(std::string_view faceValueCode, std::string_view batchCode,
                                                  std::string_view sequenceText, std::int64_t count);

} // namespace cardgen
