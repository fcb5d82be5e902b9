#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// Whether the scheme can protect this byte.
[[nodiscard]] bool protects(CheckScheme scheme, char byte) noexcept;

// The check character to append to payload. Throws std::invalid_argument for an
// empty payload or a byte the scheme cannot protect.
[[nodiscard]] char checkCharacter(CheckScheme scheme, std::string_view payload);

// Whether the last character of code is the check character of the ones before it.
[[nodiscard]] bool hasValidCheckCharacter(CheckScheme scheme, std::string_view code) noexcept;

// checkCharacter for a run of payloads that mostly differ in their last character
// only, as running card numbers do: the state over the rest is kept and reused.
class CheckCharacterCache {
public:
    explicit CheckCharacterCache(CheckScheme scheme) noexcept : scheme_(scheme) {}

    // Same result and errors as checkCharacter.
    [[nodiscard]] char of(std::string_view payload);

private:
    CheckScheme scheme_;
    std::string head_; // payload but its last character, as last seen
    bool known_ = false;
    std::uint8_t state_ = 0; // the scheme's state after head_
};

} // namespace cardgen
