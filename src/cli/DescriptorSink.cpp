/*
 * Writes bytes to an already open descriptor through the FileSystem seam, repeating short writes
 * until the whole span is out. The descriptor is closed at finish, on abandon or on destruction
 * only when the sink was told it owns it.
 */
#include "cli/DescriptorSink.h"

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
    while (!bytes.empty()) {
        // A signal that cuts a write short gives a partial count, not EINTR.
        if (stopSignal_ != nullptr && *stopSignal_ != 0) {
            return {EINTR};
        }
        const ssize_t written = fileSystem_.write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            // An interrupted write with no stop requested is simply tried again.
            if (errno == EINTR) {
                continue;
            }
            return {errno};
        }
        if (written == 0) {
            return {EIO}; // no progress and no error: give up rather than spin
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

FileWriteResult DescriptorSink::finish() {
    if (!owned_ || fd_ < 0) {
        return {};
    }
    const int result = fileSystem_.close(fd_);
    fd_ = -1;
    // fd_ is reset before returning, so a later abandon or the destructor does not close it a
    // second time. A failed close is reported through errno.
    return {result == 0 ? 0 : errno};
}

void DescriptorSink::abandon() noexcept {
    if (owned_ && fd_ >= 0) {
        fileSystem_.close(fd_);
        fd_ = -1;
    }
}

} // namespace cardgen
