#pragma once

#include "engine/CardNumberRanges.h"
#include "files/CardHasher.h"
#include "files/ListLayout.h"
#include "verify/LineReader.h"
#include "verify/ListLineParser.h"
#include "verify/PasswordShape.h"
#include "verify/RepeatedPasswords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// What a block of a list's lines holds, checked on a thread of its own, for the
// reading thread to take in order. Line numbers count from 1 at the block's first
// line. The usual line is told by what it adds (a card number that continues a
// run); every other line (with a problem, a card number that is not printable
// ASCII, a line end unlike line 1's) is named, for the reading thread to check in
// full, since what it says may hang on the lines before it.
struct ListBlockFacts {
    struct Item {
        enum class Kind { Run, Line } kind = Kind::Run;
        std::uint32_t line = 0;   // the first line of a run, or the line
        std::uint32_t offset = 0; // where that line starts in the block
        // A run: `count` usual lines in a row; their card numbers go from first to
        // last in one prefix and width (unless the card numbers are not checked).
        std::uint32_t count = 0;
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        char lastCheck = 0;
        // A line: as LineReader hands it out.
        std::uint32_t length = 0;
        LineEndKind end = LineEndKind::Lf;
        bool cut = false;
    };

    std::uint32_t lines = 0;
    std::vector<Item> items;
    // With a key: the MAC of each line of the runs, in order.
    std::vector<CardHasher::Mac> macs;
    // The passwords of every line that has one of 0-9, a-x, A-X; they went to the
    // count of repeats too.
    PasswordShape shape{static_cast<std::size_t>(-1)};
};

// What the lines before a block settled.
struct ListBlockRules {
    ListFormat format = ListFormat::Txt;
    LineEndKind lineEnd = LineEndKind::CrLf;
    bool checkCharacter = false;
    // With a hash file: the key whose MAC of each usual line is made.
    const HashKey* key = nullptr;
};

// Checks blocks of lines; one per thread.
class ListBlockChecker {
public:
    ListBlockChecker(const ListBlockRules& rules, RepeatedPasswords::Collector& passwords);

    void check(std::string_view bytes, ListBlockFacts& facts);

private:
    ListBlockRules rules_;
    ListLineParser parser_;
    RepeatedPasswords::Collector& passwords_;
    std::optional<CardHasher> hasher_;
    // Whether the card number is the one that continues the run being made.
    [[nodiscard]] bool continuesRun(std::string_view card) const noexcept;

    // The card number (without its check character) that continues the run.
    std::string nextCard_;
};

// A block's line as LineReader would hand it out, from its item.
[[nodiscard]] LineReader::Line lineOfItem(std::string_view bytes, const ListBlockFacts::Item& item,
                                          std::uint64_t number) noexcept;

} // namespace cardgen
