/*
 * Checks the password strength figures against values worked out by hand. passwordStrength turns a
 * list of character weights, a length and a batch size into several figures: min-entropy bits, the
 * size of the password space, the chance that one guess hits, the repeats expected in the batch
 * and the length that reaches 40 bits. Further tables confirm that characterWeights, applied to
 * each class's table, yields the weights used here, and that strengthReport for a class equals the
 * formatted figures of those weights. The last table checks that formatStrengthReport writes the
 * exact report text, including at a length whose figures overflow a double.
 */
#include "engine/PasswordStrength.h"

#include "engine/PasswordClass.h"
#include "support/RowName.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

// Each entry pairs a count of characters with the chance each of them has, so count × chance over
// all entries sums to 1: here 10 × 1/10.
const std::vector<CharacterWeight> kDigits{{10, 1.0 / 10}};
const std::vector<CharacterWeight> kLetters{{24, 1.0 / 24}};
const std::vector<CharacterWeight> kMixedCase{{48, 1.0 / 48}};
// Half the draws give a digit, half a letter.
const std::vector<CharacterWeight> kDigitsAndLetters{{10, 1.0 / 20}, {24, 1.0 / 48}};

// One row per weight set and length, all for a batch of 1000. lengthFor40Bits depends only on the
// weights, so it repeats across a set's rows: digits need 13, because 12 × 3.32 = 39.9 falls short
// of 40.
struct StrengthCase {
    std::string_view name;
    const std::vector<CharacterWeight>* weights;
    std::int32_t length;
    double bits;
    // Compared after raising 2 to spaceLog2, because the figure itself is kept as a base-2
    // logarithm.
    double space;
    double guesses; // 1 / chance of one guess
    double repeatsIn1000;
    std::int32_t lengthFor40Bits;
};

class PasswordStrengthTable : public testing::TestWithParam<StrengthCase> {};

// The tolerance is relative, 1e-9 of the expected value, so it is as strict for 10 as for 1e24; an
// expected 0 would demand an exact match.
void expectNear(double actual, double expected) {
    EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-9);
}

TEST_P(PasswordStrengthTable, MatchesTheHandComputedFigures) {
    const StrengthCase& c = GetParam();
    const PasswordStrength s = passwordStrength(*c.weights, c.length, 1000);
    expectNear(s.bits, c.bits);
    expectNear(std::exp2(s.spaceLog2), c.space);
    expectNear(1 / s.oneGuessChance, c.guesses);
    expectNear(s.expectedRepeats, c.repeatsIn1000);
    EXPECT_EQ(s.lengthFor40Bits, c.lengthFor40Bits);
    // weak() must agree with the 40-bit line: it is true only for rows under 40 bits, such as
    // DigitsLength8 at 26.6.
    EXPECT_EQ(s.weak(), c.bits < 40);
}

// bits = length × -log2(most likely character's chance); space = characters^length.
// Repeats among n = 1000: at length 1 nearly every line repeats, n - k(1 - (1 - 1/k)^n);
// longer, C(n,2) q (1 - (n-2)q/3) with q = (Σ p²)^length, the chance two passwords
// agree, and for the weighted classes the sum over how many digits a password holds.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordStrengthTable,
    testing::Values(
        // log2 10 = 3.321928…; q = 10^-8, 10^-16.
        StrengthCase{"DigitsLength1", &kDigits, 1, 3.3219280948873623, 10, 10, 990, 13},
        StrengthCase{"DigitsLength8", &kDigits, 8, 26.575424759098898, 1e8, 1e8, 4.9949833833e-03, 13},
        StrengthCase{"DigitsLength16", &kDigits, 16, 53.150849518197797, 1e16, 1e16, 4.9950000000e-11, 13},
        // log2 24 = 4.584963…; q = 24^-8, 24^-16.
        StrengthCase{"LettersLength1", &kLetters, 1, 4.5849625007211561, 24, 24, 976, 9},
        StrengthCase{"LettersLength8", &kLetters, 8, 36.679700005769249, 110075314176.0, 110075314176.0,
                     4.5378021605e-06, 9},
        StrengthCase{"LettersLength16", &kLetters, 16, 73.359400011538498, 12116574790945106558976.0,
                     12116574790945106558976.0, 4.1224521667e-17, 9},
        // log2 48 = 5.584963…; at length 1, 1000 - 48(1 - (47/48)^1000) = 952.0000000027.
        StrengthCase{"MixedCaseLength1", &kMixedCase, 1, 5.5849625007211561, 48, 48, 952.00000000273, 8},
        StrengthCase{"MixedCaseLength8", &kMixedCase, 8, 44.679700005769249, 28179280429056.0,
                     28179280429056.0, 1.7725789743e-08, 8},
        StrengthCase{"MixedCaseLength16", &kMixedCase, 16, 89.359400011538498, 794071845499378503449051136.0,
                     794071845499378503449051136.0, 6.2903628032e-22, 8},
        // A digit is the likeliest character, 1/20: log2 20 = 4.321928… per character;
        // Σ p² = 10/400 + 24/2304 per character; at length 1, 1000 - 10(1 - 0.95^1000) - 24(1 -
        // (47/48)^1000).
        StrengthCase{"DigitsAndLettersLength1", &kDigitsAndLetters, 1, 4.3219280948873623, 34, 20,
                     966.00000000273, 10},
        StrengthCase{"DigitsAndLettersLength8", &kDigitsAndLetters, 8, 34.575424759098898, 1785793904896.0,
                     25600000000.0, 1.2365080934e-06, 10},
        StrengthCase{"DigitsAndLettersLength16", &kDigitsAndLetters, 16, 69.150849518197797,
                     3189059870763703892770816.0, 655360000000000000000.0, 3.0609655133e-18, 10}),
    RowName());

struct ClassWeightsCase {
    std::string_view name;
    PasswordMode mode;
    bool withoutLookalikes;
    std::vector<CharacterWeight> weights; // fewest bytes per character first
};

class ClassWeights : public testing::TestWithParam<ClassWeightsCase> {};

// The weights above are those the classes really draw with.
TEST_P(ClassWeights, FollowFromTheClassTables) {
    const ClassWeightsCase& c = GetParam();
    // Element-by-element comparison also checks order, so the two-kind classes must list the
    // letters (1/48 each) before the digits (1/20 each).
    const std::vector<CharacterWeight> weights = characterWeights(passwordTable(c.mode, c.withoutLookalikes));
    ASSERT_EQ(weights.size(), c.weights.size());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        EXPECT_EQ(weights[i].characters, c.weights[i].characters);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, since 1.0 / 48 written here need
        // not be bit-identical to the chance characterWeights arrives at.
        EXPECT_DOUBLE_EQ(weights[i].chance, c.weights[i].chance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClassWeights,
    testing::Values(
        ClassWeightsCase{"Digits", PasswordMode::Digits, false, kDigits},
        ClassWeightsCase{"Lower", PasswordMode::LowerLetters, false, kLetters},
        ClassWeightsCase{"Upper", PasswordMode::UpperLetters, false, kLetters},
        ClassWeightsCase{"Mixed", PasswordMode::MixedCaseLetters, false, kMixedCase},
        ClassWeightsCase{"DigitsLower", PasswordMode::DigitsLower, false, {{24, 1.0 / 48}, {10, 1.0 / 20}}},
        ClassWeightsCase{"DigitsUpper", PasswordMode::DigitsUpper, false, {{24, 1.0 / 48}, {10, 1.0 / 20}}},
        // Without look-alikes every class is uniform.
        ClassWeightsCase{"DigitsLowerReadable", PasswordMode::DigitsLower, true, {{29, 1.0 / 29}}},
        ClassWeightsCase{"MixedReadable", PasswordMode::MixedCaseLetters, true, {{33, 1.0 / 33}}}),
    RowName());

// A class's report must equal the report of the hand-written weights. With look-alikes kept,
// DigitsUpper draws as kDigitsAndLetters, although characterWeights lists the letter group first,
// so the report must not depend on group order; with look-alikes removed it is 26 equally likely
// characters.
TEST(PasswordStrength, ReportOfAClassIsThatOfItsWeights) {
    EXPECT_EQ(strengthReport(PasswordMode::DigitsUpper, false, 8, 50),
              formatStrengthReport(passwordStrength(kDigitsAndLetters, 8, 50), 50));
    const std::vector<CharacterWeight> readable{{26, 1.0 / 26}};
    EXPECT_EQ(strengthReport(PasswordMode::DigitsUpper, true, 8, 50),
              formatStrengthReport(passwordStrength(readable, 8, 50), 50));
}

TEST(PasswordStrength, FewerThanTwoPasswordsNeverRepeat) {
    EXPECT_EQ(passwordStrength(kDigits, 1, 0).expectedRepeats, 0);
    EXPECT_EQ(passwordStrength(kDigits, 1, 1).expectedRepeats, 0);
    // For two one-digit passwords, 2 - 10(1 - 0.9²) = 2 - 1.9 = 0.1, the chance that the two
    // agree; batches of 0 or 1 must give exactly 0.
    EXPECT_NEAR(passwordStrength(kDigits, 1, 2).expectedRepeats, 0.1, 1e-15);
}

// The pair formula alone would give 2.3e18 repeats in a batch of 2^31 one-digit passwords.
TEST(PasswordStrength, RepeatsNeverExceedTheBatch) {
    // n = 2^31 - 1, the largest int32 batch. Every password beyond the first of each of the 10
    // digits repeats, so n - 10(1 - 0.9^n) comes to n - 10.
    const PasswordStrength s = passwordStrength(kDigits, 1, 2147483647);
    EXPECT_NEAR(s.expectedRepeats, 2147483647.0 - 10, 1e-3);
}

struct ReportCase {
    std::string_view name;
    const std::vector<CharacterWeight>* weights;
    std::int32_t length;
    std::int64_t count;
    std::string_view report;
};

class StrengthReportTable : public testing::TestWithParam<ReportCase> {};

TEST_P(StrengthReportTable, ReadsAsWritten) {
    const ReportCase& c = GetParam();
    // The report string is compared whole, byte for byte.
    EXPECT_EQ(formatStrengthReport(passwordStrength(*c.weights, c.length, c.count), c.count), c.report);
}

// In WeakWithWarning, C(50,2) = 1225 pairs × 10^-8 gives 1.22e-05, and the warning appears because
// 26.6 < 40; it names length 13, since 13 × 3.32 = 43.2. Small spaces are written in full, as
// 100000000, while large ones take e-notation, as 3.19e24.
INSTANTIATE_TEST_SUITE_P(
    Table, StrengthReportTable,
    testing::Values(ReportCase{"WeakWithWarning", &kDigits, 8, 50,
                               "strength of 50 passwords of 8 characters:\n"
                               "  26.6 bits per password (min-entropy)\n"
                               "  10^8 = 100000000 possible passwords\n"
                               "  1.22e-05 repeated passwords expected in this batch\n"
                               "  1 in 100000000: the chance that one guess at a known card's password hits\n"
                               "  warning: fewer than 40 bits; length 13 would give 43.2 bits\n"},
                    ReportCase{"StrongWithoutWarning", &kDigitsAndLetters, 16, 1000000,
                               "strength of 1000000 passwords of 16 characters:\n"
                               "  69.2 bits per password (min-entropy)\n"
                               "  34^16 = 3.19e24 possible passwords\n"
                               "  3.06e-12 repeated passwords expected in this batch\n"
                               "  1 in 6.55e20: the chance that one guess at a known card's password hits\n"},
                    // 10^1024 overflows a double: the figures are written from their logarithms.
                    ReportCase{
                        "LongestPassword", &kDigits, 1024, 2,
                        "strength of 2 passwords of 1024 characters:\n"
                        "  3401.7 bits per password (min-entropy)\n"
                        "  10^1024 = 1.00e1024 possible passwords\n"
                        "  0 repeated passwords expected in this batch\n"
                        "  1 in 1.00e1024: the chance that one guess at a known card's password hits\n"}),
    RowName());

} // namespace
} // namespace cardgen
