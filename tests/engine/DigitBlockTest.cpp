#include "engine/CardNumber.h"
#include "engine/RunBlocks.h"
#include "engine/CardNumberRanges.h"

#include "../support/BlockCards.h"

#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>

namespace cardgen {

namespace {

std::set<std::string> cardsOfRun(const std::string& face, const std::string& code, const std::string& sequence,
                                 std::int32_t count) {
    std::set<std::string> cards;
    for (std::int32_t line = 1; line <= count; ++line) {
        cards.insert(std::string(composeCardNumber(TextValue(face), TextValue(code), TextValue(sequence), line).bytes()));
    }
    return cards;
}

struct RunInput {
    std::string face;
    std::string code;
    std::string sequence;
    std::int32_t count;
};

// Sequence texts of every shape a run can start from: padded, growing past the
// width, negative, no number at all, a fraction, empty, digits in the codes.
const std::vector<RunInput> kRuns = {
    {"56M5F", "A1B2C", "00001", 300},  {"A", "", "99", 5},        {"A", "", "099990", 20},
    {"1", "23", "00001", 30},          {"12", "3", "0001", 30},   {"X", "", "-0005", 20},
    {"X", "", "-120", 250},            {"", "", "9", 3},          {"", "", "", 15},
    {"AB", "", "abc", 12},             {"7", "", "12.7", 10},     {"AB1", "", "998", 4},
    {"\xc1\xe3", "9", "-1", 12},       {"Q", "", " +0042", 3},    {"Z", "", "4294967295", 3},
};

// The blocks of a run hold exactly the card numbers that composeCardNumber makes.
TEST(RunBlocksTest, BlocksHoldExactlyTheRunsCards) {
    for (const RunInput& run : kRuns) {
        const std::vector<DigitBlock> blocks = blocksOfRun(run.face, run.code, run.sequence, run.count);
        EXPECT_EQ(cardsOfBlocks(blocks), cardsOfRun(run.face, run.code, run.sequence, run.count)) << run.sequence;
        for (const DigitBlock& block : blocks) {
            EXPECT_TRUE(block.stem.empty() || block.stem.back() < '0' || block.stem.back() > '9') << block.stem;
        }
    }
}

// The same against random runs, and the shared numbers of every pair against the
// brute-force intersection: none exactly when it is empty, else its smallest.
TEST(DigitBlockTest, SharedNumbersMatchBruteForce) {
    std::mt19937 random(20261211);
    const std::vector<std::string> prefixes = {"", "1", "12", "123", "A", "A1", "A12", "1A", "-", "0", "A0"};
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto randomRun = [&] {
        std::string sequence = pick(4) == 0 ? "-" : "";
        const int width = pick(5);
        for (int i = 0; i < width; ++i) {
            sequence += static_cast<char>('0' + (i == 0 ? pick(3) * 4 : pick(10)));
        }
        return RunInput{prefixes[static_cast<std::size_t>(pick(11))], "", sequence, pick(160)};
    };
    // Orders as the register walks: stem, digit count, tail.
    const auto order = [](const std::string& a, const std::string& b) {
        const DigitBlock x = blockOfCard(a);
        const DigitBlock y = blockOfCard(b);
        return blockBefore(x, y);
    };
    for (int round = 0; round < 3000; ++round) {
        const RunInput a = randomRun();
        const RunInput b = randomRun();
        const std::vector<DigitBlock> blocksA = blocksOfRun(a.face, "", a.sequence, a.count);
        const std::vector<DigitBlock> blocksB = blocksOfRun(b.face, "", b.sequence, b.count);
        const std::set<std::string> cardsA = cardsOfRun(a.face, "", a.sequence, a.count);
        ASSERT_EQ(cardsOfBlocks(blocksA), cardsA) << a.face << " " << a.sequence << " " << a.count;
        std::optional<std::string> expected;
        for (const std::string& card : cardsOfRun(b.face, "", b.sequence, b.count)) {
            if (cardsA.contains(card) && (!expected || order(card, *expected))) {
                expected = card;
            }
        }
        std::optional<std::string> found;
        for (const DigitBlock& x : blocksA) {
            for (const DigitBlock& y : blocksB) {
                const std::optional<std::string> shared = firstSharedCard(x, y);
                if (shared && (!found || order(*shared, *found))) {
                    found = shared;
                }
            }
        }
        ASSERT_EQ(found, expected) << a.face << "|" << a.sequence << "|" << a.count << " vs " << b.face << "|"
                                   << b.sequence << "|" << b.count;
    }
}

// The blocks of card numbers gathered one by one, as the window's run gathers its lines'.
std::vector<DigitBlock> blocksOfCards(const std::vector<std::string>& cards) {
    CardNumberRanges ranges(CardNumberRanges::CheckCharacters::Never);
    for (const std::string& card : cards) {
        static_cast<void>(ranges.add(card));
    }
    return ranges.blocks();
}

// The card numbers of a run, gathered one by one, are the run's blocks, one per digit count.
TEST(CardsToBlocksTest, GeneratedCardsGiveTheRunsBlocks) {
    for (const RunInput& run : kRuns) {
        std::vector<std::string> cards;
        for (std::int32_t line = 1; line <= run.count; ++line) {
            cards.emplace_back(
                composeCardNumber(TextValue(run.face), TextValue(run.code), TextValue(run.sequence), line).bytes());
        }
        EXPECT_EQ(blocksOfCards(cards), blocksOfRun(run.face, run.code, run.sequence, run.count)) << run.sequence;
    }
}

TEST(CardsToBlocksTest, CardsOfEveryShape) {
    struct Case {
        std::vector<std::string> cards;
        std::vector<DigitBlock> blocks;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"A01", "A02"}, {{"A", "01", "02"}}},
        // out of order and repeated: the same set, merged
        {{"A03", "A01", "A02", "A02"}, {{"A", "01", "03"}}},
        // a card number that ends in a space has no running number
        {{"AB "}, {{"AB ", "", ""}}},
        {{"A7"}, {{"A", "7", "7"}}},
        {{"B9", "B10"}, {{"B", "9", "9"}, {"B", "10", "10"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blocksOfCards(c.cards), c.blocks) << ::testing::PrintToString(c.cards);
    }
}

} // namespace
} // namespace cardgen
