#pragma once

#include "engine/CharacterList.h"

#include <algorithm>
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

namespace lookalikes {

[[nodiscard]] constexpr bool isLookalikeIn(char c, std::string_view classCharacters) {
    return std::any_of(kLookalikeGroups.begin(), kLookalikeGroups.end(), [&](const LookalikeGroup& group) {
        if (group.characters.find(c) == std::string_view::npos) {
            return false;
        }
        const auto held = std::count_if(group.characters.begin(), group.characters.end(), [&](char member) {
            return classCharacters.find(member) != std::string_view::npos;
        });
        return held >= 2;
    });
}

template <class Characters>
[[nodiscard]] constexpr Characters charactersWhere(std::string_view classCharacters, bool lookalike) {
    Characters kept;
    for (const char c : classCharacters) {
        if (isLookalikeIn(c, classCharacters) == lookalike) {
            kept += c;
        }
    }
    return kept;
}

} // namespace lookalikes

// The characters of a class that it drops as look-alikes, in the class's order.
[[nodiscard]] inline std::string lookalikesIn(std::string_view classCharacters) {
    return lookalikes::charactersWhere<std::string>(classCharacters, true);
}
// The class without them, in its order.
[[nodiscard]] inline std::string withoutLookalikes(std::string_view classCharacters) {
    return lookalikes::charactersWhere<std::string>(classCharacters, false);
}
// The same at compile time, for a class's characters (256 at most).
[[nodiscard]] constexpr CharacterList lookalikeFreeList(std::string_view classCharacters) {
    return lookalikes::charactersWhere<CharacterList>(classCharacters, false);
}

} // namespace cardgen
