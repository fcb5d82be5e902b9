#include "engine/CheckCharacter.h"

#include "support/RowName.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cardgen {
namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kAlphanumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string_view alphabetOf(CheckScheme scheme) {
    return scheme == CheckScheme::Iso7064Mod37_36 ? kAlphanumerics : kDigits;
}

struct PublishedCase {
    std::string_view name;
    CheckScheme scheme;
    std::string_view payload;
    char check;
};

class PublishedCheckValues : public testing::TestWithParam<PublishedCase> {};

TEST_P(PublishedCheckValues, AreComputedAndAccepted) {
    const PublishedCase& c = GetParam();
    EXPECT_EQ(checkCharacter(c.scheme, c.payload), c.check);
    EXPECT_TRUE(hasValidCheckCharacter(c.scheme, std::string(c.payload) + c.check));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PublishedCheckValues,
    testing::Values(
        // The example of ISO/IEC 7064 for MOD 37,36.
        PublishedCase{"Iso7064Example", CheckScheme::Iso7064Mod37_36, "A12425GABC1234002", 'M'},
        // Letters count as their capitals.
        PublishedCase{"Iso7064LowerCase", CheckScheme::Iso7064Mod37_36, "a12425gabc1234002", 'M'},
        // Luhn's standard example, 79927398713.
        PublishedCase{"LuhnExample", CheckScheme::Luhn, "7992739871", '3'},
        // One digit: it is doubled, 1 -> 2, and 8 makes ten.
        PublishedCase{"LuhnSingleDigit", CheckScheme::Luhn, "1", '8'},
        // Damm's standard example, 5724.
        PublishedCase{"DammExample", CheckScheme::Damm, "572", '4'}),
    RowName());

struct RefusedCase {
    std::string_view name;
    CheckScheme scheme;
    std::string_view payload;
};

class RefusedPayloads : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPayloads, ThrowAndNeverValidate) {
    const RefusedCase& c = GetParam();
    EXPECT_THROW(static_cast<void>(checkCharacter(c.scheme, c.payload)), std::invalid_argument);
    CheckCharacterCache cache(c.scheme, "");
    EXPECT_THROW(static_cast<void>(cache.of(c.payload)), std::invalid_argument);
    if (!c.payload.empty()) {
        EXPECT_THROW(CheckCharacterCache(c.scheme, c.payload), std::invalid_argument);
    }
    EXPECT_FALSE(hasValidCheckCharacter(c.scheme, std::string(c.payload) + "0"));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedPayloads,
                         testing::Values(RefusedCase{"IsoEmpty", CheckScheme::Iso7064Mod37_36, ""},
                                         RefusedCase{"IsoMinus", CheckScheme::Iso7064Mod37_36, "000-5"},
                                         RefusedCase{"IsoGbk", CheckScheme::Iso7064Mod37_36,
                                                     "\xD6\xD0"
                                                     "100"},
                                         RefusedCase{"LuhnLetter", CheckScheme::Luhn, "56M5F"},
                                         RefusedCase{"LuhnLastLetter", CheckScheme::Luhn, "1234A"},
                                         RefusedCase{"DammEmpty", CheckScheme::Damm, ""},
                                         RefusedCase{"DammSpace", CheckScheme::Damm, "12 34"}),
                         RowName());

TEST(CheckCharacter, CodeWithoutPayloadOrWithForeignCheckIsInvalid) {
    EXPECT_FALSE(hasValidCheckCharacter(CheckScheme::Luhn, "0"));
    EXPECT_FALSE(hasValidCheckCharacter(CheckScheme::Luhn, "7992739871a"));
    EXPECT_FALSE(hasValidCheckCharacter(CheckScheme::Damm, ""));
    EXPECT_TRUE(hasValidCheckCharacter(CheckScheme::Iso7064Mod37_36, "A12425GABC1234002m"));
}

class CheckSchemes : public testing::TestWithParam<CheckScheme> {};

// The cache must give checkCharacter's answer for running numbers that change
// width (Luhn's weights on the prefix flip with it), behind a fixed prefix or none.
TEST_P(CheckSchemes, CacheAgreesWithThePlainComputation) {
    const CheckScheme scheme = GetParam();
    for (const std::string_view prefix : {"1002024", "9", ""}) {
        CheckCharacterCache cache(scheme, prefix);
        for (int n = 9990; n <= 10120; ++n) {
            for (const std::string& rest : {std::to_string(n), "0" + std::to_string(n)}) {
                ASSERT_EQ(cache.of(rest), checkCharacter(scheme, std::string(prefix) + rest))
                    << prefix << rest;
            }
        }
        if (!prefix.empty()) {
            EXPECT_EQ(cache.of(""), checkCharacter(scheme, prefix));
        }
    }
}

// The cached path must refuse a bad last byte as the plain one does.
TEST_P(CheckSchemes, CacheRefusesABadLastByteAfterGoodOnes) {
    CheckCharacterCache cache(GetParam(), "100");
    static_cast<void>(cache.of("1234"));
    EXPECT_THROW(static_cast<void>(cache.of("123-")), std::invalid_argument);
    EXPECT_EQ(cache.of("1235"), checkCharacter(GetParam(), "1001235"));
}

// Card numbers and their check characters from a fixed generator.
std::vector<std::string> sampleCodes(CheckScheme scheme) {
    const std::string_view alphabet = alphabetOf(scheme);
    std::mt19937 random(12345);
    std::vector<std::string> codes;
    for (int i = 0; i < 400; ++i) {
        std::string payload;
        const std::size_t length = 1 + random() % 20;
        while (payload.size() < length) {
            payload += alphabet[random() % alphabet.size()];
        }
        codes.push_back(payload);
    }
    // Digits with 0 beside 9, where Luhn is known to be blind.
    codes.emplace_back("1002024090");
    codes.emplace_back("90");
    for (std::string& code : codes) {
        code += checkCharacter(scheme, code);
    }
    return codes;
}

// Every single substitution and every adjacent swap of two different characters
// of a sample, the check character included; gives the swaps that went unnoticed
// as pairs (smaller character first) and counts every swap tried.
struct SwapOutcome {
    std::set<std::pair<char, char>> missed;
    int missedCount = 0;
    int tried = 0;
};

SwapOutcome trySubstitutionsAndSwaps(CheckScheme scheme) {
    const std::string_view alphabet = alphabetOf(scheme);
    SwapOutcome outcome;
    for (const std::string& code : sampleCodes(scheme)) {
        for (std::size_t i = 0; i < code.size(); ++i) {
            for (const char other : alphabet) {
                std::string changed = code;
                changed[i] = other;
                EXPECT_EQ(hasValidCheckCharacter(scheme, changed), other == code[i])
                    << code << " -> " << changed;
            }
        }
        for (std::size_t i = 0; i + 1 < code.size(); ++i) {
            if (code[i] == code[i + 1]) {
                continue;
            }
            std::string swapped = code;
            std::swap(swapped[i], swapped[i + 1]);
            ++outcome.tried;
            if (hasValidCheckCharacter(scheme, swapped)) {
                ++outcome.missedCount;
                outcome.missed.insert(std::minmax(code[i], code[i + 1]));
            }
        }
    }
    return outcome;
}

TEST(CheckCharacterPromises, LuhnCatchesEverySubstitutionAndEverySwapBut09) {
    const SwapOutcome outcome = trySubstitutionsAndSwaps(CheckScheme::Luhn);
    EXPECT_EQ(outcome.missed, (std::set<std::pair<char, char>>{{'0', '9'}}));
}

TEST(CheckCharacterPromises, DammCatchesEverySubstitutionAndEverySwap) {
    const SwapOutcome outcome = trySubstitutionsAndSwaps(CheckScheme::Damm);
    EXPECT_GT(outcome.tried, 3000);
    EXPECT_EQ(outcome.missedCount, 0);
}

// MOD 37,36 is a hybrid system: it catches every substitution but, after each of
// its 36 states, lets one pair of characters swap unnoticed (below).
TEST(CheckCharacterPromises, Iso7064CatchesEverySubstitutionAndNearlyEverySwap) {
    const SwapOutcome outcome = trySubstitutionsAndSwaps(CheckScheme::Iso7064Mod37_36);
    EXPECT_GT(outcome.tried, 3000);
    EXPECT_LT(outcome.missedCount * 100, outcome.tried);
}

// Every state of each scheme, each pair of different characters a and b: does the
// swap of "ab" into "ba" change the check character? The first character c walks
// the state through all its values (the Luhn rows put the pair on both weights).
int swapsMissedFromEveryState(CheckScheme scheme, std::string_view suffix) {
    const std::string_view alphabet = alphabetOf(scheme);
    int missed = 0;
    for (const char c : alphabet) {
        for (const char a : alphabet) {
            for (const char b : alphabet) {
                if (a < b && checkCharacter(scheme, std::string{c, a, b}.append(suffix)) ==
                                 checkCharacter(scheme, std::string{c, b, a}.append(suffix))) {
                    ++missed;
                }
            }
        }
    }
    return missed;
}

TEST(CheckCharacterPromises, AdjacentSwapsMissedOverAllStates) {
    // Only 09 and 90, once per leading digit, on either weight.
    EXPECT_EQ(swapsMissedFromEveryState(CheckScheme::Luhn, ""), 10);
    EXPECT_EQ(swapsMissedFromEveryState(CheckScheme::Luhn, "0"), 10);
    EXPECT_EQ(swapsMissedFromEveryState(CheckScheme::Damm, ""), 0);
    // One pair of the 630 after each of the 36 states: 1 swap in 630 goes unnoticed.
    EXPECT_EQ(swapsMissedFromEveryState(CheckScheme::Iso7064Mod37_36, ""), 36);
}

INSTANTIATE_TEST_SUITE_P(Schemes, CheckSchemes,
                         testing::Values(CheckScheme::Iso7064Mod37_36, CheckScheme::Luhn, CheckScheme::Damm));

} // namespace
} // namespace cardgen
