/*
 * Holds the fixed table of sheets and finds one by exact name. Pointers into the static table stay
 * valid for the whole run.
 */
#include "sheets/SheetLayout.h"

#include <array>

namespace cardgen {

namespace {

// In a4-3x8, three 70 mm cells fill the 210 mm width, and eight 37 mm rows leave 0.5 mm above and
// below.
constexpr std::array<SheetLayout, 3> kSheets{{
    {"a4-3x8", "A4, 24 labels of 70 x 37 mm (default)", 210, 297, 3, 8, 70, 37},
    {"a4-2x5", "A4, 10 business cards of 85 x 54 mm", 210, 297, 2, 5, 85, 54},
    {"roll-80", "80 mm receipt roll, one card of 80 x 50 mm a page", 80, 50, 1, 1, 80, 50},
}};

} // namespace

std::span<const SheetLayout> sheetLayouts() noexcept {
    return kSheets;
}

const SheetLayout* sheetNamed(std::string_view name) noexcept {
    for (const SheetLayout& sheet : kSheets) {
        if (sheet.name == name) {
            return &sheet;
        }
    }
    return nullptr;
}

const SheetLayout& defaultSheet() noexcept {
    return kSheets.front();
}

} // namespace cardgen
