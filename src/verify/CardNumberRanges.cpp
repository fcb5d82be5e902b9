/*
 * Splits each card number into a prefix and a trailing running number, and keeps a map of closed
 * runs for each prefix and width; a number that falls inside a run is a duplicate. add tries the
 * cached run first and otherwise falls back to addSlow, which searches, extends, merges and caches
 * the run again.
 */
#include "verify/CardNumberRanges.h"

#include <limits>

namespace cardgen {

namespace {

constexpr std::size_t kMaxDigits = 18; // 10^18 - 1 + 1 still fits in 64 bits

// Zero-pads back to the stored width: prefix "AB", width 5 and number 123 give "AB00123"; width 0
// gives the prefix alone.
std::string formatted(std::string_view prefix, std::size_t width, std::uint64_t number) {
    std::string digits = width == 0 ? std::string() : std::to_string(number);
    std::string text(prefix);
    text.append(width - digits.size(), '0');
    text += digits;
    return text;
}

} // namespace

bool CardNumberRanges::add(std::string_view cardNumber) {
    std::size_t width = 0;
    std::uint64_t number = 0;
    std::uint64_t scale = 1;
    // Reads digits from the end: "AB00123" stops at 'B' with width 5 and number 123, so leading
    // zeros count toward the width.
    while (width < kMaxDigits && width < cardNumber.size()) {
        const char c = cardNumber[cardNumber.size() - 1 - width];
        if (c < '0' || c > '9') {
            break;
        }
        number += static_cast<std::uint64_t>(c - '0') * scale;
        scale *= 10;
        ++width;
    }
    const std::string_view prefix = cardNumber.substr(0, cardNumber.size() - width);
    // Extends the cached run only with the very next number of the same prefix and width; a width
    // of 0 always takes the slow path.
    if (haveCurrent_ && width == currentWidth_ && number == current_->second + 1 && number + 1 < nextFirst_ &&
        width > 0 && prefix == currentPrefix_) {
        current_->second = number;
        return true;
    }
    return addSlow(prefix, width, number);
}

bool CardNumberRanges::addSlow(std::string_view prefix, std::size_t width, std::uint64_t number) {
    key_.assign(prefix);
    // The width byte keeps "A007" and "A07" in separate maps, since both parse to 7.
    key_ += static_cast<char>(width);
    Runs& runs = runs_[key_];

    auto next = runs.upper_bound(number);
    if (next != runs.begin()) {
        const auto previous = std::prev(next);
        if (previous->second >= number) {
            return false;
        }
    }
    Runs::iterator run;
    if (next != runs.begin() && std::prev(next)->second + 1 == number) {
        run = std::prev(next);
        run->second = number;
    } else {
        run = runs.emplace_hint(next, number, number);
        ++rangeCount_;
    }
    // Joins with the following run: runs 5..6 and 8..9, plus 7, become 5..9, one range fewer.
    if (next != runs.end() && next->first == number + 1) {
        run->second = next->second;
        next = runs.erase(next);
        --rangeCount_;
    }
    currentPrefix_.assign(prefix);
    currentWidth_ = width;
    current_ = run;
    nextFirst_ = next != runs.end() ? next->first : std::numeric_limits<std::uint64_t>::max();
    haveCurrent_ = true;
    return true;
}

std::vector<CardNumberRanges::Range> CardNumberRanges::ranges(std::size_t limit) const {
    std::vector<Range> result;
    for (const auto& [key, runs] : runs_) {
        const std::string_view prefix(key.data(), key.size() - 1);
        const auto width = static_cast<std::size_t>(static_cast<unsigned char>(key.back()));
        for (const auto& [first, last] : runs) {
            if (result.size() == limit) {
                return result;
            }
            result.push_back(
                {formatted(prefix, width, first), formatted(prefix, width, last), last - first + 1});
        }
    }
    return result;
}

} // namespace cardgen
