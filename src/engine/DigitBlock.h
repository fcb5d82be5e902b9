#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// A run of card numbers in the one form in which two runs can be compared exactly:
// every string stem + t where t is a digit string of the block's digit count with
// low <= t <= high. The stem never ends in a digit, so the stem and digit count of
// a card number follow from the card number alone (its trailing digits are the
// tail); two blocks share a card number only if both agree, and then only where
// their tails meet. Equal-length digit strings order as their numbers do.
struct DigitBlock {
    std::string stem;
    std::string low;
    std::string high;

    [[nodiscard]] std::size_t digits() const noexcept { return low.size(); }
    [[nodiscard]] std::string firstCard() const { return stem + low; }
    [[nodiscard]] std::string lastCard() const { return stem + high; }
    [[nodiscard]] bool sameKey(const DigitBlock& other) const noexcept {
        return stem == other.stem && low.size() == other.low.size();
    }

    friend bool operator==(const DigitBlock&, const DigitBlock&) = default;
};

// Sorts by stem, digit count and tail.
[[nodiscard]] bool blockBefore(const DigitBlock& a, const DigitBlock& b) noexcept;

// The block that holds one card number alone.
[[nodiscard]] DigitBlock blockOfCard(std::string_view card);

// The smallest card number that both blocks hold, if any.
[[nodiscard]] std::optional<std::string> firstSharedCard(const DigitBlock& a, const DigitBlock& b);

// Sorted, with blocks that overlap or touch merged: the same set of card numbers.
[[nodiscard]] std::vector<DigitBlock> normalizeBlocks(std::vector<DigitBlock> blocks);

// The next and previous digit strings of the same length; nothing past 9…9 or below 0…0.
[[nodiscard]] std::optional<std::string> nextTail(std::string tail);
[[nodiscard]] std::optional<std::string> previousTail(std::string tail);

} // namespace cardgen
