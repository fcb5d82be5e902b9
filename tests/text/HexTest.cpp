/*
 * Checks the hex helpers. appendHex writes two digits per byte after any existing text, in
 * lowercase unless asked otherwise. hexDigitValue gives a digit's value or -1. readHex fills a
 * byte array only from text exactly twice the array's length.
 */
#include "text/Hex.h"

#include "support/RowName.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace cardgen {
namespace {

// Every byte value against printf's digits, in both letter cases.
TEST(Hex, WritesEveryByteAsPrintfDoes) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        // Holds two digits plus the terminating zero that snprintf writes.
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02x", value);
        std::string text;
        appendHex(text, std::span(&byte, 1));
        EXPECT_EQ(text, expected) << value;

        std::snprintf(expected, sizeof expected, "%02X", value);
        text.clear();
        appendHex(text, std::span(&byte, 1), HexLetters::Uppercase);
        EXPECT_EQ(text, expected) << value;
    }
}

// The prefix must stay, and bytes 0x9f and 0xa0 test both sides of the change from digits to
// letters in each nibble.
TEST(Hex, AppendsAfterWhatIsThere) {
    const std::array<unsigned char, 4> bytes{0x00, 0x9f, 0xa0, 0xff};
    std::string text = "x=";
    appendHex(text, bytes);
    EXPECT_EQ(text, "x=009fa0ff");
}

// Every character against a plain reading of what a hex digit is.
TEST(Hex, ReadsEveryCharacterAsAPlainRuleDoes) {
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // -1 marks a non-digit; capital A to F count only when either case is allowed.
        int lower = -1;
        int upper = -1;
        if (c >= '0' && c <= '9') {
            lower = upper = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            lower = upper = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            upper = c - 'A' + 10;
        }
        EXPECT_EQ(hexDigitValue(c, HexCase::LowercaseOnly), lower) << value;
        EXPECT_EQ(hexDigitValue(c, HexCase::Either), upper) << value;
    }
}

struct ReadCase {
    const char* name;
    std::string_view text;
    HexCase letterCase;
    bool read;
};

class HexReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HexReading, ReadsTwoDigitsAByteOrRefuses) {
    // The buffer holds three bytes, so readHex needs exactly six digits and refuses five or seven.
    std::array<unsigned char, 3> bytes{};
    // On refusal the buffer's contents are not checked.
    EXPECT_EQ(readHex(GetParam().text, bytes, GetParam().letterCase), GetParam().read);
    if (GetParam().read) {
        EXPECT_EQ(bytes, (std::array<unsigned char, 3>{0x0a, 0xbc, 0xff}));
    }
}

// The high_byte text is split after \xff because a following f would otherwise join the hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, HexReading,
    ::testing::Values(ReadCase{"lowercase", "0abcff", HexCase::LowercaseOnly, true},
                      ReadCase{"uppercase_when_either", "0ABCFF", HexCase::Either, true},
                      ReadCase{"mixed_when_either", "0aBcfF", HexCase::Either, true},
                      ReadCase{"uppercase_refused", "0abcfF", HexCase::LowercaseOnly, false},
                      ReadCase{"too_short", "0abcf", HexCase::Either, false},
                      ReadCase{"too_long", "0abcff0", HexCase::Either, false},
                      ReadCase{"letter_past_f", "0abcfg", HexCase::Either, false},
                      ReadCase{"space", "0a bff", HexCase::Either, false},
                      ReadCase{"high_byte", "0abc\xff" "f", HexCase::Either, false}),
    RowName());

} // namespace
} // namespace cardgen
