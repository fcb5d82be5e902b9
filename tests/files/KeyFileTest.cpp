/*
 * Tests createKeyFile and readKeyFile, the writer and reader of a hex key file. Creating a key
 * must give a new 0600 file holding 64 hex digits and a newline. It must refuse an existing name
 * or a link, and leave no file when writing, syncing or closing fails. Reading must refuse bad
 * sizes, bad digits, FIFOs, folders, missing paths and files or links owned by another user,
 * without echoing the contents. It must also warn when group or others may read the key.
 */
#include "files/KeyFile.h"

#include "../support/RowName.h"
#include "support/FaultyFileSystem.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace cardgen {
namespace {

using testing::FaultyFileSystem;
using testing::TemporaryFolder;

TEST(KeyFileTest, CreatesAnOwnerOnlyFileOfHexDigits) {
    TemporaryFolder folder;
    // Under umask 0 nothing is masked off, so the 0600 checked below must come from the create
    // call itself.
    testing::UmaskScope umask(0);
    FaultyFileSystem fileSystem;
    const auto path = folder.path() / "server.key";
    ASSERT_TRUE(createKeyFile(fileSystem, path).written());
    EXPECT_EQ(testing::modeOf(path), 0600U);
    const std::string text = testing::readFile(path);
    // 32 key bytes as 64 lowercase hex digits and one newline; anything else fails the match.
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{64}\n"))) << text;

    const KeyFileRead read = readKeyFile(path);
    ASSERT_TRUE(read.key.has_value()) << read.error;
    EXPECT_TRUE(read.warning.empty());
    // Two keys are never the same.
    const auto second = folder.path() / "second.key";
    ASSERT_TRUE(createKeyFile(fileSystem, second).written());
    // Differing text shows that each call draws new key bytes.
    EXPECT_NE(testing::readFile(second), text);
}

TEST(KeyFileTest, NeverReplacesAFileOrWritesThroughALink) {
    TemporaryFolder folder;
    FaultyFileSystem fileSystem;
    const auto existing = folder.path() / "old.key";
    testing::writeFile(existing, "keep me\n", 0600);
    EXPECT_EQ(createKeyFile(fileSystem, existing).error, EEXIST);
    EXPECT_EQ(testing::readFile(existing), "keep me\n");

    const auto link = folder.path() / "link.key";
    // The link dangles. A create that followed it would make "target", so EEXIST together with no
    // target shows the link itself blocks the create.
    std::filesystem::create_symlink(folder.path() / "target", link);
    EXPECT_EQ(createKeyFile(fileSystem, link).error, EEXIST);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "target"));
}

TEST(KeyFileTest, AFailedWriteLeavesNoFile) {
    // Each step fails in turn with ENOSPC. The error must come back unchanged and the folder must
    // stay empty, so no partial or temporary file is left.
    for (const auto step :
         {FaultyFileSystem::Step::Write, FaultyFileSystem::Step::Fsync, FaultyFileSystem::Step::Close}) {
        TemporaryFolder folder;
        FaultyFileSystem fileSystem;
        fileSystem.failing = step;
        fileSystem.error = ENOSPC;
        EXPECT_EQ(createKeyFile(fileSystem, folder.path() / "k").error, ENOSPC);
        EXPECT_TRUE(folder.names().empty());
    }
}

struct BadKeyCase {
    std::string_view name;
    std::string contents;
    std::string_view error; // a part of the message
};

class BadKeyFileTest : public ::testing::TestWithParam<BadKeyCase> {};

// The error must name the path and the cause, and for contents over 8 bytes it must not contain
// their first 8 bytes.
TEST_P(BadKeyFileTest, RefusedWithoutShowingTheContents) {
    const BadKeyCase& c = GetParam();
    TemporaryFolder folder;
    const auto path = folder.path() / "bad.key";
    testing::writeFile(path, c.contents, 0600);
    const KeyFileRead read = readKeyFile(path);
    EXPECT_FALSE(read.key.has_value());
    EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    EXPECT_NE(read.error.find(path.string()), std::string::npos);
    // The Empty row has nothing to leak, so only rows with more than 8 bytes are checked.
    if (c.contents.size() > 8) {
        EXPECT_EQ(read.error.find(c.contents.substr(0, 8)), std::string::npos)
            << "the key leaks into the message";
    }
}

// 64 hex digits for 32 bytes; the pair at index 5 is 55 and the last is ff, as read back below.
const std::string kHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Sizes count the whole file: two digits fewer plus a newline gives 63, two extra digits plus a
// newline gives 67. Byte positions count from 1: "zz" fails at byte 1, and the space put in place
// of the eleventh digit fails at byte 11. Past 256 bytes the message states a bound instead of the
// size.
INSTANTIATE_TEST_SUITE_P(
    Table, BadKeyFileTest,
    ::testing::Values(BadKeyCase{"Empty", "", "holds 0 bytes"},
                      BadKeyCase{"Short", kHex.substr(2) + "\n", "holds 63 bytes"},
                      BadKeyCase{"Long", kHex + "00\n", "holds 67 bytes"},
                      BadKeyCase{"Huge", std::string(5000, 'a'), "more than 256"},
                      BadKeyCase{"NotHex", "zz" + kHex.substr(2) + "\n", "at byte 1"},
                      BadKeyCase{"SpaceInside", kHex.substr(0, 10) + " " + kHex.substr(11), "at byte 11"}),
    RowName());

TEST(KeyFileTest, ReadsWithOrWithoutLineEndAndInEitherCase) {
    TemporaryFolder folder;
    const auto path = folder.path() / "k";
    // No line end, \n and \r\n must all give the same key.
    for (const std::string& text : {kHex, kHex + "\n", kHex + "\r\n"}) {
        testing::writeFile(path, text, 0600);
        const KeyFileRead read = readKeyFile(path);
        ASSERT_TRUE(read.key.has_value()) << read.error;
        EXPECT_EQ(read.key->bytes()[5], 0x55);
        EXPECT_EQ(read.key->bytes()[31], 0xff);
    }
    // Uppercase digits must parse too.
    std::string upper = kHex;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    testing::writeFile(path, upper, 0600);
    EXPECT_TRUE(readKeyFile(path).key.has_value());
}

TEST(KeyFileTest, WarnsWhenOthersMayReadIt) {
    TemporaryFolder folder;
    const auto path = folder.path() / "k";
    // Group read, other read, group read and write: each is still read, but with a warning that
    // names the chmod to run.
    for (const mode_t mode : {0640, 0604, 0660}) {
        testing::writeFile(path, kHex + "\n", mode);
        const KeyFileRead read = readKeyFile(path);
        EXPECT_TRUE(read.key.has_value());
        EXPECT_NE(read.warning.find("chmod 600"), std::string::npos) << read.warning;
    }
}

// Whoever owns the key or plants a link to it in a shared folder could swap the
// key: refused, as the list's rules refuse such a target. One's own link is followed.
TEST(KeyFileTest, AnotherUsersKeyOrLinkIsRefused) {
    // chown and lchown to another uid need root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    constexpr uid_t kOtherUser = 65534; // nobody
    TemporaryFolder folder;
    const auto shared = folder.path() / "shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const auto mine = folder.path() / "mine.key";
    testing::writeFile(mine, kHex + "\n", 0600);
    const auto theirs = folder.path() / "theirs.key";
    testing::writeFile(theirs, kHex + "\n", 0600);
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    std::filesystem::create_symlink(mine, shared / "planted.key");
    // lchown changes the owner of the link, not of mine.key, so only the link is foreign.
    ASSERT_EQ(::lchown((shared / "planted.key").c_str(), kOtherUser, kOtherUser), 0);
    // Made by this process, so it is owned by the user reading it and is followed.
    std::filesystem::create_symlink(mine, shared / "own-link.key");

    EXPECT_NE(readKeyFile(theirs).error.find("belongs to another user (uid 65534)"), std::string::npos)
        << readKeyFile(theirs).error;
    EXPECT_NE(readKeyFile(shared / "planted.key").error.find("another user's link"), std::string::npos)
        << readKeyFile(shared / "planted.key").error;
    // A foreign link used as a folder in the middle of the path is refused the same way as one at
    // the end.
    std::filesystem::create_symlink(folder.path(), shared / "planted-folder");
    ASSERT_EQ(::lchown((shared / "planted-folder").c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_NE(readKeyFile(shared / "planted-folder" / "mine.key").error.find("another user's link"),
              std::string::npos);
    const KeyFileRead own = readKeyFile(shared / "own-link.key");
    EXPECT_TRUE(own.key.has_value()) << own.error;
}

// A FIFO is no key file: refused at once, with no wait for a writer.
TEST(KeyFileTest, AFifoIsRefusedWithoutWaiting) {
    TemporaryFolder folder;
    const auto fifo = folder.path() / "fifo";
    // Opening a FIFO for reading blocks until a writer opens it, so the test would hang if
    // readKeyFile waited on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(readKeyFile(fifo).error.find("not a regular file"), std::string::npos);
}

TEST(KeyFileTest, MissingFileOrFolderIsAnError) {
    TemporaryFolder folder;
    // The missing path reports the system text for ENOENT; the folder itself is refused as not a
    // regular file.
    EXPECT_NE(readKeyFile(folder.path() / "none").error.find("No such file"), std::string::npos);
    EXPECT_NE(readKeyFile(folder.path()).error.find("not a regular file"), std::string::npos);
}

} // namespace
} // namespace cardgen
