#include "engine/PasswordClass.h"
#include "engine/PasswordDrawer.h"
#include "support/ByteSources.h"
#include "support/ChiSquare.h"
#include "support/RowName.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <string_view>

namespace cardgen {
namespace {

struct DrawCase {
    std::string_view name;
    PasswordMode mode;
};

class LookalikeFreeDraws : public ::testing::TestWithParam<DrawCase> {};

// One pass over all 256 byte values gives each character left the same count: the
// bytes past the last whole round are dropped, not folded onto the first characters.
TEST_P(LookalikeFreeDraws, EveryByteValueOnceGivesEveryCharacterEqually) {
    const CharacterTable& table = lookalikeFreeTable(GetParam().mode);
    const std::size_t characters = table.characters().size();
    PasswordDrawer drawer(table, testing::countingBytes());
    std::string drawn(table.usedBytes() * 3, '\0');
    drawer.draw(drawn.data(), drawn.size());

    std::map<char, std::size_t> counts;
    for (const char c : drawn) {
        ++counts[c];
    }
    EXPECT_EQ(counts.size(), characters);
    for (const auto& [character, count] : counts) {
        EXPECT_EQ(count, 3 * (256 / characters)) << character;
    }
}

// Pearson's test of the real secure stream against a uniform draw. The threshold is
// the chi-square quantile with a false alarm once in a million runs (Wilson-Hilferty);
// folding the 24 tail bytes of 29 characters onto the first ones would exceed it
// many times over.
TEST_P(LookalikeFreeDraws, SecureBytesPassChiSquare) {
    const CharacterTable& table = lookalikeFreeTable(GetParam().mode);
    const std::string characters = table.characters();
    constexpr std::size_t kPerCharacter = 5000;
    PasswordDrawer drawer(table, keyedStreamBytes());
    std::string drawn(characters.size() * kPerCharacter, '\0');
    drawer.draw(drawn.data(), drawn.size());
    testing::expectUniform(drawn, characters);
}

INSTANTIATE_TEST_SUITE_P(Table, LookalikeFreeDraws,
                         ::testing::Values(DrawCase{"Digits", PasswordMode::Digits},
                                           DrawCase{"Lower", PasswordMode::LowerLetters},
                                           DrawCase{"Upper", PasswordMode::UpperLetters},
                                           DrawCase{"Mixed", PasswordMode::MixedCaseLetters},
                                           DrawCase{"DigitsLower", PasswordMode::DigitsLower},
                                           DrawCase{"DigitsUpper", PasswordMode::DigitsUpper}),
                         RowName());

// 29 characters use bytes 0 to 231; a source of nothing but 232 to 255 and a 5
// now and then yields the character of 5 alone.
TEST(LookalikeFreeDraw, TailBytesAreSkipped) {
    const CharacterTable& table = lookalikeFreeTable(PasswordMode::DigitsLower);
    ASSERT_EQ(table.usedBytes(), 232U);
    PasswordDrawer drawer(table, [](unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = i % 25 == 24 ? 5 : static_cast<unsigned char>(232 + i % 25);
        }
    });
    std::string password(10, '\0');
    drawer.draw(password.data(), password.size());
    EXPECT_EQ(password, std::string(10, table[5]));
}

} // namespace
} // namespace cardgen
