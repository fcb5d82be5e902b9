#include "engine/Lookalikes.h"

#include "engine/PasswordClass.h"
#include "support/RowName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cardgen {
namespace {

struct LookalikeCase {
    std::string_view name;
    PasswordMode mode;
    std::string_view dropped;
    std::string_view kept;
};

class LookalikeFreeClasses : public testing::TestWithParam<LookalikeCase> {};

TEST_P(LookalikeFreeClasses, DropEveryMemberOfAPairTheyHold) {
    const LookalikeCase& c = GetParam();
    const std::string classCharacters = characterTable(c.mode).characters();
    EXPECT_EQ(lookalikesIn(classCharacters), c.dropped);
    EXPECT_EQ(withoutLookalikes(classCharacters), c.kept);
    // What is left holds at most one member of any group: nothing to mistake it for.
    for (const LookalikeGroup& group : kLookalikeGroups) {
        EXPECT_LE(std::count_if(group.characters.begin(), group.characters.end(),
                                [&](char member) { return c.kept.find(member) != std::string::npos; }),
                  1)
            << group.characters;
    }
}

// The table draws every character left through the same number of bytes and
// drops the bytes past the last whole round of them.
TEST_P(LookalikeFreeClasses, TableGivesEachCharacterLeftTheSameBytes) {
    const LookalikeCase& c = GetParam();
    const CharacterTable& table = passwordTable(c.mode, true);
    EXPECT_EQ(table.characters(), c.kept);
    EXPECT_EQ(table.usedBytes(), 256 - 256 % c.kept.size());
    std::map<char, unsigned> bytesOf;
    for (unsigned byte = 0; byte < 256; ++byte) {
        ++bytesOf[table[static_cast<unsigned char>(byte)]];
    }
    bytesOf.erase('\0');
    for (const auto& [character, bytes] : bytesOf) {
        EXPECT_EQ(bytes, 256 / c.kept.size()) << character;
    }
    EXPECT_EQ(&passwordTable(c.mode, false), &characterTable(c.mode));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LookalikeFreeClasses,
    testing::Values(
        // Ten distinct digit shapes.
        LookalikeCase{"Digits", PasswordMode::Digits, "", "0123456789"},
        LookalikeCase{"Lower", PasswordMode::LowerLetters, "il", "abcdefghjkmnopqrstuvwx"},
        // I has neither l nor 1 beside it, O no o or 0.
        LookalikeCase{"Upper", PasswordMode::UpperLetters, "", "ABCDEFGHIJKLMNOPQRSTUVWX"},
        LookalikeCase{"MixedCase", PasswordMode::MixedCaseLetters, "cilosvwxCIOSVWX",
                      "abdefghjkmnpqrtuABDEFGHJKLMNPQRTU"},
        LookalikeCase{"DigitsLower", PasswordMode::DigitsLower, "01ilo", "23456789abcdefghjkmnpqrstuvwx"},
        LookalikeCase{"DigitsUpper", PasswordMode::DigitsUpper, "0158BIOS", "234679ACDEFGHJKLMNPQRTUVWX"}),
    RowName());

TEST(LookalikeFreeTable, RefusesAValueThatNamesNoClass) {
    EXPECT_THROW(static_cast<void>(lookalikeFreeTable(static_cast<PasswordMode>(6))), std::invalid_argument);
}

} // namespace
} // namespace cardgen
