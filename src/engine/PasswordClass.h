#pragma once

#include "engine/CharacterTable.h"
#include "engine/Lookalikes.h"
#include "engine/PasswordMode.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The characters the classes are made of, and the byte split of their tables.
namespace cardgen::passwordClasses {

inline constexpr std::string_view kDigits = "0123456789";
// Letters stop at "x".
inline constexpr std::string_view kMixed = "abcdefghijklmnopqrstuvwxABCDEFGHIJKLMNOPQRSTUVWX";
inline constexpr std::string_view kLower = kMixed.substr(0, kMixed.size() / 2);
inline constexpr std::string_view kUpper = kMixed.substr(kMixed.size() / 2);

// A multiple of 10, 24 and 48, and each half of it a multiple of 10 and 24, so that
// every class splits it evenly; 16 of 256 bytes are dropped.
inline constexpr unsigned kUsedBytes = 240;
inline constexpr unsigned kHalf = kUsedBytes / 2;

} // namespace cardgen::passwordClasses

namespace cardgen {

// The kinds of character a class is made of; a set of kinds is a bit mask, bit i
// for kCharacterKinds[i].
struct CharacterKind {
    std::string_view characters;
    std::string_view name;
};

inline constexpr std::array<CharacterKind, 3> kCharacterKinds{{
    {passwordClasses::kDigits, "digits"},
    {passwordClasses::kLower, "lower-case letters"},
    {passwordClasses::kUpper, "upper-case letters"},
}};

// The kind bit of a character; 0 for one of no kind.
[[nodiscard]] constexpr unsigned characterKindOf(char c) noexcept {
    for (std::size_t kind = 0; kind < kCharacterKinds.size(); ++kind) {
        if (kCharacterKinds[kind].characters.find(c) != std::string_view::npos) {
            return 1U << kind;
        }
    }
    return 0;
}

// One password class: what the command line calls it, what it draws and how likely
// each character is. A password place draws one byte through the table.
struct PasswordClass {
    constexpr PasswordClass(PasswordMode classMode, std::string_view className,
                            std::string_view classDescription, CharacterTable classTable)
        : mode(classMode), name(className), description(classDescription), table(classTable),
          lookalikeFree(CharacterTable::uniform(lookalikeFreeList(classTable.characterList().view()).view())),
          kinds(kindsOf(classTable)) {}

    // Its characters, in byte order.
    [[nodiscard]] std::string characters() const { return table.characters(); }

    PasswordMode mode;
    std::string_view name;        // as the command line takes it and the register keeps it
    std::string_view description; // its characters as ranges, for the help
    CharacterTable table;
    // Without its look-alikes, every character left as likely as the next.
    CharacterTable lookalikeFree;
    unsigned kinds; // of kCharacterKinds

private:
    static constexpr unsigned kindsOf(const CharacterTable& characterTable) {
        unsigned found = 0;
        const CharacterList characters = characterTable.characterList();
        for (const char c : characters.view()) {
            found |= characterKindOf(c);
        }
        return found;
    }
};

// The classes in PasswordMode's order. The weights are those of the classic draw:
// one digit in 10, one letter in 24, one mixed-case letter in 48, and in the
// digit-and-letter classes a coin for the kind, then 1/10 per digit or 1/24 per
// letter (half the bytes to the digits, half to the letters).
inline constexpr std::array<PasswordClass, 6> kPasswordClasses{{
    {PasswordMode::Digits, "digits", "0-9",
     CharacterTable{{passwordClasses::kDigits, passwordClasses::kUsedBytes}}},
    {PasswordMode::LowerLetters, "lower", "a-x",
     CharacterTable{{passwordClasses::kLower, passwordClasses::kUsedBytes}}},
    {PasswordMode::UpperLetters, "upper", "A-X",
     CharacterTable{{passwordClasses::kUpper, passwordClasses::kUsedBytes}}},
    {PasswordMode::MixedCaseLetters, "mixed", "a-x and A-X",
     CharacterTable{{passwordClasses::kMixed, passwordClasses::kUsedBytes}}},
    {PasswordMode::DigitsLower, "digits-lower", "0-9 and a-x",
     CharacterTable{{passwordClasses::kDigits, passwordClasses::kHalf},
                    {passwordClasses::kLower, passwordClasses::kHalf}}},
    {PasswordMode::DigitsUpper, "digits-upper", "0-9 and A-X",
     CharacterTable{{passwordClasses::kDigits, passwordClasses::kHalf},
                    {passwordClasses::kUpper, passwordClasses::kHalf}}},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < kPasswordClasses.size(); ++i) {
            if (static_cast<std::size_t>(kPasswordClasses[i].mode) != i) {
                return false;
            }
        }
        return true;
    }(),
    "a class's row is found by its mode's value");

// The row of a class. Throws std::invalid_argument for a value that names no class.
[[nodiscard]] const PasswordClass& passwordClass(PasswordMode mode);

// Its table. Throws std::invalid_argument for a value that names no class.
[[nodiscard]] inline const CharacterTable& characterTable(PasswordMode mode) {
    return passwordClass(mode).table;
}
// Its look-alike-free table. Throws std::invalid_argument for a value that names no class.
[[nodiscard]] inline const CharacterTable& lookalikeFreeTable(PasswordMode mode) {
    return passwordClass(mode).lookalikeFree;
}
// The table a batch draws from: the class's own or its look-alike-free one.
[[nodiscard]] inline const CharacterTable& passwordTable(PasswordMode mode, bool withoutLookalikeCharacters) {
    const PasswordClass& row = passwordClass(mode);
    return withoutLookalikeCharacters ? row.lookalikeFree : row.table;
}

// "digits" to "digits-upper"; "unknown" for a value that names no class.
[[nodiscard]] constexpr std::string_view modeName(PasswordMode mode) noexcept {
    for (const PasswordClass& row : kPasswordClasses) {
        if (row.mode == mode) {
            return row.name;
        }
    }
    return "unknown";
}

// The class a name stands for; nothing for a name of no class.
[[nodiscard]] constexpr std::optional<PasswordMode> modeNamed(std::string_view name) noexcept {
    for (const PasswordClass& row : kPasswordClasses) {
        if (row.name == name) {
            return row.mode;
        }
    }
    return std::nullopt;
}

// The class made of exactly these kinds of character; none when no class is.
[[nodiscard]] constexpr const PasswordClass* classOfKinds(unsigned kinds) noexcept {
    for (const PasswordClass& row : kPasswordClasses) {
        if (row.kinds == kinds) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace cardgen
