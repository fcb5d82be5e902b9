/*
 * Splits a class's characters into look-alikes and the rest, and serves look-alike-free tables. A
 * character is dropped when a group that contains it has at least two members in the class. For
 * example, the lower-case letters hold both i and l, so both are dropped, while o stays because
 * the class has neither 0 nor O.
 */
#include "engine/Lookalikes.h"

#include "engine/PasswordClass.h"

#include <algorithm>

namespace cardgen {

namespace {

bool isLookalikeIn(char c, std::string_view classCharacters) {
    return std::any_of(kLookalikeGroups.begin(), kLookalikeGroups.end(), [&](const LookalikeGroup& group) {
        if (group.characters.find(c) == std::string_view::npos) {
            return false;
        }
        const auto held = std::count_if(group.characters.begin(), group.characters.end(), [&](char member) {
            return classCharacters.find(member) != std::string_view::npos;
        });
        // The count includes c itself, so c needs one more group member in the class to be
        // dropped.
        return held >= 2;
    });
}

std::string charactersWhere(std::string_view classCharacters, bool lookalike) {
    std::string kept;
    for (const char c : classCharacters) {
        if (isLookalikeIn(c, classCharacters) == lookalike) {
            kept += c;
        }
    }
    return kept;
}

} // namespace

std::string lookalikesIn(std::string_view classCharacters) {
    return charactersWhere(classCharacters, true);
}

std::string withoutLookalikes(std::string_view classCharacters) {
    return charactersWhere(classCharacters, false);
}

const CharacterTable& lookalikeFreeTable(PasswordMode mode) {
    const auto freeOf = [](PasswordMode m) {
        return CharacterTable::uniform(withoutLookalikes(characterTable(m).characters()));
    };
    // These are built once, on the first call, for every class at the same time.
    static const std::array<CharacterTable, 6> tables{
        freeOf(PasswordMode::Digits),       freeOf(PasswordMode::LowerLetters),
        freeOf(PasswordMode::UpperLetters), freeOf(PasswordMode::MixedCaseLetters),
        freeOf(PasswordMode::DigitsLower),  freeOf(PasswordMode::DigitsUpper),
    };
    // characterTable refuses a value that names no class.
    static_cast<void>(characterTable(mode));
    // The array holds the classes in PasswordMode's value order, so the mode's value is its index.
    return tables[static_cast<std::size_t>(mode)];
}

const CharacterTable& passwordTable(PasswordMode mode, bool withoutLookalikeCharacters) {
    return withoutLookalikeCharacters ? lookalikeFreeTable(mode) : characterTable(mode);
}

} // namespace cardgen
