#include "engine/RunBlocks.h"

#include "text/NumberConversions.h"
#include "text/TextValue.h"

#include <algorithm>
#include <string>

namespace cardgen {

namespace {

std::int64_t powerOfTen(std::int64_t exponent) noexcept {
    std::int64_t result = 1;
    for (std::int64_t i = 0; i < exponent; ++i) {
        result *= 10;
    }
    return result;
}

std::int64_t decimalDigits(std::int64_t value) noexcept {
    std::int64_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Running numbers never pass 2^33, so a width of 18 and more never grows.
constexpr std::int64_t kWidestGrowth = 18;

std::string padded(std::int64_t value, std::int64_t width) {
    const std::string digits = std::to_string(value);
    return std::string(static_cast<std::size_t>(std::max<std::int64_t>(0, width - std::ssize(digits))), '0') +
           digits;
}

} // namespace

std::vector<DigitBlock> blocksOfRun(std::string_view faceValueCode, std::string_view batchCode,
                                    std::string_view sequenceText, std::int64_t count) {
    const TextValue text(sequenceText);
    const std::string prefix = std::string(faceValueCode) + std::string(batchCode);
    const std::int64_t width = textLength(text);
    const std::int64_t first = realToInt(toNumber(text));
    const std::int64_t last = first + count - 1;
    const auto card = [&](std::int64_t number) { return prefix + padded(number, width); };
    std::vector<DigitBlock> result;
    // Cards of one piece share stem and digit count; their tails run between those
    // of the piece's two ends (downwards for negative numbers).
    const auto add = [&](std::int64_t from, std::int64_t to) {
        DigitBlock block = blockOfCard(card(from));
        std::string other = blockOfCard(card(to)).high;
        if (other < block.low) {
            std::swap(other, block.low);
        }
        block.high = std::move(other);
        result.push_back(std::move(block));
    };
    // Negative numbers: zeros, "-", then |n| in full; one piece per digit count of |n|.
    for (std::int64_t n = first; n <= std::min<std::int64_t>(last, -1);) {
        const std::int64_t end = std::min(last, -powerOfTen(decimalDigits(-n) - 1));
        add(n, end);
        n = end + 1;
    }
    // From 0 on: one piece for the numbers that fit the width, then one per wider digit count.
    for (std::int64_t n = std::max<std::int64_t>(first, 0); n <= last;) {
        const std::int64_t digits = std::max(decimalDigits(n), width);
        const std::int64_t end = digits >= kWidestGrowth ? last : std::min(last, powerOfTen(digits) - 1);
        add(n, end);
        n = end + 1;
    }
    return normalizeBlocks(std::move(result));
}

} // namespace cardgen
