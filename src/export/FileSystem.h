#pragma once

#include "export/FileWriteResult.h"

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

    [[nodiscard]] virtual int open(const char* path, int flags, mode_t mode) = 0;
    [[nodiscard]] virtual ssize_t write(int fd, const void* data, std::size_t size) = 0;
    [[nodiscard]] virtual int fsync(int fd) = 0;
    [[nodiscard]] virtual int fchmod(int fd, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    [[nodiscard]] virtual int rename(const char* from, const char* to) = 0;
    virtual int unlink(const char* path) = 0;
    [[nodiscard]] virtual int stat(const char* path, struct stat* info) = 0;
    [[nodiscard]] virtual int access(const char* path, int how) = 0;
};

// Writes every byte to fd through the file system, resuming short and interrupted
// writes; an interrupted write is not resumed once *stopSignal (when given) is set.
// A write that makes no progress and reports no error fails with EIO.
[[nodiscard]] FileWriteResult writeAll(FileSystem& fileSystem, int fd, std::span<const char> bytes,
                                       const volatile std::sig_atomic_t* stopSignal = nullptr);

} // namespace cardgen
