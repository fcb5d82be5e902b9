#include "cli/CliHarness.h"
#include "support/ByteSources.h"
#include "support/GnupgHome.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace cardgen::testing {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct SealCase {
    const char* name;
    std::vector<std::string> layout;
    bool keyFile; // the print house's key as a file, not from the keyring
    const char* count = "2500";
};

class SealedListTest : public ::testing::TestWithParam<SealCase> {
protected:
    static void SetUpTestSuite() { home_ = std::make_unique<GnupgHome>(); }
    static void TearDownTestSuite() { home_.reset(); }

    // The run's output file, made from the same random bytes each time.
    static std::string generate(std::vector<std::string> args, const char* count) {
        CliHarness cli;
        cli.environment.randomBytes = countingBytes();
        const std::string out = cli.pathOf("cards");
        args.insert(args.end(), {"--count", count, "--face", "中", "-o", out});
        const CliResult result = cli.run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(cli.folder.names(), std::set<std::string>{"cards"});
        return contents(out);
    }

    static std::unique_ptr<GnupgHome> home_;
};

std::unique_ptr<GnupgHome> SealedListTest::home_;

TEST_P(SealedListTest, DecryptsToTheBytesOfThePlaintextRun) {
    const SealCase& c = GetParam();
    const std::string plain = generate(c.layout, c.count);
    std::vector<std::string> sealedArgs = c.layout;
    sealedArgs.insert(sealedArgs.end(), {"--encrypt-to", c.keyFile ? home_->publicKeyFile() : home_->fingerprint()});
    const std::string sealed = generate(sealedArgs, c.count);
    ASSERT_GT(plain.size(), 2500u * 10);
    EXPECT_EQ(sealed.find(plain.substr(0, 40)), std::string::npos);

    TemporaryFolder folder;
    const std::string file = (folder.path() / "cards.gpg").string();
    std::ofstream(file, std::ios::binary) << sealed;
    EXPECT_EQ(home_->decrypt(file), plain);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SealedListTest,
                         ::testing::Values(SealCase{"txtGbkByFingerprint", {}, false},
                                           SealCase{"txtGbkFromKeyFile", {}, true},
                                           SealCase{"csvUtf8Lf", {"--format", "csv", "--eol", "lf"}, false},
                                           SealCase{"jsonl", {"--format", "jsonl"}, true},
                                           // Some 12 MB: the buffers between the run and gpg go
                                           // round several times, and the last is part full.
                                           SealCase{"txtOfManyBuffers", {}, false, "400001"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The disk fills while the message is being written: the run says so and leaves
// nothing behind, and gpg is not left waiting.
TEST_F(SealedListTest, DiskFullMidwayLeavesNothing) {
    CliHarness cli;
    cli.fileSystem.failing = FaultyFileSystem::Step::Write;
    cli.fileSystem.error = ENOSPC;
    cli.fileSystem.bytesBeforeFailure = 3u << 20; // a few buffers in
    const std::string out = cli.pathOf("cards.gpg");

    const CliResult result = cli.run({"--count", "500000", "--encrypt-to", home_->fingerprint(), "-o", out});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "cardgen-cli: cannot write '" + out + "': " + std::strerror(ENOSPC) + "\n");
    EXPECT_EQ(cli.folder.names(), std::set<std::string>{});
}

} // namespace
} // namespace cardgen::testing
