#pragma once

#include <csignal>

namespace cardgen {

// The flag a program's stop signals set (0 while none came). A register that waits
// for its server gives up with RegisterError as soon as it is set, rather than when
// the server answers.
void stopRegisterWaitsWhen(const volatile std::sig_atomic_t* flag) noexcept;
[[nodiscard]] bool registerWaitStopped() noexcept;

} // namespace cardgen
