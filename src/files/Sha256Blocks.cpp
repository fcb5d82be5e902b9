/*
 * Runs the SHA-256 compression function over 64-byte blocks that the caller lays out, either in
 * plain C++ or through the SHA-instruction kernel, which is chosen from CPUID once per process.
 * sha256Blocks and sha256BlockGroup dispatch on the kernel; sha256Digest turns the eight chaining
 * words into bytes; sha256OfMessage pads a whole message in place and hashes it with the fastest
 * kernel.
 */
#include "files/Sha256Blocks.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace cardgen {

// These are read by round index in compress() and four at a time from offset 4*g by the
// SHA-instruction rounds, so they must stay 64 contiguous words.
const std::array<std::uint32_t, 64> detail::kSha256Rounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

namespace {

// Message words are big-endian: bytes 01 02 03 04 give 0x01020304.
std::uint32_t bigEndianWord(const unsigned char* bytes) noexcept {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

void compress(Sha256Words& state, const unsigned char* block) noexcept {
    // The sixteen block words are stretched into a 64-word schedule, and each later word mixes
    // four earlier ones.
    std::uint32_t w[64];
    for (std::size_t i = 0; i < 16; ++i) {
        w[i] = bigEndianWord(block + 4 * i);
    }
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies that are then added back into state, so state holds the chaining
    // value for the next block.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
        const std::uint32_t t1 = h + s1 + ((e & f) ^ (~e & g)) + detail::kSha256Rounds[i] + w[i];
        const std::uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
        const std::uint32_t t2 = s0 + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The SHA kernel also uses SSSE3 and SSE4.1 shuffles and blends, so all three features must be
// present. A CPUID leaf that is not supported counts as no.
bool processorHasShaExtensions() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return false;
    }
    const bool ssse3 = (c & bit_SSSE3) != 0;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return false;
    }
    return ssse3 && sse41 && (b & bit_SHA) != 0;
#else
    return false;
#endif
}

} // namespace

void detail::sha256BlocksPortable(Sha256Words& state, const unsigned char* blocks, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        compress(state, blocks + i * kSha256Block);
    }
}

bool sha256KernelAvailable(Sha256Kernel kernel) noexcept {
    // As a function-local static, CPUID is queried once, thread-safely, on the first call.
    static const bool shaExtensions = processorHasShaExtensions();
    return kernel == Sha256Kernel::Portable || shaExtensions;
}

Sha256Kernel fastestSha256Kernel() noexcept {
    return sha256KernelAvailable(Sha256Kernel::ShaExtensions) ? Sha256Kernel::ShaExtensions
                                                              : Sha256Kernel::Portable;
}

void sha256Blocks(Sha256Kernel kernel, Sha256Words& state, const unsigned char* blocks, std::size_t count) noexcept {
    if (kernel == Sha256Kernel::ShaExtensions) {
        detail::sha256BlocksShaExtensions(state, blocks, count);
    } else {
        detail::sha256BlocksPortable(state, blocks, count);
    }
}

// states and blocks each point to kSha256Group entries, one 64-byte block per state. Without the
// SHA kernel they are compressed one after another.
void sha256BlockGroup(Sha256Kernel kernel, Sha256Words* const* states, const unsigned char* const* blocks) noexcept {
    if (kernel == Sha256Kernel::ShaExtensions) {
        detail::sha256BlockGroupShaExtensions(states, blocks);
        return;
    }
    for (std::size_t i = 0; i < kSha256Group; ++i) {
        compress(*states[i], blocks[i]);
    }
}

void sha256Digest(const Sha256Words& state, unsigned char* digest) noexcept {
    // A word at a time: four byte stores a word weighed as much as a tenth of a card's hash.
    for (std::size_t i = 0; i < state.size(); ++i) {
        std::uint32_t word = state[i];
        if constexpr (std::endian::native == std::endian::little) {
            // Swapped on little-endian hosts so the bytes come out most significant first; on
            // big-endian hosts the word is copied as is.
            word = __builtin_bswap32(word);
        }
        std::memcpy(digest + 4 * i, &word, sizeof word);
    }
}

void sha256OfMessage(std::string& message, unsigned char* digest) {
    // The length in bits is taken before padding, so a 3-byte message gives 24.
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    message.push_back('\x80');
    // Zeros are added until eight bytes short of a block boundary. A 3-byte message is 4 bytes
    // after 0x80 and gets (128-8-4)%64 = 52 zeros, then 8 length bytes, 64 in all. A 56-byte
    // message is 57 bytes and gets 63 zeros, making two blocks.
    message.append((kSha256Block * 2 - 8 - message.size() % kSha256Block) % kSha256Block, '\0');
    // The bit length goes in big-endian, high byte first.
    for (int i = 7; i >= 0; --i) {
        message.push_back(static_cast<char>(bits >> (8 * i)));
    }
    // Each message starts from the standard initial words, so one string can be reused for many
    // independent hashes.
    Sha256Words state = kSha256Initial;
    sha256Blocks(fastestSha256Kernel(), state, reinterpret_cast<const unsigned char*>(message.data()),
                 message.size() / kSha256Block);
    sha256Digest(state, digest);
}

} // namespace cardgen
