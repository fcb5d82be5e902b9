#include "register/ListScan.h"

#include "engine/CardNumberRanges.h"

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
    // The window writes no check characters: a last letter is part of the card number.
    CardNumberRanges cards(CardNumberRanges::CheckCharacters::Never);
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const std::string_view card = cardOfLine(line);
        if (card.empty()) {
            continue;
        }
        ++list.lines;
        (void)cards.add(card); // a card given twice is held once
    }
    list.blocks = cards.blocks();
    return list;
}

} // namespace cardgen
