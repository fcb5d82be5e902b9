/*
 * Declares the FileSystem the program really runs on, as against test versions that make chosen
 * steps fail. Each override keeps its POSIX namesake's contract of -1 with errno on failure.
 */
#pragma once

#include "platform/FileSystem.h"

namespace cardgen {

// The real calls.
class PosixFileSystem final : public FileSystem {
public:
    [[nodiscard]] ssize_t write(int fd, const void* data, std::size_t size) override;
    [[nodiscard]] ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override;
    [[nodiscard]] int fsync(int fd) override;
    [[nodiscard]] int fchmod(int fd, mode_t mode) override;
    // close and unlinkat are not nodiscard, so a cleanup path may ignore their result.
    int close(int fd) override;
    [[nodiscard]] int openat(int folder, const char* path, int flags, mode_t mode) override;
    [[nodiscard]] int fstatat(int folder, const char* path, struct stat* info, int flags) override;
    [[nodiscard]] int fstat(int fd, struct stat* info) override;
    [[nodiscard]] int faccessat(int folder, const char* path, int how, int flags) override;
    [[nodiscard]] int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                             int flags) override;
    [[nodiscard]] int renameat(int fromFolder, const char* from, int toFolder, const char* to) override;
    // Swaps the two names through renameat2 rather than renaming one over the other.
    [[nodiscard]] int exchangeat(int fromFolder, const char* from, int toFolder, const char* to) override;
    int unlinkat(int folder, const char* path, int flags) override;
    [[nodiscard]] int fchown(int fd, uid_t owner, gid_t group) override;
    [[nodiscard]] ssize_t readlink(const char* path, char* buffer, std::size_t size) override;
    // Returns a close-on-exec copy of fd, unlike plain dup.
    [[nodiscard]] int dup(int fd) override;

    // The one instance the program uses.
    [[nodiscard]] static PosixFileSystem& instance() noexcept;
};

} // namespace cardgen
