#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// The card numbers of a list as runs of consecutive running numbers, for finding a
// card number given twice. A card number is split into a prefix and its trailing
// digits (at most 18 of them, the rest count to the prefix); numbers in the same
// prefix and width that follow each other form one run. A list in order costs one
// run, whatever its length; a shuffled list costs one entry per run it breaks into.
class CardNumberRanges {
public:
    struct Range {
        std::string first;
        std::string last;
        std::uint64_t count = 0;
    };

    // Adds a card number; false when it was there already.
    [[nodiscard]] bool add(std::string_view cardNumber);

    [[nodiscard]] std::uint64_t rangeCount() const noexcept { return rangeCount_; }
    // The first `limit` runs, ordered by prefix, width and number.
    [[nodiscard]] std::vector<Range> ranges(std::size_t limit) const;

private:
    // first running number -> last, per prefix and width
    using Runs = std::map<std::uint64_t, std::uint64_t>;

    [[nodiscard]] bool addSlow(std::string_view prefix, std::size_t width, std::uint64_t number);

    // prefix + one byte of width -> its runs
    std::map<std::string, Runs, std::less<>> runs_;
    std::uint64_t rangeCount_ = 0;

    // The run the last card number went into, for the common case of the next one.
    std::string currentPrefix_;
    std::size_t currentWidth_ = 0;
    Runs::iterator current_;
    std::uint64_t nextFirst_ = 0; // first number of the following run, or the maximum
    // (a number just before it goes the slow way, which joins the two runs)
    bool haveCurrent_ = false;
    std::string key_;
};

} // namespace cardgen
