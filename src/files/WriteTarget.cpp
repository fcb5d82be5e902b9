/*
 * Resolves an output path one component at a time from folder descriptors. Each component is
 * stat'ed before it is opened, so the shared sticky folder rules can be applied to links and
 * existing files while the kernel does the following. find is the entry point. It clears any
 * earlier state, dups a descriptor for paths that name one, walks to the last folder, then sorts
 * the last name into missing, link, folder, stream or regular file. A regular file ends in
 * settleOnFile, which records it in existing_, with folderFd_ and name_ kept for the caller; a
 * stream ends with streamFd_ open. openToRead reuses the same walk through a temporary target.
 */
#include "files/WriteTarget.h"

#include "text/PrintableText.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace cardgen {

namespace {

// /dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N and /proc/self/fd/N: opening
// them anew would open the file behind the descriptor afresh (from its start, and
// without O_APPEND), so the descriptor itself is written to.
std::optional<int> ownDescriptor(std::string_view path) {
    // Standard input, output and error are descriptors 0, 1 and 2.
    if (path == "/dev/stdin") {
        return 0;
    }
    if (path == "/dev/stdout") {
        return 1;
    }
    if (path == "/dev/stderr") {
        return 2;
    }
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.starts_with(prefix) && path.size() > prefix.size()) {
            const std::string_view digits = path.substr(prefix.size());
            int fd = -1;
            // Everything after the prefix must parse as the number, so /dev/fd/3x or a bare
            // /dev/fd/ gives nullopt and is treated as an ordinary path.
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
            if (error == std::errc() && end == digits.data() + digits.size() && digits.front() != '+') {
                return fd;
            }
        }
    }
    return std::nullopt;
}

// Sticky and writable by everyone, as /tmp: other users may plant names in it.
bool isSharedFolder(const struct stat& folder) noexcept {
    // Both bits must be set, as in mode 1777.
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Examples: a/b gives a, a//b gives a, b gives ".", /b gives /, and a/b/ gives a/b.
std::string parentOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    const std::size_t end = path.find_last_not_of('/', slash);
    return end == std::string_view::npos ? "/" : std::string(path.substr(0, end + 1));
}

} // namespace

// Descriptor paths count without a lookup. The fstatat follows links (flags 0), so a link to a
// pipe counts as a stream; a missing path does not.
bool WriteTarget::namesStream(FileSystem& fileSystem, const std::filesystem::path& path) {
    if (ownDescriptor(path.native())) {
        return true;
    }
    struct stat info {};
    return fileSystem.fstatat(AT_FDCWD, path.c_str(), &info, 0) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

FileWriteResult WriteTarget::openToRead(FileSystem& fileSystem, const std::filesystem::path& path, int& fd) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    fd = -1;
    const std::string& text = path.native();
    // An empty path is refused with ENOENT, as the kernel would.
    if (text.empty()) {
        return {ENOENT};
    }
    // Paths that name a descriptor are opened straight by the kernel, without the walk or the link
    // rule.
    if (ownDescriptor(text)) {
        fd = fileSystem.openat(AT_FDCWD, text.c_str(), kFlags, 0);
        return fd >= 0 ? FileWriteResult{} : FileWriteResult{errno};
    }
    // The temporary target closes its folder descriptor on every return.
    WriteTarget target(fileSystem);
    bool trailingSlash = false;
    if (FileWriteResult walked = target.walkToFolder(text, trailingSlash); !walked.written()) {
        return walked;
    }
    // An empty name, from / or a path of only slashes, means the folder itself, looked up as ".".
    const char* const name = target.name_.empty() ? "." : target.name_.c_str();
    struct stat info {};
    if (fileSystem.fstatat(target.folderFd_, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return {errno};
    }
    if (S_ISLNK(info.st_mode)) {
        if (FileWriteResult allowed = target.checkLink(target.folderFd_, info, text); !allowed.written()) {
            return allowed;
        }
    }
    fd = fileSystem.openat(target.folderFd_, name, kFlags, 0);
    return fd >= 0 ? FileWriteResult{} : FileWriteResult{errno};
}

// The caller now owns the descriptor; close will no longer close it.
int WriteTarget::releaseStream() noexcept {
    const int fd = streamFd_;
    streamFd_ = -1;
    return fd;
}

void WriteTarget::close() noexcept {
    for (int* fd : {&folderFd_, &streamFd_}) {
        if (*fd >= 0) {
            fileSystem_.close(*fd);
            *fd = -1;
        }
    }
    name_.clear();
    folderName_.clear();
    existing_.reset();
}

FileWriteResult WriteTarget::find(const std::filesystem::path& path, bool waitForReader,
                                  const volatile std::sig_atomic_t* stopSignal) {
    // Starting from close means nothing from an earlier find carries over.
    close();
    const std::string& text = path.native();
    if (text.empty()) {
        return {ENOENT};
    }
    // PATH_MAX counts the terminating NUL, so a path of PATH_MAX characters is already too long.
    if (text.size() >= PATH_MAX) {
        return {ENAMETOOLONG}; // as the kernel would say of the whole path
    }
    if (const std::optional<int> own = ownDescriptor(text)) {
        // The dup belongs to this object, so closing it leaves the process's own descriptor open.
        streamFd_ = fileSystem_.dup(*own);
        if (streamFd_ < 0) {
            return {errno, errno == EBADF ? "descriptor " + std::to_string(*own) + " is not open" : ""};
        }
        return {};
    }
    bool trailingSlash = false;
    if (FileWriteResult walked = walkToFolder(text, trailingSlash); !walked.written()) {
        return walked;
    }
    // A trailing slash, an empty name, "." or ".." all name a folder, not a file to write.
    if (trailingSlash || name_.empty() || name_ == "." || name_ == "..") {
        return {EISDIR};
    }
    struct stat info {};
    if (fileSystem_.fstatat(folderFd_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing name is success with existing_ empty: the file will be created.
        return errno == ENOENT ? FileWriteResult{} : FileWriteResult{errno};
    }
    if (S_ISLNK(info.st_mode)) {
        if (FileWriteResult allowed = checkLink(folderFd_, info, text); !allowed.written()) {
            return allowed;
        }
        // Once the link is allowed, it is the kernel that follows it.
        return followFinalLink(text, waitForReader, stopSignal);
    }
    if (S_ISDIR(info.st_mode)) {
        return {EISDIR};
    }
    // Pipes, devices and sockets are opened and written to directly.
    if (!S_ISREG(info.st_mode)) {
        return openStream(folderFd_, name_.c_str(), waitForReader, stopSignal);
    }
    return settleOnFile(info, text);
}

FileWriteResult WriteTarget::walkToFolder(const std::string& path, bool& trailingSlash) {
    // The walk starts at the root for an absolute path and at the working folder otherwise; O_PATH
    // descriptors serve only for lookups. Both callers have already refused an empty path.
    folderFd_ =
        fileSystem_.openat(AT_FDCWD, path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (folderFd_ < 0) {
        return {errno};
    }
    std::vector<std::string> parts;
    // Runs of slashes produce no empty parts, so a//b/c splits into a, b and c.
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            parts.push_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    trailingSlash = path.back() == '/';
    folderName_ = parentOf(path);
    // A path of only slashes has no parts: the folder is the root and name_ stays empty.
    if (parts.empty()) {
        return {};
    }
    name_ = parts.back();
    parts.pop_back();
    for (const std::string& part : parts) {
        struct stat info {};
        // Each part is lstat'ed so that a link can be checked before openat lets the kernel follow
        // it.
        if (fileSystem_.fstatat(folderFd_, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            return {errno};
        }
        if (S_ISLNK(info.st_mode)) {
            if (FileWriteResult allowed = checkLink(folderFd_, info, path); !allowed.written()) {
                return allowed;
            }
        }
        // O_DIRECTORY makes a part that is not a folder fail here; the new descriptor replaces the
        // old one.
        const int next = fileSystem_.openat(folderFd_, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        if (next < 0) {
            return {errno};
        }
        fileSystem_.close(folderFd_);
        folderFd_ = next;
    }
    return {};
}

FileWriteResult WriteTarget::refuseIfPlanted(int folder, uid_t owner, const std::string& what) {
    struct stat folderInfo {};
    if (fileSystem_.fstat(folder, &folderInfo) != 0) {
        return {errno};
    }
    // Refused only when the folder is shared and the owner is neither this effective user nor the
    // folder's owner.
    if (isSharedFolder(folderInfo) && owner != ::geteuid() && owner != folderInfo.st_uid) {
        return {EACCES, what};
    }
    return {};
}

FileWriteResult WriteTarget::checkLink(int folder, const struct stat& link, const std::string& path) {
    return refuseIfPlanted(folder, link.st_uid,
                           inQuotes(path) + " goes through another user's link in a folder that everyone may "
                                            "write to; such links are not followed");
}

FileWriteResult WriteTarget::followFinalLink(const std::string& path, bool waitForReader,
                                             const volatile std::sig_atomic_t* stopSignal) {
    // The kernel follows the link; /proc then tells where it led.
    const int target = fileSystem_.openat(folderFd_, name_.c_str(), O_PATH | O_CLOEXEC, 0);
    if (target < 0) {
        if (errno == ENOENT) {
            return {ENOENT, inQuotes(path) + " is a link to a file that does not exist"};
        }
        return {errno};
    }
    struct stat info {};
    if (fileSystem_.fstat(target, &info) != 0) {
        const int error = errno;
        fileSystem_.close(target);
        return {error};
    }
    // A folder is refused. Any other non-regular target is reopened by name for writing, with the
    // kernel following the link again.
    if (!S_ISREG(info.st_mode)) {
        fileSystem_.close(target);
        if (S_ISDIR(info.st_mode)) {
            return {EISDIR};
        }
        return openStream(folderFd_, name_.c_str(), waitForReader, stopSignal);
    }
    char real[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(target);
    // readlink writes no terminating NUL, so length bounds the text; a length that fills the
    // buffer may be cut short and is refused.
    const ssize_t length = fileSystem_.readlink(self.c_str(), real, sizeof real);
    fileSystem_.close(target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof real || real[0] != '/') {
        return {ENOENT, "cannot tell where the link " + inQuotes(path) + " leads (is /proc mounted?)"};
    }
    const std::string realPath(real, static_cast<std::size_t>(length));
    const std::string folder = parentOf(realPath);
    const int realFolder = fileSystem_.openat(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (realFolder < 0) {
        return {errno};
    }
    fileSystem_.close(folderFd_);
    folderFd_ = realFolder;
    folderName_ = folder;
    name_ = realPath.substr(realPath.find_last_of('/') + 1);
    struct stat there {};
    // Looked up again by name in the real folder: it must have the same device and inode as the
    // file the link reached, or it changed between the two lookups.
    if (fileSystem_.fstatat(folderFd_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != info.st_dev || there.st_ino != info.st_ino) {
        return {EAGAIN, inQuotes(path) + " changed while it was looked up"};
    }
    // The real path is used, so the ownership rule and its message apply to the real file and its
    // folder.
    return settleOnFile(info, realPath);
}

FileWriteResult WriteTarget::settleOnFile(const struct stat& file, const std::string& path) {
    if (FileWriteResult allowed =
            refuseIfPlanted(folderFd_, file.st_uid,
                            inQuotes(path) + " belongs to another user in a folder that "
                                             "everyone may write to; it is not replaced");
        !allowed.written()) {
        return allowed;
    }
    // existing_ is set only once the rule allows the file.
    existing_ = file;
    return {};
}

FileWriteResult WriteTarget::openStream(int folder, const char* name, bool waitForReader,
                                        const volatile std::sig_atomic_t* stopSignal) {
    // Without waitForReader, O_NONBLOCK makes opening a pipe with no reader fail at once with
    // ENXIO.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (waitForReader ? 0 : O_NONBLOCK);
    int fd = -1;
    do {
        fd = fileSystem_.openat(folder, name, flags, 0);
    } while (fd < 0 && errno == EINTR && (stopSignal == nullptr || *stopSignal == 0));
    if (fd < 0) {
        return {errno, errno == ENXIO ? "no program reads from it" : ""};
    }
    if (!waitForReader) {
        // Only the open was not to wait; the writes may.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    streamFd_ = fd;
    return {};
}

} // namespace cardgen
