// The list and its hash file as a pair, with the real program: made final together
// whatever kills the run, the old pair kept when the new one cannot be, and streams
// refused, since they cannot be taken back.
#include "CliHarness.h"
#include "CliProcess.h"
#include "support/RowName.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cardgen {
namespace {

using namespace std::chrono_literals;
using testing::Pipe;
using testing::readFile;
using testing::TemporaryFolder;

// Runs the program to its end in `folder`; its status and standard output.
std::pair<int, std::string> runIn(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    Pipe out;
    const pid_t pid = testing::spawnCli(args, out.write, out.write, {folder});
    out.closeWrite();
    std::string text = testing::readAll(out.read);
    const int status = testing::waitForChild(pid);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

const std::vector<std::string> kRun{"--count",  "100000",       "-o",    "cards.txt",
                                    "--hashes", "cards.hashes", "--key", "server.key"};
const std::vector<std::string> kVerify{"verify", "cards.txt", "--hashes", "cards.hashes", "--key", "server.key"};

// kill -9 at random moments of runs that replace an old pair (or make a first one),
// most of them near the end, where the two files take their names. Afterwards the
// list is the old one or the new one, whole; a new list always has its hash file;
// and a new hash file beside the old list is told as one problem, never as a
// mismatch per card. The old hash file may stay under a hidden name beside it.
TEST(ListAndHashPair, KillAtAnyMomentLeavesAPairOrOneThatSaysItIsNot) {
    TemporaryFolder folder;
    const auto list = folder.path() / "cards.txt";
    const auto hashes = folder.path() / "cards.hashes";
    ASSERT_EQ(runIn(folder.path(), {"keygen", "server.key"}).first, 0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runIn(folder.path(), kRun).first, 0);
    const auto runTime = std::chrono::steady_clock::now() - started;
    const std::string oldList = readFile(list);
    const std::string oldHashes = readFile(hashes);

    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> moment(0.2, 1.3);
    int oldPairs = 0;
    int newPairs = 0;
    int halfway = 0;
    // Up to 40 kills, fewer where the runs are slow (a sanitizer build, a loaded machine),
    // so that the test ends well within its time limit; never fewer than eight.
    constexpr int kRuns = 40;
    constexpr int kFewestRuns = 8;
    const auto loopStarted = std::chrono::steady_clock::now();
    const auto enoughTime = std::chrono::seconds(45);
    for (int run = 0; run < kRuns; ++run) {
        if (run >= kFewestRuns && std::chrono::steady_clock::now() - loopStarted > enoughTime) {
            break;
        }
        SCOPED_TRACE("run " + std::to_string(run));
        // Every other run starts from the old pair, the others from nothing.
        const bool fromOldPair = run % 2 == 0;
        std::filesystem::remove(list);
        std::filesystem::remove(hashes);
        if (fromOldPair) {
            testing::writeFile(list, oldList);
            testing::writeFile(hashes, oldHashes);
        }
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = testing::spawnCli(kRun, devNull, devNull, {folder.path()});
        ::close(devNull);
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::microseconds>(runTime * moment(random)));
        ::kill(pid, SIGKILL);
        static_cast<void>(testing::waitForChild(pid));

        for (const std::string& name : folder.names()) {
            if (name.starts_with(".cards.hashes.")) {
                // The old hash file, kept to be put back; a kill came between the two names.
                EXPECT_TRUE(fromOldPair);
                EXPECT_EQ(readFile(folder.path() / name), oldHashes);
                std::filesystem::remove(folder.path() / name);
            } else {
                EXPECT_TRUE(name == "cards.txt" || name == "cards.hashes" || name == "server.key") << name;
            }
        }
        const bool haveList = std::filesystem::exists(list);
        const bool haveHashes = std::filesystem::exists(hashes);
        if (!haveList) {
            // A first pair killed before its list took its name.
            EXPECT_FALSE(fromOldPair);
            if (haveHashes) {
                ++halfway;
                EXPECT_TRUE(readFile(hashes).starts_with("list_sha256,"));
            }
            continue;
        }
        ASSERT_TRUE(haveHashes) << "a list without its hash file";
        const auto [status, text] = runIn(folder.path(), kVerify);
        if (status == 0) {
            ++(readFile(list) == oldList ? oldPairs : newPairs);
            continue;
        }
        ++halfway;
        EXPECT_EQ(readFile(list), oldList) << "a new list beside a hash file that is not its own";
        EXPECT_NE(text.find("this hash file belongs to another list"), std::string::npos) << text;
        EXPECT_NE(text.find("\n1 problem\n"), std::string::npos) << text;
    }
    // Not a check: how the kills fell.
    std::cout << oldPairs << " old pairs, " << newPairs << " new pairs, " << halfway
              << " between the two names, the rest before the first\n";
}

// When the list cannot take its name after the hash file took its own, the old pair
// stays as it was: the old hash file comes back.
TEST(ListAndHashPair, AListThatCannotTakeItsNameLeavesTheOldPair) {
    testing::CliHarness cli;
    const std::string list = cli.pathOf("cards.txt");
    const std::string hashes = cli.pathOf("cards.hashes");
    const std::vector<std::string> run{"--count", "50", "-o", list, "--hashes", hashes, "--key",
                                       cli.pathOf("server.key")};
    ASSERT_EQ(cli.run({"keygen", cli.pathOf("server.key")}).status, 0);
    ASSERT_EQ(cli.run(run).status, 0);
    const std::string oldList = readFile(list);
    const std::string oldHashes = readFile(hashes);

    cli.fileSystem.failing = testing::FaultyFileSystem::Step::Rename;
    cli.fileSystem.renaming = "cards.txt";
    const testing::CliResult result = cli.run(run);

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write '" + list + "'"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(list), oldList);
    EXPECT_EQ(readFile(hashes), oldHashes);
    EXPECT_EQ(cli.folder.names(), (std::set<std::string>{"cards.hashes", "cards.txt", "server.key"}));
}

struct StreamCase {
    std::string_view name;
    std::string list;
    std::string hashes;
};

class ListAndHashPairStreams : public ::testing::TestWithParam<StreamCase> {};

// A stream is written straight to and cannot be made final together with the other
// file: refused before anything is written, even when standard output is a file.
TEST_P(ListAndHashPairStreams, AreRefusedAndNothingIsWritten) {
    const StreamCase& c = GetParam();
    TemporaryFolder folder;
    ASSERT_EQ(runIn(folder.path(), {"keygen", "server.key"}).first, 0);
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    const auto outFile = folder.path() / "standard-output";
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    Pipe err;
    const pid_t pid = testing::spawnCli({"--count", "10", "-o", c.list, "--hashes", c.hashes, "--key", "server.key"},
                                        out, err.write, {folder.path()});
    ::close(out);
    err.closeWrite();
    const std::string message = testing::readAll(err.read);
    const int status = testing::waitForChild(pid);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << message;
    EXPECT_NE(message.find("regular file"), std::string::npos) << message;
    EXPECT_EQ(readFile(outFile), "");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"fifo", "server.key", "standard-output"}));
}

INSTANTIATE_TEST_SUITE_P(Table, ListAndHashPairStreams,
                         ::testing::Values(StreamCase{"ListToStandardOutput", "/dev/stdout", "cards.hashes"},
                                           StreamCase{"ListToDescriptor", "/dev/fd/1", "cards.hashes"},
                                           StreamCase{"ListToFifo", "fifo", "cards.hashes"},
                                           StreamCase{"HashesToStandardOutput", "cards.txt", "/dev/stdout"},
                                           StreamCase{"HashesToFifo", "cards.txt", "fifo"}),
                         RowName());

} // namespace
} // namespace cardgen
