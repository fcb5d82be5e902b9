#include "verify/PasswordShape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

namespace cardgen {

namespace {

// Below this many expected lines with a kind, chance alone may leave it rare.
constexpr double kMinExpected = 40;

// The class of these kinds; digits when no class is made of them.
PasswordMode modeOf(unsigned kinds) noexcept {
    const PasswordClass* found = classOfKinds(kinds);
    return found != nullptr ? found->mode : PasswordMode::Digits;
}

} // namespace

void PasswordShape::Lines::add(std::uint64_t line) {
    if (first.size() < ProblemLog::kKept) {
        first.push_back(line);
    }
    ++count;
}

void PasswordShape::Lines::absorb(const Lines& other, std::uint64_t lineOffset) {
    for (std::size_t i = 0; i < other.first.size() && first.size() < ProblemLog::kKept; ++i) {
        first.push_back(other.first[i] + lineOffset);
    }
    count += other.count;
}

void PasswordShape::absorb(const PasswordShape& other, std::uint64_t lineOffset) {
    for (std::size_t kind = 0; kind < withKind_.size(); ++kind) {
        withKind_[kind].absorb(other.withKind_[kind], lineOffset);
    }
    // In the order the other met them, as add() would have met them.
    std::vector<std::uint64_t> untracked; // the first lines of each length not told apart
    for (const LengthLines& entry : other.lengths_) {
        const auto same = std::find_if(lengths_.begin(), lengths_.end(),
                                       [&](const LengthLines& mine) { return mine.length == entry.length; });
        if (same != lengths_.end()) {
            same->lines.absorb(entry.lines, lineOffset);
        } else if (lengths_.size() < lengthsTracked_) {
            lengths_.push_back({entry.length, {}});
            lengths_.back().lines.absorb(entry.lines, lineOffset);
        } else {
            untracked.insert(untracked.end(), entry.lines.first.begin(), entry.lines.first.end());
            otherLengths_.count += entry.lines.count;
        }
    }
    std::sort(untracked.begin(), untracked.end());
    for (std::size_t i = 0; i < untracked.size() && otherLengths_.first.size() < ProblemLog::kKept; ++i) {
        otherLengths_.first.push_back(untracked[i] + lineOffset);
    }
}

void PasswordShape::add(std::uint64_t line, std::size_t length, unsigned kinds) {
    for (std::size_t kind = 0; kind < withKind_.size(); ++kind) {
        if ((kinds & (1U << kind)) != 0) {
            withKind_[kind].add(line);
        }
    }
    const auto same = std::find_if(lengths_.begin(), lengths_.end(),
                                   [length](const LengthLines& entry) { return entry.length == length; });
    if (same != lengths_.end()) {
        same->lines.add(line);
    } else if (lengths_.size() < lengthsTracked_) {
        lengths_.push_back({length, {}});
        lengths_.back().lines.add(line);
    } else {
        otherLengths_.add(line);
    }
}

PasswordShape::Verdict PasswordShape::finish(ProblemLog& problems) const {
    Verdict verdict;
    if (lengths_.empty()) {
        return verdict;
    }
    const auto most = std::max_element(lengths_.begin(), lengths_.end(), [](const auto& a, const auto& b) {
        return a.lines.count < b.lines.count;
    });
    verdict.length = most->length;
    std::uint64_t passwords = otherLengths_.count;
    for (const LengthLines& entry : lengths_) {
        passwords += entry.lines.count;
    }

    unsigned kinds = 0;
    for (std::size_t kind = 0; kind < withKind_.size(); ++kind) {
        kinds |= withKind_[kind].count > 0 ? 1U << kind : 0U;
    }
    const auto stray = [&](std::size_t kind) {
        kinds &= ~(1U << kind);
        const Lines& strayLines = withKind_[kind];
        for (const std::uint64_t line : strayLines.first) {
            problems.add(ProblemFile::List, line, [&] {
                return "the password has " + std::string(kCharacterKinds[kind].name) +
                       ", unlike the other lines";
            });
        }
        problems.countMore(strayLines.count - strayLines.first.size());
    };
    // Kinds that no class holds together (digits, lower and upper case): the kind on
    // the fewest lines is the one that strays.
    if (classOfKinds(kinds) == nullptr) {
        std::size_t fewest = withKind_.size();
        for (std::size_t kind = 0; kind < withKind_.size(); ++kind) {
            if ((kinds & (1U << kind)) != 0 &&
                (fewest == withKind_.size() || withKind_[kind].count < withKind_[fewest].count)) {
                fewest = kind;
            }
        }
        stray(fewest);
    }
    // In a class of two kinds each kind is drawn for half the characters (the class
    // tables give each half the bytes), so nearly
    // every password of some length holds both. A kind found on far fewer lines than
    // that was not drawn from the class: a digits list with one "A" in it is no
    // digits-and-upper-case list.
    if (std::popcount(kinds) == 2) {
        const double expectedShare = 1.0 - std::pow(0.5, static_cast<double>(verdict.length));
        const double expected = expectedShare * static_cast<double>(passwords);
        for (std::size_t kind = 0; kind < withKind_.size(); ++kind) {
            if ((kinds & (1U << kind)) != 0 && expected >= kMinExpected &&
                static_cast<double>(withKind_[kind].count) < expected / 10) {
                stray(kind);
                break;
            }
        }
    }
    verdict.mode = modeOf(kinds);

    const std::string usual = std::to_string(verdict.length);
    const auto reportLines = [&](const Lines& lines, const std::string& what) {
        for (const std::uint64_t line : lines.first) {
            problems.add(ProblemFile::List, line, [&] {
                return "the password has " + what + " characters; most lines have " + usual;
            });
        }
        problems.countMore(lines.count - lines.first.size());
    };
    for (const LengthLines& entry : lengths_) {
        if (&entry != &*most) {
            reportLines(entry.lines, std::to_string(entry.length));
        }
    }
    reportLines(otherLengths_, "another number of");
    return verdict;
}

} // namespace cardgen
