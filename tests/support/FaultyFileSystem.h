#pragma once

#include "platform/PosixFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <limits>
#include <string>
#include <string_view>
#include <unistd.h>

namespace cardgen::testing {

// The real calls, except that one chosen step of a save fails with a chosen errno,
// and writes can be made short or interrupted.
class FaultyFileSystem final : public FileSystem {
public:
    enum class Step { None, OpenFile, Write, Fsync, Close, Rename };

    Step failing = Step::None;
    int error = EIO;
    // With failing == Write: bytes accepted (by short writes) before the failure.
    std::size_t bytesBeforeFailure = 0;
    // Writes to this descriptor never fail (a run's messages, say).
    int sparedFd = -1;
    // With failing == Rename: only the steps that give this name (the last part of
    // the path) fail; any name when empty.
    std::string renaming;
    // Every write takes at most this many bytes.
    std::size_t writeLimit = std::numeric_limits<std::size_t>::max();
    // The first so many writes are interrupted before writing anything.
    int interruptions = 0;

    ssize_t write(int fd, const void* data, std::size_t size) override {
        if (interruptions > 0) {
            --interruptions;
            errno = EINTR;
            return -1;
        }
        std::size_t allowed = std::min(size, writeLimit);
        if (failing == Step::Write && fd != sparedFd) {
            if (bytesBeforeFailure == 0) {
                return fail();
            }
            allowed = std::min(allowed, bytesBeforeFailure);
            bytesBeforeFailure -= allowed;
        }
        return real_.write(fd, data, allowed);
    }

    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override {
        return failing == Step::Write && fd != sparedFd ? fail() : real_.pwrite(fd, data, size, offset);
    }

    int fsync(int fd) override { return failing == Step::Fsync ? fail() : real_.fsync(fd); }
    int fchmod(int fd, mode_t mode) override { return real_.fchmod(fd, mode); }

    int close(int fd) override {
        // As on Linux, the descriptor is released even when close reports an error.
        const int result = real_.close(fd);
        return failing == Step::Close ? fail() : result;
    }

    int openat(int folder, const char* path, int flags, mode_t mode) override {
        if (failing == Step::OpenFile && ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)) {
            return fail();
        }
        return real_.openat(folder, path, flags, mode);
    }
    int fstatat(int folder, const char* path, struct stat* info, int flags) override {
        return real_.fstatat(folder, path, info, flags);
    }
    int fstat(int fd, struct stat* info) override { return real_.fstat(fd, info); }
    int faccessat(int folder, const char* path, int how, int flags) override {
        return real_.faccessat(folder, path, how, flags);
    }
    // Rename stands for the steps that give the new file its name.
    int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override {
        return naming(to) ? fail() : real_.linkat(fromFolder, from, toFolder, to, flags);
    }
    int renameat(int fromFolder, const char* from, int toFolder, const char* to) override {
        return naming(to) ? fail() : real_.renameat(fromFolder, from, toFolder, to);
    }
    int exchangeat(int fromFolder, const char* from, int toFolder, const char* to) override {
        return naming(to) ? fail() : real_.exchangeat(fromFolder, from, toFolder, to);
    }
    int unlinkat(int folder, const char* path, int flags) override {
        return real_.unlinkat(folder, path, flags);
    }
    int fchown(int fd, uid_t owner, gid_t group) override { return real_.fchown(fd, owner, group); }
    ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
        return real_.readlink(path, buffer, size);
    }
    int dup(int fd) override { return real_.dup(fd); }

private:
    [[nodiscard]] bool naming(std::string_view to) const {
        if (failing != Step::Rename) {
            return false;
        }
        return renaming.empty() || to.substr(to.find_last_of('/') + 1) == renaming;
    }

    int fail() {
        errno = error;
        return -1;
    }

    PosixFileSystem real_;
};

} // namespace cardgen::testing
