/*
 * Turns a register path into one SQLite can open without following a link: missing folders are
 * made on request, the name is looked up through WriteTarget, streams and unsafe -wal, -shm or
 * -journal files beside it are refused, a missing file is made 0600 with O_EXCL, and the folder's
 * real path is read back from /proc. Every refusal is a RegisterError naming the path as given.
 */
#include "register/RegisterFile.h"

#include "files/WriteTarget.h"
#include "platform/PosixFileSystem.h"
#include "register/RegisterError.h"
#include "text/PrintableText.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cardgen {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw RegisterError("cannot use the register " + path + ": " + why);
}

// Makes the missing folders on the way to path, each 0700.
void makeFolders(const std::string& path) {
    // The search starts past index 0 so the root is never made; for /a/b/register.sqlite it makes
    // /a, then /a/b, and never the file, which has no slash after it.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) == 0) {
            ::chmod(folder.c_str(), 0700); // the umask may have taken the owner's bits
        } else if (errno != EEXIST) {
            // EEXIST is accepted, so folders already there keep their own mode.
            refuse(path, "cannot create its folder " + folder + ": " + std::strerror(errno));
        }
    }
}

std::string pathOf(int fd) {
    char real[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(self.c_str(), real, sizeof real);
    // readlink adds no terminator, and a length that fills the buffer may have been cut short, so
    // both are rejected, as is a target not starting with '/'.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof real || real[0] != '/') {
        return {};
    }
    return std::string(real, static_cast<std::size_t>(length));
}

void checkCompanion(int folder, const struct stat& folderInfo, const std::string& name, const std::string& path) {
    struct stat info {};
    // A companion that is not there is no risk.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    // AT_SYMLINK_NOFOLLOW makes a link show up as a link, so it fails this test.
    if (!S_ISREG(info.st_mode)) {
        refuse(path, name + " beside it is not a plain file (a link, perhaps); it is not used");
    }
    // Only a sticky folder that others may write to counts as shared; there the file must belong
    // to this user or to the folder's owner.
    const bool shared = (folderInfo.st_mode & S_ISVTX) != 0 && (folderInfo.st_mode & S_IWOTH) != 0;
    if (shared && info.st_uid != ::geteuid() && info.st_uid != folderInfo.st_uid) {
        refuse(path, name + " beside it belongs to another user in a folder that everyone may write to");
    }
}

} // namespace

void refuseSqliteUri(const std::string& location) {
    if (location.starts_with("file:")) {
        throw RegisterError("the register " + printableText(location) +
                            " is an SQLite URI, whose options could let two runs take the same numbers: "
                            "give the register as a plain file path");
    }
}

std::string registerFilePath(const std::string& path, bool create) {
    std::error_code ignored;
    const std::string absolute = std::filesystem::absolute(path, ignored).string();
    if (create && !absolute.empty()) {
        makeFolders(absolute);
    }
    WriteTarget target(PosixFileSystem::instance());
    if (const FileWriteResult found = target.find(path, false, nullptr); !found.written()) {
        // Only a plain missing name while not creating reads as "no register"; any other failure
        // gives WriteTarget's reason.
        if (found.error == ENOENT && found.detail.empty() && !create) {
            refuse(path, "there is no register there");
        }
        refuse(path, found.reason());
    }
    if (target.isStream()) {
        refuse(path, "it is not a plain file");
    }
    struct stat folderInfo {};
    const std::string folder = pathOf(target.folderFd());
    if (folder.empty() || ::fstat(target.folderFd(), &folderInfo) != 0) {
        refuse(path, "cannot tell which folder it is in (is /proc mounted?)");
    }
    // The companions are checked before the register is made, so an unsafe one blocks its creation
    // too.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        checkCompanion(target.folderFd(), folderInfo, target.name() + suffix, path);
    }
    if (!target.existing()) {
        if (!create) {
            refuse(path, "there is no register there");
        }
        const int fd = ::openat(target.folderFd(), target.name().c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) {
            // Another run made the file between the lookup and openat, so it is looked up again as
            // an existing file.
            return registerFilePath(path, false); // made meanwhile: looked at again
        }
        if (fd < 0) {
            refuse(path, std::string("cannot create it: ") + std::strerror(errno));
        }
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // A folder of / gives /name rather than //name.
    return (folder == "/" ? "" : folder) + "/" + target.name();
}

} // namespace cardgen
