#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>

namespace cardgen {

namespace {

// Writes larger than this are split; Linux caps a single write near 2 GiB anyway.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

} // namespace

FileWriteResult writeAll(FileSystem& fileSystem, int fd, std::span<const char> bytes,
                         const volatile std::sig_atomic_t* stopSignal) {
    while (!bytes.empty()) {
        // A signal that cuts a write short gives a partial count, not EINTR, so the
        // flag is looked at before every write.
        if (stopSignal != nullptr && *stopSignal != 0) {
            return {EINTR};
        }
        const std::size_t chunk = std::min(bytes.size(), kMaxWriteChunk);
        const ssize_t written = fileSystem.write(fd, bytes.data(), chunk);
        if (written < 0) {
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

} // namespace cardgen
