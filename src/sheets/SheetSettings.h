#pragma once

#include "sheets/SheetLayout.h"

#include <string>

namespace cardgen {

// What a run asks of its printed sheets, besides the batch itself.
struct SheetSettings {
    const SheetLayout* sheet = &defaultSheet();
    std::string caption; // UTF-8; empty: none
    // A QR code of card number and password on each card.
    bool qr = false;
};

} // namespace cardgen
