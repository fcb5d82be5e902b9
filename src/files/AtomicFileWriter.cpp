/*
 * Replaces a file through a temporary file in its folder, or writes straight to a stream. Every
 * step reaches the temporary and the target by descriptor through the folder that WriteTarget
 * holds open. open() picks the new file's mode and ownership and creates the temporary: an unnamed
 * O_TMPFILE file, or a hidden named one where that is not possible. write() and writeAt() fill it,
 * sync() flushes it and sets its permissions, and commit() names it. With keepReplacedFile(),
 * takeBack() or settle() must follow commit(), and any failed step discards everything created so
 * far.
 */
#include "files/AtomicFileWriter.h"

#include "platform/PosixFileSystem.h"
#include "text/PrintableText.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <unistd.h>

namespace cardgen {

namespace {

constexpr mode_t kPrivateMode = 0600;
// The hidden name is a dot, at most 247 bytes of the target's name, a dot and 6 random characters,
// so a 300-byte name gives 1 + 247 + 1 + 6 = 255 bytes.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kRandomChars = 6;
constexpr int kNameAttempts = 100;

// ".<name>.XXXXXX", the name cut so that the whole stays a valid file name.
std::string hiddenNameFor(const std::string& name) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The engine is seeded once per thread. The characters only make a collision unlikely; callers
    // see a collision as EEXIST and retry with a fresh name.
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string hidden = ".";
    hidden += name.substr(0, kMaxNameBytes - 2 - kRandomChars);
    hidden += '.';
    for (std::size_t i = 0; i < kRandomChars; ++i) {
        hidden += kAlphabet[pick(engine)];
    }
    return hidden;
}

std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

int fsyncRetrying(FileSystem& fileSystem, int fd) {
    int result = 0;
    do {
        result = fileSystem.fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Makes the new name durable. Failing here cannot undo the replacement that has
// already happened, and some file systems refuse to sync a folder, so it is not an error.
void syncFolder(FileSystem& fileSystem, int folder) {
    // Reopens the folder through the descriptor already held for it, so the folder that is synced
    // is the one whose names were changed.
    const int fd = fileSystem.openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd >= 0) {
        static_cast<void>(fsyncRetrying(fileSystem, fd));
        fileSystem.close(fd);
    }
}

} // namespace

AtomicFileWriter::AtomicFileWriter(FileSystem& fileSystem) noexcept
    : fileSystem_(fileSystem), target_(fileSystem) {
}

AtomicFileWriter::AtomicFileWriter() noexcept : AtomicFileWriter(PosixFileSystem::instance()) {
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::setStreamHandling(bool waitForReader,
                                         const volatile std::sig_atomic_t* stopSignal) noexcept {
    waitForReader_ = waitForReader;
    stopSignal_ = stopSignal;
}

FileWriteResult AtomicFileWriter::open(const std::filesystem::path& path) {
    // Reopening clears any earlier file or commit; a kept replaced file is settled first.
    discard();
    if (FileWriteResult found = target_.find(path, waitForReader_, stopSignal_); !found.written()) {
        target_.close();
        return found;
    }
    // A stream gets no temporary file: its descriptor is written directly, and commit() only
    // closes it.
    if (target_.isStream()) {
        fd_ = target_.releaseStream();
        stream_ = true;
        return {};
    }
    mode_ = kPrivateMode;
    keepOwner_ = false;
    keepGroup_ = false;
    if (const auto& old = target_.existing()) {
        // A rename would replace a file that may not be written, so honour its
        // permissions; a file without any write bit is read-only even for root.
        const bool readOnly = (old->st_mode & 0222) == 0;
        if (readOnly ||
            fileSystem_.faccessat(target_.folderFd(), target_.name().c_str(), W_OK, AT_EACCESS) != 0) {
            // EROFS from the access check is reported against the folder, because the rename
            // writes there. A file without write bits, and every other refusal, gives EACCES.
            const FileWriteResult refused =
                !readOnly && errno == EROFS ? folderError(EROFS) : FileWriteResult{EACCES};
            target_.close();
            return refused;
        }
        // Our own file keeps its permission bits (0777 drops setuid, setgid and sticky) and its
        // group. When root replaces another user's file, the owner and group are kept and the mode
        // is 0600. Any other user's file is replaced by one we own, with mode 0600.
        if (old->st_uid == ::geteuid()) {
            mode_ = old->st_mode & 0777;
            keepGroup_ = true;
            group_ = old->st_gid;
        } else if (::geteuid() == 0) {
            keepOwner_ = true;
            owner_ = old->st_uid;
            group_ = old->st_gid;
        }
    }
    if (FileWriteResult created = createTemporary(); !created.written()) {
        return fail(created);
    }
    return {};
}

FileWriteResult AtomicFileWriter::createTemporary() {
    const int folder = target_.folderFd();
    fd_ = fileSystem_.openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kPrivateMode);
    if (fd_ >= 0) {
        // Linked in at the end through /proc; without it, a hidden file is used.
        char ignored[8];
        // The unnamed file can later be named only through /proc, so /proc must show its
        // descriptor. Only success matters, so the truncated link text is ignored. When /proc
        // fails, closing the descriptor frees the unnamed file.
        unnamed_ = fileSystem_.readlink(procPathOf(fd_).c_str(), ignored, sizeof ignored) > 0;
        if (unnamed_) {
            return {};
        }
        fileSystem_.close(fd_);
        fd_ = -1;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return folderError(errno);
    }
    // This is reached when O_TMPFILE is unsupported (EOPNOTSUPP, EISDIR or EINVAL) or /proc fails.
    // O_EXCL turns a taken name into EEXIST, which is retried up to 100 times.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = hiddenNameFor(target_.name());
        fd_ = fileSystem_.openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                 kPrivateMode);
        if (fd_ >= 0) {
            temporaryName_ = std::move(candidate);
            return {};
        }
        if (errno != EEXIST) {
            return folderError(errno);
        }
    }
    return {EEXIST};
}

FileWriteResult AtomicFileWriter::folderError(int error) const {
    const std::string folder = "the folder " + inQuotes(target_.folderName());
    if (error == EROFS) {
        return {error, folder + " is on a read-only file system"};
    }
    if (error == EACCES || error == EPERM) {
        return {error, "no permission to write in " + folder};
    }
    return {error};
}

FileWriteResult AtomicFileWriter::write(std::span<const unsigned char> bytes) {
    if (fd_ < 0) {
        return {EBADF};
    }
    if (FileWriteResult wrote = writeAll(
            fileSystem_, fd_, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, stopSignal_);
        !wrote.written()) {
        // A failed write discards the temporary file, or closes the stream, so the writer has to
        // be opened again.
        return fail(wrote);
    }
    return {};
}

FileWriteResult AtomicFileWriter::writeAt(std::uint64_t offset, std::span<const unsigned char> bytes) {
    if (fd_ < 0) {
        return {EBADF};
    }
    if (stream_) {
        return {ESPIPE};
    }
    // pwrite leaves the file offset alone, so later appends by write() go on where they were. For
    // example, 10 bytes at offset 100, of which the first call writes 4, continue with 6 bytes at
    // offset 104.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = fileSystem_.pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                                 static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR && (stopSignal_ == nullptr || *stopSignal_ == 0)) {
            continue;
        }
        if (wrote <= 0) {
            return fail({wrote < 0 ? errno : EIO});
        }
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

FileWriteResult AtomicFileWriter::sync() {
    if (fd_ < 0) {
        return {EBADF};
    }
    if (stream_ || synced_) {
        return {};
    }
    if (fsyncRetrying(fileSystem_, fd_) != 0) {
        return fail({errno});
    }
    // Some file systems keep no permissions or owners and refuse; the bytes matter more.
    if (keepGroup_ && fileSystem_.fchown(fd_, static_cast<uid_t>(-1), group_) != 0) {
        mode_ &= ~mode_t{070}; // the group's rights were meant for the old file's group only
    }
    // fchmod sets the exact mode, without the umask that applied when the file was created 0600,
    // and it runs after the group bits may have been cleared.
    static_cast<void>(fileSystem_.fchmod(fd_, mode_));
    if (keepOwner_) {
        static_cast<void>(fileSystem_.fchown(fd_, owner_, group_));
    }
    struct stat info {};
    if (fileSystem_.fstat(fd_, &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    synced_ = true;
    return {};
}

FileWriteResult AtomicFileWriter::commit() {
    if (fd_ < 0) {
        return {EBADF};
    }
    if (stream_) {
        const int closed = fileSystem_.close(fd_);
        fd_ = -1;
        stream_ = false;
        return {closed == 0 ? 0 : errno};
    }
    if (FileWriteResult synced = sync(); !synced.written()) {
        return synced;
    }
    // An unnamed file is linked in through its descriptor. A hidden file is closed first, and a
    // failed close stops the rename.
    if (unnamed_) {
        if (FileWriteResult placed = placeUnnamed(); !placed.written()) {
            return fail(placed);
        }
    } else {
        // The descriptor is gone even when close fails.
        const int closed = fileSystem_.close(fd_);
        fd_ = -1;
        if (closed != 0) {
            return fail({errno});
        }
        if (FileWriteResult placed = replaceTarget(temporaryName_); !placed.written()) {
            return fail(placed);
        }
    }
    syncFolder(fileSystem_, target_.folderFd());
    synced_ = false;
    // With keepReplacedFile(), the target stays held until settle() or takeBack() releases it,
    // together with any old file that was kept.
    if (keepReplaced_) {
        committed_ = true; // the folder stays open for takeBack()
    } else {
        target_.close();
    }
    return {};
}

FileWriteResult AtomicFileWriter::placeUnnamed() {
    // Closing a duplicate reports what close would (NFS sends the data then), while
    // the file keeps a descriptor to be linked in through.
    const int spare = fileSystem_.dup(fd_);
    if (spare < 0) {
        return {errno};
    }
    const int closed = fileSystem_.close(fd_);
    fd_ = spare;
    if (closed != 0) {
        return {errno};
    }
    // With no old file at open(), or when nothing may be replaced, the name is linked directly;
    // linkat fails with EEXIST if the name is taken. If a file took the name after open() and
    // replacing is allowed, the code falls through to the rename path.
    if (!target_.existing() || neverReplace_) {
        if (fileSystem_.linkat(AT_FDCWD, procPathOf(fd_).c_str(), target_.folderFd(), target_.name().c_str(),
                               AT_SYMLINK_FOLLOW) == 0) {
            fileSystem_.close(fd_);
            fd_ = -1;
            return {};
        }
        if (errno != EEXIST || neverReplace_) {
            return {errno};
        }
    }
    // A name cannot be linked over an old file: link a hidden one and rename that.
    if (FileWriteResult linked = linkHidden(temporaryName_); !linked.written()) {
        return linked;
    }
    // The hidden link is recorded in temporaryName_, so if the rename fails, the discard() inside
    // fail() unlinks it.
    if (FileWriteResult placed = replaceTarget(temporaryName_); !placed.written()) {
        return placed;
    }
    fileSystem_.close(fd_);
    fd_ = -1;
    return {};
}

FileWriteResult AtomicFileWriter::replaceTarget(std::string& hidden) {
    const int folder = target_.folderFd();
    const char* const name = target_.name().c_str();
    if (neverReplace_) {
        // A link, unlike a rename, fails where the name is taken.
        if (fileSystem_.linkat(folder, hidden.c_str(), folder, name, 0) != 0) {
            return {errno};
        }
        // The file now has only the target's name. Clearing hidden keeps discard() from trying to
        // remove the hidden name.
        fileSystem_.unlinkat(folder, hidden.c_str(), 0);
        hidden.clear();
        return {};
    }
    if (keepReplaced_) {
        if (fileSystem_.exchangeat(folder, hidden.c_str(), folder, name) == 0) {
            // After the swap, the hidden name leads to the old file. Clearing hidden after the
            // move leaves it reliably empty.
            replacedName_ = std::move(hidden);
            hidden.clear();
            return {};
        }
        // ENOENT: there is no old file to keep. Where the file system cannot swap
        // names, the old file gets a second name before the rename takes its first.
        if (errno != ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            return {errno};
        }
        if (errno != ENOENT) {
            std::string kept;
            // If the old file cannot get a second name, the rename still goes ahead, without
            // keeping the old file.
            if (linkHidden(kept, name).written()) {
                replacedName_ = std::move(kept);
            }
        }
    }
    if (fileSystem_.renameat(folder, hidden.c_str(), folder, name) != 0) {
        const int error = errno;
        // The failed rename left the old file under its own name, so the extra hidden name is
        // removed.
        if (!replacedName_.empty()) {
            fileSystem_.unlinkat(folder, replacedName_.c_str(), 0);
            replacedName_.clear();
        }
        return {error};
    }
    hidden.clear();
    return {};
}

FileWriteResult AtomicFileWriter::linkHidden(std::string& hidden, const char* from) {
    const int folder = target_.folderFd();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = hiddenNameFor(target_.name());
        // Without `from`, the open descriptor is linked through /proc; with it, the named file in
        // the folder gets a second name.
        const int linked = from == nullptr ? fileSystem_.linkat(AT_FDCWD, procPathOf(fd_).c_str(), folder,
                                                                candidate.c_str(), AT_SYMLINK_FOLLOW)
                                           : fileSystem_.linkat(folder, from, folder, candidate.c_str(), 0);
        if (linked == 0) {
            hidden = std::move(candidate);
            return {};
        }
        if (errno != EEXIST) {
            return {errno};
        }
    }
    return {EEXIST};
}

FileWriteResult AtomicFileWriter::takeBack() {
    if (!committed_) {
        return {EBADF};
    }
    // Clearing this first makes a repeated takeBack() return EBADF and a later settle() do
    // nothing.
    committed_ = false;
    const int folder = target_.folderFd();
    const char* const name = target_.name().c_str();
    FileWriteResult result;
    if (!replacedName_.empty()) {
        // On failure the old file stays under its hidden name rather than be lost.
        if (fileSystem_.renameat(folder, replacedName_.c_str(), folder, name) != 0) {
            result = {errno};
        }
        // The name is cleared even after a failure, so settle() or discard() cannot unlink the old
        // file's remaining name.
        replacedName_.clear();
    } else {
        // No old file: the new one goes, unless something else has taken its name since.
        struct stat there {};
        // AT_SYMLINK_NOFOLLOW compares a link at the name as the link itself, so a name is removed
        // only when it is the new file's own.
        if (fileSystem_.fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == device_ &&
            there.st_ino == inode_) {
            fileSystem_.unlinkat(folder, name, 0);
        }
    }
    syncFolder(fileSystem_, folder);
    target_.close();
    return result;
}

void AtomicFileWriter::settle() noexcept {
    if (!committed_) {
        return;
    }
    committed_ = false;
    if (!replacedName_.empty()) {
        fileSystem_.unlinkat(target_.folderFd(), replacedName_.c_str(), 0);
        replacedName_.clear();
    }
    target_.close();
}

FileWriteResult AtomicFileWriter::writeWhole(const std::filesystem::path& path,
                                             std::span<const unsigned char> bytes, FileSystem& fileSystem) {
    AtomicFileWriter writer(fileSystem);
    if (const FileWriteResult opened = writer.open(path); !opened.written()) {
        return opened;
    }
    if (const FileWriteResult wrote = writer.write(bytes); !wrote.written()) {
        return wrote;
    }
    return writer.commit();
}

void AtomicFileWriter::discard() noexcept {
    // settle() runs before the target is closed, because both it and the unlink below need the
    // folder descriptor. As a result, discard() after a keeping commit keeps the new file.
    settle();
    synced_ = false;
    if (fd_ >= 0) {
        fileSystem_.close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.empty()) {
        fileSystem_.unlinkat(target_.folderFd(), temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
    stream_ = false;
    unnamed_ = false;
    target_.close();
}

// Callers copy errno into the result before this call, because the closes and unlinks in discard()
// may change errno.
FileWriteResult AtomicFileWriter::fail(FileWriteResult error) noexcept {
    discard();
    return error;
}

} // namespace cardgen
