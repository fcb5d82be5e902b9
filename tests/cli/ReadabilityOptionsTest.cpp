/*
 * Checks the readability options: how --no-lookalikes, --check-char and --report are parsed, and
 * what runs of the program through CliHarness print with them. Run tests read standard output as
 * one card and password per line. They compare it with the engine's own functions:
 * lookalikeFreeTable for the characters drawn, composeCardNumber with checkCharacter for card
 * numbers, and strengthReport for what goes to standard error. The last test looks for the
 * look-alike-free sets in the help text.
 */
#include "CliHarness.h"
#include "cli/CliOptions.h"
#include "cli/CommandLine.h"
#include "engine/CardNumber.h"
#include "engine/PasswordClass.h"
#include "engine/PasswordStrength.h"
#include "support/Lines.h"
#include "support/RowName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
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
    // Parsing only; nothing runs. LastWins shows that a repeated --check-char keeps the last
    // scheme given.
    const CliParseResult parsed = parseCliOptions(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const CliOptions& r = parsed.options;
    EXPECT_EQ(r.batch.noLookalikes, c.noLookalikes);
    EXPECT_EQ(r.batch.checkScheme, c.scheme);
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

// The card and password of each line ("card  password").
std::vector<std::pair<std::string, std::string>> cardsAndPasswords(std::string_view output) {
    std::vector<std::pair<std::string, std::string>> lines;
    for (const std::string& line : testing::splitLines(output)) {
        // Card and password are split at the first double space; the password is everything after
        // those two spaces.
        const std::size_t gap = line.find("  ");
        lines.emplace_back(line.substr(0, gap), line.substr(gap + 2));
    }
    return lines;
}

struct ModeCase {
    std::string_view name;
    std::string mode;
    PasswordMode value;
};

class NoLookalikesRun : public ::testing::TestWithParam<ModeCase> {};

// Every character of the look-alike-free set shows up, and nothing else.
TEST_P(NoLookalikesRun, DrawsFromTheLookalikeFreeSetAlone) {
    const ModeCase& c = GetParam();
    CliHarness cli;
    // 2,000 passwords are drawn so that each character of the set is expected to appear at least
    // once. The sets are compared exactly, so a missing character fails as surely as a foreign
    // one.
    const CliResult result = cli.run({"--no-lookalikes", "--mode", c.mode, "--count=2000"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::set<char> seen;
    for (const auto& [card, password] : cardsAndPasswords(result.out)) {
        seen.insert(password.begin(), password.end());
    }
    const std::string expected = lookalikeFreeTable(c.value).characters();
    EXPECT_EQ(seen, std::set<char>(expected.begin(), expected.end()));
}

INSTANTIATE_TEST_SUITE_P(Table, NoLookalikesRun,
                         ::testing::Values(ModeCase{"Digits", "digits", PasswordMode::Digits},
                                           ModeCase{"Lower", "lower", PasswordMode::LowerLetters},
                                           ModeCase{"Upper", "upper", PasswordMode::UpperLetters},
                                           ModeCase{"Mixed", "mixed", PasswordMode::MixedCaseLetters},
                                           ModeCase{"DigitsLower", "digits-lower", PasswordMode::DigitsLower},
                                           ModeCase{"DigitsUpper", "digits-upper",
                                                    PasswordMode::DigitsUpper}),
                         RowName());

TEST(CheckCharRun, EndsEveryCardNumberInItsCheckCharacter) {
    CliHarness cli;
    const CliResult result =
        cli.run({"--check-char=luhn", "--face=100", "--batch=2024", "--start=0990", "--count=30"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = cardsAndPasswords(result.out);
    ASSERT_EQ(lines.size(), 30U);
    // The i-th line, counted from 1, is expected to carry sequence number i after face 100, batch
    // 2024 and start 0990, followed by the Luhn character of that payload.
    for (int i = 1; i <= 30; ++i) {
        const std::string& card = lines[static_cast<std::size_t>(i - 1)].first;
        const TextValue payload =
            composeCardNumber(TextValue("100"), TextValue("2024"), TextValue("0990"), i);
        EXPECT_EQ(card, std::string(payload.bytes()) + checkCharacter(CheckScheme::Luhn, payload.bytes()));
    }
}

struct ReportCase {
    std::string_view name;
    std::vector<std::string> args;
    bool errorIsTerminal;
    bool shown;
};

class StrengthReportRun : public ::testing::TestWithParam<ReportCase> {};

TEST_P(StrengthReportRun, GoesToStandardErrorOnATerminalOrWhenAsked) {
    const ReportCase& c = GetParam();
    CliHarness cli;
    // The harness reports standard error as a terminal or not; together with --report, this
    // decides whether the report is written.
    cli.environment.errorIsTerminal = c.errorIsTerminal;
    std::vector<std::string> args = {"--mode=digits-upper", "--length=6", "--count=40"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const bool withoutLookalikes = std::find(args.begin(), args.end(), "--no-lookalikes") != args.end();

    const CliResult result = cli.run(args);

    EXPECT_EQ(result.status, 0);
    // The report is expected once, in full, even when both --report and a terminal call for it. It
    // carries the look-alike-free figures when --no-lookalikes was passed, and standard output
    // still holds all 40 lines.
    EXPECT_EQ(result.err, c.shown ? strengthReport(PasswordMode::DigitsUpper, withoutLookalikes, 6, 40) : "");
    EXPECT_EQ(testing::splitLines(result.out).size(), 40U);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrengthReportRun,
    ::testing::Values(ReportCase{"NotAskedNoTerminal", {}, false, false},
                      ReportCase{"Asked", {"--report"}, false, true}, ReportCase{"Terminal", {}, true, true},
                      ReportCase{"AskedOnATerminalOnce", {"--report"}, true, true},
                      ReportCase{"LookalikeFreeFigures", {"--report", "--no-lookalikes"}, false, true}),
    RowName());

TEST(ReadabilityHelp, ShowsEachLookalikeFreeSet) {
    const std::string_view help = cliHelp();
    // Each set is listed under its mode name padded to 15 characters, indented by 22 spaces.
    for (const auto& [name, mode] : {std::pair{"digits-lower:  ", PasswordMode::DigitsLower},
                                     std::pair{"mixed:         ", PasswordMode::MixedCaseLetters}}) {
        const std::string line = std::string(22, ' ') + name + lookalikeFreeTable(mode).characters() + "\n";
        EXPECT_NE(help.find(line), std::string_view::npos) << line;
    }
    // No brace is left, so the help text keeps no unfilled mark such as {options}.
    EXPECT_EQ(help.find('{'), std::string_view::npos);
}

} // namespace
} // namespace cardgen
