/*
 * Records card numbers as runs of consecutive running numbers, per prefix and digit width, to
 * catch a card number given twice. The first card is held until the second lets settle decide
 * whether the last character is a check character; after that every card is split and passed to
 * addSplit. addSplit extends the run it touched last in place, and otherwise addSlow finds, starts
 * or joins runs in the map and points the cache at the result. ranges and blocks read the map back
 * out.
 */
#include "engine/CardNumberRanges.h"

#include <limits>

namespace cardgen {

namespace {

constexpr std::size_t kMaxDigits = 18; // 10^18 - 1 + 1 still fits in 64 bits

std::string formatted(std::string_view prefix, std::size_t width, std::uint64_t number, char check) {
    // Width zero means there is no running number, so nothing is printed even for 0; otherwise the
    // digits are zero-padded to width, e.g. prefix "AB", width 5, number 42, check 'x' gives
    // "AB00042x".
    std::string digits = width == 0 ? std::string() : std::to_string(number);
    std::string text(prefix);
    text.append(width - digits.size(), '0');
    text += digits;
    if (check != 0) {
        text += check;
    }
    return text;
}

// Prefix digits and running number make one tail: the run's cards differ only in it.
DigitBlock blockOfRun(std::string_view prefix, std::size_t width, std::uint64_t first, std::uint64_t last) {
    DigitBlock block = blockOfCard(formatted(prefix, width, first, 0));
    block.high = blockOfCard(formatted(prefix, width, last, 0)).high;
    return block;
}

} // namespace

std::optional<CardNumberRanges::Split> CardNumberRanges::split(std::string_view cardNumber,
                                                               bool checkCharacter) noexcept {
    Split part;
    if (checkCharacter) {
        if (cardNumber.empty()) {
            return std::nullopt;
        }
        part.check = cardNumber.back();
        cardNumber.remove_suffix(1);
    }
    std::uint64_t scale = 1;
    // Digits are read from the right, each weighted by the next power of ten: "AB0042" gives
    // number 42, width 4, prefix "AB"; text ending in no digit gives width 0 and all of it as
    // prefix.
    while (part.width < kMaxDigits && part.width < cardNumber.size()) {
        const char c = cardNumber[cardNumber.size() - 1 - part.width];
        if (c < '0' || c > '9') {
            break;
        }
        part.number += static_cast<std::uint64_t>(c - '0') * scale;
        scale *= 10;
        ++part.width;
    }
    part.prefix = cardNumber.substr(0, cardNumber.size() - part.width);
    return part;
}

void CardNumberRanges::settle(std::string_view second) {
    // A check character makes neighbouring card numbers look apart; without their
    // last characters, they follow each other.
    const auto follows = [&](bool checkCharacter) {
        const auto a = split(firstCard_, checkCharacter);
        const auto b = split(second, checkCharacter);
        return a && b && a->width > 0 && a->width == b->width && a->prefix == b->prefix &&
               a->number + 1 == b->number;
    };
    // Equal last characters (numbers that step by ten) are no check characters.
    checkCharacter_ = !follows(false) && follows(true) && firstCard_.back() != second.back();
    settled_ = true;
}

bool CardNumberRanges::add(std::string_view cardNumber) {
    if (!settled_) {
        if (firstCard_.empty() && rangeCount_ == 0) {
            firstCard_.assign(cardNumber);
            return true;
        }
        settle(cardNumber);
        // The held first card is recorded now under the split just chosen, before the second, so
        // two cards that follow end up in one run.
        if (!addSplit(*split(firstCard_, checkCharacter_))) {
            return false;
        }
    }
    const std::optional<Split> part = split(cardNumber, checkCharacter_);
    // With a check character every card number has one; an empty one has none.
    return part ? addSplit(*part) : addSplit(*split(cardNumber, false));
}

bool CardNumberRanges::addSplit(const Split& part) {
    // Fast path for a card that extends the cached run while its successor still lies before the
    // next run: with run 10..14 and the next at 20, 15 is taken here; with the next at 16, 15 goes
    // to addSlow.
    if (haveCurrent_ && part.width == currentWidth_ && part.width > 0 &&
        part.number == current_->second.last + 1 && part.number + 1 < nextFirst_ &&
        part.prefix == currentPrefix_) {
        current_->second.last = part.number;
        current_->second.lastCheck = part.check;
        return true;
    }
    return addSlow(part);
}

bool CardNumberRanges::extendLast(std::uint64_t first, std::uint64_t last, char lastCheck) noexcept {
    // The fast path's bounds, checked for the whole stretch: a run ending at 14 with the next run
    // at 20 accepts 15..18 and refuses 15..19.
    if (!haveCurrent_ || current_->second.last + 1 != first || first > last || last + 1 >= nextFirst_) {
        return false;
    }
    current_->second.last = last;
    current_->second.lastCheck = lastCheck;
    return true;
}

bool CardNumberRanges::addSlow(const Split& part) {
    key_.assign(part.prefix);
    key_ += static_cast<char>(part.width);
    auto prefix = runs_.find(key_);
    if (prefix == runs_.end()) {
        prefix = runs_.emplace(key_, Runs{}).first;
        prefixBytes_ += kPrefixBytes + key_.size();
    }
    Runs& runs = prefix->second;
    const std::uint64_t number = part.number;

    // The run just before upper_bound's result holds the number when its last reaches it, which
    // makes the card a repeat.
    auto next = runs.upper_bound(number);
    if (next != runs.begin() && std::prev(next)->second.last >= number) {
        return false;
    }
    Runs::iterator run;
    if (next != runs.begin() && std::prev(next)->second.last + 1 == number) {
        run = std::prev(next);
        run->second.last = number;
        run->second.lastCheck = part.check;
    } else {
        run = runs.emplace_hint(next, number, Run{number, part.check, part.check});
        ++rangeCount_;
    }
    // When the next run starts one past the number, the two join: 10..14, then 15 with 16..20
    // following, becomes 10..20.
    if (next != runs.end() && next->first == number + 1) {
        run->second.last = next->second.last;
        run->second.lastCheck = next->second.lastCheck;
        next = runs.erase(next);
        --rangeCount_;
    }
    currentPrefix_.assign(part.prefix);
    currentWidth_ = part.width;
    current_ = run;
    nextFirst_ = next != runs.end() ? next->first : std::numeric_limits<std::uint64_t>::max();
    haveCurrent_ = true;
    return true;
}

std::uint64_t CardNumberRanges::rangeCount() {
    // A held first card counts as one run until it is settled.
    return rangeCount_ + (settled_ || firstCard_.empty() ? 0 : 1);
}

std::vector<CardNumberRanges::Range> CardNumberRanges::ranges(std::size_t limit) {
    if (!settled_ && !firstCard_.empty()) {
        // A list of one card.
        return {{firstCard_, firstCard_, 1}};
    }
    std::vector<Range> result;
    for (const auto& [key, runs] : runs_) {
        const std::string_view prefix(key.data(), key.size() - 1);
        const auto width = static_cast<std::size_t>(static_cast<unsigned char>(key.back()));
        for (const auto& [first, run] : runs) {
            // The limit is checked before each push, so a limit of 0 returns nothing.
            if (result.size() == limit) {
                return result;
            }
            result.push_back({formatted(prefix, width, first, run.firstCheck),
                              formatted(prefix, width, run.last, run.lastCheck), run.last - first + 1});
        }
    }
    return result;
}

std::vector<DigitBlock> CardNumberRanges::blocks() const {
    if (!settled_ && !firstCard_.empty()) {
        return {blockOfCard(firstCard_)};
    }
    std::vector<DigitBlock> result;
    for (const auto& [key, runs] : runs_) {
        const std::string_view prefix(key.data(), key.size() - 1);
        const auto width = static_cast<std::size_t>(static_cast<unsigned char>(key.back()));
        for (const auto& [first, run] : runs) {
            result.push_back(blockOfRun(prefix, width, first, run.last));
        }
    }
    return normalizeBlocks(std::move(result));
}

} // namespace cardgen
