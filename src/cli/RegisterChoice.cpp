/*
 * Picks the register for a run or a listing from --register, then CARDGEN_REGISTER as read once at
 * start, then the default path.
 */
#include "cli/RegisterChoice.h"

#include "register/RegisterLocation.h"

#include <cstdlib>

namespace cardgen {

std::optional<std::string> RegisterChoice::forRun(const std::optional<std::string>& option) const {
    // namedRegister gets a null pointer when the variable is unset.
    return namedRegister(option, variable ? variable->c_str() : nullptr);
}

std::string RegisterChoice::forListing(const std::optional<std::string>& option) const {
    return forRun(option).value_or(defaultPath);
}

RegisterChoice RegisterChoice::ofThisProcess() {
    RegisterChoice choice;
    if (const char* value = std::getenv("CARDGEN_REGISTER")) {
        choice.variable = value;
    }
    choice.defaultPath = defaultRegisterPath();
    return choice;
}

} // namespace cardgen
