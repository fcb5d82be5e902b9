/*
 * Gives the user the result's own detail when it has one, else the system's text for its errno.
 */
#include "platform/FileWriteResult.h"

#include <system_error>

namespace cardgen {

std::string FileWriteResult::reason() const {
    return detail.empty() ? std::generic_category().message(error) : detail;
}

} // namespace cardgen
