#pragma once

#include <span>
#include <string_view>

namespace cardgen {

// A named sheet: its page and the grid of equal cells on it, one card a cell, in
// millimetres. The grid sits in the middle of the page.
struct SheetLayout {
    std::string_view name;
    std::string_view description; // for --help
    double pageWidth;
    double pageHeight;
    int columns;
    int rows;
    double cellWidth;
    double cellHeight;

    [[nodiscard]] int cardsPerPage() const noexcept { return columns * rows; }
    // The top left corner of the cell at index (row by row, left to right).
    [[nodiscard]] double cellLeft(int index) const noexcept {
        return (pageWidth - columns * cellWidth) / 2 + (index % columns) * cellWidth;
    }
    [[nodiscard]] double cellTop(int index) const noexcept {
        return (pageHeight - rows * cellHeight) / 2 + (index / columns) * cellHeight;
    }
};

[[nodiscard]] std::span<const SheetLayout> sheetLayouts() noexcept;
// The sheet of that name, or null.
[[nodiscard]] const SheetLayout* sheetNamed(std::string_view name) noexcept;
// The sheet a run takes when none is named.
[[nodiscard]] const SheetLayout& defaultSheet() noexcept;

} // namespace cardgen
