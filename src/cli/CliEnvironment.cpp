/*
 * Fills a CliEnvironment from the real process: the standard streams and whether each is a
 * terminal, physical memory, the cgroup memory limit, the given stop flag and the register choice.
 * The file system, clock and random bytes keep their defaults.
 */
#include "cli/CliEnvironment.h"

#include "cli/CgroupMemoryLimit.h"

#include <unistd.h>

namespace cardgen {

CliEnvironment CliEnvironment::ofThisProcess(const volatile std::sig_atomic_t* stopSignal) {
    CliEnvironment environment;
    environment.outputFd = STDOUT_FILENO;
    environment.errorFd = STDERR_FILENO;
    environment.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    environment.errorIsTerminal = ::isatty(STDERR_FILENO) == 1;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 when it cannot tell, and if either count is not positive, physicalMemory
    // stays 0.
    environment.physicalMemory =
        pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                  : 0;
    environment.cgroupMemoryLimit = cardgen::cgroupMemoryLimit();
    environment.stopSignal = stopSignal;
    environment.registers = RegisterChoice::ofThisProcess();
    return environment;
}

} // namespace cardgen
