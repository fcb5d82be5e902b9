#pragma once

#include <cstddef>
#include <functional>

namespace cardgen {

// Fills the whole buffer with random bytes.
using ByteSource = std::function<void(unsigned char*, std::size_t)>;

// Throws std::runtime_error when the operating system's generator cannot be set
// up, before libsodium would abort the process for it.
void requireSystemGenerator();
// The operating system's generator, byte for byte (one system call per 256 bytes).
// Throws std::runtime_error when the generator cannot be set up; there is no
// weaker fallback.
[[nodiscard]] ByteSource systemBytes();
// A ChaCha20 stream keyed with 32 fresh bytes of the operating system's generator
// for every fill: one system call per fill, about twice as fast as systemBytes().
// Throws as systemBytes() does.
[[nodiscard]] ByteSource keyedStreamBytes();

} // namespace cardgen
