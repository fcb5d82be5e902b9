#pragma once

#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace cardgen::testing {

// A file in memory that holds the given bytes, open for reading from its start.
class FileWithBytes {
public:
    explicit FileWithBytes(const std::string& bytes)
        : fd_(::memfd_create("cardgen-verify-test", MFD_CLOEXEC)) {
        if (fd_ < 0 || ::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::lseek(fd_, 0, SEEK_SET) != 0) {
            throw std::runtime_error("cannot make a memory file");
        }
    }
    ~FileWithBytes() { ::close(fd_); }
    FileWithBytes(const FileWithBytes&) = delete;
    FileWithBytes& operator=(const FileWithBytes&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_; }

private:
    int fd_;
};

} // namespace cardgen::testing
