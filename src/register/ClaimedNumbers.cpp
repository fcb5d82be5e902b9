/*
 * Maps between the card numbers a batch writes and the block it claims in the register; with a
 * check scheme, the claim widens by one digit.
 */
#include "register/ClaimedNumbers.h"

#include "engine/CheckCharacter.h"

#include <stdexcept>

namespace cardgen {

DigitBlock claimedBlock(const DigitBlock& made, const std::string& checkScheme) {
    if (checkScheme.empty()) {
        return made;
    }
    // For example, low "1200" and high "1299" become "12000" and "12999", every number with one
    // more digit after the running number.
    return DigitBlock{made.stem, made.low + "0", made.high + "9"};
}

std::string writtenCard(const std::string& claimedCard, const std::string& checkScheme) {
    const std::optional<CheckScheme> scheme = checkSchemeNamed(checkScheme);
    if (!scheme || claimedCard.size() < 2) {
        return claimedCard;
    }
    const std::string payload = claimedCard.substr(0, claimedCard.size() - 1);
    try {
        return payload + checkCharacter(*scheme, payload);
    } catch (const std::invalid_argument&) {
        return claimedCard; // a batch of an earlier cardgen that its scheme could not protect
    }
}

} // namespace cardgen
