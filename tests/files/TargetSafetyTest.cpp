// Where a list goes, on the real file system: links and files that another user
// planted in a shared sticky folder, links of one's own, dangling and hard links,
// pipes, and the modes and owners the list gets. Cases that need another user run
// only as root (which is also when they matter most).
#include "support/RowName.h"
#include "support/TemporaryFolder.h"
#include "files/AtomicFileWriter.h"
#include "platform/PosixFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

using testing::TemporaryFolder;

constexpr uid_t kOtherUser = 65534; // nobody
const std::string kNew = "56M5FA1B2C00001  12345678\r\n";

std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The writer as the window's export uses it.
FileWriteResult writeBytesToFile(const std::filesystem::path& path, std::span<const unsigned char> bytes) {
    return AtomicFileWriter::writeWhole(path, bytes, PosixFileSystem::instance());
}

struct stat statOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// A sticky folder everyone may write to, as /tmp, beside a folder of this user's.
class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to act as another user";
        }
        std::filesystem::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        std::filesystem::create_directory(mine);
        testing::writeFile(mine / "victim.txt", "mine\n", 0600);
    }

    // A link made in the shared folder by another user.
    void plantLink(const std::filesystem::path& to, const std::filesystem::path& at) const {
        std::filesystem::create_symlink(to, at);
        ASSERT_EQ(::lchown(at.c_str(), kOtherUser, kOtherUser), 0);
    }

    TemporaryFolder folder;
    std::filesystem::path shared = folder.path() / "shared";
    std::filesystem::path mine = folder.path() / "mine";
};

struct PlantedCase {
    std::string_view name;
    // Plants what another user would and gives the target path.
    std::function<std::filesystem::path(const std::filesystem::path& shared,
                                        const std::filesystem::path& mine)>
        plant;
    std::string_view reason; // after the quoted path
};

class PlantedByAnotherUser : public SharedFolder, public ::testing::WithParamInterface<PlantedCase> {};

// Refused with a clear reason, whether or not fs.protected_symlinks and
// fs.protected_regular are on, and nothing anywhere changes.
TEST_P(PlantedByAnotherUser, IsRefusedAndNothingChanges) {
    const std::filesystem::path target = GetParam().plant(shared, mine);
    const std::string victimBefore = testing::readFile(mine / "victim.txt");

    const FileWriteResult result = writeBytesToFile(target, bytesOf(kNew));

    EXPECT_EQ(result.error, EACCES);
    EXPECT_EQ(result.reason(), "'" + target.string() + "' " + std::string(GetParam().reason));
    EXPECT_EQ(testing::readFile(mine / "victim.txt"), victimBefore);
    EXPECT_EQ(testing::modeOf(mine / "victim.txt"), 0600U);
    for (const auto& entry : std::filesystem::directory_iterator(shared)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
    }
}

constexpr std::string_view kLinkRefused =
    "goes through another user's link in a folder that everyone may write to; such links are not followed";

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedByAnotherUser,
    ::testing::Values(
        PlantedCase{"LinkToMyFile",
                    [](const auto& sharedFolder, const auto& myFolder) {
                        std::filesystem::create_symlink(myFolder / "victim.txt", sharedFolder / "batch.txt");
                        ::lchown((sharedFolder / "batch.txt").c_str(), kOtherUser, kOtherUser);
                        return sharedFolder / "batch.txt";
                    },
                    kLinkRefused},
        PlantedCase{"LinkToTheirOwnOpenFile",
                    [](const auto& sharedFolder, const auto&) {
                        testing::writeFile(sharedFolder / "open.txt", "", 0666);
                        ::chown((sharedFolder / "open.txt").c_str(), kOtherUser, kOtherUser);
                        std::filesystem::create_symlink("open.txt", sharedFolder / "batch.txt");
                        ::lchown((sharedFolder / "batch.txt").c_str(), kOtherUser, kOtherUser);
                        return sharedFolder / "batch.txt";
                    },
                    kLinkRefused},
        PlantedCase{"LinkToAFolderOnTheWay",
                    [](const auto& sharedFolder, const auto& myFolder) {
                        std::filesystem::create_symlink(myFolder, sharedFolder / "out");
                        ::lchown((sharedFolder / "out").c_str(), kOtherUser, kOtherUser);
                        return sharedFolder / "out" / "victim.txt";
                    },
                    kLinkRefused},
        PlantedCase{"TheirFile",
                    [](const auto& sharedFolder, const auto&) {
                        testing::writeFile(sharedFolder / "batch.txt", "theirs\n", 0666);
                        ::chown((sharedFolder / "batch.txt").c_str(), kOtherUser, kOtherUser);
                        return sharedFolder / "batch.txt";
                    },
                    "belongs to another user in a folder that everyone may write to; it is not replaced"}),
    RowName());

// The other user's file in the last row still holds its bytes too.
TEST_F(SharedFolder, TheirOpenFileKeepsItsBytesAndMode) {
    testing::writeFile(shared / "open.txt", "theirs\n", 0666);
    ::chown((shared / "open.txt").c_str(), kOtherUser, kOtherUser);
    plantLink("open.txt", shared / "batch.txt");

    EXPECT_FALSE(writeBytesToFile(shared / "batch.txt", bytesOf(kNew)).written());

    EXPECT_EQ(testing::readFile(shared / "open.txt"), "theirs\n");
    EXPECT_EQ(testing::modeOf(shared / "open.txt"), 0666U);
}

// A link of this user's own, or of the folder's owner, is followed as the kernel
// would: the file it leads to is replaced, the link stays.
TEST_F(SharedFolder, OwnLinksAndTheFolderOwnersAreFollowed) {
    std::filesystem::create_symlink(mine / "victim.txt", shared / "own.txt");
    ASSERT_TRUE(writeBytesToFile(shared / "own.txt", bytesOf(kNew)).written());
    EXPECT_EQ(testing::readFile(mine / "victim.txt"), kNew);
    EXPECT_TRUE(std::filesystem::is_symlink(shared / "own.txt"));

    ASSERT_EQ(::chown(shared.c_str(), kOtherUser, kOtherUser), 0);
    plantLink(mine / "victim.txt", shared / "owners.txt");
    const std::string again = kNew + kNew;
    ASSERT_TRUE(writeBytesToFile(shared / "owners.txt", bytesOf(again)).written());
    EXPECT_EQ(testing::readFile(mine / "victim.txt"), again);
}

// Root replacing a user's list leaves it that user's, readable by no one else.
TEST_F(SharedFolder, RootReplacingAUsersFileKeepsItTheirs) {
    const auto target = mine / "theirs.txt";
    testing::writeFile(target, "old\n", 0644);
    ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherUser), 0);

    ASSERT_TRUE(writeBytesToFile(target, bytesOf(kNew)).written());

    const struct stat info = statOf(target);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherUser);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    EXPECT_EQ(testing::readFile(target), kNew);
}

// A list of one's own shared with a group stays shared with that group only.
TEST_F(SharedFolder, OwnFileKeepsItsModeAndGroup) {
    const auto target = mine / "team.txt";
    testing::writeFile(target, "old\n", 0640);
    ASSERT_EQ(::chown(target.c_str(), ::geteuid(), kOtherUser), 0);

    ASSERT_TRUE(writeBytesToFile(target, bytesOf(kNew)).written());

    const struct stat info = statOf(target);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_gid, kOtherUser);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
}

// A user who may not write in a folder is told which folder.
TEST_F(SharedFolder, FolderWithoutWritePermissionIsNamed) {
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(mine.c_str(), 0755);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0) {
            ::_exit(1);
        }
        const std::string reason = writeBytesToFile(mine / "list.txt", bytesOf(kNew)).reason();
        ::_exit(::write(channel[1], reason.data(), reason.size()) == static_cast<ssize_t>(reason.size()) ? 0
                                                                                                         : 1);
    }
    ::close(channel[1]);
    char reason[512] = {};
    ASSERT_GT(::read(channel[0], reason, sizeof reason - 1), 0);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(std::string(reason), "no permission to write in the folder '" + mine.string() + "'");
    EXPECT_FALSE(std::filesystem::exists(mine / "list.txt"));
}

class Targets : public ::testing::Test {
protected:
    testing::UmaskScope umask{022};
    TemporaryFolder folder;
};

// A dangling link is refused rather than followed to create a file wherever it points.
TEST_F(Targets, DanglingLinkIsRefused) {
    std::filesystem::create_symlink(folder.path() / "nowhere.txt", folder.path() / "list.txt");

    const FileWriteResult result = writeBytesToFile(folder.path() / "list.txt", bytesOf(kNew));

    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.reason(),
              "'" + (folder.path() / "list.txt").string() + "' is a link to a file that does not exist");
    EXPECT_EQ(folder.names(), std::set<std::string>{"list.txt"});
}

// The name written to gets the new list; the file's other names keep the old bytes.
TEST_F(Targets, HardLinkedNameIsReplacedAloneAndKeepsItsMode) {
    testing::writeFile(folder.path() / "list.txt", "old\n", 0640);
    std::filesystem::create_hard_link(folder.path() / "list.txt", folder.path() / "other.txt");

    ASSERT_TRUE(writeBytesToFile(folder.path() / "list.txt", bytesOf(kNew)).written());

    EXPECT_EQ(testing::readFile(folder.path() / "list.txt"), kNew);
    EXPECT_EQ(testing::modeOf(folder.path() / "list.txt"), 0640U);
    EXPECT_EQ(testing::readFile(folder.path() / "other.txt"), "old\n");
}

TEST_F(Targets, LinksToAFolderOrADeviceAreWhatTheyLeadTo) {
    std::filesystem::create_symlink(folder.path(), folder.path() / "here");
    std::filesystem::create_symlink("/dev/null", folder.path() / "null");

    EXPECT_EQ(writeBytesToFile(folder.path() / "here", bytesOf(kNew)).error, EISDIR);
    EXPECT_TRUE(writeBytesToFile(folder.path() / "null", bytesOf(kNew)).written());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "null"));
    EXPECT_EQ(folder.names(), (std::set<std::string>{"here", "null"}));
}

// The window does not wait for a pipe's reader; with one, the bytes go straight in.
TEST_F(Targets, PipeIsWrittenStraightToWhenItHasAReader) {
    const auto fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const FileWriteResult alone = writeBytesToFile(fifo, bytesOf(kNew));
    EXPECT_EQ(alone.error, ENXIO);
    EXPECT_EQ(alone.reason(), "no program reads from it");

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writeBytesToFile(fifo, bytesOf(kNew)).written());
    char got[64] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), static_cast<ssize_t>(kNew.size()));
    EXPECT_EQ(std::string(got), kNew);
    ::close(reader);
    EXPECT_EQ(folder.names(), std::set<std::string>{"fifo"});
}

// While a list is written no name shows it, so a crash or kill -9 leaves nothing;
// it appears under its name only when whole.
TEST_F(Targets, UnfinishedListHasNoName) {
    testing::writeFile(folder.path() / "list.txt", "old\n");
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(folder.path() / "list.txt").written());
    ASSERT_TRUE(writer.write(bytesOf(kNew)).written());

    EXPECT_EQ(folder.names(), std::set<std::string>{"list.txt"});
    EXPECT_EQ(testing::readFile(folder.path() / "list.txt"), "old\n");

    ASSERT_TRUE(writer.commit().written());
    EXPECT_EQ(folder.names(), std::set<std::string>{"list.txt"});
    EXPECT_EQ(testing::readFile(folder.path() / "list.txt"), kNew);
    EXPECT_EQ(testing::modeOf(folder.path() / "list.txt"), 0644U); // the old file's, which was this user's
}

} // namespace
} // namespace cardgen
