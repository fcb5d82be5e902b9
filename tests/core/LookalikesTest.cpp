#include "core/Lookalikes.h"

#include "../support/RowName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace cardgen {
namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwx";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWX";

struct LookalikeCase {
    std::string_view name;
    std::string classCharacters;
    std::string_view dropped;
};

class LookalikeFreeClasses : public testing::TestWithParam<LookalikeCase> {};

TEST_P(LookalikeFreeClasses, DropEveryMemberOfAPairTheyHold) {
    const LookalikeCase& c = GetParam();
    EXPECT_EQ(lookalikesIn(c.classCharacters), c.dropped);
    const std::string kept = withoutLookalikes(c.classCharacters);
    EXPECT_EQ(kept.size() + c.dropped.size(), c.classCharacters.size());
    // What is left holds at most one member of any group: nothing to mistake it for.
    for (const LookalikeGroup& group : kLookalikeGroups) {
        EXPECT_LE(std::count_if(group.characters.begin(), group.characters.end(),
                                [&](char member) { return kept.find(member) != std::string::npos; }),
                  1)
            << group.characters;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LookalikeFreeClasses,
    testing::Values(
        // Ten distinct digit shapes.
        LookalikeCase{"Digits", std::string(kDigits), ""}, LookalikeCase{"Lower", std::string(kLower), "il"},
        // I has neither l nor 1 beside it, O no o or 0.
        LookalikeCase{"Upper", std::string(kUpper), ""},
        LookalikeCase{"MixedCase", std::string(kLower) + std::string(kUpper), "cilosvwxCIOSVWX"},
        LookalikeCase{"DigitsLower", std::string(kDigits) + std::string(kLower), "01ilo"},
        LookalikeCase{"DigitsUpper", std::string(kDigits) + std::string(kUpper), "0158BIOS"}),
    RowName());

} // namespace
} // namespace cardgen
