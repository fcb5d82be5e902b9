#include "support/RowName.h"
#include "RegisterTestSupport.h"
#include "engine/CardNumber.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace cardgen {
namespace {

using testing::Backend;
using testing::batchOfRun;
using testing::FreshRegister;

struct RunInput {
    std::string face;
    std::string code;
    std::string sequence;
    std::int64_t count;
    std::string check; // the check character's scheme, if any
};

struct CollisionCase {
    std::string_view name;
    RunInput earlier;
    RunInput later;
    std::string firstShared; // empty: no collision
};

BatchRecord batchOf(const RunInput& run) {
    BatchRecord batch = batchOfRun(run.face, run.code, run.sequence, run.count);
    batch.checkScheme = run.check;
    return batch;
}

// Decided on the card-number strings, never on the codes.
const CollisionCase kCollisions[] = {
    {"FaceAndBatchSplitDifferently", {"1", "23", "00001", 50, ""}, {"12", "3", "00001", 50, ""}, "12300001"},
    {"PrefixDigitMeetsWiderWidth", {"AB1", "", "001", 5, ""}, {"AB", "", "1001", 1, ""}, "AB1001"},
    {"PrefixDigitNearMiss", {"AB1", "", "000", 6, ""}, {"AB", "", "1006", 5, ""}, ""},
    {"WidthGrowthFollowed", {"A", "", "99", 2, ""}, {"A", "", "100", 1, ""}, "A100"},
    {"PaddedLookAlike", {"A", "", "99", 2, ""}, {"A", "", "099", 1, ""}, ""},
    {"NarrowerLookAlike", {"A", "", "1", 9, ""}, {"A", "", "01", 9, ""}, ""},
    {"NegativeNumbers", {"X", "", "-0005", 10, ""}, {"X000-", "", "3", 1, ""}, "X000-3"},
    {"NegativeNearMiss", {"X", "", "-0005", 5, ""}, {"X00", "", "-5", 1, ""}, ""},
    {"EmptyCodes", {"", "", "9", 2, ""}, {"1", "", "0", 1, ""}, "10"},
    {"DefaultRunTwice", {"56M5F", "A1B2C", "00001", 50, ""}, {"56M5F", "A1B2C", "00001", 50, ""}, "56M5FA1B2C00001"},
    {"NextBatchCode", {"56M5F", "A1B2C", "00001", 50, ""}, {"56M5F", "A1B2D", "00001", 50, ""}, ""},
    {"FirstSharedIsTheSmallest", {"A", "", "0050", 100, ""}, {"A", "", "0001", 200, ""}, "A0050"},
    {"LargestRunMeetsItsLastNumber",
     {"56M5F", "A1B2C", "00001", 2147483647, ""}, {"56M5F", "A1B2C", "2147483647", 1, ""}, "56M5FA1B2C2147483647"},
    {"LargestRunNearMiss", {"56M5F", "A1B2C", "00001", 2147483647, ""}, {"56M5F", "A1B2C", "00000", 1, ""}, ""},
    // A check character is part of the card number: 99000 with its Luhn digit is 990002.
    {"CheckedRunInsidePlainRun", {"9", "9", "0000", 10000, ""}, {"9", "9", "000", 1000, "luhn"}, "990002"},
    {"PlainRunOverCheckedRun", {"9", "9", "000", 1000, "luhn"}, {"9", "9", "0000", 10000, ""}, "990002"},
    {"CheckedRunTwice", {"9", "9", "000", 1000, "damm"}, {"9", "9", "500", 1, "damm"}, "995007"},
    {"CheckedRunLetterCheck", {"A", "", "10", 5, "iso7064"}, {"A", "", "14", 3, "iso7064"}, "A14J"},
    {"CheckedRunBesidePlainRunOfItsWidth", {"9", "9", "000", 1000, "luhn"}, {"9", "9", "000", 1000, ""}, ""},
    {"CheckedRunNextDecade", {"9", "9", "0000", 10, ""}, {"9", "9", "001", 5, "luhn"}, ""},
};

class RegisterCollisionTest : public ::testing::TestWithParam<std::tuple<Backend, CollisionCase>> {};

TEST_P(RegisterCollisionTest, SecondRunIsRefusedExactlyWhenItSharesANumber) {
    const auto& [backend, c] = GetParam();
    const FreshRegister fresh(backend);
    const auto reg = fresh.open();
    const RecordOutcome first = reg->record(batchOf(c.earlier), OverlapPolicy::Refuse);
    ASSERT_FALSE(first.overlap);
    const RecordOutcome second = reg->record(batchOf(c.later), OverlapPolicy::Refuse);
    if (c.firstShared.empty()) {
        EXPECT_FALSE(second.overlap) << second.overlap->firstSharedCard;
        EXPECT_EQ(reg->list().size(), 2U);
        return;
    }
    ASSERT_TRUE(second.overlap);
    EXPECT_EQ(second.overlap->firstSharedCard, c.firstShared);
    EXPECT_EQ(second.overlap->earlier.id, first.id);
    EXPECT_EQ(second.id, 0);
    EXPECT_EQ(reg->list().size(), 1U) << "a refused run leaves nothing behind";
}

INSTANTIATE_TEST_SUITE_P(Table, RegisterCollisionTest,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Postgres),
                                            ::testing::ValuesIn(kCollisions)),
                         [](const auto& row) {
                             return testing::backendName(std::get<0>(row.param)) +
                                    std::string(std::get<1>(row.param).name);
                         });

// The register against a brute-force model that knows every card number of every
// live batch: random runs, refused or recorded over, and voids that hand numbers
// on to the batches recorded over them.
class RegisterModelTest : public ::testing::TestWithParam<Backend> {};

TEST_P(RegisterModelTest, AgreesWithEveryCardKeptApart) {
    const FreshRegister fresh(GetParam());
    const auto reg = fresh.open();
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> prefixes = {"", "1", "12", "A", "A1", "A12"};
    std::map<std::string, std::set<std::int64_t>> holders; // card -> live batches holding it
    std::map<std::int64_t, std::vector<std::string>> cardsOf;
    const auto order = [](const std::string& a, const std::string& b) { return blockBefore(blockOfCard(a), blockOfCard(b)); };
    const int steps = GetParam() == Backend::Sqlite ? 160 : 80;
    int overlaps = 0;
    for (int step = 0; step < steps; ++step) {
        if (step % 7 == 6 && !cardsOf.empty()) {
            auto victim = cardsOf.begin();
            std::advance(victim, pick(static_cast<int>(cardsOf.size())));
            ASSERT_TRUE(reg->voidBatch(victim->first, "test", Actor::ofThisProcess()));
            for (const std::string& card : victim->second) {
                holders[card].erase(victim->first);
            }
            cardsOf.erase(victim);
            continue;
        }
        std::string sequence(static_cast<std::size_t>(pick(4)), '0');
        if (!sequence.empty()) {
            sequence.back() = static_cast<char>('0' + pick(10));
        }
        const RunInput run{prefixes[static_cast<std::size_t>(pick(6))], "", sequence, 1 + pick(40), ""};
        std::vector<std::string> cards;
        std::optional<std::string> expected;
        for (std::int32_t line = 1; line <= run.count; ++line) {
            cards.emplace_back(composeCardNumber(TextValue(run.face), TextValue(), TextValue(run.sequence), line).bytes());
            if (!holders[cards.back()].empty() && (!expected || order(cards.back(), *expected))) {
                expected = cards.back();
            }
        }
        const OverlapPolicy policy = pick(3) == 0 ? OverlapPolicy::Record : OverlapPolicy::Refuse;
        const RecordOutcome outcome = reg->record(batchOf(run), policy);
        ASSERT_EQ(outcome.overlap.has_value(), expected.has_value()) << "step " << step;
        if (expected) {
            ++overlaps;
            ASSERT_EQ(outcome.overlap->firstSharedCard, *expected) << "step " << step;
            ASSERT_EQ(outcome.overlap->earlier.id, *holders[*expected].begin()) << "step " << step;
        }
        if (outcome.id != 0) {
            for (const std::string& card : cards) {
                holders[card].insert(outcome.id);
            }
            cardsOf[outcome.id] = cards;
        }
    }
    EXPECT_GT(overlaps, steps / 5) << "the model should meet many overlaps";
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterModelTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return testing::backendName(row.param); });

} // namespace
} // namespace cardgen
