#include "platform/ProcessHardening.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace cardgen {

void hardenProcess() noexcept {
    // Not dumpable also stops a core piped to a handler, which RLIMIT_CORE alone does not.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace cardgen
