// SHA-256 on the x86 SHA instructions. Built for every x86 processor and run only
// where sha256KernelAvailable says the processor has them.
#include "files/Sha256Blocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define CARDGEN_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#define CARDGEN_SHA_INLINE CARDGEN_SHA_TARGET __attribute__((always_inline)) inline

namespace cardgen {

namespace {

// One hash under way: the state as the instructions hold it (A B E F and C D G H)
// and the last four groups of four schedule words.
struct Lane {
    __m128i abef;
    __m128i cdgh;
    __m128i abefBefore;
    __m128i cdghBefore;
    __m128i w[4];
};

CARDGEN_SHA_INLINE void load(Lane& lane, const Sha256Words& state) {
    const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    lane.abef = _mm_alignr_epi8(cdab, efgh, 8);
    lane.cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    lane.abefBefore = lane.abef;
    lane.cdghBefore = lane.cdgh;
}

// Adds the state from before the block, as every block ends.
CARDGEN_SHA_INLINE void endBlock(Lane& lane) {
    lane.abef = _mm_add_epi32(lane.abef, lane.abefBefore);
    lane.cdgh = _mm_add_epi32(lane.cdgh, lane.cdghBefore);
    lane.abefBefore = lane.abef;
    lane.cdghBefore = lane.cdgh;
}

CARDGEN_SHA_INLINE void store(const Lane& lane, Sha256Words& state) {
    const __m128i feba = _mm_shuffle_epi32(lane.abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(lane.cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

// Four rounds, group g of sixteen: the group's schedule words are made from the
// four before them, the first four groups come from the block's big-endian words.
CARDGEN_SHA_INLINE void rounds(Lane& lane, const unsigned char* block, int g) {
    __m128i& words = lane.w[g & 3];
    if (g < 4) {
        const __m128i bigEndian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
        words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), bigEndian);
    } else {
        const __m128i last = lane.w[(g - 1) & 3];
        const __m128i next =
            _mm_add_epi32(_mm_sha256msg1_epu32(words, lane.w[(g - 3) & 3]), _mm_alignr_epi8(last, lane.w[(g - 2) & 3], 4));
        words = _mm_sha256msg2_epu32(next, last);
    }
    __m128i input =
        _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&detail::kSha256Rounds[4 * g])));
    lane.cdgh = _mm_sha256rnds2_epu32(lane.cdgh, lane.abef, input);
    input = _mm_shuffle_epi32(input, 0x0E);
    lane.abef = _mm_sha256rnds2_epu32(lane.abef, lane.cdgh, input);
}

} // namespace

CARDGEN_SHA_TARGET void detail::sha256BlocksShaExtensions(Sha256Words& state, const unsigned char* blocks,
                                                          std::size_t count) noexcept {
    Lane lane;
    load(lane, state);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* block = blocks + i * kSha256Block;
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            rounds(lane, block, g);
        }
        endBlock(lane);
    }
    store(lane, state);
}

CARDGEN_SHA_TARGET void detail::sha256BlockGroupShaExtensions(Sha256Words* const* states,
                                                              const unsigned char* const* blocks) noexcept {
    Lane lanes[kSha256Group];
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kSha256Group; ++i) {
        load(lanes[i], *states[i]);
    }
#pragma GCC unroll 16
    for (int g = 0; g < 16; ++g) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < kSha256Group; ++i) {
            rounds(lanes[i], blocks[i], g);
        }
    }
#pragma GCC unroll 4
    for (std::size_t i = 0; i < kSha256Group; ++i) {
        endBlock(lanes[i]);
        store(lanes[i], *states[i]);
    }
}

} // namespace cardgen

#else

namespace cardgen {

void detail::sha256BlocksShaExtensions(Sha256Words& state, const unsigned char* blocks, std::size_t count) noexcept {
    sha256BlocksPortable(state, blocks, count);
}

void detail::sha256BlockGroupShaExtensions(Sha256Words* const* states, const unsigned char* const* blocks) noexcept {
    for (std::size_t i = 0; i < kSha256Group; ++i) {
        sha256BlocksPortable(*states[i], blocks[i], 1);
    }
}

} // namespace cardgen

#endif
