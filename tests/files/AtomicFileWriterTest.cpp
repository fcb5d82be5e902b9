/*
 * Runs the writeBytesToFile checks again, here through AtomicFileWriter::writeWhole, and adds two
 * more. One drives the step-by-step writer with neverReplace(), open, write and commit, while
 * another file takes the target name before commit. The WriteAll table calls writeAll directly on
 * a descriptor, using a FaultyFileSystem that shortens, interrupts or stalls writes, plus a stop
 * flag. It checks the errno returned and that the file ends up either complete or empty.
 */
#include "files/AtomicFileWriter.h"

#include "platform/PosixFileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/RowName.h"
#include "support/TemporaryFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>

namespace cardgen {
namespace {

using testing::FaultyFileSystem;
using testing::TemporaryFolder;

std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Adapter so the shared cases read as in the writeBytesToFile suite; the default argument lets
// most of them use the real file system.
FileWriteResult writeBytesToFile(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                                 FileSystem& fileSystem = PosixFileSystem::instance()) {
    return AtomicFileWriter::writeWhole(path, bytes, fileSystem);
}

class WriteBytesToFile : public ::testing::Test {
protected:
    testing::UmaskScope umask{022};
    TemporaryFolder folder;
    // The carriage return checks that no line-end translation happens on the way to disk.
    std::string content = std::string(100'000, 'a') + "\r\nend";
};

TEST_F(WriteBytesToFile, KeepsWritingAfterShortAndInterruptedWrites) {
    FaultyFileSystem fileSystem;
    // If each write call takes at most 4093 bytes, the 100005 bytes need 25 calls, and two
    // interruptions come on top of those.
    fileSystem.writeLimit = 4093;
    fileSystem.interruptions = 2;
    const auto target = folder.path() / "list.Txt";

    const FileWriteResult result = writeBytesToFile(target, bytesOf(content), fileSystem);

    EXPECT_TRUE(result.written()) << result.reason();
    EXPECT_EQ(testing::readFile(target), content);
}

// Credentials are for the owner's eyes only, whatever the umask would allow.
TEST_F(WriteBytesToFile, NewFileIsPrivateWhateverTheUmask) {
    for (const mode_t mask : {000, 022, 027, 077}) {
        const testing::UmaskScope scope(mask);
        const auto target = folder.path() / ("list" + std::to_string(mask) + ".Txt");
        ASSERT_TRUE(writeBytesToFile(target, bytesOf(content)).written());
        EXPECT_EQ(testing::modeOf(target), 0600U) << "umask " << mask;
    }
}

TEST_F(WriteBytesToFile, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    const auto real = folder.path() / "real.Txt";
    const auto link = folder.path() / "link.Txt";
    testing::writeFile(real, "old and longer than the new bytes");
    std::filesystem::create_symlink(real, link);

    ASSERT_TRUE(writeBytesToFile(link, bytesOf("new")).written());

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::readFile(real), "new");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"link.Txt", "real.Txt"}));
}

// neverReplace() comes before open(), and the competing file appears after write() but before
// commit(), so commit must notice the taken name instead of overwriting it.
TEST_F(WriteBytesToFile, NeverReplacingLeavesAFileThatTookTheNameDuringTheRun) {
    const auto target = folder.path() / "part.0001.txt";
    PosixFileSystem fileSystem;
    AtomicFileWriter writer(fileSystem);
    writer.neverReplace();
    ASSERT_TRUE(writer.open(target).written());
    ASSERT_TRUE(writer.write(bytesOf("ours")).written());
    testing::writeFile(target, "theirs");

    // The checks after this show that the other file's contents survive and that the writer's
    // temporary file has been removed.
    EXPECT_EQ(writer.commit().error, EEXIST);

    EXPECT_EQ(testing::readFile(target), "theirs");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"part.0001.txt"}));
}

TEST_F(WriteBytesToFile, LongestFileNameStillGetsATemporaryFile) {
    const auto target = folder.path() / std::string(255, 'n');
    // A 255-byte name is the usual limit, so the temporary name cannot be built by appending to
    // it; a single name afterwards shows no temporary file is left.
    ASSERT_TRUE(writeBytesToFile(target, bytesOf(content)).written());
    EXPECT_EQ(testing::readFile(target), content);
    EXPECT_EQ(folder.names().size(), 1U);
}

TEST_F(WriteBytesToFile, RefusesTargetsThatAreNoFile) {
    const auto subfolder = folder.path() / "sub";
    std::filesystem::create_directory(subfolder);
    testing::writeFile(subfolder / "kept", "x");

    EXPECT_EQ(writeBytesToFile(subfolder, bytesOf(content)).error, EISDIR);
    // A trailing slash names the same folder and gives the same EISDIR; the empty path gives
    // ENOENT.
    EXPECT_EQ(writeBytesToFile(folder.path() / "sub/", bytesOf(content)).error, EISDIR);
    EXPECT_EQ(writeBytesToFile(std::filesystem::path(), bytesOf(content)).error, ENOENT);
    EXPECT_EQ(testing::readFile(subfolder / "kept"), "x");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"sub"}));
}

TEST_F(WriteBytesToFile, ReasonIsTheSystemsText) {
    EXPECT_EQ(FileWriteResult{ENOSPC}.reason(), std::strerror(ENOSPC));
}

// One writeAll row: the fault settings, whether the stop flag is raised before the call, and the
// errno expected.
struct WriteAllCase {
    std::string_view name;
    std::size_t writeLimit;
    int interruptions;
    bool stopSet;
    int error; // 0: every byte written
};

class WriteAll : public ::testing::TestWithParam<WriteAllCase> {};

// The one loop that writes through the seam: short and interrupted writes are
// resumed, unless a stop was asked for meanwhile.
TEST_P(WriteAll, ResumesUntilDoneOrStopped) {
    const WriteAllCase& c = GetParam();
    TemporaryFolder folder;
    FaultyFileSystem fileSystem;
    fileSystem.writeLimit = c.writeLimit;
    fileSystem.interruptions = c.interruptions;
    // sig_atomic_t is the type a signal handler may set. Here the flag is filled in up front, so
    // with stopSet the stop is already pending when the first interruption arrives.
    const volatile std::sig_atomic_t stop = c.stopSet ? SIGINT : 0;
    const std::string text = "first line\r\nsecond line\r\n";
    const auto path = folder.path() / "out";
    // A new file in a fresh folder, so whatever writeAll writes is all the file will hold.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);

    const FileWriteResult result = writeAll(fileSystem, fd, text, &stop);
    ::close(fd);

    EXPECT_EQ(result.error, c.error);
    // On error the file must be empty, so in these rows a stop or a stall is reported before any
    // byte is written.
    EXPECT_EQ(testing::readFile(path), c.error == 0 ? text : "");
}

// ShortWrites needs nine calls for the 25-byte text if each call takes at most 3 bytes.
// InterruptedAfterStop expects EINTR because the pending stop is seen once a write is interrupted.
// NoProgress, with a limit of 0, expects EIO rather than an endless loop.
INSTANTIATE_TEST_SUITE_P(Table, WriteAll,
                         ::testing::Values(WriteAllCase{"Whole", SIZE_MAX, 0, false, 0},
                                           WriteAllCase{"ShortWrites", 3, 0, false, 0},
                                           WriteAllCase{"Interrupted", SIZE_MAX, 3, false, 0},
                                           WriteAllCase{"InterruptedAfterStop", SIZE_MAX, 1, true, EINTR},
                                           WriteAllCase{"NoProgress", 0, 0, false, EIO}),
                         RowName());

} // namespace
} // namespace cardgen
