/*
 * Turns any bytes into text that is fit to echo. Printable ASCII and well-formed UTF-8 sequences
 * pass through, and every other byte becomes its own escape. printableText walks the bytes and
 * asks utf8SequenceLength whether a byte at 0x80 or above starts a valid sequence; when it does
 * not, the byte goes to appendEscape. inQuotes and byteName build message pieces on top of this.
 */
#include "text/PrintableText.h"

#include "text/Hex.h"

namespace cardgen {

namespace {

// The length of the well-formed UTF-8 sequence at the front of bytes, or 0.
std::size_t utf8SequenceLength(std::string_view bytes) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned minimum = 0;
    unsigned value = 0;
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 to FF would lie past
    // U+10FFFF, so none of them starts a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, value = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of bytes counts as malformed, so its lead byte is then escaped
    // alone.
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF (F4 90 80
    // 80 gives 0x110000), surrogates, and C1 controls, which C2 80 to C2 9F would otherwise let
    // through.
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    const bool c1Control = value >= 0x80 && value <= 0x9F;
    return value < minimum || value > 0x10FFFF || surrogate || c1Control ? 0 : length;
}

void appendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        out += "\\x";
        // Any other control byte, and each byte of a malformed sequence, becomes \x with two
        // uppercase digits, so 0x1B gives \x1B.
        appendHex(out, std::span(&byte, 1), HexLetters::Uppercase);
    }
}

} // namespace

std::string printableText(std::string_view bytes) {
    std::string out;
    // Plain text keeps its length, so this is the usual size; escapes only make the result longer.
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto lead = static_cast<unsigned char>(bytes.front());
        if (lead >= 0x20 && lead < 0x7F) {
            out += static_cast<char>(lead);
            bytes.remove_prefix(1);
        } else if (const std::size_t length = lead >= 0x80 ? utf8SequenceLength(bytes) : 0; length > 0) {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        } else {
            appendEscape(out, lead);
            bytes.remove_prefix(1);
        }
    }
    return out;
}

std::string inQuotes(std::string_view text) {
    std::string out = "'";
    out += printableText(text);
    out += '\'';
    return out;
}

std::string byteName(unsigned char byte) {
    std::string text = "0x";
    appendHex(text, std::span(&byte, 1), HexLetters::Uppercase);
    return text;
}

} // namespace cardgen
