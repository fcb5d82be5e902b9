#pragma once

#include "engine/PasswordMode.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace cardgen {

// The classes by the names the command line takes and the register keeps.
inline constexpr std::array<std::pair<std::string_view, PasswordMode>, 6> kPasswordModeNames{{
    {"digits", PasswordMode::Digits},
    {"lower", PasswordMode::LowerLetters},
    {"upper", PasswordMode::UpperLetters},
    {"mixed", PasswordMode::MixedCaseLetters},
    {"digits-lower", PasswordMode::DigitsLower},
    {"digits-upper", PasswordMode::DigitsUpper},
}};

// "digits" to "digits-upper"; "unknown" for a value that names no class.
[[nodiscard]] constexpr std::string_view modeName(PasswordMode mode) noexcept {
    for (const auto& [name, value] : kPasswordModeNames) {
        if (value == mode) {
            return name;
        }
    }
    return "unknown";
}

// The class a name stands for; nothing for a name of no class.
[[nodiscard]] constexpr std::optional<PasswordMode> modeNamed(std::string_view name) noexcept {
    for (const auto& [known, mode] : kPasswordModeNames) {
        if (known == name) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace cardgen
