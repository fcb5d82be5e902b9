#pragma once

#include "engine/CardNumberRanges.h"
#include "engine/PasswordMode.h"
#include "files/HashKey.h"
#include "files/ListLayout.h"
#include "verify/LineReader.h"
#include "verify/ProblemLog.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cardgen {

struct VerifyInput {
    int listFd = -1;
    // The list's size in bytes when known, to size the password table; else 0.
    std::uint64_t listBytes = 0;
    // A hash file to check against the list, with its key.
    int hashFd = -1;
    const HashKey* key = nullptr;
    // The most memory the checks for repeats may take, half for the card numbers and
    // half for the passwords; past its half, each check stops and says so.
    std::uint64_t memoryLimit = std::uint64_t{4} << 30;
    const volatile std::sig_atomic_t* stop = nullptr;
    // Shown every byte of the list as it is read.
    std::function<void(std::string_view)> onRead;
    // Report every card number as digit blocks, not only the first few ranges.
    bool everyBlock = false;
    // Threads that check blocks of lines at once (at most 16); 0 for one per core
    // this process may run on.
    std::size_t threads = 0;
    // Told the lines of the list checked so far and their bytes, once per block read.
    std::function<void(std::uint64_t lines, std::uint64_t bytes)> progress;
};

enum class CardEncoding { Ascii, Gbk, Utf8 };

struct VerifyReport {
    // The list is a hash file: nothing else was checked.
    bool isHashFile = false;
    bool stopped = false;
    ListFormat format = ListFormat::Txt;
    LineEndKind lineEnd = LineEndKind::CrLf;
    CardEncoding encoding = CardEncoding::Ascii;
    std::uint64_t lines = 0;
    std::uint64_t cards = 0;
    std::vector<CardNumberRanges::Range> ranges; // the first kRangesShown
    std::uint64_t rangeCount = 0;
    // Card numbers were checked for repeats (and form the ranges) up to this line only:
    // the rest did not fit in memory. 0 when all were.
    std::uint64_t cardsCheckedUpTo = 0;
    // When asked for: every card number in the list's own bytes, without its check character.
    std::vector<DigitBlock> blocks;
    bool checkCharacter = false; // the card numbers end in a check character
    std::optional<PasswordMode> passwordMode;
    std::size_t passwordLength = 0;
    std::optional<std::uint64_t> repeatedPasswords; // none when memory ran short
    bool hashesChecked = false;
    std::uint64_t hashLines = 0;
    std::uint64_t hashesMatched = 0;
    std::vector<Problem> problems; // the first ProblemLog::kKept
    std::uint64_t problemCount = 0;

    static constexpr std::size_t kRangesShown = 10;

    [[nodiscard]] bool clean() const noexcept { return problemCount == 0 && !isHashFile && !stopped; }
};

// Reads a list in any of its formats once, from start to end, and checks it. Memory
// stays fixed apart from the checks for repeated card numbers and passwords.
[[nodiscard]] VerifyReport verifyList(const VerifyInput& input);

} // namespace cardgen
