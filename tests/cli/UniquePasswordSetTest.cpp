/*
 * Tests the pieces behind --unique. UniquePasswordSet accepts a password only the first time it
 * sees it, and throws std::length_error past the capacity it was built with. distinctPasswords
 * counts a mode's possible passwords of a length. uniqueRefusal returns an empty string when a run
 * may use --unique and a reason otherwise, judged against the password space and against the
 * memory passed in, the lower of the machine's and the control group's.
 */
#include "cli/UniquePasswordSet.h"

#include "cli/UniqueLimits.h"
#include "support/RowName.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cardgen {
namespace {

TEST(UniquePasswordSet, AcceptsEachPasswordOnce) {
    UniquePasswordSet set(6);
    EXPECT_TRUE(set.accept("1234"));
    EXPECT_FALSE(set.accept("1234"));
    // A leading zero and a shorter prefix each make a different key from "1234", and the empty
    // string is a key like any other.
    EXPECT_TRUE(set.accept("01234"));
    EXPECT_TRUE(set.accept("123"));
    EXPECT_TRUE(set.accept(""));
    EXPECT_FALSE(set.accept(""));
    // Four distinct keys; the refused repeats add nothing.
    EXPECT_EQ(set.size(), 4U);
}

// Every number from 0 to 99999 once, then each again: the table at its designed
// fill must still tell them apart.
TEST(UniquePasswordSet, FullTableTellsAllApart) {
    constexpr int kCount = 100'000;
    UniquePasswordSet set(kCount);
    int accepted = 0;
    for (int i = 0; i < kCount; ++i) {
        accepted += set.accept(std::to_string(i)) ? 1 : 0;
    }
    int acceptedAgain = 0;
    for (int i = 0; i < kCount; ++i) {
        acceptedAgain += set.accept(std::to_string(i)) ? 1 : 0;
    }
    // A false collision of two 64-bit hashes among 10^5 keys is far too unlikely to see.
    EXPECT_EQ(accepted, kCount);
    EXPECT_EQ(acceptedAgain, 0);
}

TEST(UniquePasswordSet, RefusesToGrowPastItsCapacity) {
    UniquePasswordSet set(2);
    ASSERT_TRUE(set.accept("a"));
    ASSERT_TRUE(set.accept("b"));
    // The third distinct key goes past the capacity of two. The cast discards the result inside
    // EXPECT_THROW.
    EXPECT_THROW(static_cast<void>(set.accept("c")), std::length_error);
}

struct SpaceCase {
    std::string_view name;
    PasswordMode mode;
    std::int32_t length;
    double distinct;
};

class PasswordSpace : public testing::TestWithParam<SpaceCase> {};

TEST_P(PasswordSpace, CountsEveryPossiblePassword) {
    const SpaceCase& c = GetParam();
    EXPECT_EQ(distinctPasswords(c.mode, c.length), c.distinct);
}

// Worked sizes: 576 = 24², 2304 = 48², 1156 = 34², and 34 = 10 + 24. 10^1024 is past any double,
// so the count saturates at HUGE_VAL.
INSTANTIATE_TEST_SUITE_P(Table, PasswordSpace,
                         testing::Values(SpaceCase{"Digits", PasswordMode::Digits, 3, 1000},
                                         SpaceCase{"Lower", PasswordMode::LowerLetters, 2, 576},
                                         SpaceCase{"Upper", PasswordMode::UpperLetters, 1, 24},
                                         SpaceCase{"Mixed", PasswordMode::MixedCaseLetters, 2, 2304},
                                         SpaceCase{"DigitsLower", PasswordMode::DigitsLower, 2, 1156},
                                         SpaceCase{"DigitsUpper", PasswordMode::DigitsUpper, 1, 34},
                                         SpaceCase{"BeyondADouble", PasswordMode::Digits, 1024, HUGE_VAL}),
                         RowName());

TEST(UniqueLimits, HalfTheSpaceIsTheLimit) {
    BatchDescription settings;
    settings.passwordMode = PasswordMode::MixedCaseLetters;
    settings.passwordLength = 2;
    // Mixed case of length 2 has 2304 passwords. Half is 1152, the most that passes, and 1153 is
    // refused.
    settings.count = 1152;
    EXPECT_EQ(uniqueRefusal(settings, 0), "");
    settings.count = 1153;
    EXPECT_NE(uniqueRefusal(settings, 0), "");
    // With a space beyond a double, only memory decides: 2147483647 lines pass with 64 GiB as the
    // second argument and are refused with 63 GiB.
    settings.passwordLength = 1024;
    settings.count = 2147483647;
    EXPECT_EQ(uniqueRefusal(settings, std::uint64_t{64} << 30), "");
    EXPECT_NE(uniqueRefusal(settings, std::uint64_t{63} << 30), "");
}

// A control group of 400 MiB on a machine of 16 GiB: 50 million lines need 745 MiB.
TEST(UniqueLimits, ControlGroupLimitCountsWhenItIsLower) {
    BatchDescription settings;
    settings.passwordMode = PasswordMode::Digits;
    settings.passwordLength = 16;
    settings.count = 50'000'000;
    const std::uint64_t machine = std::uint64_t{16} << 30;
    EXPECT_EQ(
        uniqueRefusal(settings, machine, std::uint64_t{400} << 20),
        "--unique: 50000000 lines need about 0.7 GiB of memory, more than half of the 0.4 GiB that this "
        "process's control group may use");
    // Half of 2 GiB is above the 0.7 GiB needed. With no control-group limit, only the 16 GiB
    // machine counts, and that is enough too.
    EXPECT_EQ(uniqueRefusal(settings, machine, std::uint64_t{2} << 30), "");
    EXPECT_EQ(uniqueRefusal(settings, machine, std::nullopt), "");
}

} // namespace
} // namespace cardgen
