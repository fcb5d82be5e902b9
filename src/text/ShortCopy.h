#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cardgen {

// Copies size bytes, a count known only at run time but mostly short (a card number,
// a running number), with two fixed-size copies that may overlap, in place of a call
// to memcpy: on the line-making path that call costs more than the copy. Reads and
// writes only from[0 .. size) and to[0 .. size); the two ranges must not overlap.
[[gnu::always_inline]] inline void copyShort(char* to, const char* from, std::size_t size) noexcept {
    const auto twoCopies = [&](auto word) {
        decltype(word) head;
        decltype(word) tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
        std::memcpy(to, &head, sizeof head);
        std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
    };
    struct Bytes16 {
        unsigned char bytes[16];
    };
    struct Bytes32 {
        unsigned char bytes[32];
    };
    if (size >= 16) {
        if (size <= 32) {
            twoCopies(Bytes16{});
        } else if (size <= 64) {
            twoCopies(Bytes32{});
        } else {
            std::memcpy(to, from, size);
        }
    } else if (size >= 8) {
        twoCopies(std::uint64_t{});
    } else if (size >= 4) {
        twoCopies(std::uint32_t{});
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

} // namespace cardgen
