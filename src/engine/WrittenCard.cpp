/*
 * Converts a card number to its written form and back. A check character is added, or verified and
 * stripped, only when the scheme name is recognised.
 */
#include "engine/WrittenCard.h"

#include "engine/CheckCharacter.h"

namespace cardgen {

std::string cardAsWritten(std::string_view card, std::string_view checkScheme) {
    std::string written(card);
    // An unrecognised scheme name, such as the empty one, leaves the card unchanged.
    if (const std::optional<CheckScheme> scheme = checkSchemeNamed(checkScheme)) {
        written += checkCharacter(*scheme, card);
    }
    return written;
}

std::optional<DigitBlock> cardOfWritten(std::string_view written, std::string_view checkScheme) {
    std::string_view card = written;
    if (const std::optional<CheckScheme> scheme = checkSchemeNamed(checkScheme)) {
        // With a scheme, the text needs at least one card byte plus the check character.
        if (written.size() < 2 || !hasValidCheckCharacter(*scheme, written)) {
            return std::nullopt;
        }
        card.remove_suffix(1);
    }
    DigitBlock block = blockOfCard(card);
    // A card with no running-number digits stands for no card.
    if (block.digits() == 0) {
        return std::nullopt;
    }
    return block;
}

} // namespace cardgen
