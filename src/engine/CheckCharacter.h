#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// The check character schemes a card number can carry.
enum class CheckScheme {
    // ISO/IEC 7064 MOD 37,36: digits and letters (a letter counts as its capital);
    // the check character is a digit or a capital letter.
    Iso7064Mod37_36,
    // Luhn's doubling scheme over digits; a decimal check digit.
    Luhn,
    // Damm's quasigroup scheme over digits; a decimal check digit.
    Damm,
};

// "iso7064", "luhn" or "damm": the names the command line takes and the register keeps.
[[nodiscard]] std::string_view checkSchemeName(CheckScheme scheme) noexcept;
// The scheme a name stands for; nothing for a name of no scheme.
[[nodiscard]] std::optional<CheckScheme> checkSchemeNamed(std::string_view name) noexcept;

// Whether the scheme can protect this byte.
[[nodiscard]] bool protects(CheckScheme scheme, char byte) noexcept;

// The check character to append to payload. Throws std::invalid_argument for an
// empty payload or a byte the scheme cannot protect.
[[nodiscard]] char checkCharacter(CheckScheme scheme, std::string_view payload);

// Whether the last character of code is the check character of the ones before it.
[[nodiscard]] bool hasValidCheckCharacter(CheckScheme scheme, std::string_view code) noexcept;

// checkCharacter for a run of payloads that share a fixed prefix and mostly differ
// in their last character only, as running card numbers do: the state over the
// rest is kept and reused.
class CheckCharacterCache {
public:
    // Throws as checkCharacter does for a byte of the prefix that the scheme cannot protect.
    CheckCharacterCache(CheckScheme scheme, std::string_view fixedPrefix);

    // checkCharacter of the prefix followed by rest, with its errors.
    [[nodiscard]] char of(std::string_view rest) {
        // Inline for the common line: the same head, a protected last byte.
        if (row_ != nullptr && !rest.empty() && sameHead(rest)) {
            if (const char check = (*row_)[static_cast<unsigned char>(rest.back())]; check != '\0') {
                return check;
            }
        }
        return recompute(rest);
    }

private:
    [[nodiscard]] bool sameHead(std::string_view rest) const noexcept {
        if (rest.size() - 1 != restHead_.size()) {
            return false;
        }
        // A running number's head is a few bytes: a plain loop beats a call to memcmp.
        for (std::size_t i = 0; i < restHead_.size(); ++i) {
            if (rest[i] != restHead_[i]) {
                return false;
            }
        }
        return true;
    }
    char recompute(std::string_view rest);

    CheckScheme scheme_;
    std::string prefix_;
    std::array<std::uint8_t, 2> prefixState_{}; // by the parity of the rest's length
    std::string restHead_;                      // the rest but its last character, as last seen
    // The check character for each last byte after restHead_; null before the first rest.
    const std::array<char, 256>* row_ = nullptr;
};

} // namespace cardgen
