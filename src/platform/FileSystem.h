#pragma once

#include "platform/FileWriteResult.h"

#include <csignal>
#include <cstddef>
#include <span>
#include <sys/stat.h>
#include <sys/types.h>

namespace cardgen {

// The file-system calls of a save, behind an interface so that tests can make
// each step fail. Every call behaves as its POSIX namesake: -1 and errno on failure.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    [[nodiscard]] virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    [[nodiscard]] virtual ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) = 0;
    [[nodiscard]] virtual int fsync(int fd) = 0;
    [[nodiscard]] virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    // Names are looked up relative to a folder, as placing a file safely needs.
    [[nodiscard]] virtual int openat(int folder, const char* path, int flags, mode_t mode) = 0;
    [[nodiscard]] virtual int fstatat(int folder, const char* path, struct stat* info, int flags) = 0;
    [[nodiscard]] virtual int fstat(int fd, struct stat* info) = 0;
    [[nodiscard]] virtual int faccessat(int folder, const char* path, int how, int flags) = 0;
    [[nodiscard]] virtual int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                                     int flags) = 0;
    [[nodiscard]] virtual int renameat(int fromFolder, const char* from, int toFolder, const char* to) = 0;
    // Swaps the two names in one step (renameat2 with RENAME_EXCHANGE).
    [[nodiscard]] virtual int exchangeat(int fromFolder, const char* from, int toFolder, const char* to) = 0;
    virtual int unlinkat(int folder, const char* path, int flags) = 0;
    [[nodiscard]] virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
    [[nodiscard]] virtual ssize_t readlink(const char* path, char* buffer, std::size_t size) = 0;
    [[nodiscard]] virtual int dup(int fd) = 0;
};

// Writes every byte to fd through the file system, resuming short and interrupted
// writes; no write is started or resumed once *stopSignal (when given) is set.
// A write that makes no progress and reports no error fails with EIO.
[[nodiscard]] FileWriteResult writeAll(FileSystem& fileSystem, int fd, std::span<const char> bytes,
                                       const volatile std::sig_atomic_t* stopSignal = nullptr);

} // namespace cardgen
