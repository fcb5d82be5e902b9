#pragma once

#include "engine/DigitBlock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cardgen {

// The card numbers of one run: prefix + the running number n zero-padded on the
// left to width bytes (never cut, zeros before a minus sign), for every n from
// first to last.
struct CardRange {
    std::string prefix;
    std::int64_t width = 0;
    std::int64_t first = 0;
    std::int64_t last = 0;

    // The lines a generating run makes: face-value code + batch code, the sequence
    // text's width and start number, count lines (none when count < 1).
    [[nodiscard]] static CardRange ofRun(std::string_view faceValueCode, std::string_view batchCode,
                                         std::string_view sequenceText, std::int64_t count);

    [[nodiscard]] std::string card(std::int64_t number) const;
    // The same card numbers as digit blocks, in the order the run makes them.
    [[nodiscard]] std::vector<DigitBlock> blocks() const;
};

} // namespace cardgen
