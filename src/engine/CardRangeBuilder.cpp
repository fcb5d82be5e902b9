/*
 * Builds ranges from card numbers added in order: a card equal to the one after the previous card
 * extends the last block, and any other card opens a new block. ranges() merges all blocks on
 * request.
 */
#include "engine/CardRangeBuilder.h"

namespace cardgen {

namespace {

// The same digits plus one, in place; false past 9…9.
bool increment(std::string& card, std::size_t digitsFrom) noexcept {
    for (std::size_t i = card.size(); i > digitsFrom; --i) {
        char& digit = card[i - 1];
        if (digit != '9') {
            ++digit;
            return true;
        }
        digit = '0';
    }
    return false;
}

} // namespace

void CardRangeBuilder::add(std::string_view card) {
    // Example: after "X0009", next_ is "X0010", so adding "X0010" raises that block's high instead
    // of opening a new block.
    if (!next_.empty() && card == next_) {
        DigitBlock& last = blocks_.back();
        last.high.assign(card.substr(last.stem.size()));
    } else {
        blocks_.push_back(blockOfCard(card));
        next_.assign(card);
    }
    const DigitBlock& last = blocks_.back();
    if (last.digits() == 0 || !increment(next_, last.stem.size())) {
        next_.clear();
    }
}

std::vector<DigitBlock> CardRangeBuilder::ranges() const {
    return normalizeBlocks(blocks_);
}

} // namespace cardgen
