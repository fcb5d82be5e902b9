/*
 * Checks CardNumberRanges, which takes card numbers one at a time, tells whether each is new, and
 * groups them into runs of consecutive running numbers. Each case compares every add with a
 * std::set. It then checks the run count, that the runs' counts sum to the distinct cards, and
 * that each run ends on known cards. Finally it checks that the blocks, expanded by cardsOfBlocks,
 * give back those cards less any check character.
 */
#include "engine/CardNumberRanges.h"

#include "../support/BlockCards.h"
#include "../support/RowName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

// Pads number with zeros to width digits after prefix; a wider number is not cut, so card("A",
// 100, 2) gives "A100".
std::string card(std::string_view prefix, int number, int width) {
    std::string digits = std::to_string(number);
    return std::string(prefix) +
           std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))), '0') +
           digits;
}

std::vector<std::string> run(std::string_view prefix, int first, int last, int width) {
    std::vector<std::string> cards;
    for (int n = first; n <= last; ++n) {
        cards.push_back(card(prefix, n, width));
    }
    return cards;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::vector<std::string> shuffled(std::vector<std::string> cards) {
    // A fixed seed gives the same shuffled order on every run.
    std::shuffle(cards.begin(), cards.end(), std::mt19937(7));
    return cards;
}

struct RangesCase {
    std::string_view name;
    std::vector<std::string> cards;
    // Duplicates included in cards, so this counts runs of distinct numbers only.
    std::uint64_t ranges; // after every card is in
};

class CardNumberRangesTest : public testing::TestWithParam<RangesCase> {};

// Every answer must be a plain set's, card by card, and the runs must hold exactly
// the distinct card numbers.
TEST_P(CardNumberRangesTest, AgreesWithAPlainSet) {
    const RangesCase& c = GetParam();
    CardNumberRanges ranges;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < c.cards.size(); ++i) {
        // add must return true exactly when the set gains the card, so any repeat returns false.
        ASSERT_EQ(ranges.add(c.cards[i]), seen.insert(c.cards[i]).second)
            << "card " << i << ": " << c.cards[i];
    }
    EXPECT_EQ(ranges.rangeCount(), c.ranges);
    std::uint64_t total = 0;
    for (const auto& range : ranges.ranges(1000000)) {
        total += range.count;
        EXPECT_TRUE(seen.contains(range.first)) << range.first;
        EXPECT_TRUE(seen.contains(range.last)) << range.last;
    }
    EXPECT_EQ(total, seen.size());
    // As blocks: the same card numbers, without their check characters.
    std::set<std::string> numbers;
    for (std::string number : seen) {
        // Runs of check-character cards are held as blocks of bare numbers, so the last character
        // is dropped before comparing.
        if (ranges.checkCharacter()) {
            number.pop_back();
        }
        numbers.insert(number);
    }
    EXPECT_EQ(cardsOfBlocks(ranges.blocks()), numbers);
}

// Traced cases: RepeatedRun overlaps on 50..100 and ends as one run 1..150. GapThenFillThenOverlap
// leaves 6..9 open until the third part fills it. WidthGrows steps from A99 to A100, where the
// width changes, so it makes two runs. DigitsOnlyPrefix gives 12001..12020 and 10201..10220.
// StepsOfTen ends as A10–A11, A20–A21 and A30.
INSTANTIATE_TEST_SUITE_P(
    Table, CardNumberRangesTest,
    testing::Values(
        RangesCase{"InOrder", run("56M5FA1B2C", 1, 5000, 5), 1},
        RangesCase{"Shuffled", shuffled(run("56M5FA1B2C", 1, 3000, 5)), 1},
        RangesCase{"Reversed",
                   [] {
                       // Each card arrives one below the run already held, so the run must grow
                       // downward.
                       auto c = run("A", 1, 500, 4);
                       std::reverse(c.begin(), c.end());
                       return c;
                   }(),
                   1},
        RangesCase{"RepeatedRun", joined({run("A", 1, 100, 3), run("A", 50, 150, 3)}), 1},
        RangesCase{"GapThenFillThenOverlap",
                   joined({run("A", 1, 5, 2), run("A", 10, 12, 2), run("A", 6, 11, 2)}), 1},
        RangesCase{"CardGivenTwiceInARow", joined({run("A", 1, 3, 2), run("A", 3, 5, 2)}), 1},
        RangesCase{"WidthGrows", run("A", 95, 105, 2), 2},
        RangesCase{"SameStringTwoSplits", {"AB1001", "AB1002", "AB1001"}, 1},
        RangesCase{"DigitsOnlyPrefix", joined({run("12", 1, 20, 3), run("1", 201, 220, 4)}), 2},
        RangesCase{"NoRunningNumber", {"ABC", "ABD", "ABC"}, 2},
        // Only the last 18 digits count as the running number: a carry into the 19th starts a new run.
        RangesCase{"MoreThan18Digits",
                   {"1999999999999999998", "1999999999999999999", "2000000000000000000",
                    "2000000000000000001", "1999999999999999999"},
                   2},
        // Card numbers that end in a check character still form runs, and a card
        // given twice is found; numbers that step by ten are no such thing.
        RangesCase{"CheckCharacters", {"A0001T", "A0002R", "A0003P", "A0004N", "A0002R"}, 1},
        RangesCase{"CheckDigits", {"12345000017", "12345000025", "12345000033", "12345000025"}, 1},
        RangesCase{"StepsOfTen", {"A10", "A20", "A30", "A11", "A21"}, 3},
        RangesCase{"OneCard", {"A0001T"}, 1},
        RangesCase{"TwoBatchesInterleaved",
                   [] {
                       // X and Y cards alternate, so each add extends a different run from the one
                       // before. The final X150 is a repeat inside the X run.
                       std::vector<std::string> cards;
                       for (int n = 1; n <= 300; ++n) {
                           cards.push_back(card("X", n, 4));
                           cards.push_back(card("Y", n, 4));
                       }
                       cards.push_back(card("X", 150, 4));
                       return cards;
                   }(),
                   2}),
    RowName());

} // namespace
} // namespace cardgen
