#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cardgen {

// SHA-256's compression function on its own, for hashes whose first blocks are
// kept (the key pads of the card hashes): the eight chaining words go in and come
// out, and the caller lays out the blocks, padding included.
using Sha256Words = std::array<std::uint32_t, 8>;
inline constexpr std::size_t kSha256Block = 64;

// The words every SHA-256 starts from.
inline constexpr Sha256Words kSha256Initial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Plain C++ runs on every processor; the x86 SHA instructions do the same work
// several times faster where the processor has them.
enum class Sha256Kernel { Portable, ShaExtensions };

// Whether this processor runs the kernel.
[[nodiscard]] bool sha256KernelAvailable(Sha256Kernel kernel) noexcept;
// The fastest kernel this processor runs; looked at once.
[[nodiscard]] Sha256Kernel fastestSha256Kernel() noexcept;

// Runs count 64-byte blocks into state.
void sha256Blocks(Sha256Kernel kernel, Sha256Words& state, const unsigned char* blocks, std::size_t count) noexcept;
// How many independent hashes sha256BlockGroup runs side by side.
inline constexpr std::size_t kSha256Group = 2;
// One block into each of kSha256Group states: independent hashes whose rounds the
// processor overlaps, several times the speed of one after the other.
void sha256BlockGroup(Sha256Kernel kernel, Sha256Words* const* states, const unsigned char* const* blocks) noexcept;

// The state's words as the digest's 32 big-endian bytes.
void sha256Digest(const Sha256Words& state, unsigned char* digest) noexcept;

// SHA-256 of a whole message, with the fastest kernel: `message` holds its bytes and
// is padded in place (its room is kept, so hashing many messages through one string
// allocates once).
void sha256OfMessage(std::string& message, unsigned char* digest);

namespace detail {
extern const std::array<std::uint32_t, 64> kSha256Rounds;
void sha256BlocksPortable(Sha256Words& state, const unsigned char* blocks, std::size_t count) noexcept;
// Only where sha256KernelAvailable(ShaExtensions).
void sha256BlocksShaExtensions(Sha256Words& state, const unsigned char* blocks, std::size_t count) noexcept;
void sha256BlockGroupShaExtensions(Sha256Words* const* states, const unsigned char* const* blocks) noexcept;
} // namespace detail

} // namespace cardgen
