/*
 * Exercises writeBytesToFile through the real file system and through FaultyFileSystem. Each test
 * gets a fresh TemporaryFolder and a 100005-byte content string. It then checks the bytes that
 * land on disk, the mode of a new file, how a symlinked target is treated, that a 255-byte name
 * still works, and which errno comes back for a folder or an empty path.
 */
#include "export/WriteBytesToFile.h"

#include "FaultyFileSystem.h"
#include "TemporaryFolder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <span>
#include <string>

namespace cardgen {
namespace {

using testing::FaultyFileSystem;
using testing::TemporaryFolder;

// The span views the string's storage, so the string must outlive it; the temporaries passed below
// last until the end of the full call expression.
std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

class WriteBytesToFile : public ::testing::Test {
protected:
    testing::UmaskScope umask{022};
    TemporaryFolder folder;
    // Large enough to need many writes, and the carriage return shows that bytes reach the disk
    // exactly as given.
    std::string content = std::string(100'000, 'a') + "\r\nend";
};

TEST_F(WriteBytesToFile, KeepsWritingAfterShortAndInterruptedWrites) {
    FaultyFileSystem fileSystem;
    // If each write call takes at most 4093 bytes, the 100005 bytes need 25 calls, with two
    // interruptions on top.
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
        // 0600 is owner read and write only, and the check must hold even under umask 000.
        EXPECT_EQ(testing::modeOf(target), 0600U) << "umask " << mask;
    }
}

TEST_F(WriteBytesToFile, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    const auto real = folder.path() / "real.Txt";
    const auto link = folder.path() / "link.Txt";
    testing::writeFile(real, "old and longer than the new bytes");
    std::filesystem::create_symlink(real, link);

    ASSERT_TRUE(writeBytesToFile(link, bytesOf("new")).written());

    // A rename onto the link's own name would turn the link into a plain file, which is_symlink
    // catches; the new bytes must land in the file the link points to.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::readFile(real), "new");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"link.Txt", "real.Txt"}));
}

TEST_F(WriteBytesToFile, LongestFileNameStillGetsATemporaryFile) {
    // 255 bytes is the longest single name common file systems allow, so a temporary name made by
    // appending to it would be too long. One name left afterwards also means no temporary file
    // remains.
    const auto target = folder.path() / std::string(255, 'n');
    ASSERT_TRUE(writeBytesToFile(target, bytesOf(content)).written());
    EXPECT_EQ(testing::readFile(target), content);
    EXPECT_EQ(folder.names().size(), 1U);
}

TEST_F(WriteBytesToFile, RefusesTargetsThatAreNoFile) {
    const auto subfolder = folder.path() / "sub";
    std::filesystem::create_directory(subfolder);
    testing::writeFile(subfolder / "kept", "x");

    EXPECT_EQ(writeBytesToFile(subfolder, bytesOf(content)).error, EISDIR);
    // A trailing slash still names the folder and must give the same EISDIR. The last two checks
    // prove that the refused calls touched nothing.
    EXPECT_EQ(writeBytesToFile(folder.path() / "sub/", bytesOf(content)).error, EISDIR);
    EXPECT_EQ(writeBytesToFile(std::filesystem::path(), bytesOf(content)).error, ENOENT);
    EXPECT_EQ(testing::readFile(subfolder / "kept"), "x");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"sub"}));
}

TEST_F(WriteBytesToFile, ReasonIsTheSystemsText) {
    // A result built from a bare errno must give strerror's text for it.
    EXPECT_EQ(FileWriteResult{ENOSPC}.reason(), std::strerror(ENOSPC));
}

} // namespace
} // namespace cardgen
