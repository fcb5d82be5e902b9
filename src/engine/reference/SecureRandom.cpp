/*
 * Draws unbiased values in a range from a byte source. The source is read kBlockSize bytes at a
 * time into a buffer that is wiped on destruction. Ranges of up to 256 values use single bytes,
 * and wider ranges use 32-bit words assembled from four bytes; both redraw values that would skew
 * the result.
 */
#include "engine/reference/SecureRandom.h"

#include <sodium.h>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace cardgen {

SecureRandom::SecureRandom() : SecureRandom(keyedStreamBytes()) {
}

SecureRandom::SecureRandom(ByteSource source)
    : source_(std::move(source)), buffer_(std::make_unique<unsigned char[]>(kBlockSize)) {
    if (!source_) {
        throw std::invalid_argument("SecureRandom needs a byte source.");
    }
}

SecureRandom::~SecureRandom() {
    sodium_memzero(buffer_.get(), kBlockSize);
}

std::int32_t SecureRandom::randomInRange(std::int32_t lo, std::int32_t hi) {
    std::tie(lo, hi) = orderedBounds(lo, hi);
    if (lo == hi) {
        return lo;
    }
    // At most 2^31 values, so the count fits.
    const std::uint32_t count = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
    // With 10 values the limit is 256 − 6 = 250. Bytes 250 to 255 are redrawn, which leaves 25
    // byte values for each result.
    if (count <= 256u) {
        // Values from the limit up would favour the low results; draw again instead.
        const unsigned limit = 256u - 256u % count;
        unsigned value = nextByte();
        while (value >= limit) {
            value = nextByte();
        }
        return lo + static_cast<std::int32_t>(value % count);
    }
    constexpr std::uint64_t kWords = std::uint64_t{1} << 32;
    // Words from this limit up are redrawn, for the same reason as single bytes.
    const std::uint64_t limit = kWords - kWords % count;
    std::uint32_t value = nextWord();
    while (value >= limit) {
        value = nextWord();
    }
    return lo + static_cast<std::int32_t>(value % count);
}

std::uint32_t SecureRandom::nextWord() {
    std::uint32_t value = 0;
    // Bytes are assembled least significant first.
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<std::uint32_t>(nextByte()) << shift;
    }
    return value;
}

void SecureRandom::refill() {
    // Replaces the whole buffer and starts reading again from its beginning.
    source_(buffer_.get(), kBlockSize);
    position_ = 0;
}

} // namespace cardgen
