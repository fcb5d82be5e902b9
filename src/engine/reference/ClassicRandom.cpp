/*
 * A 32-bit linear congruential generator. Each step updates the state modulo 2^32 and returns bits
 * 16 to 30. Re-seeding mixes a clock reading with a counter that grows each time.
 */
#include "engine/reference/ClassicRandom.h"

#include <chrono>
#include <tuple>
#include <utility>

namespace cardgen {

namespace {

constexpr std::uint32_t kMultiplier = 214013;
constexpr std::uint32_t kIncrement = 2531011;
// Keeps span + 1 within a signed 32-bit value.
constexpr std::uint32_t kMaxSpan = 0x7FFFFFFE;

} // namespace

// An empty clock falls back to the steady clock.
ClassicRandom::ClassicRandom(MillisecondClock clock)
    : clock_(clock ? std::move(clock) : MillisecondClock(&ClassicRandom::steadyMilliseconds)) {
}

void ClassicRandom::reseedFromClock() {
    // Unsigned addition wraps modulo 2^32.
    const std::uint32_t seed = clock_() + state_.reseedCounter;
    // The counter grows by 100 to 355, driven by the seed's low byte. A seed ending in 0x05 adds
    // 105.
    state_.reseedCounter += (seed & 0xFFu) + 100u;
    state_.generator = seed;
}

std::uint32_t ClassicRandom::nextRaw() noexcept {
    state_.generator = state_.generator * kMultiplier + kIncrement;
    return (state_.generator >> 16) & 0x7FFFu;
}

std::int32_t ClassicRandom::randomInRange(std::int32_t lo, std::int32_t hi) {
    std::tie(lo, hi) = orderedBounds(lo, hi);
    if (lo == hi) {
        return lo;
    }
    // Both bounds are non-negative after orderedBounds, so the unsigned difference is the span.
    std::uint32_t span = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo);
    if (span > kMaxSpan) {
        span = kMaxSpan;
    }
    // For 0..9 the span is 9 and the result is nextRaw() % 10. Since nextRaw tops out at 32767,
    // results never exceed lo + 32767.
    return lo + static_cast<std::int32_t>(nextRaw() % (span + 1u));
}

std::uint32_t ClassicRandom::steadyMilliseconds() noexcept {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    // The conversion to unsigned keeps the count modulo 2^32.
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

} // namespace cardgen
