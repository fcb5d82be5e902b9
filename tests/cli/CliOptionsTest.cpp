/*
 * Tests parseCliOptions. With no arguments it must give the defaults. Each table row gives
 * arguments plus a function that edits a default CliOptions into the expected result. The parse
 * and the expectation are compared through describe, one line of text covering every field, so a
 * mismatch prints both lines in full.
 */
#include "cli/CliOptions.h"

#include "support/RowName.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

// Every field, so that a failure shows what differs.
std::string describe(const CliOptions& options) {
    const BatchDescription& s = options.batch;
    return "face=" + std::string(s.faceValueCode.bytes()) + " batch=" + std::string(s.batchCode.bytes()) +
           " start=" + std::string(s.sequenceText.bytes()) +
           " mode=" + std::string(modeName(s.passwordMode)) + " length=" + std::to_string(s.passwordLength) +
           " count=" + std::to_string(s.count) + " unique=" + std::to_string(options.unique) +
           " output=" + (options.outputPath ? options.outputPath->string() : "<stdout>") +
           " register=" + options.registerLocation.value_or("<none>") + " help=" + std::to_string(options.help) + " version=" + std::to_string(options.version);
}

TEST(CliOptions, NoArgumentsGiveTheWindowsDefaults) {
    const CliParseResult parsed = parseCliOptions({});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // The defaults: digits of length 8, fifty cards from 00001, not unique, standard output, no
    // register.
    EXPECT_EQ(describe(parsed.options), "face=56M5F batch=A1B2C start=00001 mode=digits length=8 count=50 "
                                        "unique=0 output=<stdout> register=<none> help=0 version=0");
}

struct ParseCase {
    std::string_view name;
    std::vector<std::string_view> args;
    // Starts from a default CliOptions, so a row names only the fields its arguments change.
    std::function<void(CliOptions&)> expect; // applied to the defaults
};

class CliOptionsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CliOptionsParse, SetsWhatTheArgumentsSay) {
    const ParseCase& c = GetParam();
    const CliParseResult parsed = parseCliOptions(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    CliOptions expected;
    c.expect(expected);
    EXPECT_EQ(describe(parsed.options), describe(expected));
}

// A later occurrence overrides an earlier one: the mode goes back to digits, "-o -" returns to
// standard output, and the last count wins. -o takes the next argument even when it looks like an
// option.
INSTANTIATE_TEST_SUITE_P(
    Table, CliOptionsParse,
    ::testing::Values(
        ParseCase{"SpacedValues",
                  {"--face", "9", "--batch", "B7", "--start", "0100", "--length", "12", "--count", "3"},
                  [](CliOptions& o) {
                      // Length and count become numbers, while the start stays text with its
                      // leading zeros.
                      o.batch.faceValueCode = TextValue("9");
                      o.batch.batchCode = TextValue("B7");
                      o.batch.sequenceText = TextValue("0100");
                      o.batch.passwordLength = 12;
                      o.batch.count = 3;
                  }},
        ParseCase{"EqualsValues",
                  {"--face=9", "--batch=B7", "--start=0100", "--length=12", "--count=3"},
                  [](CliOptions& o) {
                      o.batch.faceValueCode = TextValue("9");
                      o.batch.batchCode = TextValue("B7");
                      o.batch.sequenceText = TextValue("0100");
                      o.batch.passwordLength = 12;
                      o.batch.count = 3;
                  }},
        ParseCase{"EmptyCodesAreCodes",
                  {"--face=", "--batch", "", "--start=0"},
                  [](CliOptions& o) {
                      // Empty values give empty codes instead of the defaults.
                      o.batch.faceValueCode = TextValue();
                      o.batch.batchCode = TextValue();
                      o.batch.sequenceText = TextValue("0");
                  }},
        ParseCase{"ValueMayContainEquals",
                  {"--batch=a=b"},
                  [](CliOptions& o) { o.batch.batchCode = TextValue("a=b"); }},
        ParseCase{"ChineseCodesBecomeGbk",
                  {"--face", "面值", "--batch=批 次"},
                  [](CliOptions& o) {
                      // Arguments arrive as UTF-8 and are stored converted to GBK bytes; the space
                      // inside the batch code is kept.
                      o.batch.faceValueCode = TextValue("\xc3\xe6\xd6\xb5");
                      o.batch.batchCode = TextValue("\xc5\xfa \xb4\xce");
                  }},
        ParseCase{"ModeLower",
                  {"--mode", "lower"},
                  [](CliOptions& o) { o.batch.passwordMode = PasswordMode::LowerLetters; }},
        ParseCase{"ModeUpper",
                  {"--mode=upper"},
                  [](CliOptions& o) { o.batch.passwordMode = PasswordMode::UpperLetters; }},
        ParseCase{"ModeMixed",
                  {"--mode=mixed"},
                  [](CliOptions& o) { o.batch.passwordMode = PasswordMode::MixedCaseLetters; }},
        ParseCase{"ModeDigitsLower",
                  {"--mode=digits-lower"},
                  [](CliOptions& o) { o.batch.passwordMode = PasswordMode::DigitsLower; }},
        ParseCase{"ModeDigitsUpper",
                  {"--mode=digits-upper"},
                  [](CliOptions& o) { o.batch.passwordMode = PasswordMode::DigitsUpper; }},
        ParseCase{"ModeDigitsAfterAnother", {"--mode=upper", "--mode", "digits"}, [](CliOptions&) {}},
        ParseCase{"RangeEnds",
                  {"--count=0", "--length=1024"},
                  [](CliOptions& o) {
                      // Count 0 and length 1024 are accepted as the ends of their ranges.
                      o.batch.count = 0;
                      o.batch.passwordLength = 1024;
                  }},
        ParseCase{"LargestCountWithPlus",
                  {"--count", "+2147483647", "--length=0001"},
                  [](CliOptions& o) {
                      // A leading plus is accepted; the count reaches the largest 32-bit signed
                      // value, and length 0001 reads as 1.
                      o.batch.count = 2147483647;
                      o.batch.passwordLength = 1;
                  }},
        ParseCase{"ShortOutput", {"-o", "a.txt"}, [](CliOptions& o) { o.outputPath = "a.txt"; }},
        ParseCase{"ShortOutputJoined", {"-oa.txt"}, [](CliOptions& o) { o.outputPath = "a.txt"; }},
        ParseCase{"LongOutput", {"--output=a.txt"}, [](CliOptions& o) { o.outputPath = "a.txt"; }},
        ParseCase{"DashIsStandardOutput", {"-o", "a.txt", "-o", "-"}, [](CliOptions&) {}},
        ParseCase{"Register",
                  {"--register", "r.sqlite", "--register=postgresql://clerk@db/cards"},
                  [](CliOptions& o) { o.registerLocation = "postgresql://clerk@db/cards"; }},
        ParseCase{
            "OutputNamedLikeAnOption", {"-o", "--count"}, [](CliOptions& o) { o.outputPath = "--count"; }},
        ParseCase{"Flags",
                  {"--unique", "--help", "-h", "--version"},
                  [](CliOptions& o) {
                      // -h sets the same help flag as --help.
                      o.unique = true;
                      o.help = true;
                      o.version = true;
                  }},
        ParseCase{
            "LastRepeatWins", {"--count", "5", "--count=6"}, [](CliOptions& o) { o.batch.count = 6; }}),
    RowName());

} // namespace
} // namespace cardgen
