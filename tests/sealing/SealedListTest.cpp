#include "cli/CliHarness.h"
#include "support/ByteSources.h"
#include "support/GnupgHome.h"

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
};

class SealedListTest : public ::testing::TestWithParam<SealCase> {
protected:
    static void SetUpTestSuite() { home_ = std::make_unique<GnupgHome>(); }
    static void TearDownTestSuite() { home_.reset(); }

    // The run's output file, made from the same random bytes each time.
    static std::string generate(std::vector<std::string> args) {
        CliHarness cli;
        cli.environment.randomBytes = countingBytes();
        const std::string out = cli.pathOf("cards");
        args.insert(args.end(), {"--count", "2500", "--face", "中", "-o", out});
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
    const std::string plain = generate(c.layout);
    std::vector<std::string> sealedArgs = c.layout;
    sealedArgs.insert(sealedArgs.end(), {"--encrypt-to", c.keyFile ? home_->publicKeyFile() : home_->fingerprint()});
    const std::string sealed = generate(sealedArgs);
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
                                           SealCase{"jsonl", {"--format", "jsonl"}, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

} // namespace
} // namespace cardgen::testing
