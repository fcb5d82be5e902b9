#pragma once

#include "engine/PasswordMode.h"
#include "text/TextValue.h"

#include <cstdint>

namespace cardgen {

// The six inputs of one batch. The window reads the first three once per run and
// the codes afresh before every line; the command line fixes all six.
struct GenerationSettings {
    PasswordMode passwordMode = PasswordMode::Digits;
    std::int32_t passwordLength = 0;
    std::int32_t count = 0;
    TextValue sequenceText;
    TextValue faceValueCode;
    TextValue batchCode;
};

// What the window shows when it opens, and so what the command line makes by default.
[[nodiscard]] GenerationSettings startingSettings();

} // namespace cardgen
