/*
 * Table-driven tests of the password classes. Each row checks that a mode's command-line name maps
 * to its class row and back, and that the class's table is the one characterTable returns. It also
 * checks that the row's written description expands to exactly the table's characters in order,
 * and that its kind bitmask names the expected character kinds and maps back to the same row.
 * Separate tests check that wrong names and out-of-range mode values are refused, and that no byte
 * belongs to more than one kind.
 */
#include "engine/PasswordClass.h"

#include "support/RowName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

struct ClassCase {
    std::string_view name;
    std::string_view modeName; // as the command line takes it
    PasswordMode mode;
    std::string_view characters;
    // Kind names in ascending order of their index in kCharacterKinds, because the test collects
    // them by walking the bits from lowest to highest.
    std::vector<std::string_view> kinds;
};

// "0-9 and A-X" as the characters it stands for.
std::string expandRanges(std::string_view description) {
    // Each group "x-y" adds every character from x to y inclusive, and groups are joined by " and
    // ". So "0-9 and A-X" becomes the ten digits followed by A through X.
    std::string characters;
    while (!description.empty()) {
        // EXPECT rather than ASSERT: a malformed description is reported, and the loop still ends
        // because the min below never removes more than is left.
        EXPECT_GE(description.size(), 3U) << description;
        EXPECT_EQ(description[1], '-') << description;
        for (char c = description[0]; c <= description[2]; ++c) {
            characters += c;
        }
        description.remove_prefix(std::min<std::size_t>(3, description.size()));
        if (description.starts_with(" and ")) {
            description.remove_prefix(5);
        }
    }
    return characters;
}

class PasswordClasses : public testing::TestWithParam<ClassCase> {};

// The table is compared by address, so characterTable must return the row's own table object, not
// an equal copy.
TEST_P(PasswordClasses, NameLeadsToTheRowAndBack) {
    const ClassCase& c = GetParam();
    const PasswordClass& row = passwordClass(c.mode);
    EXPECT_EQ(row.mode, c.mode);
    EXPECT_EQ(row.name, c.modeName);
    EXPECT_EQ(modeName(c.mode), c.modeName);
    EXPECT_EQ(modeNamed(c.modeName), c.mode);
    EXPECT_EQ(&characterTable(c.mode), &row.table);
}

TEST_P(PasswordClasses, DescriptionNamesTheTablesCharactersInOrder) {
    const ClassCase& c = GetParam();
    const PasswordClass& row = passwordClass(c.mode);
    EXPECT_EQ(row.characters(), c.characters);
    EXPECT_EQ(row.table.characters(), c.characters);
    EXPECT_EQ(expandRanges(row.description), c.characters) << row.description;
}

// Bit i of row.kinds stands for kCharacterKinds[i]. classOfKinds must turn the same mask back into
// a pointer to this very row.
TEST_P(PasswordClasses, KindsAreThoseOfItsCharactersAndFindTheClass) {
    const ClassCase& c = GetParam();
    const PasswordClass& row = passwordClass(c.mode);
    std::vector<std::string_view> kinds;
    for (std::size_t kind = 0; kind < kCharacterKinds.size(); ++kind) {
        if ((row.kinds & (1U << kind)) != 0) {
            kinds.push_back(kCharacterKinds[kind].name);
        }
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(classOfKinds(row.kinds), &row);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PasswordClasses,
    testing::Values(
        ClassCase{"Digits", "digits", PasswordMode::Digits, "0123456789", {"digits"}},
        ClassCase{
            "Lower", "lower", PasswordMode::LowerLetters, "abcdefghijklmnopqrstuvwx", {"lower-case letters"}},
        ClassCase{
            "Upper", "upper", PasswordMode::UpperLetters, "ABCDEFGHIJKLMNOPQRSTUVWX", {"upper-case letters"}},
        ClassCase{"Mixed",
                  "mixed",
                  PasswordMode::MixedCaseLetters,
                  "abcdefghijklmnopqrstuvwxABCDEFGHIJKLMNOPQRSTUVWX",
                  {"lower-case letters", "upper-case letters"}},
        ClassCase{"DigitsLower",
                  "digits-lower",
                  PasswordMode::DigitsLower,
                  "0123456789abcdefghijklmnopqrstuvwx",
                  {"digits", "lower-case letters"}},
        ClassCase{"DigitsUpper",
                  "digits-upper",
                  PasswordMode::DigitsUpper,
                  "0123456789ABCDEFGHIJKLMNOPQRSTUVWX",
                  {"digits", "upper-case letters"}}),
    RowName());

// Names match only exactly: a different case, a trailing space or an underscore all give nullopt.
// modeName gives "unknown" for values outside the enum in either direction.
TEST(PasswordClassNames, RefuseWhatNamesNoClass) {
    for (const std::string_view name : {"", "Digits", "digit", "digits ", "digits_lower", "unknown"}) {
        EXPECT_EQ(modeNamed(name), std::nullopt) << name;
    }
    EXPECT_EQ(modeName(static_cast<PasswordMode>(6)), "unknown");
    EXPECT_EQ(modeName(static_cast<PasswordMode>(-1)), "unknown");
}

// Both lookups throw std::invalid_argument rather than index past the rows, for negative values as
// well as large ones.
TEST(PasswordClassRows, RefuseAValueThatNamesNoClass) {
    for (const int value : {6, -1, 1000}) {
        EXPECT_THROW(static_cast<void>(passwordClass(static_cast<PasswordMode>(value))),
                     std::invalid_argument)
            << value;
        EXPECT_THROW(static_cast<void>(passwordTable(static_cast<PasswordMode>(value), true)),
                     std::invalid_argument)
            << value;
    }
}

// Walks all 256 byte values: at most one kind may list a byte, characterKindOf must return that
// kind's single bit, and it must return 0 for a byte that no kind lists.
TEST(PasswordClassKinds, EachCharacterHasAtMostOneKind) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        unsigned holders = 0;
        for (std::size_t kind = 0; kind < kCharacterKinds.size(); ++kind) {
            if (kCharacterKinds[kind].characters.find(c) != std::string_view::npos) {
                ++holders;
                EXPECT_EQ(characterKindOf(c), 1U << kind) << byte;
            }
        }
        EXPECT_LE(holders, 1U) << byte;
        if (holders == 0) {
            EXPECT_EQ(characterKindOf(c), 0U) << byte;
        }
    }
    // Digits, lower and upper case together are no class.
    EXPECT_EQ(classOfKinds(0b111), nullptr);
    // An empty mask names no class either.
    EXPECT_EQ(classOfKinds(0), nullptr);
}

} // namespace
} // namespace cardgen
