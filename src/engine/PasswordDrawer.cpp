/*
 * Turns buffered random bytes into password characters through a character table. After a fork,
 * the drawer discards the bytes it inherited.
 */
#include "engine/PasswordDrawer.h"

#include <algorithm>
#include <sodium.h>
#include <stdexcept>
#include <utility>

namespace cardgen {

PasswordDrawer::PasswordDrawer(const CharacterTable& table, ByteSource source)
    : table_(table), source_(std::move(source)), buffer_(std::make_unique<unsigned char[]>(kBufferSize)) {
    if (!source_) {
        throw std::invalid_argument("PasswordDrawer needs a byte source.");
    }
    watchForks();
}

PasswordDrawer::~PasswordDrawer() {
    // Wipes the buffered random bytes before the memory is released.
    sodium_memzero(buffer_.get(), kBufferSize);
}

void PasswordDrawer::draw(char* out, std::size_t length) {
    // A changed fork generation means the buffer is shared with the other process, so it is
    // treated as used up.
    if (generation_ != forkGeneration()) {
        position_ = kBufferSize;
    }
    char* const end = out + length;
    while (out != end) {
        if (position_ == kBufferSize) {
            refill();
        }
        // No buffer check per byte: at most as many bytes as characters are missing.
        const std::size_t take = std::min(static_cast<std::size_t>(end - out), kBufferSize - position_);
        const unsigned char* byte = buffer_.get() + position_;
        const unsigned char* const last = byte + take;
        for (; byte != last; ++byte) {
            const char c = table_[*byte];
            *out = c;
            // A byte that the table maps to 0 leaves out in place, so the next character
            // overwrites it.
            out += c != 0;
        }
        // Skipped bytes are consumed too, which is why the loop may need another refill.
        position_ += take;
    }
}

void PasswordDrawer::refill() {
    // The generation is recorded first, so bytes drawn in this process count as its own.
    generation_ = forkGeneration();
    source_(buffer_.get(), kBufferSize);
    position_ = 0;
}

} // namespace cardgen
