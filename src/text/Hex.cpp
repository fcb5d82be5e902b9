/*
 * Grows out by two characters per byte, then writeHex fills that new tail in place; an empty span
 * appends nothing.
 */
#include "text/Hex.h"

namespace cardgen {

void appendHex(std::string& out, std::span<const unsigned char> bytes, HexLetters letters) {
    const std::size_t start = out.size();
    out.resize(start + 2 * bytes.size());
    writeHex(out.data() + start, bytes, letters);
}

} // namespace cardgen
