#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen {

// A QR code (error correction level M, bytes mode) as runs of dark modules, row by
// row; its size depends on the length of the text alone.
class QrSymbol {
public:
    struct Run {
        int row;
        int start;
        int length;
    };

    // False, with error() saying why, when the text is too long for any QR code.
    [[nodiscard]] bool encode(std::string_view text);
    // Modules a side, quiet zone not included.
    [[nodiscard]] int width() const noexcept { return width_; }
    [[nodiscard]] const std::vector<Run>& runs() const noexcept { return runs_; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

    // The quiet zone each side needs, in modules.
    static constexpr int kQuietModules = 4;

private:
    int width_ = 0;
    std::vector<Run> runs_;
    std::string error_;
    std::string text_;
};

} // namespace cardgen
