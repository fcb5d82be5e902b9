#include "support/ChildProcess.h"
#include "support/RowName.h"
#include "../register/RegisterTestSupport.h"
#include "engine/PasswordStrength.h"
#include "files/Sha256.h"
#include "cli/BatchesCommand.h"
#include "register/RegisterError.h"

#include <csignal>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cardgen {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testing::Backend;
using testing::TemporaryFolder;

// One cardgen-cli process, its output and messages going to files in folder.
class CliProcess {
public:
    CliProcess(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> args,
               const std::vector<std::string>& environment = {})
        : out_(folder / (name + ".out")), err_(folder / (name + ".err")) {
        const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // Never the user's own register, whatever a run does.
        std::vector<std::string> changes{"CARDGEN_REGISTER", "XDG_DATA_HOME=" + (folder / "xdg").string()};
        changes.insert(changes.end(), environment.begin(), environment.end());
        args.insert(args.begin(), CARDGEN_CLI_PATH);
        testing::LaunchOptions options;
        options.out = out;
        options.err = err;
        options.environment = std::move(changes);
        options.ownProcessGroup = true;
        pid_ = testing::launch(args, options);
        ::close(out);
        ::close(err);
    }

    [[nodiscard]] pid_t pid() const noexcept { return pid_; }
    // The exit status, or 128 + the signal that ended it.
    int wait() {
        const int status = testing::waitForChild(pid_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    [[nodiscard]] std::string out() const { return testing::readFile(out_); }
    [[nodiscard]] std::string err() const { return testing::readFile(err_); }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
};

struct Finished {
    int status;
    std::string out;
    std::string err;
};

Finished runCli(const std::filesystem::path& folder, std::vector<std::string> args,
                const std::vector<std::string>& environment = {}) {
    CliProcess process(folder, "run", std::move(args), environment);
    const int status = process.wait();
    return {status, process.out(), process.err()};
}

class CliRegisterRaceTest : public ::testing::TestWithParam<Backend> {};

// Eight runs whose numbers all overlap start together: one writes its file, the
// others exit 3 having written nothing.
TEST_P(CliRegisterRaceTest, OneOfEightOverlappingRunsWrites) {
    const TemporaryFolder folder;
    const testing::FreshRegister fresh(GetParam());
    (void)fresh.open();
    std::vector<std::unique_ptr<CliProcess>> runs;
    for (int k = 0; k < 8; ++k) {
        runs.push_back(std::make_unique<CliProcess>(
            folder.path(), "run" + std::to_string(k),
            std::vector<std::string>{"--register", fresh.location(), "--start", std::to_string(1000 + 10 * k),
                                     "--count", "500", "-o", (folder.path() / ("cards" + std::to_string(k))).string()}));
    }
    int winners = 0;
    int refused = 0;
    for (int k = 0; k < 8; ++k) {
        const int status = runs[static_cast<std::size_t>(k)]->wait();
        const bool written = std::filesystem::exists(folder.path() / ("cards" + std::to_string(k)));
        if (status == 0) {
            ++winners;
            EXPECT_TRUE(written);
        } else {
            EXPECT_EQ(status, 3) << runs[static_cast<std::size_t>(k)]->err();
            EXPECT_FALSE(written);
            EXPECT_THAT(runs[static_cast<std::size_t>(k)]->err(), HasSubstr("was issued already, in batch 1 of "));
            ++refused;
        }
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(refused, 7);
}

INSTANTIATE_TEST_SUITE_P(Backends, CliRegisterRaceTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return testing::backendName(row.param); });

class CliRegisterTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    std::string register_ = (folder_.path() / "register.sqlite").string();

    std::vector<BatchRecord> batches() { return BatchRegister(connectRegister(register_)).list(); }
};

// The file is recorded as written: path, size and SHA-256 of its bytes.
TEST_F(CliRegisterTest, CommittedFileIsIssuedWithItsDigest) {
    const std::string path = (folder_.path() / "cards.txt").string();
    const Finished run = runCli(folder_.path(), {"--register", register_, "--count", "50", "-o", path});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<BatchRecord> all = batches();
    ASSERT_EQ(all.size(), 1U);
    EXPECT_EQ(all[0].state, BatchState::Issued);
    EXPECT_EQ(all[0].file->path, path);
    const std::string bytes = testing::readFile(path);
    EXPECT_EQ(all[0].file->size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(all[0].file->sha256, Sha256::of(bytes));
    EXPECT_EQ(all[0].count, 50);
    EXPECT_EQ(all[0].frontEnd, "cli");
}

// The default run twice: the second names the first and writes nothing.
TEST_F(CliRegisterTest, SecondRunOfTheSameNumbersIsRefused) {
    const std::string first = (folder_.path() / "first.txt").string();
    const std::string second = (folder_.path() / "second.txt").string();
    ASSERT_EQ(runCli(folder_.path(), {"-o", first}, {"CARDGEN_REGISTER=" + register_}).status, 0);
    const Finished refused = runCli(folder_.path(), {"--start", "00050", "-o", second}, {"CARDGEN_REGISTER=" + register_});
    EXPECT_EQ(refused.status, 3);
    EXPECT_THAT(refused.err,
                MatchesRegex("cardgen-cli: card number 56M5FA1B2C00050 was issued already, in batch 1 of "
                             "[-0-9T:]+Z by [^ ]+ on [^ ]+ \\(register .*register.sqlite\\); nothing written\n"));
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_EQ(batches().size(), 1U);
    // The same to standard output: not a line out.
    const Finished streamed = runCli(folder_.path(), {"--register", register_});
    EXPECT_EQ(streamed.status, 3);
    EXPECT_EQ(streamed.out, "");
}

// --register wins over the variable; with neither, nothing is recorded anywhere.
TEST_F(CliRegisterTest, OnlyANamedRegisterIsUsed) {
    const std::string other = (folder_.path() / "other.sqlite").string();
    ASSERT_EQ(runCli(folder_.path(), {"--register", other, "--count", "2"}, {"CARDGEN_REGISTER=" + register_}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(std::filesystem::exists(register_));
    ASSERT_EQ(runCli(folder_.path(), {"--count", "2"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "xdg"));
}

// A run to standard output keeps its numbers once lines are out, even if the
// reader then goes away.
TEST_F(CliRegisterTest, StreamKeepsItsNumbers) {
    const Finished run = runCli(folder_.path(), {"--register", register_, "--count", "3"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(batches().at(0).state, BatchState::Issued);
    EXPECT_FALSE(batches().at(0).file);
}

// A file never committed leaves its reservation void, saying why.
TEST_F(CliRegisterTest, UnwrittenFileVoidsItsReservation) {
    const std::string path = (folder_.path() / "missing" / "cards.txt").string();
    const Finished failed = runCli(folder_.path(), {"--register", register_, "-o", path});
    EXPECT_EQ(failed.status, 1);
    const BatchRecord batch = batches().at(0);
    EXPECT_EQ(batch.state, BatchState::Void);
    EXPECT_THAT(batch.voidReason, HasSubstr("cannot write '" + path + "'"));
    // and the numbers are free again
    EXPECT_EQ(runCli(folder_.path(), {"--register", register_, "--count", "1"}).status, 0);
}

TEST_F(CliRegisterTest, InterruptedFileVoidsItsReservation) {
    CliProcess run(folder_.path(), "long",
                   {"--register", register_, "--count", "2000000000", "-o", (folder_.path() / "big.txt").string()});
    // Wait until the reservation is in, then stop the run.
    for (int i = 0; i < 200 && (!std::filesystem::exists(register_) || batches().empty()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(run.pid(), SIGINT);
    EXPECT_EQ(run.wait(), 128 + SIGINT);
    const BatchRecord batch = batches().at(0);
    EXPECT_EQ(batch.state, BatchState::Void);
    EXPECT_EQ(batch.voidReason, "stopped by signal 2 before the file was complete");
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "big.txt"));
}

TEST_F(CliRegisterTest, UnusableRegisterStopsTheRunBeforeItWrites) {
    const std::string path = (folder_.path() / "cards.txt").string();
    testing::writeFile(register_, "not a database, and not to be touched");
    const Finished run = runCli(folder_.path(), {"--register", register_, "-o", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "cardgen-cli: " + register_ + " is not a cardgen register (not an SQLite database); nothing written\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// verify --register finds the batch a list was written as, and each way a list is not one.
TEST_F(CliRegisterTest, VerifyFindsTheBatchTheListWasWrittenAs) {
    const auto path = [&](const std::string& name) { return (folder_.path() / name).string(); };
    ASSERT_EQ(runCli(folder_.path(), {"--register", register_, "--count", "20", "--format", "csv", "-o", path("a.csv")}).status, 0);
    ASSERT_EQ(runCli(folder_.path(), {"--register", register_, "--face", "12", "--batch", "34", "--check-char", "luhn",
                                      "--count", "20", "-o", path("b.txt")}).status, 0);
    ASSERT_EQ(runCli(folder_.path(), {"--register", register_, "--batch", "VV", "--count", "5", "-o", path("void.txt")}).status, 0);
    ASSERT_EQ(runCli(folder_.path(), {"batches", "void", "3", "--reason", "misprint", "--register", register_}).status, 0);
    // A list recorded as a batch of other numbers: a register written by hand.
    ASSERT_EQ(runCli(folder_.path(), {"--batch", "OO", "--count", "5", "-o", path("other.txt")}).status, 0);
    BatchRecord other = testing::batchOfRun("X", "Y", "001", 5);
    other.file = FileFacts{path("other.txt"), 0, Sha256::of(testing::readFile(path("other.txt")))};
    (void)BatchRegister(connectRegister(register_)).record(other, OverlapPolicy::Record);
    std::string changed = testing::readFile(path("a.csv"));
    changed[changed.size() - 3] = changed[changed.size() - 3] == '1' ? '2' : '1';
    testing::writeFile(path("changed.csv"), changed);

    const struct {
        std::string list;
        int status;
        std::string says;
    } cases[] = {
        {"a.csv", 0, "register: batch 1 of "},
        {"b.txt", 0, "register: batch 2 of "}, // numbers recorded before their check digit
        {"changed.csv", 1, "changed.csv: no batch in the register " + register_ + " was written as this file"},
        {"void.txt", 1, "void.txt: batch 3 of "},
        {"other.txt", 1, "other.txt: the card numbers differ from batch 4 of "},
    };
    for (const auto& row : cases) {
        const Finished run = runCli(folder_.path(), {"verify", path(row.list), "--register", register_});
        EXPECT_EQ(run.status, row.status) << row.list << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr(row.says)) << row.list;
    }
    EXPECT_THAT(runCli(folder_.path(), {"verify", path("void.txt"), "--register", register_}).out,
                HasSubstr("is void (misprint)"));
    // Reading only: a register that is not there is not made.
    const Finished missing = runCli(folder_.path(), {"verify", path("a.csv"), "--register", path("none.sqlite")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "cardgen-cli: there is no register at " + path("none.sqlite") + "\n");
    EXPECT_FALSE(std::filesystem::exists(path("none.sqlite")));
}

// batches show gives the strength a run of the batch's settings reports, look-alikes
// left out included.
TEST_F(CliRegisterTest, ShowGivesTheStrengthOfTheBatchAsDrawn) {
    ASSERT_EQ(runCli(folder_.path(), {"--register", register_, "--mode", "digits-lower", "--length", "6",
                                      "--no-lookalikes", "--face", "12", "--batch", "34", "--check-char", "damm",
                                      "--count", "40", "--report", "-o", (folder_.path() / "a.txt").string()})
                  .status,
              0);
    const Finished show = runCli(folder_.path(), {"batches", "show", "1", "--register", register_});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_THAT(show.out, HasSubstr("  look-alikes       left out\n  check character   damm\n"));
    std::string indented;
    const std::string report = strengthReport(PasswordMode::DigitsLower, true, 6, 40);
    for (std::size_t at = 0; at < report.size(); at = report.find('\n', at) + 1) {
        indented += "  " + report.substr(at, report.find('\n', at) + 1 - at);
    }
    EXPECT_THAT(show.out, HasSubstr(indented));
    EXPECT_THAT(runCli(folder_.path(), {"batches", "show", "1", "--json", "--register", register_}).out,
                HasSubstr("\"noLookalikes\": true, \"checkCharacter\": \"damm\""));
}

// A csv list is recorded as the bytes written, whatever their layout.
TEST_F(CliRegisterTest, CsvFileIsRecordedAsWritten) {
    const std::string path = (folder_.path() / "cards.csv").string();
    ASSERT_EQ(runCli(folder_.path(), {"--register", register_, "--count", "30", "--format", "csv", "-o", path}).status, 0);
    const std::string bytes = testing::readFile(path);
    ASSERT_TRUE(bytes.starts_with("card_number,password\r\n"));
    const BatchRecord batch = batches().at(0);
    EXPECT_EQ(batch.state, BatchState::Issued);
    EXPECT_EQ(batch.file->size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(batch.file->sha256, Sha256::of(bytes));
}

// With a hash file too, the register and the hash file's first line name the list by
// one SHA-256: that of the bytes written.
TEST_F(CliRegisterTest, RegisterAndHashFileNameTheListAlike) {
    const std::string key = (folder_.path() / "server.key").string();
    ASSERT_EQ(runCli(folder_.path(), {"keygen", key}).status, 0);
    const std::string path = (folder_.path() / "cards.csv").string();
    const std::string hashes = (folder_.path() / "cards.hashes").string();
    const Finished run = runCli(folder_.path(), {"--register", register_, "--count", "30", "--format", "csv", "-o",
                                                 path, "--hashes", hashes, "--key", key});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string sha256 = Sha256::of(testing::readFile(path));
    EXPECT_EQ(batches().at(0).file->sha256, sha256);
    EXPECT_TRUE(testing::readFile(hashes).starts_with("list_sha256," + sha256 + "\n")) << testing::readFile(hashes);
}

// -o naming a FIFO streams: the batch is kept once its first line is out, even when
// the reader then goes away, and records no file.
TEST_F(CliRegisterTest, FifoKeepsItsNumbersOnceALineIsOut) {
    const std::string fifo = (folder_.path() / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CliProcess run(folder_.path(), "fifo", {"--register", register_, "--count", "2000000000", "-o", fifo});
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    char line[64];
    ASSERT_GT(::read(reader, line, sizeof line), 0);
    ::close(reader);
    EXPECT_EQ(run.wait(), 128 + SIGPIPE);
    const BatchRecord batch = batches().at(0);
    EXPECT_EQ(batch.state, BatchState::Issued);
    EXPECT_FALSE(batch.file);
}

} // namespace
} // namespace cardgen

namespace cardgen {
namespace {

class CliVoidUnderRunTest : public ::testing::TestWithParam<Backend> {
protected:
    // Waits until the run's reservation is in the register; gives its id.
    std::int64_t reservedBatch(const std::string& location, std::size_t before) {
        return reservedBatch(*openRegister(location, RegisterUse::Read), before);
    }
    std::int64_t reservedBatch(BatchRegister& reg, std::size_t before) {
        for (int i = 0; i < 400; ++i) {
            try {
                const std::vector<BatchRecord> all = reg.list();
                if (all.size() > before) {
                    return all.back().id;
                }
            } catch (const RegisterError&) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "no reservation came";
        return 0;
    }
};

// A run waiting for a pipe's reader holds its numbers: its batch is voided only with
// --force, and the run then writes no line and ends with its own status.
TEST_P(CliVoidUnderRunTest, LiveRunIsVoidedOnlyWithForceAndThenWritesNothing) {
    const TemporaryFolder folder;
    const testing::FreshRegister fresh(GetParam());
    (void)fresh.open();
    const std::filesystem::path fifo = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CliProcess run(folder.path(), "run", {"--register", fresh.location(), "--count", "100", "-o", fifo.string()});
    const std::string id = std::to_string(reservedBatch(fresh.location(), 0));
    const Finished refused = runCli(folder.path(), {"batches", "void", id, "--reason", "r", "--register", fresh.location()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, HasSubstr("is held by a run that is still writing it (process " +
                                       std::to_string(run.pid()) + " on this host)"));
    const Finished forced =
        runCli(folder.path(), {"batches", "void", id, "--reason", "stuck", "--force", "--register", fresh.location()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // Not waiting for the writer: a run that ended already must not hang the test.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_EQ(run.wait(), 4);
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "no line goes out";
    ::close(reader);
    EXPECT_THAT(run.err(), HasSubstr("batch " + id + " was made void in the register by "));
    EXPECT_THAT(run.err(), HasSubstr("(stuck) while this run wrote it; no line was written"));
}

// Voided with --force at a random moment of a run to a file: the run either put its
// list in place before (and the batch records its bytes) or fails with 4 and leaves
// no list, never a list whose numbers the register no longer holds.
TEST_P(CliVoidUnderRunTest, VoidAtAnyMomentLeavesNoListBehindTheRegistersBack) {
    const TemporaryFolder folder;
    const testing::FreshRegister fresh(GetParam());
    // Open already, so that the void comes as soon as the test decides.
    const std::unique_ptr<BatchRegister> reg = fresh.open();
    std::mt19937 random(std::random_device{}());
    std::map<int, int> outcomes;
    const int runs = GetParam() == Backend::Sqlite ? 24 : 12;
    for (int k = 0; k < runs; ++k) {
        const std::filesystem::path list = folder.path() / ("cards" + std::to_string(k) + ".txt");
        CliProcess run(folder.path(), "run", {"--register", fresh.location(), "--count", "200000", "-o", list.string()});
        const std::int64_t id = reservedBatch(*reg, static_cast<std::size_t>(k));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 100000));
        ASSERT_TRUE(reg->voidBatch(id, "now", Actor::ofThisProcess()));
        const int status = run.wait();
        ++outcomes[status];
        const BatchRecord batch = reg->find(id).value();
        EXPECT_EQ(batch.state, BatchState::Void);
        if (status == 0) {
            ASSERT_TRUE(batch.file) << k;
            EXPECT_EQ(batch.file->sha256, Sha256::of(testing::readFile(list))) << k;
        } else {
            EXPECT_EQ(status, 4) << run.err();
            EXPECT_FALSE(std::filesystem::exists(list)) << k;
            EXPECT_FALSE(batch.file) << k;
        }
    }
    EXPECT_GT(outcomes[4], 0) << "no void came in time to stop a run";
}

INSTANTIATE_TEST_SUITE_P(Backends, CliVoidUnderRunTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return testing::backendName(row.param); });

} // namespace
} // namespace cardgen

namespace cardgen {
namespace {

// A password on the command line is there for every user to read (ps): refused by
// every command, with where to put it; in CARDGEN_REGISTER it is taken.
TEST(CliRegisterPasswordTest, PasswordInTheOptionIsRefused) {
    const TemporaryFolder folder;
    const std::string list = (folder.path() / "cards.txt").string();
    for (const std::string uri : {"postgresql://clerk:s3cret@%2Fnonexistent/cards",
                                  "postgresql://clerk@%2Fnonexistent/cards?password=s3cret"}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--register", uri, "-o", list}, {"batches", "--register", uri},
              {"verify", list, "--register", uri}}) {
            const Finished run = runCli(folder.path(), args);
            EXPECT_EQ(run.status, 2) << args.front();
            EXPECT_THAT(run.err, HasSubstr("put it in ~/.pgpass or PGPASSWORD, or give the URI in CARDGEN_REGISTER"));
            EXPECT_THAT(run.err, Not(HasSubstr("s3cret")));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(list));
    const Finished fromVariable =
        runCli(folder.path(), {"--count", "1", "-o", list}, {"CARDGEN_REGISTER=postgresql://clerk:s3cret@%2Fnonexistent/cards"});
    EXPECT_EQ(fromVariable.status, 1);
    EXPECT_THAT(fromVariable.err, HasSubstr("cannot connect to the register postgresql://clerk:***@"));
}

} // namespace
} // namespace cardgen

namespace cardgen {
namespace {

// A run that waits for a PostgreSQL register (here for the write lock another desk
// holds) ends at once on SIGTERM with 143, at whatever moment of the wait it comes,
// and holds nothing.
TEST(CliRegisterStopTest, SigtermEndsAWaitForTheServer) {
    const TemporaryFolder folder;
    const testing::FreshRegister fresh(Backend::Postgres);
    (void)fresh.open();
    std::mt19937 random(std::random_device{}());
    for (int k = 0; k < 6; ++k) {
        const auto holder = connectRegister(fresh.location());
        holder->beginWrite();
        const std::filesystem::path list = folder.path() / "cards.txt";
        CliProcess run(folder.path(), "run", {"--register", fresh.location(), "--count", "10", "-o", list.string()});
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 400));
        const auto sent = std::chrono::steady_clock::now();
        ::kill(run.pid(), SIGTERM);
        EXPECT_EQ(run.wait(), 143) << run.err();
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
        holder->rollback();
        EXPECT_FALSE(std::filesystem::exists(list));
    }
    EXPECT_TRUE(BatchRegister(connectRegister(fresh.location())).list().empty());
}

} // namespace
} // namespace cardgen

namespace cardgen {
namespace {

// A TCP port on 127.0.0.1 that takes connections and never answers, or (with its one
// place in the queue taken) never even completes them.
class SilentServer {
public:
    explicit SilentServer(bool completesConnections) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(listener_, completesConnections ? 16 : 0), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        port_ = ntohs(address.sin_port);
        if (!completesConnections) {
            // The queue holds one connection more than the backlog; later handshakes are dropped.
            for (int i = 0; i < 2; ++i) {
                fillers_.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
                (void)::connect(fillers_.back(), reinterpret_cast<sockaddr*>(&address), size);
            }
        }
    }
    ~SilentServer() {
        for (const int fd : fillers_) {
            ::close(fd);
        }
        ::close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] std::string uri(int connectSeconds) const {
        return "postgresql://127.0.0.1:" + std::to_string(port_) +
               "/cardgen?sslmode=disable&connect_timeout=" + std::to_string(connectSeconds);
    }
    // Takes the connections waiting, and keeps them open without a word.
    void takeWaiting() {
        for (int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0;
             fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) {
            fillers_.push_back(fd);
        }
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

bool stillRunning(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

struct SilentCase {
    const char* name;
    bool completesConnections;
    int signal;
};

class CliConnectStopTest : public ::testing::TestWithParam<SilentCase> {};

// Connecting to a server that does not answer ends on a stop signal with the usual
// status and nothing written, long before the connect's own time limit.
TEST_P(CliConnectStopTest, StopSignalEndsTheWaitForTheConnection) {
    const SilentCase& c = GetParam();
    const TemporaryFolder folder;
    SilentServer server(c.completesConnections);
    const std::filesystem::path list = folder.path() / "cards.txt";
    CliProcess run(folder.path(), "run", {"--register", server.uri(300), "--count", "10", "-o", list.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.takeWaiting();
    ASSERT_TRUE(stillRunning(run.pid())) << run.err();
    const auto sent = std::chrono::steady_clock::now();
    ::kill(run.pid(), c.signal);
    EXPECT_EQ(run.wait(), 128 + c.signal) << run.err();
    // Generous: the connect alone would wait 300 s.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(60));
    EXPECT_FALSE(std::filesystem::exists(list));
}

INSTANTIATE_TEST_SUITE_P(Servers, CliConnectStopTest,
                         ::testing::Values(SilentCase{"TakesAndNeverAnswersTerm", true, SIGTERM},
                                           SilentCase{"TakesAndNeverAnswersInt", true, SIGINT},
                                           SilentCase{"NeverTakesTerm", false, SIGTERM}),
                         [](const auto& row) { return std::string(row.param.name); });

// With no signal, the connect still ends at its time limit, and says so.
TEST(CliConnectTimeLimitTest, ASilentServerIsGivenUpAtTheConnectTimeLimit) {
    const TemporaryFolder folder;
    SilentServer server(true);
    const Finished run = runCli(folder.path(), {"--register", server.uri(2), "--count", "10", "-o",
                                                (folder.path() / "cards.txt").string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("no answer within 2 seconds"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cards.txt"));
}

} // namespace
} // namespace cardgen
