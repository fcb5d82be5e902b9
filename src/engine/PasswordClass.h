#pragma once

#include "engine/CharacterTable.h"
#include "engine/PasswordMode.h"

#include <string_view>

// The six password classes: each one's characters and how likely each one is. A
// password place draws one byte through its class's table. The weights are those of
// the classic draw: one digit in 10, one letter in 24, one mixed-case letter in 48,
// and in the digit-and-letter classes a coin for the kind, then 1/10 per digit or
// 1/24 per letter.
namespace cardgen::passwordClasses {

inline constexpr std::string_view kDigits = "0123456789";
// Letters stop at "x".
inline constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwx";
inline constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWX";
inline constexpr std::string_view kMixed = "abcdefghijklmnopqrstuvwxABCDEFGHIJKLMNOPQRSTUVWX";

// A multiple of 10, 24 and 48, and each half of it a multiple of 10 and 24, so that
// every class below splits it evenly; 16 of 256 bytes are dropped.
inline constexpr unsigned kUsedBytes = 240;
inline constexpr unsigned kHalf = kUsedBytes / 2;

inline constexpr CharacterTable kDigitsTable{{kDigits, kUsedBytes}};
inline constexpr CharacterTable kLowerTable{{kLower, kUsedBytes}};
inline constexpr CharacterTable kUpperTable{{kUpper, kUsedBytes}};
inline constexpr CharacterTable kMixedTable{{kMixed, kUsedBytes}};
// Half the bytes to the digits, half to the letters, as the kind coin splits them.
inline constexpr CharacterTable kDigitsLowerTable{{kDigits, kHalf}, {kLower, kHalf}};
inline constexpr CharacterTable kDigitsUpperTable{{kDigits, kHalf}, {kUpper, kHalf}};

} // namespace cardgen::passwordClasses

namespace cardgen {

// The table of a class. Throws std::invalid_argument for a value that names no class.
[[nodiscard]] const CharacterTable& characterTable(PasswordMode mode);

} // namespace cardgen
