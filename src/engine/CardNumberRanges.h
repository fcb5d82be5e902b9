#pragma once

#include "engine/DigitBlock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// The card numbers of a list as runs of consecutive running numbers, for finding a
// card number given twice. A card number is split into a prefix, its running number
// (at most 18 digits, further ones count to the prefix) and, in a list whose card
// numbers end in a check character, that last character. Numbers in the same prefix
// and width that follow each other form one run. A list in order costs one run,
// whatever its length; a shuffled list costs one entry per run it breaks into.
// The runs come out as the list writes them (to show) and as digit blocks (to compare).
class CardNumberRanges {
public:
    // A run as the list writes it: its first and last card number, check characters included.
    struct Range {
        std::string first;
        std::string last;
        std::uint64_t count = 0;
    };
    // Whether the last character of a card number may be a check character.
    enum class CheckCharacters { Detect, Never };

    explicit CardNumberRanges(CheckCharacters checkCharacters = CheckCharacters::Detect) noexcept
        : settled_(checkCharacters == CheckCharacters::Never) {}

    // A card number's parts: what comes before the running number, its digits, and
    // the check character when there is one.
    struct Split {
        std::string_view prefix;
        std::size_t width = 0;
        std::uint64_t number = 0;
        char check = 0;
    };
    // The parts of a card number, with or without a check character at its end.
    [[nodiscard]] static std::optional<Split> split(std::string_view cardNumber,
                                                    bool checkCharacter) noexcept;

    // Adds a card number; false when it was there already (with a check
    // character: when its running number was).
    [[nodiscard]] bool add(std::string_view cardNumber);
    // Adds the card numbers that follow the one added last, numbers first to last in
    // its prefix and width, when they are all new and end before the next run; else
    // changes nothing and returns false (add them one by one to learn which repeat).
    [[nodiscard]] bool extendLast(std::uint64_t first, std::uint64_t last, char lastCheck) noexcept;
    // Whether the first two card numbers have told how to split them.
    [[nodiscard]] bool settled() const noexcept { return settled_; }

    [[nodiscard]] std::uint64_t rangeCount();
    // About how many bytes of memory the runs take: every run, and every prefix with its bytes.
    [[nodiscard]] std::uint64_t bytesHeld() const noexcept {
        return rangeCount_ * kRunBytes + prefixBytes_;
    }
    // Whether the card numbers end in a check character, as the first two tell.
    [[nodiscard]] bool checkCharacter() const noexcept { return checkCharacter_; }
    // The first `limit` runs, ordered by prefix, width and number.
    [[nodiscard]] std::vector<Range> ranges(std::size_t limit);
    // Every card number without its check character, normalized.
    [[nodiscard]] std::vector<DigitBlock> blocks() const;

private:
    struct Run {
        std::uint64_t last = 0;
        char firstCheck = 0; // the check characters of the first and last card
        char lastCheck = 0;
    };
    using Runs = std::map<std::uint64_t, Run>; // by first running number
    // Settles from the first two card numbers whether they end in a check character.
    void settle(std::string_view second);
    [[nodiscard]] bool addSplit(const Split& part);
    [[nodiscard]] bool addSlow(const Split& part);

    // prefix + one byte of width -> its runs
    std::map<std::string, Runs, std::less<>> runs_;
    std::uint64_t rangeCount_ = 0;
    std::uint64_t prefixBytes_ = 0;
    // A map node with its allocation, for a run and for a prefix (its bytes come on top).
    static constexpr std::uint64_t kRunBytes = 80;
    static constexpr std::uint64_t kPrefixBytes = 160;
    bool checkCharacter_ = false;
    bool settled_ = false;
    std::string firstCard_; // held until the second one tells how to split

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
