#pragma once

#include <atomic>
#include <cstdint>

namespace cardgen {

namespace detail {
inline std::atomic<std::uint64_t> forkCount{0};
} // namespace detail

// Makes every fork() from now on count in forkGeneration(); safe to call often.
void watchForks() noexcept;

// How many forks made this process out of the one that called watchForks(). A
// buffer of random bytes filled under another generation was copied from the
// parent, which hands out the same bytes, so it must be thrown away.
[[nodiscard]] inline std::uint64_t forkGeneration() noexcept {
    return detail::forkCount.load(std::memory_order_relaxed);
}

} // namespace cardgen
