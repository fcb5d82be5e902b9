/*
 * Writes to a descriptor through the file system, and closes it at finish or abandon only when the
 * sink owns it.
 */
#include "files/DescriptorSink.h"

#include <cerrno>

namespace cardgen {

DescriptorSink::DescriptorSink(FileSystem& fileSystem, int fd, bool closeAtFinish,
                               const volatile std::sig_atomic_t* stopSignal) noexcept
    : fileSystem_(fileSystem), fd_(fd), owned_(closeAtFinish), stopSignal_(stopSignal) {
}

DescriptorSink::~DescriptorSink() {
    abandon();
}

FileWriteResult DescriptorSink::write(std::span<const char> bytes) {
    return writeAll(fileSystem_, fd_, bytes, stopSignal_);
}

FileWriteResult DescriptorSink::finish() {
    if (!owned_ || fd_ < 0) {
        return {};
    }
    const int result = fileSystem_.close(fd_);
    // Cleared even when close fails, so abandon() and the destructor never close it a second time.
    fd_ = -1;
    return {result == 0 ? 0 : errno};
}

void DescriptorSink::abandon() noexcept {
    if (owned_ && fd_ >= 0) {
        fileSystem_.close(fd_);
        fd_ = -1;
    }
}

} // namespace cardgen
