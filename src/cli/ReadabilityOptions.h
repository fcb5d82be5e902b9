#pragma once

#include "engine/BatchDescription.h"

#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// One of these options as the command line spells it.
struct ReadabilityOption {
    std::string_view name;
    bool takesValue;
};

// The option called name, or null when it is none of these.
[[nodiscard]] const ReadabilityOption* findReadabilityOption(std::string_view name) noexcept;

// Sets what the option asks for: --no-lookalikes and --check-char describe the batch,
// --report asks for the strength report even when standard error is no terminal.
// Gives the problem in one line, empty when none; value is present exactly when the
// option takes one.
[[nodiscard]] std::string applyReadabilityOption(const ReadabilityOption& option,
                                                 std::optional<std::string_view> value, BatchDescription& batch,
                                                 bool& report);

// Why the check character cannot protect the batch's card numbers (a character
// of a part the scheme does not take), in one line; empty when it can or none is asked.
[[nodiscard]] std::string checkCharacterRefusal(const BatchDescription& batch);

// Each class's look-alike-free characters, one indented line each, for --help.
[[nodiscard]] std::string lookalikeFreeSetsHelp();

} // namespace cardgen
