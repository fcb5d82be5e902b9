#include "support/RowName.h"
#include "RegisterTestSupport.h"
#include "register/RegisterError.h"

#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cardgen {
namespace {

using ::testing::HasSubstr;
using testing::TemporaryFolder;

constexpr uid_t kOtherUser = 65534; // nobody

std::string recordingError(const std::filesystem::path& path) {
    try {
        (void)BatchRegister(connectRegister(path.string())).record(testing::batchOfRun("A", "", "1", 1),
                                                                   OverlapPolicy::Refuse);
    } catch (const RegisterError& error) {
        return error.what();
    }
    return "no error";
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Names another user planted in a folder that everyone may write to, as /tmp.
struct PlantedCase {
    std::string_view name;
    std::function<void(const std::filesystem::path& folder)> plant;
    std::string message;
};

void plantLink(const std::filesystem::path& link, const std::filesystem::path& target) {
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
}

void plantFile(const std::filesystem::path& file) {
    testing::writeFile(file, "", 0666);
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
}

const PlantedCase kPlanted[] = {
    {"LinkToTheirFile",
     [](const auto& folder) {
         plantFile(folder / "theirs.sqlite");
         plantLink(folder / "register.sqlite", folder / "theirs.sqlite");
     },
     "another user's link"},
    {"DanglingLink", [](const auto& folder) { plantLink(folder / "register.sqlite", folder / "theirs.sqlite"); },
     "another user's link"},
    {"TheirFile", [](const auto& folder) { plantFile(folder / "register.sqlite"); }, "belongs to another user"},
    {"LinkAsLog",
     [](const auto& folder) { plantLink(folder / "register.sqlite-wal", folder / "theirs.sqlite-wal"); },
     "register.sqlite-wal beside it is not a plain file"},
    {"TheirIndex", [](const auto& folder) { plantFile(folder / "register.sqlite-shm"); },
     "register.sqlite-shm beside it belongs to another user"},
    {"LinkAsFolder",
     [](const auto& folder) {
         std::filesystem::create_directory(folder / "theirs");
         plantLink(folder / "share", folder / "theirs");
     },
     "another user's link"},
};

class RegisterPlantedNameTest : public ::testing::TestWithParam<PlantedCase> {};

// Refused, and nothing written where the names lead.
TEST_P(RegisterPlantedNameTest, RefusedInASharedFolder) {
    const TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
    GetParam().plant(folder.path());
    const std::filesystem::path path =
        folder.path() / (GetParam().name == "LinkAsFolder" ? "share/register.sqlite" : "register.sqlite");
    EXPECT_THAT(recordingError(path), HasSubstr(GetParam().message));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "theirs.sqlite") &&
                 std::filesystem::file_size(folder.path() / "theirs.sqlite") > 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "theirs" / "register.sqlite"));
}

INSTANTIATE_TEST_SUITE_P(Table, RegisterPlantedNameTest, ::testing::ValuesIn(kPlanted), RowName());

// Whatever the umask: the register and what SQLite keeps beside it only for its owner.
TEST(RegisterFileTest, NewRegisterAndItsFolderAreOwnerOnly) {
    const TemporaryFolder folder;
    const mode_t umaskBefore = ::umask(0);
    const std::filesystem::path path = folder.path() / "new" / "deeper" / "register.sqlite";
    {
        BatchRegister reg(connectRegister(path.string()));
        (void)reg.record(testing::batchOfRun("A", "", "1", 1), OverlapPolicy::Refuse);
        EXPECT_EQ(modeOf(path.string() + "-wal"), 0600U);
        EXPECT_EQ(modeOf(path.string() + "-shm"), 0600U);
    }
    ::umask(umaskBefore);
    EXPECT_EQ(modeOf(path), 0600U);
    EXPECT_EQ(modeOf(folder.path() / "new"), 0700U);
    EXPECT_EQ(modeOf(folder.path() / "new" / "deeper"), 0700U);
}

// A link of this user is followed as a list's would be, and the register kept where it leads.
TEST(RegisterFileTest, OwnLinkIsFollowed) {
    const TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
    std::filesystem::create_directory(folder.path() / "real");
    (void)BatchRegister(connectRegister((folder.path() / "real" / "register.sqlite").string()));
    std::filesystem::create_symlink(folder.path() / "real" / "register.sqlite", folder.path() / "link.sqlite");
    EXPECT_EQ(recordingError(folder.path() / "link.sqlite"), "no error");
    EXPECT_EQ(BatchRegister(connectRegister((folder.path() / "real" / "register.sqlite").string())).list().size(), 1U);
}

std::string readingError(const std::filesystem::path& path) {
    try {
        (void)openRegister(path.string(), RegisterUse::Read)->list();
    } catch (const RegisterError& error) {
        return error.what();
    }
    return "no error";
}

// Reading keeps to the same rules: a register another user made and planted in a
// shared folder, to pass off batches of their own, is not read through their link nor
// as their file; reached by this user's own path it is.
TEST(RegisterFileTest, ReadingRefusesWhatAnotherUserPlanted) {
    const TemporaryFolder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
    const auto forge = [](const std::filesystem::path& path) {
        ASSERT_EQ(recordingError(path), "no error");
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
    };
    std::filesystem::create_directory(folder.path() / "theirs");
    forge(folder.path() / "theirs" / "register.sqlite");
    forge(folder.path() / "register.sqlite");
    plantLink(folder.path() / "link.sqlite", folder.path() / "theirs" / "register.sqlite");
    plantLink(folder.path() / "share", folder.path() / "theirs");

    EXPECT_THAT(readingError(folder.path() / "link.sqlite"), HasSubstr("another user's link"));
    EXPECT_THAT(readingError(folder.path() / "share" / "register.sqlite"), HasSubstr("another user's link"));
    EXPECT_THAT(readingError(folder.path() / "register.sqlite"), HasSubstr("belongs to another user"));
    EXPECT_EQ(readingError(folder.path() / "theirs" / "register.sqlite"), "no error");
}

// The URI form lets options through that weaken the locking two runs rely on.
TEST(RegisterFileTest, SqliteUriRefused) {
    const TemporaryFolder folder;
    const std::string uri = "file:" + (folder.path() / "register.sqlite").string() + "?nolock=1";
    EXPECT_THAT(recordingError(uri), HasSubstr("give the register as a plain file path"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
} // namespace cardgen
