/*
 * Parses the values of the --cards and --expect options, returning nothing for any text that does
 * not match the expected shape.
 */
#include "cli/LifeOptionReaders.h"

#include "text/Gbk.h"
#include "text/Hex.h"

#include <array>
#include <charconv>

namespace cardgen {

std::optional<CardSpan> cardSpanOfOption(std::string_view text) {
    const std::optional<TextValue> gbk = gbkFromUtf8(text);
    if (!gbk) {
        return std::nullopt;
    }
    const std::string_view bytes = *gbk;
    // The length is measured on the GBK bytes, not the UTF-8 input. The dash must be the exact
    // middle byte of an odd-length text, so both sides have the same byte length. For "A01-A09":
    // size 7, half 3, bytes[3] is '-'. Dashes elsewhere, such as inside a code, are not checked.
    const std::size_t half = bytes.size() / 2;
    if (bytes.size() < 3 || bytes.size() % 2 == 0 || bytes[half] != '-') {
        return std::nullopt;
    }
    return CardSpan{std::string(bytes.substr(0, half)), std::string(bytes.substr(half + 1))};
}

std::optional<KeptEvent> keptEventOfOption(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view seqText = text.substr(0, colon);
    std::int64_t seq = 0;
    // The sequence must take up everything before the colon: "12x:…" stops at x and is rejected,
    // and an overflow sets failure. The 32-byte array holds what readHex decodes only for the
    // check; the hash is kept as its text.
    const auto [end, failure] = std::from_chars(seqText.data(), seqText.data() + seqText.size(), seq);
    const std::string_view hash = text.substr(colon + 1);
    std::array<unsigned char, 32> bytes{};
    if (failure != std::errc() || end != seqText.data() + seqText.size() || seq < 1 ||
        !readHex(hash, bytes, HexCase::LowercaseOnly)) {
        return std::nullopt;
    }
    return KeptEvent{seq, std::string(hash)};
}

} // namespace cardgen
