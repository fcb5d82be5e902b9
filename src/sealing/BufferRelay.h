#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <span>

namespace cardgen {

// A buffer of the relay: its bytes, how many of them hold data, and how many of
// those the side that empties it has taken.
struct RelayBuffer {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t taken = 0;

    [[nodiscard]] explicit operator bool() const noexcept { return bytes != nullptr; }
    [[nodiscard]] bool full() const noexcept { return used == capacity; }
    [[nodiscard]] bool drained() const noexcept { return taken == used; }
    [[nodiscard]] std::span<const char> data() const noexcept { return {bytes.get(), used}; }
    [[nodiscard]] std::span<const char> unread() const noexcept {
        return {bytes.get() + taken, used - taken};
    }
    [[nodiscard]] std::span<char> room() const noexcept { return {bytes.get() + used, capacity - used}; }
    // Copies as much of `from` as there is room for; how much that was.
    std::size_t append(std::span<const char> from) noexcept;
    // Copies up to `size` bytes not taken yet to `to`; how many.
    std::size_t takeInto(char* to, std::size_t size) noexcept;
    // Overwrites what it held; with `used` and `taken`, it holds nothing again.
    void wipe() noexcept;
};

// A fixed set of equal buffers that go round between a thread that fills them and
// one that empties them, so that the two meet once a buffer rather than once a
// write, and nothing is allocated while they run. Not locked: its owner guards it.
class BufferRelay {
public:
    // With holdsSecrets, a buffer is wiped when it comes back empty, else only emptied.
    BufferRelay(std::size_t count, std::size_t capacity, bool holdsSecrets);
    ~BufferRelay();
    BufferRelay(const BufferRelay&) = delete;
    BufferRelay& operator=(const BufferRelay&) = delete;

    [[nodiscard]] bool hasEmpty() const noexcept { return !empty_.empty(); }
    [[nodiscard]] bool hasFull() const noexcept { return !full_.empty(); }
    // An empty buffer to fill; none (false) when all are out or waiting to be emptied.
    [[nodiscard]] RelayBuffer takeEmpty() noexcept;
    void giveFull(RelayBuffer buffer);
    // The oldest buffer filled; none (false) when no buffer waits.
    [[nodiscard]] RelayBuffer takeFull() noexcept;
    void giveEmpty(RelayBuffer buffer);

private:
    std::deque<RelayBuffer> empty_;
    std::deque<RelayBuffer> full_;
    bool holdsSecrets_;
};

} // namespace cardgen
