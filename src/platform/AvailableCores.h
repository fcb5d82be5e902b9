#pragma once

#include <cstddef>

namespace cardgen {

// How many cores this process may run on (its CPU affinity), at least 1.
[[nodiscard]] std::size_t availableCores() noexcept;

} // namespace cardgen
