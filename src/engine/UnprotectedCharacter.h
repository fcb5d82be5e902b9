#pragma once

#include "engine/CheckCharacter.h"

#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// The three pieces a card number is joined from, in order.
enum class CardNumberPart { FaceValueCode, BatchCode, RunningNumber };

// "face-value code", "batch code" or "running number".
[[nodiscard]] std::string_view cardNumberPartName(CardNumberPart part) noexcept;

// A character of a card number that a check scheme cannot protect, and where it is.
struct UnprotectedCharacter {
    CardNumberPart part;
    // Its bytes: one, or two for a double-byte GBK character.
    std::string character;
};

// The first character of the card number that the scheme cannot protect, if any.
// sequencePart is the running number as a line writes it.
[[nodiscard]] std::optional<UnprotectedCharacter> findUnprotectedCharacter(CheckScheme scheme,
                                                                           std::string_view faceValueCode,
                                                                           std::string_view batchCode,
                                                                           std::string_view sequencePart);

} // namespace cardgen
