#pragma once

#include "engine/DigitBlock.h"

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace cardgen {

// Every card number the blocks hold, one by one: the plain answer to check blocks against.
inline std::set<std::string> cardsOfBlocks(const std::vector<DigitBlock>& blocks) {
    std::set<std::string> cards;
    for (const DigitBlock& block : blocks) {
        for (std::optional<std::string> tail = block.low; tail && *tail <= block.high; tail = nextTail(*tail)) {
            cards.insert(block.stem + *tail);
        }
    }
    return cards;
}

inline void PrintTo(const DigitBlock& block, std::ostream* out) {
    *out << block.stem << "[" << block.low << ".." << block.high << "]";
}

} // namespace cardgen
