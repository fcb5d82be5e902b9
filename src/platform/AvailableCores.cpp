/*
 * Counts the CPUs in this process's affinity mask, and returns 1 when the mask cannot be read or
 * holds none.
 */
#include "platform/AvailableCores.h"

#include <sched.h>

namespace cardgen {

std::size_t availableCores() noexcept {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) {
        return 1;
    }
    const int count = CPU_COUNT(&cores);
    return count > 0 ? static_cast<std::size_t>(count) : 1;
}

} // namespace cardgen
