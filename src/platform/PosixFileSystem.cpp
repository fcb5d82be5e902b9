/*
 * Implements each FileSystem call by passing its arguments straight to the matching POSIX or Linux
 * call, so return values and errno are the system's own. instance() hands out one shared object
 * built on first use.
 */
#include "platform/PosixFileSystem.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cardgen {

ssize_t PosixFileSystem::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

ssize_t PosixFileSystem::pwrite(int fd, const void* data, std::size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
}

int PosixFileSystem::fsync(int fd) {
    return ::fsync(fd);
}

int PosixFileSystem::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int PosixFileSystem::close(int fd) {
    return ::close(fd);
}

int PosixFileSystem::openat(int folder, const char* path, int flags, mode_t mode) {
    return ::openat(folder, path, flags, mode);
}

int PosixFileSystem::fstatat(int folder, const char* path, struct stat* info, int flags) {
    return ::fstatat(folder, path, info, flags);
}

int PosixFileSystem::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int PosixFileSystem::faccessat(int folder, const char* path, int how, int flags) {
    return ::faccessat(folder, path, how, flags);
}

int PosixFileSystem::linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

int PosixFileSystem::renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat(fromFolder, from, toFolder, to);
}

int PosixFileSystem::exchangeat(int fromFolder, const char* from, int toFolder, const char* to) {
    // renameat2 with RENAME_EXCHANGE swaps both names in one step, and fails when either name does
    // not exist. It is Linux-specific.
    return ::renameat2(fromFolder, from, toFolder, to, RENAME_EXCHANGE);
}

int PosixFileSystem::unlinkat(int folder, const char* path, int flags) {
    return ::unlinkat(folder, path, flags);
}

int PosixFileSystem::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

ssize_t PosixFileSystem::readlink(const char* path, char* buffer, std::size_t size) {
    return ::readlink(path, buffer, size);
}

int PosixFileSystem::dup(int fd) {
    // Uses fcntl with F_DUPFD_CLOEXEC rather than plain dup, so the copy is closed on exec and not
    // inherited by a program started later. It gets the lowest free descriptor.
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

PosixFileSystem& PosixFileSystem::instance() noexcept {
    // A function-local static is constructed once, on the first call, without a race under C++
    // rules, and lives until exit.
    static PosixFileSystem fileSystem;
    return fileSystem;
}

} // namespace cardgen
