/*
 * Looks up a class's row by its mode's value.
 */
#include "engine/PasswordClass.h"

#include <stdexcept>

namespace cardgen {

const PasswordClass& passwordClass(PasswordMode mode) {
    const auto index = static_cast<std::size_t>(mode);
    // A negative mode converts to a huge index, so this single check also rejects it.
    if (index >= kPasswordClasses.size()) {
        throw std::invalid_argument("Unknown password mode.");
    }
    return kPasswordClasses[index];
}

} // namespace cardgen
