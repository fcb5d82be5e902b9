#include "../support/RowName.h"
#include "CliHarness.h"
#include "cli/CliOptions.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

using testing::CliHarness;
using testing::CliResult;

struct ParseCase {
    std::string_view name;
    std::vector<std::string_view> args;
    bool noLookalikes;
    std::optional<CheckScheme> scheme;
    bool report;
};

class ReadabilityOptionsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReadabilityOptionsParse, SetWhatTheArgumentsSay) {
    const ParseCase& c = GetParam();
    const CliParseResult parsed = parseCliOptions(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const ReadabilityOptions& r = parsed.options.readability;
    EXPECT_EQ(r.noLookalikes, c.noLookalikes);
    EXPECT_EQ(r.checkScheme, c.scheme);
    EXPECT_EQ(r.report, c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadabilityOptionsParse,
    ::testing::Values(
        ParseCase{"NoneGiven", {}, false, std::nullopt, false},
        ParseCase{"Flags", {"--no-lookalikes", "--report"}, true, std::nullopt, true},
        ParseCase{"Iso7064", {"--check-char", "iso7064"}, false, CheckScheme::Iso7064Mod37_36, false},
        ParseCase{"Luhn", {"--check-char=luhn"}, false, CheckScheme::Luhn, false},
        ParseCase{
            "LastWins", {"--check-char=luhn", "--check-char", "damm"}, false, CheckScheme::Damm, false}),
    RowName());

struct RefusalCase {
    std::string_view name;
    std::vector<std::string> args;
    std::string_view message; // after "cardgen-cli: "
};

class ReadabilityOptionsRefused : public ::testing::TestWithParam<RefusalCase> {};

// Refused before anything is written: one line, status 2, the old file untouched.
TEST_P(ReadabilityOptionsRefused, WithOneLineAndStatus2) {
    const RefusalCase& c = GetParam();
    CliHarness cli;
    testing::writeFile(cli.folder.path() / "old.txt", "old\r\n");
    std::vector<std::string> args = {"-o", cli.pathOf("old.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const CliResult result = cli.run(args);

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "cardgen-cli: " + std::string(c.message) + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(cli.folder.names(), std::set<std::string>{"old.txt"});
    EXPECT_EQ(testing::readFile(cli.folder.path() / "old.txt"), "old\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadabilityOptionsRefused,
    ::testing::Values(
        RefusalCase{
            "UnknownScheme", {"--check-char=crc"}, "unknown --check-char 'crc' (use iso7064, luhn or damm)"},
        RefusalCase{"SchemeMissing", {"--check-char"}, "option --check-char needs a value"},
        RefusalCase{"FlagWithValue", {"--no-lookalikes=yes"}, "option --no-lookalikes takes no value"},
        RefusalCase{"ReportWithValue", {"--report=1"}, "option --report takes no value"},
        RefusalCase{"LuhnOverTheDefaultFaceValueCode",
                    {"--check-char=luhn"},
                    "--check-char luhn takes card numbers of digits alone, but the face-value code '56M5F' "
                    "holds 'M'"},
        RefusalCase{
            "DammOverALetterInTheBatchCode",
            {"--check-char=damm", "--face=100", "--batch=2024A"},
            "--check-char damm takes card numbers of digits alone, but the batch code '2024A' holds 'A'"},
        RefusalCase{
            "LuhnOverANegativeRunningNumber",
            {"--check-char=luhn", "--face=1", "--batch=2", "--start=-0005"},
            "--check-char luhn takes card numbers of digits alone, but the running number '000-5' holds '-'"},
        RefusalCase{
            "Iso7064OverAChineseCode",
            {"--check-char=iso7064", "--face=面值"},
            "--check-char iso7064 takes card numbers of letters and digits alone, but the face-value code "
            "'面值' holds '面'"}),
    RowName());

} // namespace
} // namespace cardgen
