/*
 * Converts GBK card numbers to UTF-8, caching the converted part before the trailing digits, so a
 * batch that differs only in its running number is converted once. Alongside are byte checks for
 * pure ASCII and for well-formed UTF-8.
 */
#include "files/Utf8CardNumbers.h"

#include "text/Gbk.h"

#include <cstdint>
#include <cstring>

namespace cardgen {

namespace {

// The UTF-8 bytes of U+FFFD; finding them in a converted prefix marks input that was not GBK.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::string_view Utf8CardNumbers::fromGbk(std::string_view card) {
    // ASCII bytes are the same in GBK and UTF-8, so the input is returned as is and the cache is
    // left untouched.
    if (isAscii(card)) {
        valid_ = true;
        return card;
    }
    std::size_t digits = 0;
    // Counts the trailing ASCII digits. For a card of some non-ASCII bytes followed by 0012,
    // digits is 4 and the prefix is everything before them.
    while (digits < card.size() && card[card.size() - 1 - digits] >= '0' &&
           card[card.size() - 1 - digits] <= '9') {
        ++digits;
    }
    const std::string_view prefix = card.substr(0, card.size() - digits);
    // valid_ is recomputed only when the prefix is converted anew; on a cache hit it keeps the
    // result for that same prefix.
    if (prefix != gbkPrefix_ || utf8Prefix_.empty()) {
        gbkPrefix_.assign(prefix);
        utf8Prefix_ = utf8FromGbk(TextValue(gbkPrefix_));
        valid_ = utf8Prefix_.find(kReplacement) == std::string::npos;
    }
    result_.assign(utf8Prefix_);
    // The digits are ASCII and are appended unchanged.
    result_.append(card.substr(prefix.size()));
    return result_;
}

bool isAscii(std::string_view bytes) noexcept {
    std::size_t i = 0;
    // Eight bytes at a time: card numbers are mostly ASCII and checked on every line.
    for (; i + 8 <= bytes.size(); i += 8) {
        // memcpy reads the eight bytes without an unaligned load; the mask tests the top bit of
        // each one.
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            return false;
        }
    }
    // The last bytes, fewer than eight.
    for (; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isUtf8(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 would only start overlong two-byte forms, so 2-byte leads start at C2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 the second byte must be at least A0, which rules out overlong forms; ED is
            // capped at 9F.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After F0 the second byte must be at least 90 (no overlong forms); after F4 at most
            // 8F, which keeps code points at or below U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is checked before p[1] is read, so a sequence cut short at the end fails.
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (p[k] < 0x80 || p[k] > 0xBF) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

} // namespace cardgen
