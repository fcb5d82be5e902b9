/*
 * Moves a fixed set of buffers between an empty queue and a full queue by value, so buffer memory
 * is allocated only in the constructor. A filler takes a buffer with takeEmpty, fills it with
 * append and hands it on with giveFull. The drainer takes the oldest with takeFull, empties it
 * with takeInto and returns it with giveEmpty, which resets its counts.
 */
#include "sealing/BufferRelay.h"

#include <algorithm>
#include <cstring>
#include <string.h>

namespace cardgen {

std::size_t RelayBuffer::append(std::span<const char> from) noexcept {
    // The copy is capped by the room left. With capacity 8, used 6 and 5 bytes offered, 2 are
    // copied and 2 is returned, so the caller carries the rest to the next buffer.
    const std::size_t count = std::min(from.size(), capacity - used);
    std::memcpy(bytes.get() + used, from.data(), count);
    used += count;
    return count;
}

std::size_t RelayBuffer::takeInto(char* to, std::size_t size) noexcept {
    const std::size_t count = std::min(size, used - taken);
    std::memcpy(to, bytes.get() + taken, count);
    taken += count;
    return count;
}

void RelayBuffer::wipe() noexcept {
    // explicit_bzero is used so that the clearing is not dropped as a dead store.
    explicit_bzero(bytes.get(), used);
    used = 0;
    taken = 0;
}

BufferRelay::BufferRelay(std::size_t count, std::size_t capacity, bool holdsSecrets)
    : holdsSecrets_(holdsSecrets) {
    for (std::size_t made = 0; made < count; ++made) {
        empty_.push_back({std::make_unique<char[]>(capacity), capacity});
    }
}

// Only buffers still waiting in full_ are wiped here. Buffers the callers hold are theirs.
BufferRelay::~BufferRelay() {
    for (RelayBuffer& buffer : full_) {
        buffer.wipe();
    }
}

namespace {

// An empty queue yields a default buffer, whose null bytes make it test false.
RelayBuffer takeFront(std::deque<RelayBuffer>& buffers) noexcept {
    if (buffers.empty()) {
        return {};
    }
    RelayBuffer buffer = std::move(buffers.front());
    buffers.pop_front();
    return buffer;
}

} // namespace

RelayBuffer BufferRelay::takeEmpty() noexcept {
    return takeFront(empty_);
}

void BufferRelay::giveFull(RelayBuffer buffer) {
    full_.push_back(std::move(buffer));
}

RelayBuffer BufferRelay::takeFull() noexcept {
    return takeFront(full_);
}

void BufferRelay::giveEmpty(RelayBuffer buffer) {
    if (holdsSecrets_) {
        buffer.wipe();
    }
    buffer.used = 0;
    buffer.taken = 0;
    empty_.push_back(std::move(buffer));
}

} // namespace cardgen
