#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace cardgen {

enum class HexLetters { Lowercase, Uppercase };

// Two hex digits a byte into out, which has room for 2 * bytes.size(); returns
// the end. Arithmetic rather than a table, so that a key's bytes choose no
// memory address.
inline char* writeHex(char* out, std::span<const unsigned char> bytes,
                      HexLetters letters = HexLetters::Lowercase) noexcept {
    const int gap = (letters == HexLetters::Lowercase ? 'a' : 'A') - '0' - 10;
    for (const unsigned char byte : bytes) {
        const int high = byte >> 4;
        const int low = byte & 0xF;
        // (9 - n) >> 8 is all ones for a digit past 9, else zero.
        out[0] = static_cast<char>('0' + high + (((9 - high) >> 8) & gap));
        out[1] = static_cast<char>('0' + low + (((9 - low) >> 8) & gap));
        out += 2;
    }
    return out;
}

void appendHex(std::string& out, std::span<const unsigned char> bytes, HexLetters letters = HexLetters::Lowercase);

enum class HexCase { LowercaseOnly, Either };

namespace hexdetail {
// 0-15 for 0-9 and a-f, 0x10 | value for A-F, 0xFF for any other byte: one
// look-up a digit, as a hash line has 64 of them.
inline constexpr std::array<unsigned char, 256> kDigitValues = [] {
    std::array<unsigned char, 256> values{};
    values.fill(0xFF);
    for (int i = 0; i < 10; ++i) {
        values['0' + i] = static_cast<unsigned char>(i);
    }
    for (int i = 0; i < 6; ++i) {
        values['a' + i] = static_cast<unsigned char>(10 + i);
        values['A' + i] = static_cast<unsigned char>(0x10 | (10 + i));
    }
    return values;
}();

inline constexpr unsigned badBits(HexCase letterCase) noexcept {
    return letterCase == HexCase::LowercaseOnly ? 0xF0 : 0x80;
}
} // namespace hexdetail

// The value of one hex digit, or -1.
[[nodiscard]] inline int hexDigitValue(char c, HexCase letterCase) noexcept {
    const unsigned value = hexdetail::kDigitValues[static_cast<unsigned char>(c)];
    return (value & hexdetail::badBits(letterCase)) != 0 ? -1 : static_cast<int>(value & 0xF);
}

// Reads exactly 2 * bytes.size() digits into bytes; false when text has another
// length or a character that is not a digit (bytes are then partly written).
[[nodiscard]] inline bool readHex(std::string_view text, std::span<unsigned char> bytes,
                                  HexCase letterCase) noexcept {
    if (text.size() != 2 * bytes.size()) {
        return false;
    }
    unsigned bad = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned high = hexdetail::kDigitValues[static_cast<unsigned char>(text[2 * i])];
        const unsigned low = hexdetail::kDigitValues[static_cast<unsigned char>(text[2 * i + 1])];
        bad |= high | low;
        bytes[i] = static_cast<unsigned char>(((high & 0xF) << 4) | (low & 0xF));
    }
    return (bad & hexdetail::badBits(letterCase)) == 0;
}

} // namespace cardgen
