/*
 * Checks findUnprotectedCharacter, which takes a check scheme and the face-value code, batch code
 * and running-number text of a card number. It reports the first character the scheme leaves
 * unprotected and the part that holds it, or nothing when there is none. cardNumberPartName
 * supplies the part names used in messages.
 */
#include "engine/UnprotectedCharacter.h"

#include "support/RowName.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace cardgen {
namespace {

struct UnprotectedCase {
    std::string_view name;
    CheckScheme scheme;
    std::string_view face;
    std::string_view batch;
    std::string_view sequence;
    std::optional<CardNumberPart> part;
    std::string_view character;
};

class UnprotectedCharacters : public testing::TestWithParam<UnprotectedCase> {};

TEST_P(UnprotectedCharacters, NameThePartThatHoldsTheFirstOne) {
    const UnprotectedCase& c = GetParam();
    const std::optional<UnprotectedCharacter> found =
        findUnprotectedCharacter(c.scheme, c.face, c.batch, c.sequence);
    // Presence must match first; part and character are compared only when something was found.
    ASSERT_EQ(found.has_value(), c.part.has_value());
    if (found) {
        EXPECT_EQ(found->part, *c.part);
        EXPECT_EQ(found->character, c.character);
    }
}

// The same lower-case letters that pass under ISO 7064 Mod 37,36 are reported under Luhn and Damm.
// The face-value code must be reported before the batch code: DefaultsUnderLuhn names the M of
// "56M5F", though its batch code holds letters too.
INSTANTIATE_TEST_SUITE_P(
    Table, UnprotectedCharacters,
    testing::Values(
        UnprotectedCase{"DefaultsUnderIso", CheckScheme::Iso7064Mod37_36, "56M5F", "a1b2c", "00001", {}, ""},
        UnprotectedCase{"DefaultsUnderLuhn", CheckScheme::Luhn, "56M5F", "A1B2C", "00001",
                        CardNumberPart::FaceValueCode, "M"},
        UnprotectedCase{"LetterInBatchCode", CheckScheme::Damm, "100", "2024A", "00001",
                        CardNumberPart::BatchCode, "A"},
        UnprotectedCase{"NegativeRunningNumber", CheckScheme::Luhn, "100", "2024", "000-5",
                        CardNumberPart::RunningNumber, "-"},
        UnprotectedCase{"DigitsOnly", CheckScheme::Damm, "", "", "0", {}, ""},
        // "中" in GBK: both bytes are named, so the message can show the character.
        UnprotectedCase{"DoubleByteCharacter", CheckScheme::Iso7064Mod37_36, "1\xD6\xD0", "A1", "00001",
                        CardNumberPart::FaceValueCode, "\xD6\xD0"},
        UnprotectedCase{"PunctuationInIso", CheckScheme::Iso7064Mod37_36, "100", "A-1", "00001",
                        CardNumberPart::BatchCode, "-"}),
    RowName());

TEST(CardNumberPartName, NamesEachPart) {
    EXPECT_EQ(cardNumberPartName(CardNumberPart::FaceValueCode), "face-value code");
    EXPECT_EQ(cardNumberPartName(CardNumberPart::BatchCode), "batch code");
    EXPECT_EQ(cardNumberPartName(CardNumberPart::RunningNumber), "running number");
}

} // namespace
} // namespace cardgen
