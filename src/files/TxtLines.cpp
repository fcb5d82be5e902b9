/*
 * Grows out by exactly one txt line and fills in all but the password through writeTxtLine, giving
 * back where the caller writes the password.
 */
#include "files/TxtLines.h"

namespace cardgen {

char* appendTxtLine(std::string& out, std::string_view card, std::size_t passwordBytes, LineEnd lineEnd) {
    const std::string_view end = bytesOf(lineEnd);
    const std::size_t start = out.size();
    out.resize(start + card.size() + kTxtSeparator.size() + passwordBytes + end.size());
    char* at = out.data() + start;
    return writeTxtLine(at, card, passwordBytes, end);
}

} // namespace cardgen
