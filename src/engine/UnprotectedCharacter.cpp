/*
 * Names the three parts a card number is joined from. It also scans them in the order face-value
 * code, batch code, running number for the first byte that a check scheme cannot protect, and
 * reports that part and the character that byte starts.
 */
#include "engine/UnprotectedCharacter.h"

#include <array>
#include <utility>

namespace cardgen {

std::string_view cardNumberPartName(CardNumberPart part) noexcept {
    switch (part) {
    case CardNumberPart::FaceValueCode:
        return "face-value code";
    case CardNumberPart::BatchCode:
        return "batch code";
    case CardNumberPart::RunningNumber:
        return "running number";
    }
    // Reached only for a value that is none of the three enumerators.
    return "card number";
}

std::optional<UnprotectedCharacter> findUnprotectedCharacter(CheckScheme scheme,
                                                             std::string_view faceValueCode,
                                                             std::string_view batchCode,
                                                             std::string_view sequencePart) {
    const std::array<std::pair<CardNumberPart, std::string_view>, 3> parts{{
        {CardNumberPart::FaceValueCode, faceValueCode},
        {CardNumberPart::BatchCode, batchCode},
        {CardNumberPart::RunningNumber, sequencePart},
    }};
    for (const auto& [part, text] : parts) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!protects(scheme, text[i])) {
                // A byte with the high bit set starts a two-byte GBK character.
                const bool doubleByte =
                    (static_cast<unsigned char>(text[i]) & 0x80) != 0 && i + 1 < text.size();
                return UnprotectedCharacter{part, std::string(text.substr(i, doubleByte ? 2 : 1))};
            }
        }
    }
    // Every byte is protected, which includes the case where all three parts are empty.
    return std::nullopt;
}

} // namespace cardgen
