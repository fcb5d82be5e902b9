#pragma once

#include "engine/PasswordClass.h"
#include "verify/ProblemLog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace cardgen {

// Which kinds of characters a password holds: the bits of kCharacterKinds, and
// kOther for a character of none of them.
namespace passwordKinds {
inline constexpr unsigned kOther = 1U << kCharacterKinds.size();

// The kind of every byte: its bit of kCharacterKinds, or kOther.
inline constexpr std::array<unsigned char, 256> kKindOfByte = [] {
    std::array<unsigned char, 256> kinds{};
    for (unsigned byte = 0; byte < kinds.size(); ++byte) {
        const unsigned kind = characterKindOf(static_cast<char>(byte));
        kinds[byte] = static_cast<unsigned char>(kind != 0 ? kind : kOther);
    }
    return kinds;
}();
} // namespace passwordKinds

// Inline: it runs for every line of a list.
[[nodiscard]] inline unsigned passwordKindsOf(std::string_view password) noexcept {
    unsigned kinds = 0;
    for (const char c : password) {
        kinds |= passwordKinds::kKindOfByte[static_cast<unsigned char>(c)];
    }
    return kinds;
}

// Finds the class and length that the passwords of a list share, by majority once
// every line is seen, and the lines that stray from them. Keeps a fixed amount:
// counts, and the first line numbers of each kind of straying.
class PasswordShape {
public:
    static constexpr std::size_t kLengthsTracked = 8;

    // lengthsTracked: how many different lengths are told apart before the rest
    // count as "another"; a part of a list that is absorbed later tracks them all.
    explicit PasswordShape(std::size_t lengthsTracked = kLengthsTracked) : lengthsTracked_(lengthsTracked) {}

    // Notes a password whose characters are all of 0-9, a-x, A-X.
    void add(std::uint64_t line, std::size_t length, unsigned kinds);
    // Takes in what another saw of the lines that follow, its line numbers moved by
    // lineOffset, as if they had been added here one by one. The other must track
    // every length.
    void absorb(const PasswordShape& other, std::uint64_t lineOffset);

    struct Verdict {
        std::optional<PasswordMode> mode; // none when no password was seen
        std::size_t length = 0;
    };
    // The shared class and length; the lines that stray go to problems.
    [[nodiscard]] Verdict finish(ProblemLog& problems) const;

private:
    struct Lines {
        std::uint64_t count = 0;
        std::vector<std::uint64_t> first; // at most ProblemLog::kKept

        void add(std::uint64_t line);
        void absorb(const Lines& other, std::uint64_t lineOffset);
    };
    struct LengthLines {
        std::size_t length = 0;
        Lines lines;
    };

    std::array<Lines, kCharacterKinds.size()> withKind_;
    std::vector<LengthLines> lengths_;
    Lines otherLengths_; // beyond lengthsTracked_ different lengths
    std::size_t lengthsTracked_;
};

} // namespace cardgen
