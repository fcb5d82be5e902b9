/*
 * Chooses the register: one named by the option or the environment, otherwise a default under the
 * XDG data folder or the home folder.
 */
#include "register/RegisterLocation.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace cardgen {

std::optional<std::string> namedRegister(const std::optional<std::string>& option, const char* environment) {
    if (option) {
        // An empty option names nothing even when the environment value is set, because the option
        // is never passed over.
        return option->empty() ? std::nullopt : option;
    }
    if (environment != nullptr && *environment != '\0') {
        return std::string(environment);
    }
    return std::nullopt;
}

std::string defaultRegisterPath(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
        return std::string(xdgDataHome) + "/cardgen/register.sqlite";
    }
    std::string base = home != nullptr ? home : "";
    if (base.empty()) {
        // When HOME is unset or empty, the effective user's home from the password database is
        // used.
        if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr) {
            base = entry->pw_dir;
        }
    }
    return base + "/.local/share/cardgen/register.sqlite";
}

std::string defaultRegisterPath() {
    return defaultRegisterPath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

} // namespace cardgen
