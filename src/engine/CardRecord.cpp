/*
 * Splits a text line into card-number and password views at its last double space, and gives false
 * when the line has none.
 */
#include "engine/CardRecord.h"

namespace cardgen {

bool splitTxtLine(std::string_view line, CardRecord& record) noexcept {
    const std::size_t separator = line.rfind("  ");
    if (separator == std::string_view::npos) {
        return false;
    }
    record.cardNumber = line.substr(0, separator);
    record.password = line.substr(separator + 2);
    return true;
}

} // namespace cardgen
