/*
 * Forwards the sink's writes to AtomicFileWriter, viewing the same char bytes as unsigned char
 * without copying them.
 */
#include "files/AtomicFileSink.h"

namespace cardgen {

FileWriteResult AtomicFileSink::write(std::span<const char> bytes) {
    return writer_.write({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

FileWriteResult AtomicFileSink::writeAt(std::uint64_t offset, std::span<const char> bytes) {
    return writer_.writeAt(offset, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

} // namespace cardgen
