/*
 * Registers a child-side fork handler that bumps the shared fork counter, at most once per
 * process, however often watchForks is called.
 */
#include "platform/ForkGeneration.h"

#include <pthread.h>

namespace cardgen {

namespace {

extern "C" void countFork() {
    detail::forkCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void watchForks() noexcept {
    static const bool watching = ::pthread_atfork(nullptr, nullptr, countFork) == 0;
    static_cast<void>(watching);
}

} // namespace cardgen
