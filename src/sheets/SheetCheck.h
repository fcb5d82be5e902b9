#pragma once

#include "engine/BatchDescription.h"
#include "sheets/SheetSettings.h"

#include <string>

namespace cardgen {

// What stands in the way of printing a batch on its sheets, found before anything is written.
struct SheetCheck {
    // A card number, caption or password that does not fit, as a one-line message.
    std::string badInput;
    // What the system lacks (the font), as a one-line message.
    std::string missing;
};

// Checks every card of the batch: the card numbers' Code 128 symbols are decided by
// which of their characters are digits, so the first and the last card number (with
// each kind of check character they may end in) stand for all the others.
[[nodiscard]] SheetCheck checkSheet(const BatchDescription& batch, const SheetSettings& settings);

} // namespace cardgen
