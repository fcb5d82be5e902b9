#pragma once

#include "engine/CharacterTable.h"
#include "engine/PasswordMode.h"

#include <array>
#include <string>
#include <string_view>

namespace cardgen {

// Characters that a reader mistakes for one another on a printed card. A character
// class drops every member of a group of which it holds two or more, so that what
// is left can be read back without a doubt; a class with no such pair keeps all.
struct LookalikeGroup {
    std::string_view characters;
    std::string_view reason;
};

inline constexpr std::array<LookalikeGroup, 9> kLookalikeGroups{{
    {"0Oo", "zero and the letter o are one oval in most typefaces, o and O differ only in size"},
    {"1Iil", "one upright stroke: 1 and I lose their serifs, l looks like both, i once its dot is faint"},
    {"5S", "5 and S differ only by one corner"},
    {"8B", "8 and B differ only by B's straight back"},
    {"cC", "the same shape in two sizes"},
    {"sS", "the same shape in two sizes"},
    {"vV", "the same shape in two sizes"},
    {"wW", "the same shape in two sizes"},
    {"xX", "the same shape in two sizes"},
    // 2 and Z would be a pair, but no class holds a Z: the letters stop at x.
}};

// The characters of a class that it drops as look-alikes, in the class's order.
[[nodiscard]] std::string lookalikesIn(std::string_view classCharacters);
// The class without them, in its order.
[[nodiscard]] std::string withoutLookalikes(std::string_view classCharacters);

// A class without its look-alikes, every character left as likely as the next.
// Throws std::invalid_argument for a value that names no class.
[[nodiscard]] const CharacterTable& lookalikeFreeTable(PasswordMode mode);
// The table a batch draws from: the class's own or its look-alike-free one.
[[nodiscard]] const CharacterTable& passwordTable(PasswordMode mode, bool withoutLookalikeCharacters);

} // namespace cardgen
