#pragma once

#include "engine/BatchState.h"
#include "engine/DigitBlock.h"

#include <vector>

namespace cardgen {

// The cards of one batch that are locked on their own, as normalized blocks.
class LockedCards {
public:
    LockedCards() = default;
    explicit LockedCards(std::vector<DigitBlock> blocks) : blocks_(normalizeBlocks(std::move(blocks))) {}

    // Locks the cards; false when every one of them was locked already.
    bool lock(const DigitBlock& cards);
    // Unlocks the cards; false when none of them was locked.
    bool unlock(const DigitBlock& cards);
    [[nodiscard]] bool holds(const DigitBlock& card) const noexcept;
    [[nodiscard]] const std::vector<DigitBlock>& blocks() const noexcept { return blocks_; }

private:
    std::vector<DigitBlock> blocks_;
};

// A run of cards that are in one state.
struct StatePiece {
    DigitBlock cards;
    BatchState state = BatchState::Pending;

    friend bool operator==(const StatePiece&, const StatePiece&) = default;
};

// The state of each of a batch's cards, in the batch's order: the batch's own, but
// locked where its cards are locked while the batch is active.
[[nodiscard]] std::vector<StatePiece> cardStates(const std::vector<DigitBlock>& batch, BatchState state,
                                                 const LockedCards& locked);

} // namespace cardgen
