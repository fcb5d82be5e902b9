#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cardgen::fuzz {

// A file in memory that holds one input at a time, for readers that take a
// descriptor or a path.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("cardgen-fuzz", MFD_CLOEXEC)) {
        if (fd_ < 0) {
            std::abort();
        }
        ::fchmod(fd_, 0600);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Holds exactly these bytes, read from the start.
    void hold(const std::uint8_t* data, std::size_t size) {
        if (::ftruncate(fd_, 0) != 0 || (size > 0 && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) ||
            ::lseek(fd_, 0, SEEK_SET) != 0) {
            std::abort();
        }
    }
    [[nodiscard]] int fd() const noexcept { return fd_; }
    [[nodiscard]] std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace cardgen::fuzz
