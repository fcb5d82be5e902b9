/*
 * Builds a throwaway CardPainter for a batch and asks it about the font, then the layout, then the
 * Code 128 symbols of a few card numbers. It returns the first problem found.
 */
#include "sheets/SheetCheck.h"

#include "engine/CardNumber.h"
#include "sheets/CardPainter.h"

#include <algorithm>
#include <vector>

namespace cardgen {

namespace {

// The first and the last card number, and where a check character may be a digit
// or a letter, each of them with either.
std::vector<std::string> telltaleCardNumbers(const BatchDescription& batch) {
    std::vector<std::string> result;
    // Sequence 1 and the last one. With a count of 1, the same card number is checked twice.
    for (const std::int32_t line : {1, batch.count}) {
        std::string card(
            composeCardNumber(batch.faceValueCode, batch.batchCode, batch.sequenceText, line).bytes());
        if (batch.checkScheme) {
            card += checkCharacter(*batch.checkScheme, card);
        }
        result.push_back(card);
        // Two more copies end in '0' and 'A', so a batch of 500 gives six card numbers to check.
        if (batch.checkScheme == CheckScheme::Iso7064Mod37_36) {
            for (const char kind : {'0', 'A'}) {
                result.push_back(card);
                result.back().back() = kind;
            }
        }
    }
    return result;
}

} // namespace

SheetCheck checkSheet(const BatchDescription& batch, const SheetSettings& settings) {
    std::vector<std::string> cards;
    // With no cards, the card length stays 0 and only the font and layout are checked.
    if (batch.count > 0) {
        cards = telltaleCardNumbers(batch);
    }
    std::size_t cardChars = 0;
    for (const std::string& card : cards) {
        cardChars = std::max(cardChars, card.size());
    }
    CardPainter painter(settings, cardChars, static_cast<std::size_t>(batch.passwordLength));
    // A missing font goes in missing; every later problem goes in badInput.
    if (std::string missing = painter.fontProblem(); !missing.empty()) {
        return {{}, std::move(missing)};
    }
    if (std::string problem = painter.layoutProblem(); !problem.empty()) {
        return {std::move(problem), {}};
    }
    for (const std::string& card : cards) {
        if (std::string problem = painter.barcodeProblem(card); !problem.empty()) {
            return {std::move(problem), {}};
        }
    }
    return {};
}

} // namespace cardgen
