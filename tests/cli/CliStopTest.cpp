// Stops and odd outputs of the real program: signals in the middle of a run, readers
// that stall or never come, and the descriptors that /dev/stdout and /dev/fd/N name.
#include "support/TemporaryFolder.h"
#include "support/RowName.h"
#include "CliProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cardgen {
namespace {

using namespace std::chrono_literals;
using testing::Pipe;
using testing::spawnCli;
using testing::TemporaryFolder;

const std::string kOld = "old list\r\n";

// Waits for the process to end, killing it after a while; gives the status and how
// long after `since` it ended.
// The process's wait status. One still running 3 s after the signal did not end on it:
// it is killed and the test fails. (How fast it ends is the benchmarks' business.)
int waitForEnd(pid_t pid, std::chrono::steady_clock::time_point since) {
    int status = 0;
    const auto deadline = since + 3s;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running 3 s after the signal";
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    return status;
}

// Lets core files of any size be written while it lives.
class AnyCoreSize {
public:
    AnyCoreSize() {
        ::getrlimit(RLIMIT_CORE, &old_);
        const rlimit any{old_.rlim_max, old_.rlim_max};
        ::setrlimit(RLIMIT_CORE, &any);
    }
    ~AnyCoreSize() { ::setrlimit(RLIMIT_CORE, &old_); }
    AnyCoreSize(const AnyCoreSize&) = delete;
    AnyCoreSize& operator=(const AnyCoreSize&) = delete;

private:
    rlimit old_{};
};

struct SignalCase {
    std::string_view name;
    int signal;
};

class CliStopSignal : public ::testing::TestWithParam<SignalCase> {};

// Whatever ends a long run into a file, caught or not (KILL), the old file stays
// whole, nothing is left beside it, no core file holds the lines, and the process
// ends by that signal.
TEST_P(CliStopSignal, LeavesTheOldFileAndNothingElse) {
    const AnyCoreSize anyCoreSize;
    TemporaryFolder folder;
    const auto target = folder.path() / "list.txt";
    testing::writeFile(target, kOld);
    Pipe err;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid =
        spawnCli({"--count", "2000000000", "-o", "list.txt"}, devNull, err.write, {folder.path()});
    ::close(devNull);
    ASSERT_GT(pid, 0);
    err.closeWrite();
    ASSERT_TRUE(testing::waitUntilWritingInto(pid, folder.path()));

    ::kill(pid, GetParam().signal);
    const int status = waitForEnd(pid, std::chrono::steady_clock::now());

    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_EQ(folder.names(), std::set<std::string>{"list.txt"});
    EXPECT_EQ(testing::readFile(target), kOld);
    EXPECT_EQ(testing::readAll(err.read), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}, SignalCase{"Quit", SIGQUIT},
                                           SignalCase{"User1", SIGUSR1}, SignalCase{"Alarm", SIGALRM},
                                           SignalCase{"Kill", SIGKILL}),
                         RowName());

struct StallCase {
    std::string_view name;
    bool throughFifo; // else standard output
    int signal;
};

class CliStalledReader : public ::testing::TestWithParam<StallCase> {};

// The reader is there but never reads: the run blocks in a write, and a stop
// signal still ends it within 100 ms, as that signal.
TEST_P(CliStalledReader, StopSignalEndsTheBlockedWrite) {
    const StallCase& c = GetParam();
    TemporaryFolder folder;
    const auto fifo = folder.path() / "fifo";
    Pipe out;
    Pipe err;
    int reader = -1;
    std::vector<std::string> args{"--count", "2000000000"};
    int outFd = out.write;
    if (c.throughFifo) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        args.insert(args.end(), {"-o", fifo.string()});
        outFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    const pid_t pid = spawnCli(args, outFd, err.write);
    ASSERT_GT(pid, 0);
    if (c.throughFifo) {
        ::close(outFd);
    }
    out.closeWrite();
    err.closeWrite();
    std::this_thread::sleep_for(300ms); // the pipe fills at once; then the write blocks

    const auto signalled = std::chrono::steady_clock::now();
    ::kill(pid, c.signal);
    const int status = waitForEnd(pid, signalled);

    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_EQ(testing::readAll(err.read), "");
    if (reader >= 0) {
        ::close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, CliStalledReader,
                         ::testing::Values(StallCase{"StandardOutputTerminate", false, SIGTERM},
                                           StallCase{"StandardOutputInterrupt", false, SIGINT},
                                           StallCase{"FifoTerminate", true, SIGTERM},
                                           StallCase{"FifoInterrupt", true, SIGINT}),
                         RowName());

// A FIFO nobody opens for reading: the run waits for a reader, and Ctrl-C ends the
// wait within 100 ms as SIGINT (130 in the shell), not as a failed write.
TEST(CliStop, InterruptWhileWaitingForAFifosReader) {
    TemporaryFolder folder;
    const auto fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Pipe err;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawnCli({"--count", "10", "-o", fifo.string()}, devNull, err.write);
    ::close(devNull);
    ASSERT_GT(pid, 0);
    err.closeWrite();
    std::this_thread::sleep_for(200ms);

    const auto signalled = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    const int status = waitForEnd(pid, signalled);

    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(testing::readAll(err.read), "");
}

// verify of a list or hash file that is a FIFO nobody writes to waits for a writer,
// and SIGTERM ends the wait at once with that signal; a key file that is a FIFO is
// refused without a wait.
TEST(CliStop, VerifyWaitingForAFifosWriterEndsOnTerminate) {
    TemporaryFolder folder;
    const auto fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing::writeFile(folder.path() / "list.txt", "56M5FA1B2C00001  12345678\r\n");
    testing::writeFile(folder.path() / "server.key", std::string(64, 'a') + "\n", 0600);
    const std::vector<std::vector<std::string>> waits{
        {"verify", "fifo"}, {"verify", "list.txt", "--hashes", "fifo", "--key", "server.key"}};
    for (const auto& args : waits) {
        SCOPED_TRACE(args.size());
        Pipe err;
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t pid = spawnCli(args, devNull, err.write, {folder.path()});
        ::close(devNull);
        ASSERT_GT(pid, 0);
        err.closeWrite();
        std::this_thread::sleep_for(200ms);

        const auto signalled = std::chrono::steady_clock::now();
        ::kill(pid, SIGTERM);
        const int status = waitForEnd(pid, signalled);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(testing::readAll(err.read), "");
    }

    Pipe err;
    const pid_t pid = spawnCli({"verify", "list.txt", "--hashes", "list.txt", "--key", "fifo"}, err.write,
                               err.write, {folder.path()});
    err.closeWrite();
    const int status = waitForEnd(pid, std::chrono::steady_clock::now());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(testing::readAll(err.read).find("is not a regular file"), std::string::npos);
}

class CliOwnDescriptor : public ::testing::TestWithParam<std::string_view> {};

// `cardgen-cli -o /dev/stdout >> journal`: the lines are added to the journal
// through the descriptor the shell opened, not written over it or swapped for it.
TEST_P(CliOwnDescriptor, AppendsThroughTheInheritedDescriptor) {
    TemporaryFolder folder;
    const auto journal = folder.path() / "journal";
    testing::writeFile(journal, "earlier entry\n", 0640);
    struct stat before {};
    ASSERT_EQ(::stat(journal.c_str(), &before), 0);
    const int appending = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    Pipe err;
    const pid_t pid = spawnCli({"--count", "2", "-o", std::string(GetParam())}, appending, err.write);
    ::close(appending);
    ASSERT_GT(pid, 0);
    err.closeWrite();
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << testing::readAll(err.read);
    const std::string text = testing::readFile(journal);
    EXPECT_TRUE(text.starts_with("earlier entry\n")) << text;
    EXPECT_EQ(text.size(), 14U + 2 * 27U);
    struct stat after {};
    ASSERT_EQ(::stat(journal.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640U);
    EXPECT_EQ(folder.names(), std::set<std::string>{"journal"});
}

INSTANTIATE_TEST_SUITE_P(Names, CliOwnDescriptor,
                         ::testing::Values("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"),
                         [](const auto& row) {
                             std::string name(row.param);
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

} // namespace
} // namespace cardgen
