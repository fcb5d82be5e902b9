#include "register/ListScan.h"

namespace cardgen {

namespace {

std::string_view cardOfLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::size_t gap = line.rfind("  ");
    return gap == std::string_view::npos ? line : line.substr(0, gap);
}

} // namespace

ScannedList scanList(std::string_view bytes) {
    ScannedList list;
    std::vector<DigitBlock> blocks;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const std::string_view card = cardOfLine(line);
        if (card.empty()) {
            continue;
        }
        ++list.lines;
        DigitBlock block = blockOfCard(card);
        if (!blocks.empty() && blocks.back().sameKey(block) && nextTail(blocks.back().high) == block.low) {
            blocks.back().high = std::move(block.high);
        } else {
            blocks.push_back(std::move(block));
        }
    }
    list.blocks = normalizeBlocks(std::move(blocks));
    return list;
}

} // namespace cardgen
