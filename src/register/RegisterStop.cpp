/*
 * Keeps one process-wide pointer to a signal flag; register waits poll it, and while none is set
 * nothing stops them.
 */
#include "register/RegisterStop.h"

namespace cardgen {

namespace {
const volatile std::sig_atomic_t* stopFlag = nullptr;
} // namespace

void stopRegisterWaitsWhen(const volatile std::sig_atomic_t* flag) noexcept {
    stopFlag = flag;
}

bool registerWaitStopped() noexcept {
    return stopFlag != nullptr && *stopFlag != 0;
}

} // namespace cardgen
