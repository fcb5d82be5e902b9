/*
 * Keeps the separately locked cards of one batch as a list of DigitBlocks. lock appends a block
 * and passes the list through normalizeBlocks, and unlock cuts the given cards out of each stored
 * block. holds asks whether one stored block alone contains a card. cardStates walks the stored
 * blocks along each block of a batch and splits it into active and locked pieces, relying on
 * blocks() being in sorted order.
 */
#include "engine/LockedCards.h"

#include <algorithm>

namespace cardgen {

namespace {

bool meet(const DigitBlock& a, const DigitBlock& b) noexcept {
    // Two blocks meet when they share a key and their closed ranges overlap, each starting no
    // later than the other ends.
    return a.sameKey(b) && a.low <= b.high && b.low <= a.high;
}

// The parts of block outside cut, in order.
std::vector<DigitBlock> outside(const DigitBlock& block, const DigitBlock& cut) {
    // A block the cut misses stays whole. A block inside the cut gives no parts, and one that
    // straddles it gives up to two.
    if (!meet(block, cut)) {
        return {block};
    }
    std::vector<DigitBlock> parts;
    if (block.low < cut.low) {
        parts.push_back(DigitBlock{block.stem, block.low, *previousTail(cut.low)});
    }
    if (cut.high < block.high) {
        parts.push_back(DigitBlock{block.stem, *nextTail(cut.high), block.high});
    }
    return parts;
}

} // namespace

bool LockedCards::lock(const DigitBlock& cards) {
    const bool covered = std::any_of(blocks_.begin(), blocks_.end(), [&](const DigitBlock& block) {
        return block.sameKey(cards) && block.low <= cards.low && cards.high <= block.high;
    });
    // Only containment in a single stored block counts as already locked; a partial overlap is
    // still appended.
    if (covered) {
        return false;
    }
    blocks_.push_back(cards);
    blocks_ = normalizeBlocks(std::move(blocks_));
    return true;
}

bool LockedCards::unlock(const DigitBlock& cards) {
    // When nothing meets the cards, blocks_ is left untouched and false is returned.
    if (std::none_of(blocks_.begin(), blocks_.end(), [&](const DigitBlock& block) { return meet(block, cards); })) {
        return false;
    }
    std::vector<DigitBlock> kept;
    for (const DigitBlock& block : blocks_) {
        for (DigitBlock& part : outside(block, cards)) {
            kept.push_back(std::move(part));
        }
    }
    // The kept parts are not passed through normalizeBlocks again.
    blocks_ = std::move(kept);
    return true;
}

bool LockedCards::holds(const DigitBlock& card) const noexcept {
    return std::any_of(blocks_.begin(), blocks_.end(), [&](const DigitBlock& block) {
        return block.sameKey(card) && block.low <= card.low && card.high <= block.high;
    });
}

std::vector<StatePiece> cardStates(const std::vector<DigitBlock>& batch, BatchState state, const LockedCards& locked) {
    std::vector<StatePiece> pieces;
    for (const DigitBlock& block : batch) {
        // Locks only split an active batch; any other state covers each block whole.
        if (state != BatchState::Active) {
            pieces.push_back({block, state});
            continue;
        }
        // The locked blocks are sorted: walk them once along this block.
        std::optional<std::string> cursor = block.low;
        for (const DigitBlock& lock : locked.blocks()) {
            // An empty cursor means the block's end has been reached, so the remaining locks are
            // skipped.
            if (!cursor || !meet(lock, DigitBlock{block.stem, *cursor, block.high})) {
                continue;
            }
            if (*cursor < lock.low) {
                pieces.push_back({DigitBlock{block.stem, *cursor, *previousTail(lock.low)}, BatchState::Active});
            }
            const std::string end = std::min(lock.high, block.high);
            pieces.push_back({DigitBlock{block.stem, std::max(lock.low, *cursor), end}, BatchState::Locked});
            // For block 10..50 and lock 20..30: Active 10..previousTail(20), Locked 20..30, then
            // the cursor moves to nextTail(30) and the final Active piece runs to 50.
            cursor = end == block.high ? std::nullopt : nextTail(end);
        }
        if (cursor) {
            pieces.push_back({DigitBlock{block.stem, *cursor, block.high}, BatchState::Active});
        }
    }
    return pieces;
}

} // namespace cardgen
