/*
 * Orders, builds, intersects and merges DigitBlocks, and steps a tail of fixed width.
 * normalizeBlocks relies on blockBefore to put the blocks of one stem and width together in tail
 * order. It relies on nextTail to tell whether the next block starts at or before the number after
 * the previous block's end.
 */
#include "engine/DigitBlock.h"

#include <algorithm>
#include <tuple>

namespace cardgen {

namespace {

bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

} // namespace

bool blockBefore(const DigitBlock& a, const DigitBlock& b) noexcept {
    // Comparing lengths before the digits keeps the tails of one width together, and equal-length
    // digit strings then compare as their numbers do.
    return std::forward_as_tuple(a.stem, a.low.size(), a.low) < std::forward_as_tuple(b.stem, b.low.size(), b.low);
}

DigitBlock blockOfCard(std::string_view card) {
    std::size_t tail = card.size();
    // Stops at the last non-digit, so "AB0012" gives stem "AB" and tail "0012"; a card with no
    // trailing digits has an empty tail.
    while (tail > 0 && isDigit(card[tail - 1])) {
        --tail;
    }
    const std::string digits(card.substr(tail));
    return DigitBlock{std::string(card.substr(0, tail)), digits, digits};
}

std::optional<std::string> firstSharedCard(const DigitBlock& a, const DigitBlock& b) {
    if (!a.sameKey(b)) {
        return std::nullopt;
    }
    // On equal-length digit strings max and min are numeric, so the shared tails run from the
    // larger low to the smaller high.
    const std::string& low = std::max(a.low, b.low);
    const std::string& high = std::min(a.high, b.high);
    if (low > high) {
        return std::nullopt;
    }
    return a.stem + low;
}

std::vector<DigitBlock> normalizeBlocks(std::vector<DigitBlock> blocks) {
    std::sort(blocks.begin(), blocks.end(), blockBefore);
    std::vector<DigitBlock> merged;
    for (DigitBlock& block : blocks) {
        if (!merged.empty() && merged.back().sameKey(block)) {
            DigitBlock& last = merged.back();
            const std::optional<std::string> after = nextTail(last.high);
            // Touching blocks merge: 0010 to 0019 followed by 0020 to 0025 become 0010 to 0025. A
            // high of 9…9 has no next tail, and a block sorted after it has a low no smaller than
            // the last block's, so it lies inside.
            if (!after || block.low <= *after) {
                last.high = std::max(last.high, block.high);
                continue;
            }
        }
        merged.push_back(std::move(block));
    }
    return merged;
}

std::optional<std::string> nextTail(std::string tail) {
    for (std::size_t i = tail.size(); i > 0; --i) {
        if (tail[i - 1] != '9') {
            ++tail[i - 1];
            return tail;
        }
        tail[i - 1] = '0';
    }
    return std::nullopt;
}

std::optional<std::string> previousTail(std::string tail) {
    for (std::size_t i = tail.size(); i > 0; --i) {
        if (tail[i - 1] != '0') {
            --tail[i - 1];
            return tail;
        }
        tail[i - 1] = '9';
    }
    return std::nullopt;
}

} // namespace cardgen
