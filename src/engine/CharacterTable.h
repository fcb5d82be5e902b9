#pragma once

#include "engine/CharacterList.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cardgen {

// `bytes` consecutive byte values, handed out to `characters` in turn: each of them
// gets bytes / characters.size() values when the count divides evenly.
struct CharacterRun {
    std::string_view characters;
    unsigned bytes = 0;
};

// What one random byte becomes in a password. Runs take the byte values from 0 up,
// one after another; a byte past the last run is dropped and the next one taken, so
// a character's chance is its share of the used bytes.
class CharacterTable {
public:
    static constexpr unsigned kByteValues = 256;

    // Throws std::invalid_argument for runs beyond 256 bytes, a run without
    // characters or one whose characters do not divide its bytes, or a NUL character.
    constexpr CharacterTable(std::initializer_list<CharacterRun> runs) {
        for (const CharacterRun& run : runs) {
            if (run.characters.empty() || run.bytes % run.characters.size() != 0 ||
                run.bytes > kByteValues - used_) {
                throw std::invalid_argument("CharacterTable: a run does not fit the byte range evenly.");
            }
            for (unsigned i = 0; i < run.bytes; ++i) {
                const char c = run.characters[i % run.characters.size()];
                if (c == '\0') {
                    throw std::invalid_argument("CharacterTable: NUL marks a dropped byte.");
                }
                characters_[used_ + i] = c;
            }
            used_ += run.bytes;
        }
    }

    // Every character as likely as the next: the byte values that do not divide
    // evenly among them are dropped.
    [[nodiscard]] static constexpr CharacterTable uniform(std::string_view characters) {
        const auto count = static_cast<unsigned>(characters.size());
        return CharacterTable{{characters, count == 0 ? 1 : kByteValues - kByteValues % count}};
    }

    // The character of a byte, or '\0' for a dropped byte.
    [[nodiscard]] constexpr char operator[](unsigned char byte) const noexcept { return characters_[byte]; }
    // Bytes below this give characters.
    [[nodiscard]] constexpr unsigned usedBytes() const noexcept { return used_; }
    // The different characters a password place can hold, in byte order.
    [[nodiscard]] std::string characters() const { return std::string(characterList().view()); }
    [[nodiscard]] constexpr CharacterList characterList() const {
        std::array<bool, kByteValues> seen{};
        CharacterList result;
        for (unsigned byte = 0; byte < used_; ++byte) {
            const auto index = static_cast<unsigned char>(characters_[byte]);
            if (!seen[index]) {
                result += characters_[byte];
            }
            seen[index] = true;
        }
        return result;
    }

private:
    std::array<char, kByteValues> characters_{};
    unsigned used_ = 0;
};

} // namespace cardgen
