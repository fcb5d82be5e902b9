#pragma once

#include "engine/CheckCharacter.h"
#include "engine/PasswordMode.h"
#include "text/TextValue.h"

#include <cstdint>
#include <optional>

namespace cardgen {

// One batch as the operator describes it, from the window's controls or the command
// line's options; the engine makes its lines from this alone. The window reads the
// class, length and count once per run and the codes afresh before every line; the
// command line fixes all of them.
struct BatchDescription {
    PasswordMode passwordMode = PasswordMode::Digits;
    std::int32_t passwordLength = 0;
    std::int32_t count = 0;
    TextValue sequenceText; // the first running number; its length fixes the width
    TextValue faceValueCode;
    TextValue batchCode;
    // Passwords drawn without the characters mistaken for one another in print.
    bool noLookalikes = false;
    // Each card number ends in a check character of this scheme.
    std::optional<CheckScheme> checkScheme;
};

// What the window shows when it opens, and so what the command line makes by default.
[[nodiscard]] BatchDescription startingDescription();

} // namespace cardgen
