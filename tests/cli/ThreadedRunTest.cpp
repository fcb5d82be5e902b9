#include "cli/CommandLine.h"

#include "CliHarness.h"
#include "engine/BatchDescription.h"
#include "engine/CardNumber.h"
#include "engine/PasswordClass.h"
#include "support/ChiSquare.h"
#include "support/RowName.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {
namespace {

using testing::CliHarness;
using testing::CliResult;

// Past three slices of default lines, so that several threads share the run.
constexpr int kCount = 100000;

struct Output {
    CliResult result;
    std::string list;
    std::string hashes;
};

// Fixed bytes without a short period (a counting source repeats its passwords, and
// --unique would redraw for ever): SplitMix64 from a fixed seed.
ByteSource fixedBytes() {
    return [state = std::uint64_t{42}](unsigned char* bytes, std::size_t size) mutable {
        for (std::size_t i = 0; i < size; ++i) {
            state += 0x9e3779b97f4a7c15U;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9U;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebU;
            bytes[i] = static_cast<unsigned char>(z ^ (z >> 31));
        }
    };
}

// One run over fixed bytes, to a file when the case names one.
Output runWith(const std::vector<std::string>& args, int threads, bool toFile) {
    CliHarness cli;
    cli.environment.randomBytes = fixedBytes();
    testing::writeFile(cli.folder.path() / "server.key", std::string(64, 'a'), 0600);
    std::vector<std::string> all = args;
    all.push_back("--threads=" + std::to_string(threads));
    if (toFile) {
        all.insert(all.end(), {"-o", cli.pathOf("list")});
    }
    for (std::string& arg : all) {
        if (arg == "KEY" || arg == "HASHES") {
            arg = cli.pathOf(arg == "KEY" ? "server.key" : "list.hashes");
        }
    }
    Output output{cli.run(all), "", ""};
    output.list = toFile ? testing::readFile(cli.folder.path() / "list") : output.result.out;
    output.hashes = testing::readFile(cli.folder.path() / "list.hashes");
    return output;
}

struct ThreadCase {
    std::string_view name;
    std::vector<std::string> args;
    bool toFile = false;
};

class ThreadedRun : public ::testing::TestWithParam<ThreadCase> {};

// Over the same random bytes, one thread and several make the same bytes, hash file
// included; the thread count is no part of what a list looks like.
TEST_P(ThreadedRun, OneThreadAndSeveralMakeTheSameBytes) {
    const ThreadCase& c = GetParam();
    const Output one = runWith(c.args, 1, c.toFile);
    ASSERT_EQ(one.result.status, 0) << one.result.err;
    ASSERT_GT(one.list.size(), std::size_t{kCount});
    for (const int threads : {2, 5}) {
        const Output several = runWith(c.args, threads, c.toFile);
        ASSERT_EQ(several.result.status, 0) << several.result.err;
        EXPECT_TRUE(several.list == one.list) << threads << " threads made another list";
        EXPECT_TRUE(several.hashes == one.hashes) << threads << " threads made another hash file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreadedRun,
    ::testing::Values(
        ThreadCase{"Default", {"--count=100000"}},
        ThreadCase{"CsvUtf8WithHashes",
                   {"--count=100000", "--format=csv", "--face=面值", "--hashes", "HASHES", "--key", "KEY"},
                   true},
        ThreadCase{"JsonlLookalikeFreeCheckCharacter",
                   {"--count=100000", "--format=jsonl", "--mode=mixed", "--no-lookalikes", "--check-char=iso7064"}},
        ThreadCase{"TxtUtf8LfWithHashes",
                   {"--count=100000", "--encoding=utf-8", "--eol=lf", "--face=面值", "--hashes", "HASHES", "--key",
                    "KEY"},
                   true},
        ThreadCase{"TxtGbkWithHashesOfQuotedCards",
                   {"--count=100000", "--face=面\",", "--hashes", "HASHES", "--key", "KEY"}, true},
        ThreadCase{"Unique", {"--count=100000", "--unique", "--length=7"}},
        ThreadCase{"LongPasswordsSmallSlices", {"--count=3000", "--length=1000", "--start=7"}},
        ThreadCase{"WidthGrowsInASlice", {"--count=100000", "--start=0", "--mode=digits-upper"}}),
    RowName());

// Every card number once, in order; and no slice repeats another's passwords (over
// the real source, a 16-digit password twice in 100000 is a one-in-a-million chance).
TEST(ThreadedRun, CardNumbersInOrderAndEverySliceItsOwnPasswords) {
    CliHarness cli;
    const CliResult result = cli.run({"--count=100000", "--length=16", "--threads=3"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = testing::splitLines(result.out);
    ASSERT_EQ(lines.size(), std::size_t{kCount});
    const BatchDescription batch = startingDescription();
    std::set<std::string> passwords;
    for (int i = 0; i < kCount; ++i) {
        const std::string card(
            composeCardNumber(batch.faceValueCode, batch.batchCode, batch.sequenceText, i + 1).bytes());
        ASSERT_EQ(lines[i].substr(0, lines[i].size() - 18), card) << "line " << i + 1;
        passwords.insert(lines[i].substr(lines[i].size() - 16));
    }
    EXPECT_EQ(passwords.size(), std::size_t{kCount});
}

struct DrawCase {
    std::string_view name;
    PasswordMode mode;
    bool noLookalikes;
};

class ThreadedDraws : public ::testing::TestWithParam<DrawCase> {};

// The passwords of a run on four threads from the real secure source are as uniform
// over their class as one drawer's.
TEST_P(ThreadedDraws, PassChiSquare) {
    const DrawCase& c = GetParam();
    const std::string characters = passwordTable(c.mode, c.noLookalikes).characters();
    CliHarness cli;
    std::vector<std::string> args = {"--mode=" + std::string(modeName(c.mode)), "--count=100000", "--length=10",
                                     "--threads=4"};
    if (c.noLookalikes) {
        args.push_back("--no-lookalikes");
    }
    const CliResult result = cli.run(args);
    ASSERT_EQ(result.status, 0) << result.err;

    std::string drawn;
    for (const std::string& line : testing::splitLines(result.out)) {
        drawn += line.substr(line.size() - 10);
    }
    testing::expectUniform(drawn, characters);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreadedDraws,
    ::testing::Values(DrawCase{"Upper", PasswordMode::UpperLetters, false},
                      DrawCase{"DigitsLowerLookalikeFree", PasswordMode::DigitsLower, true}),
    RowName());

} // namespace
} // namespace cardgen
