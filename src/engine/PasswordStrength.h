#pragma once

#include "engine/CharacterTable.h"
#include "engine/PasswordMode.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// Characters of a class that share one chance of being drawn.
struct CharacterWeight {
    std::size_t characters;
    double chance; // of each one of them
};

// How hard the passwords of one batch are to guess, judged by their most likely
// value (min-entropy): what an attacker tries first.
struct PasswordStrength {
    std::size_t characters = 0; // in the class
    std::int32_t length = 0;
    double bitsPerCharacter = 0; // -log2 of the most likely character's chance
    double bits = 0;             // the same for the most likely password
    double spaceLog2 = 0;        // log2 of the number of possible passwords
    double expectedRepeats = 0;  // lines whose password an earlier line of the batch already has
    double oneGuessChance = 0;   // that one guess at a known card's password hits: 2^-bits
    std::int32_t lengthFor40Bits = 0;

    static constexpr double kWarningBits = 40;
    [[nodiscard]] bool weak() const noexcept { return bits < kWarningBits; }
};

// Passwords of `length` characters drawn independently with these weights, `count`
// of them in one batch. The weights' chances add up to 1.
[[nodiscard]] PasswordStrength passwordStrength(std::span<const CharacterWeight> weights, std::int32_t length,
                                                std::int64_t count);

// The report for standard error: a heading and one figure a line.
[[nodiscard]] std::string formatStrengthReport(const PasswordStrength& strength, std::int64_t count);

// Each character's chance through a table: its share of the used bytes.
[[nodiscard]] std::vector<CharacterWeight> characterWeights(const CharacterTable& table);

// The figures for a batch of count passwords of the class, with or without its
// look-alikes. Throws std::invalid_argument for a value that names no class.
[[nodiscard]] PasswordStrength classStrength(PasswordMode mode, bool withoutLookalikeCharacters,
                                             std::int32_t length, std::int64_t count);

// Their report, as formatStrengthReport writes it.
[[nodiscard]] std::string strengthReport(PasswordMode mode, bool withoutLookalikeCharacters,
                                         std::int32_t length, std::int64_t count);

} // namespace cardgen
