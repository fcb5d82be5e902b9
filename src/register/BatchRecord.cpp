/*
 * Supplies the UTC timestamp text and the Actor of the running process, which the register stamps
 * on batches, voids and events.
 */
#include "register/BatchRecord.h"

#include <array>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace cardgen {

std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text.data(), length);
}

Actor Actor::ofThisProcess() {
    Actor actor;
    // The account the process runs as, not a name the environment claims.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_name != nullptr) {
        actor.user = entry->pw_name;
    } else {
        actor.user = "uid " + std::to_string(::geteuid());
    }
    std::array<char, 256> host{};
    // The buffer starts zeroed and one byte is held back, so the name ends even if it is
    // truncated; on failure host stays empty.
    if (::gethostname(host.data(), host.size() - 1) == 0) {
        actor.host = host.data();
    }
    actor.time = utcNow();
    return actor;
}

} // namespace cardgen
