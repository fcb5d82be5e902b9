#pragma once

#include "engine/CheckCharacter.h"
#include "text/TextValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// What --no-lookalikes, --check-char and --report ask for.
struct ReadabilityOptions {
    bool noLookalikes = false;
    std::optional<CheckScheme> checkScheme;
    // The strength report even when standard error is no terminal.
    bool report = false;
};

// One of these options as the command line spells it.
struct ReadabilityOption {
    std::string_view name;
    bool takesValue;
};

// The option called name, or null when it is none of these.
[[nodiscard]] const ReadabilityOption* findReadabilityOption(std::string_view name) noexcept;

// Sets what the option asks for; gives the problem in one line, empty when none.
// value is present exactly when the option takes one.
[[nodiscard]] std::string applyReadabilityOption(const ReadabilityOption& option,
                                                 std::optional<std::string_view> value,
                                                 ReadabilityOptions& target);

// Why the check character cannot protect the batch's card numbers (a character
// of a part the scheme does not take), in one line; empty when it can or none is asked.
[[nodiscard]] std::string checkCharacterRefusal(const ReadabilityOptions& options,
                                                const TextValue& faceValueCode, const TextValue& batchCode,
                                                const TextValue& sequenceText);

// "iso7064", "luhn" or "damm".
[[nodiscard]] std::string_view checkSchemeName(CheckScheme scheme) noexcept;

} // namespace cardgen
