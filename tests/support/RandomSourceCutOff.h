#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mount.h>

namespace cardgen::testing {

// Takes every random source away from this process, as on a system that has none:
// getrandom() fails as if the kernel lacked it and /dev is an empty folder in a mount
// namespace of the process's own. For a forked child only. False when the machine
// does not allow it (no right to mount, no seccomp).
inline bool cutOffRandomSources() {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/dev", "tmpfs", 0, "size=16k") != 0) {
        return false;
    }
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    const bool loaded = filter != nullptr &&
                        ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(getrandom), 0) == 0 &&
                        ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

} // namespace cardgen::testing
