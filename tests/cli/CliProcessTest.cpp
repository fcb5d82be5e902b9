#include "CliProcess.h"
#include "support/RandomSourceCutOff.h"
#include "support/ReadAll.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cardgen {
namespace {

using testing::Pipe;
using testing::readAll;
using testing::spawnCli;
using testing::TemporaryFolder;

// `cardgen-cli | head -c 100`: the reader leaves early and the run ends quietly,
// as SIGPIPE ends it (141 in the shell), not with 1 as a failed write would.
TEST(CliProcess, ReaderThatLeavesEndsTheRunQuietly) {
    Pipe out;
    Pipe err;
    const pid_t pid = spawnCli({"--count", "2000000000"}, out.write, err.write);
    ASSERT_GT(pid, 0);
    out.closeWrite();
    err.closeWrite();
    char first[100];
    ASSERT_GT(::read(out.read, first, sizeof first), 0);
    out.closeRead();

    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_EQ(readAll(err.read), "");
}

// Twenty million lines stream through a fixed block: the process stays far below
// the 20 MB that the largest runs may use.
TEST(CliProcess, LongRunKeepsMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own memory hides the program's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's own memory hides the program's";
#endif
#endif
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawnCli({"--count", "20000000", "-o", "/dev/null"}, devNull, devNull);
    ::close(devNull);
    ASSERT_GT(pid, 0);

    int status = 0;
    struct rusage usage {};
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(usage.ru_maxrss, 20 * 1024) << "kilobytes";
}

// A memory control group of this process's own, removed with the object; the
// machine may not allow one (no right, or cgroup v2 without the memory controller
// handed down), and then the object is not usable.
class MemoryControlGroup {
public:
    explicit MemoryControlGroup(std::uint64_t limit) {
        std::ifstream cgroups("/proc/self/cgroup");
        for (std::string line; std::getline(cgroups, line);) {
            const std::size_t first = line.find(':');
            const std::size_t second = line.find(':', first + 1);
            const std::string controllers = line.substr(first + 1, second - first - 1);
            const std::string path = line.substr(second + 1);
            if (controllers == "memory" || controllers.find(",memory") != std::string::npos ||
                controllers.starts_with("memory,")) {
                tryMake("/sys/fs/cgroup/memory" + path, "memory.limit_in_bytes", limit);
            } else if (line.starts_with("0::") && folder_.empty()) {
                tryMake("/sys/fs/cgroup" + path, "memory.max", limit);
            }
            if (!folder_.empty()) {
                return;
            }
        }
    }
    ~MemoryControlGroup() {
        if (!folder_.empty()) {
            ::rmdir(folder_.c_str());
        }
    }
    MemoryControlGroup(const MemoryControlGroup&) = delete;
    MemoryControlGroup& operator=(const MemoryControlGroup&) = delete;

    [[nodiscard]] bool usable() const noexcept { return !folder_.empty(); }
    // Called in a child: moves it into the group.
    [[nodiscard]] bool enter() const {
        std::ofstream procs(folder_ + "/cgroup.procs");
        procs << ::getpid() << std::flush;
        return procs.good();
    }

private:
    void tryMake(const std::string& parent, const char* limitFile, std::uint64_t limit) {
        const std::string folder = parent + "/cardgen-test-" + std::to_string(::getpid());
        if (::mkdir(folder.c_str(), 0755) != 0) {
            return;
        }
        std::ofstream out(folder + "/" + limitFile);
        out << limit << std::flush;
        if (out.good()) {
            folder_ = folder;
        } else {
            ::rmdir(folder.c_str());
        }
    }

    std::string folder_;
};

// --unique in a control group of 400 MiB: 50 million lines need 745 MiB, so the run
// is refused before anything is written instead of being killed by the kernel.
TEST(CliProcess, UniqueRefusesPastTheControlGroupLimit) {
    MemoryControlGroup group(std::uint64_t{400} << 20);
    if (!group.usable()) {
        GTEST_SKIP() << "this machine does not let a test make a memory control group";
    }
    TemporaryFolder folder;
    const auto target = folder.path() / "list.txt";
    testing::writeFile(target, "old list\r\n");

    const testing::ChildResult run =
        testing::runPrepared([&] { return group.enter(); },
                             {"--unique", "--length=16", "--count=50000000", "-o", target.string()});

    const int status = run.status;
    const std::string message = run.err;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_NE(WEXITSTATUS(status), testing::kCannotPrepare) << "cannot enter the control group";
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(message,
              "cardgen-cli: --unique: 50000000 lines need about 0.7 GiB of memory, more than half of "
              "the 0.4 GiB that this process's control group may use\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"list.txt"});
    EXPECT_EQ(testing::readFile(target), "old list\r\n");
}

// Under a file-size limit the write fails and is told, instead of SIGXFSZ killing
// the run with its temporary list; the old file stays.
TEST(CliProcess, FileSizeLimitIsToldAndTheOldFileKept) {
    TemporaryFolder folder;
    const auto target = folder.path() / "list.txt";
    testing::writeFile(target, "old list\r\n");

    const testing::ChildResult run = testing::runPrepared(
        [] {
            const rlimit fileSize{64 * 1024, 64 * 1024};
            return ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
        },
        {"--count", "100000", "-o", target.string()});

    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.err, "cardgen-cli: cannot write '" + target.string() + "': File too large\n");
    EXPECT_EQ(folder.names(), std::set<std::string>{"list.txt"});
    EXPECT_EQ(testing::readFile(target), "old list\r\n");
}

// A system without a random source: the program's own message and status 1, not
// an abort, and no file.
TEST(CliProcess, NoRandomSourceIsToldAndNothingWritten) {
    TemporaryFolder folder;
    const auto target = folder.path() / "list.txt";

    const testing::ChildResult run =
        testing::runPrepared(testing::cutOffRandomSources, {"--count", "5", "-o", target.string()});

    const int status = run.status;
    const std::string message = run.err;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == testing::kCannotPrepare) {
        GTEST_SKIP() << "this machine does not let a test take the random sources away";
    }
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // A system library that starts up before main (the TLS stack below libpq) may
    // say the same first; the program's own message is the last word.
    const std::string own = "cardgen-cli: The system's secure random generator could not be initialised.\n";
    EXPECT_TRUE(message.ends_with(own)) << message;
    EXPECT_TRUE(message == own || message.starts_with("Error in GnuTLS initialization")) << message;
    EXPECT_TRUE(folder.names().empty());
}

// keygen and verify without a random source: their own message and their
// documented status, not an abort.
TEST(CliProcess, NoRandomSourceIsToldByKeygenAndVerify) {
    TemporaryFolder folder;
    const auto list = folder.path() / "list.txt";
    testing::writeFile(list, "56M5FA1B2C00001  12345678\r\n");
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{"keygen", (folder.path() / "new.key").string()}, 1}, {{"verify", list.string()}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const testing::ChildResult run = testing::runPrepared(testing::cutOffRandomSources, c.args);
        ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
        if (WEXITSTATUS(run.status) == testing::kCannotPrepare) {
            GTEST_SKIP() << "this machine does not let a test take the random sources away";
        }
        EXPECT_EQ(WEXITSTATUS(run.status), c.status);
        EXPECT_TRUE(run.err.ends_with("cardgen-cli: The system's secure random generator could not be initialised.\n"))
            << run.err;
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"list.txt"});
}

} // namespace
} // namespace cardgen
